// The CSV import must take any file: a malformed one is refused with its line and column.
#include "csvimport.h"

#include <QTemporaryFile>
#include <cstdint>
#include <stdexcept>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static QTemporaryFile file;
    if (!file.isOpen() && !file.open())
        return 0;
    file.resize(0);
    file.seek(0);
    file.write(reinterpret_cast<const char*>(data), static_cast<qint64>(size));
    file.flush();
    try {
        size_t rows = 0;
        kesta::surveydb::readCsv(file.fileName(), [&rows](const kesta::surveydb::Row&) { ++rows; });
    } catch (const std::runtime_error&) {
    }
    return 0;
}
