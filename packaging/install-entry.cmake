# Runs at install time, after the program folder is in place: the `kesta` command on the PATH
# and the desktop entry, made from the install prefix in force now (`cmake --install --prefix`),
# under DESTDIR when the tree is staged. Both go into the install manifest.
#
# Set by the project before this script: KESTA_BINDIR, KESTA_FOLDER, KESTA_DATADIR (each
# relative to the prefix, or absolute) and KESTA_DESKTOP_IN (the entry's template).

function(kesta_installed out dir)
  if(IS_ABSOLUTE "${dir}")
    set(${out} "${dir}" PARENT_SCOPE)
  else()
    set(${out} "${CMAKE_INSTALL_PREFIX}/${dir}" PARENT_SCOPE)
  endif()
endfunction()

kesta_installed(kesta_bin "${KESTA_BINDIR}")
kesta_installed(kesta_folder "${KESTA_FOLDER}")
kesta_installed(kesta_apps "${KESTA_DATADIR}/applications")

# A relative link keeps working wherever the staged tree is unpacked.
file(RELATIVE_PATH kesta_link "${kesta_bin}" "${kesta_folder}/kesta")
set(kesta_command "$ENV{DESTDIR}${kesta_bin}/kesta")
file(MAKE_DIRECTORY "$ENV{DESTDIR}${kesta_bin}")
message(STATUS "Installing: ${kesta_command} -> ${kesta_link}")
file(CREATE_LINK "${kesta_link}" "${kesta_command}" SYMBOLIC)
list(APPEND CMAKE_INSTALL_MANIFEST_FILES "${kesta_command}")

# Exec names the program where it is installed; a path with blanks is quoted, as the desktop
# entry format asks.
set(KESTA_EXEC "${kesta_folder}/kesta")
if(KESTA_EXEC MATCHES " ")
  set(KESTA_EXEC "\"${KESTA_EXEC}\"")
endif()
file(READ "${KESTA_DESKTOP_IN}" kesta_entry)
string(CONFIGURE "${kesta_entry}" kesta_entry @ONLY)
set(kesta_desktop "$ENV{DESTDIR}${kesta_apps}/electronic-kesta.desktop")
message(STATUS "Installing: ${kesta_desktop}")
file(WRITE "${kesta_desktop}" "${kesta_entry}")
list(APPEND CMAKE_INSTALL_MANIFEST_FILES "${kesta_desktop}")
