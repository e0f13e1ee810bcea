// The translation of statements into SQLite's dialect must take any text.
#include "core/database.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString in = QString::fromUtf8(reinterpret_cast<const char*>(data), size);
    const QString out = kesta::translateSql(in);
    // Nothing but quotes changes: the text outside literals survives as it is.
    if (!in.contains(QLatin1Char('"')) &&
        !in.contains(QLatin1String("istinctrow"), Qt::CaseInsensitive) && out != in)
        std::abort();
    return 0;
}
