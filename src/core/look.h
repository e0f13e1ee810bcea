#pragma once
// The program's colours as plain RGB values (0xRRGGBB), so that code without widgets, such as a
// workbook writer, paints with the same colours as the window. core/look_view.h turns them into
// Qt colours and swatches.

#include <array>
#include <cstdint>

namespace kesta {

using Rgb = std::uint32_t;

/// The background of a figure by its reliability flag: [0] for flag 1 (RSE 25-50%), [1] for
/// flag 2 (over 50%). A reliable figure (flag 0) has none.
inline constexpr std::array<Rgb, 2> kShadingRgb = {0xfbeec8, 0xf2c08c};

/// The charts' colours by colour number (0-15).
inline constexpr std::array<Rgb, 16> kPaletteRgb = {
    0x404040, 0x1f4e9c, 0x2e8b3a, 0x178a8a, 0xc0392b, 0x8e44ad, 0xb7791f, 0x7f8c8d,
    0x555555, 0x5da5e8, 0x6cc26f, 0x48c9c9, 0xf07860, 0xc39bd3, 0xe6c229, 0x2c3e50};

} // namespace kesta
