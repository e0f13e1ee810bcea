#include "criteria/zonemap.h"

namespace kesta {
void openZoneMap(Context&) {}
void zoneMapReleased(Context&, int, int) {}
void closeZoneMap(Context&) {}
} // namespace kesta
