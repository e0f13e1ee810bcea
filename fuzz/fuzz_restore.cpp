// The three readings of stored criteria lists must take any text: a list that names no box is
// reported and skipped, never a crash.
#include "core/headless_user.h"
#include "sets/record.h"
#include "sets/restore.h"

#include <cstdint>
#include <cstdlib>

namespace {} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static kesta::MainState st;
    static kesta::HeadlessUser user;
    static kesta::Context ctx{st, user, QString()};
    const QString list = QString::fromUtf8(reinterpret_cast<const char*>(data), size);
    for (const kesta::CriteriaColumn& c : kesta::criteriaColumns())
        kesta::restoreGroup(ctx, QString::fromLatin1(c.column), list);
    for (const kesta::GroupDef& g : kesta::allGroups())
        for (const kesta::BoxDef& b : g.boxes) {
            const int s = st.boxes.state(g.id, b.index);
            if (s != 0 && s != 1)
                std::abort();
        }
    return 0;
}
