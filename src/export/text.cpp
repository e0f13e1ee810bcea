#include "export/text.h"

namespace kesta {
QString criteriaText(const MainState&) { return {}; }
QString resultsSection(Context&, int) { return {}; }
} // namespace kesta
