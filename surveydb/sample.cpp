#include "sample.h"

#include "random.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <map>
#include <set>
#include <stdexcept>

namespace kesta::surveydb {

namespace {

constexpr int kActivities = 14;
constexpr int kSizes = 8; // size classes, stored as sqftc5 2 to 9

// Activity: code, buildings (thousands, before scaling to the national total), size classes,
// electricity intensity (kBtu/sqft), heating need relative to an office, workers per 1,000
// sqft, and the chances that a building is heated, cooled, heats water, has HID lighting.
struct Activity {
    const char* code;
    double buildings;
    std::array<double, kSizes> sizes;
    double elEui, heat, workers, heated, cooled, water, hid, incand;
};

// clang-format off
const Activity kActs[kActivities] = {
    {"01",  330, {.62, .20, .11, .04, .02, .007, .002, .001},   8, 0.4, 0.02, .50, .30, .40, .05, .40},
    {"02",  750, {.50, .20, .15, .07, .04, .025, .012, .003},  55, 1.0, 3.20, .97, .93, .92, .05, .45},
    {"03", 1290, {.52, .22, .15, .06, .03, .012, .006, .002},  35, 0.9, 1.10, .95, .88, .85, .25, .55},
    {"04",   80, {.45, .20, .17, .09, .05, .025, .010, .005},  45, 1.1, 1.20, .93, .85, .85, .15, .50},
    {"05",  580, {.42, .24, .19, .08, .04, .020, .008, .002},  14, 0.6, 0.40, .80, .50, .70, .45, .40},
    {"06",  130, {.60, .17, .11, .08, .035, .004, .001, .0005}, 120, 1.1, 1.60, .97, .95, .90, .10, .50},
    {"07",   70, {.50, .22, .15, .07, .04, .013, .005, .002},  45, 1.1, 1.90, .97, .90, .95, .10, .55},
    {"08",   53, {.35, .18, .17, .10, .08, .060, .040, .020},  70, 1.8, 2.60, .99, .97, .99, .05, .60},
    {"12",  270, {.45, .28, .20, .05, .015, .004, .001, .0005}, 12, 0.9, 0.35, .97, .75, .70, .02, .85},
    {"13",  300, {.45, .22, .18, .08, .04, .020, .008, .002},  30, 1.0, 0.60, .95, .85, .85, .12, .65},
    {"14",  310, {.30, .13, .18, .17, .14, .060, .018, .002},  22, 1.0, 1.10, .99, .80, .95, .08, .45},
    {"15",  260, {.68, .20, .09, .025, .004, .001, .0005, .0001}, 75, 1.6, 2.90, .98, .95, .98, .03, .80},
    {"17",  150, {.40, .20, .17, .10, .07, .040, .017, .003},  45, 1.4, 0.70, .98, .93, .99, .03, .85},
    {"20",   32, {.20, .10, .15, .15, .15, .120, .100, .030},  12, 0.2, 0.05, .30, .20, .20, .60, .30},
};
// clang-format on

// How much more often than nationally each activity, in the order above, stands in each kind
// of area.
const double kKindActs[3][kActivities] = {
    {1.0, 1.5, 0.9, 1.1, 0.8, 0.9, 1.1, 1.3, 0.8, 1.1, 0.9, 1.1, 1.3, 2.0},
    {0.9, 1.0, 1.05, 1.0, 1.1, 1.0, 0.9, 1.0, 0.9, 1.0, 1.0, 1.0, 0.9, 0.8},
    {1.2, 0.6, 1.0, 0.9, 1.1, 1.1, 1.0, 0.7, 1.4, 0.9, 1.1, 0.9, 0.8, 0.3},
};

const double kSizeLow[kSizes] = {1001, 5001, 10001, 25001, 50001, 100001, 200001, 500001};
const double kSizeHigh[kSizes] = {5000, 10000, 25000, 50000, 100000, 200000, 500000, 1e7};
// Records per size class in the standard sample of 6,751: large buildings are oversampled.
const double kAllocation[kSizes] = {1150, 950, 1100, 900, 800, 700, 650, 501};
const double kRegionShare[4] = {.155, .255, .385, .205};

// The area sample. Each census region is cut into three kinds of area (metropolitan cores,
// the rest of the metropolitan areas, the country outside them), each kind a stratum of
// primary sampling units (counties and groups of counties), drawn with probabilities
// proportional to their number of buildings. Within a unit buildings are drawn by size class,
// large ones with higher chances.
constexpr int kKinds = 3;
// Primary units of the standard sample per region and kind of area.
const int kPsus[4][kKinds] = {{5, 5, 5}, {6, 7, 6}, {8, 10, 8}, {6, 6, 6}};
const double kKindShare[kKinds] = {.34, .38, .28}; // of a region's buildings
// How much more often than nationally a building of each size class stands in each kind of
// area: large buildings crowd the cores.
const double kKindSizes[kKinds][kSizes] = {
    {.80, .90, 1.0, 1.2, 1.5, 1.9, 2.4, 3.0},
    {1.0, 1.0, 1.0, 1.0, 1.0, .90, .80, .70},
    {1.2, 1.1, 1.0, .80, .60, .40, .25, .15},
};
// Climate zones across a region, west to east and north to south: the units of a region take
// them in this order, so zones follow regions (none of 4 or 5 in the Northeast or Midwest).
constexpr int kZoneSteps = 16;
const int kRegionZones[4][kZoneSteps] = {
    {1, 1, 1, 1, 1, 1, 2, 2, 2, 2, 2, 2, 2, 3, 3, 3},
    {1, 1, 1, 1, 1, 1, 1, 2, 2, 2, 2, 2, 2, 2, 3, 3},
    {2, 3, 3, 3, 3, 4, 4, 4, 4, 4, 5, 5, 5, 5, 5, 5},
    {1, 1, 2, 2, 2, 3, 3, 3, 4, 4, 4, 4, 4, 4, 5, 5},
};
const double kZoneHeat[5] = {60, 50, 38, 25, 14};    // kBtu/sqft for main heating
const double kElPrice[4] = {.028, .020, .019, .022}; // dollars per kBtu, by region
const double kNgPrice[4] = {.0059, .0045, .0046, .0050};
const double kCertaintySqft = 1.5e6;

// What the buildings of one primary unit share besides their region and climate: the local
// building stock, utilities and their prices, and the local programmes for saving energy.
struct Psu {
    int region = 0, kind = 0, zone = 1;
    int stratum = 0;                    // the variance stratum, 10 x region + 2 to 9
    int number = 0;                     // within its stratum, from 1
    double buildings = 0;               // buildings the unit stands for, expected
    double count = 1;                   // the frame's count of its buildings against the true one
    std::array<double, kSizes> sizes{}; // its buildings by size class, expected
    std::array<double, kActivities> acts{};
    double heat = 1, el = 1, ng = 1, fk = 1, st = 1; // intensity factors
    double elP = 1, ngP = 1, fkP = 1, stP = 1;
    double gas = 1;                // chance that a building has a gas main
    double oil = 1;                // preference for fuel oil
    double steam = 0;              // reach of a district heating system (0: none)
    bool hotWater = false;         // the district system sends hot water, not steam
    double workers = 1;            // workers per floorspace
    std::array<double, 5> lamps{}; // > 0: each kind of lighting lights more of a building
    double incand = 1, hid = 1;
    double age = 0;    // older (> 0) or younger building stock
    double saving = 1; // utility programmes: efficient lighting and controls
    double cool = 1;
};

enum Heat { HTPMPH, FURNAC, SLFCON, STHW, BOILER, PKGHT, OTHTEQ };
enum Cool { RCAC, HTPMPC, ACWNWL, CHWT, CHILLR, PKGCL, EVAPCL, OTCLEQ };
enum Use { Ht1, Ht2, Cool, Watr }; // fuel-use flags: fuel * 4 + use
enum Fuel { El, Ng, Fk, None };
enum Dsm { OCSN, TMCK, VAV, ECN, RIN, WIN, STW, TRG, AWN, BLDDSM, RDHTNF, RDCLNF, RDHWNF, RDLTNF };

struct Building {
    double w = 0;
    bool certainty = false;
    int act = 0, size = 0, region = 0, zone = 0, year = 0;
    int psu = 0; // index into the primary units
    std::string owner, wall, roof, olcn, otlt;
    double sqft = 0;
    double workers = 0; // per 1,000 sqft
    double staff = 0;   // workers in the building
    double floors = 1, aspect = 1;
    int glass = 1;
    bool noLength = false;
    std::array<bool, 7> heat{};
    std::array<bool, 8> cool{};
    std::array<bool, 12> uses{};
    std::array<bool, 14> dsm{};
    // Intensities in kBtu per sqft, prices in dollars per kBtu.
    double el = 0, ng = 0, fk = 0, st = 0, hw = 0;
    double elP = 0, ngP = 0, fkP = 0, stP = 0, hwP = 0;
    std::array<int, 5> pct{};
};

std::string two(int v) {
    std::string s = std::to_string(v);
    return s.size() < 2 ? "0" + s : s;
}

// A whole percentage of floorspace, as people answer: mostly in steps of five.
int percent(Random& r, double lo, double hi) {
    const double v = r.uniform(lo, hi);
    int p = static_cast<int>(v + 0.5);
    if (r.chance(0.7))
        p = std::max(5, 5 * static_cast<int>(v / 5 + 0.5));
    return std::clamp(p, 1, 100);
}

// A percentage in one of the four bands 1-25, 26-50, 51-75 and 76-100, drawn with the given
// chances, tilted towards the higher bands by a positive `tilt`, the lower ones by a negative.
int banded(Random& r, std::array<double, 4> bands, double tilt) {
    for (int k = 0; k < 4; ++k)
        bands[k] *= std::exp(tilt * (k - 1.5));
    const int k = r.pick(bands);
    return percent(r, k == 0 ? 1 : 25 * k + .5, 25 * (k + 1));
}

// What a building's heating, cooling and water heating are, as the later draws need them.
struct Systems {
    bool heated = false, cooled = false, district = false;
    int mainFuel = None, secondFuel = None, waterFuel = None;
};

// Floorspace, owner, construction date, walls and roof.
void drawShell(Random& r, Building& b, const Activity& a, const Psu& u) {
    const bool large = b.size >= 4; // over 50,000 sqft
    const int s = b.size;
    // Floorspace within the class, denser towards its lower bound.
    if (s < kSizes - 1)
        b.sqft = kSizeLow[s] * std::pow(kSizeHigh[s] / kSizeLow[s], std::pow(r.uniform(), 1.15));
    else
        b.sqft = std::min(4.0e6, kSizeLow[s] * std::pow(1.0 - r.uniform(), -1.0 / 2.2));

    // Owner.
    std::array<double, 4> own{.012, .015, .05, .923};
    if (!std::strcmp(a.code, "02"))
        own = {.03, .04, .08, .85};
    else if (!std::strcmp(a.code, "14"))
        own = {.02, .08, .60, .30};
    else if (!std::strcmp(a.code, "07"))
        own = {.15, .20, .55, .10};
    else if (!std::strcmp(a.code, "08"))
        own = {.04, .05, .08, .83};
    else if (!std::strcmp(a.code, "13") || !std::strcmp(a.code, "20"))
        own = {.02, .03, .20, .75};
    const int o = r.pick(own);
    b.owner = std::to_string(o < 3 ? o + 1 : 4 + r.pick({.35, .3, .15, .1, .1}));

    // Construction date.
    std::array<double, 11> yr{5, 3, 4, 6, 5, 7, 12, 15, 17, 20, 6};
    if (large)
        yr[0] = 2, yr[1] = 1.5, yr[2] = 2;
    if (!std::strcmp(a.code, "20"))
        yr = {0, 0, .5, 1, 1, 2, 5, 10, 20, 30, 10};
    for (int k = 0; k < 11; ++k) // old town centres, young suburbs
        yr[k] *= std::exp(u.age * (5 - k) / 5.0);
    b.year = r.pick(yr) + 1;

    // Walls: glass, metal, concrete, masonry, siding, other.
    int wall;
    if (s >= 5)
        wall = r.pick({.10, .10, .22, .45, .03, .10});
    else
        wall = r.pick({.01, .12, .04, .52, .23, .08});
    if (!std::strcmp(a.code, "05") && r.chance(0.3))
        wall = 1;
    const char* wallCode[] = {"01", "03", "04", "05", "06"};
    if (wall < 5) {
        b.wall = wallCode[wall];
    } else {
        const int k = r.between(0, 10);
        b.wall = k == 0 ? "02" : two(6 + k); // 07 to 16
    }
    // Roofs: built-up, shingles, metal, synthetic, slate, concrete, other.
    int roof;
    if (s >= 4)
        roof = r.pick({.55, .03, .12, .18, .02, .05, .05});
    else
        roof = r.pick({.25, .35, .20, .06, .06, .01, .07});
    const char* roofCode[] = {"04", "03", "05", "06", "02", "07"};
    if (roof < 6) {
        b.roof = roofCode[roof];
    } else {
        const int k = r.between(0, 13);
        b.roof = k == 0 ? "01" : two(7 + k); // 08 to 20
    }
}

Systems drawSystems(Random& r, Building& b, const Activity& a, const Psu& u) {
    const bool large = b.size >= 4;
    const int s = b.size;
    // Heating: the main fuel follows the climate; large buildings have boilers and district
    // steam more often.
    const bool heated = r.chance(a.heated);
    int mainFuel = None;
    bool district = false;
    if (heated) {
        double steamP = s >= 5 ? .20 : s >= 3 ? .06 : .012;
        if (b.region <= 1)
            steamP *= 1.3;
        if (r.chance(std::min(.8, steamP * u.steam))) {
            district = true;
        } else {
            const double z = b.zone - 1;
            double oil = std::array<double, 5>{.15, .12, .08, .04, .02}[b.zone - 1];
            oil *= (b.region == 0 ? 3.0 : b.region == 1 ? 1.0 : 0.5) * u.oil;
            mainFuel = r.pick({.15 + .09 * z, (.64 - .05 * z) * u.gas, oil});
        }
    }
    if (district) {
        b.heat[STHW] = true;
    } else if (mainFuel == El) {
        b.heat[std::array{HTPMPH, FURNAC, PKGHT, SLFCON}[r.pick({.45, .2, .2, .15})]] = true;
    } else if (mainFuel == Ng) {
        const int k = s >= 3 ? r.pick({.15, .5, .3, .05}) : r.pick({.45, .15, .3, .1});
        b.heat[std::array{FURNAC, BOILER, PKGHT, SLFCON}[k]] = true;
    } else if (mainFuel == Fk) {
        b.heat[std::array{BOILER, FURNAC, SLFCON}[r.pick({.55, .35, .1})]] = true;
    }
    if (heated) {
        b.heat[SLFCON] = b.heat[SLFCON] || r.chance(.12);
        b.heat[OTHTEQ] = r.chance(.04);
        b.heat[PKGHT] = b.heat[PKGHT] || r.chance(.05);
    }
    if (mainFuel != None)
        b.uses[mainFuel * 4 + Ht1] = true;
    int secondFuel = None;
    if (heated && r.chance(.18)) {
        secondFuel = r.pick({.6, .3, .1});
        if (secondFuel == mainFuel)
            secondFuel = None;
        else
            b.uses[secondFuel * 4 + Ht2] = true;
    }

    // Cooling.
    const double zoneCool[5] = {.85, .95, 1.0, 1.03, 1.08};
    const bool cooled =
        b.heat[HTPMPH] || r.chance(std::min(.98, a.cooled * zoneCool[b.zone - 1] * u.cool));
    if (cooled) {
        int k;
        if (b.heat[HTPMPH])
            k = HTPMPC;
        else if (large)
            k = std::array{CHILLR, PKGCL, CHWT, HTPMPC, ACWNWL, RCAC}[r.pick(
                {.45, .35, district ? .25 : 0.0, .04, .05, .05})];
        else
            k = std::array{RCAC, HTPMPC, ACWNWL, PKGCL, CHILLR, EVAPCL, OTCLEQ}[r.pick(
                {.22, .12, .25, .35, .02, b.region == 3 || b.zone >= 4 ? .25 : .01, .02})];
        b.cool[k] = true;
        b.cool[ACWNWL] = b.cool[ACWNWL] || r.chance(.08);
        b.cool[PKGCL] = b.cool[PKGCL] || r.chance(.05);
        b.cool[EVAPCL] = b.cool[EVAPCL] || (b.region == 3 && r.chance(.04));
    }
    bool electricCooling = false;
    for (int k = 0; k < 8; ++k)
        electricCooling = electricCooling || (b.cool[k] && k != CHWT);
    b.uses[El * 4 + Cool] = electricCooling;
    const bool gasHere = mainFuel == Ng || secondFuel == Ng;
    b.uses[Ng * 4 + Cool] = b.cool[CHILLR] && gasHere && r.chance(.12);
    b.uses[Fk * 4 + Cool] = b.cool[CHILLR] && (mainFuel == Fk || secondFuel == Fk) && r.chance(.3);

    // Water heating.
    int waterFuel = None;
    if (r.chance(a.water) && !(district && r.chance(.5))) {
        waterFuel = r.pick({.45, gasHere ? .7 : .35, mainFuel == Fk ? .4 : .02});
        b.uses[waterFuel * 4 + Watr] = true;
    }
    return {heated, cooled, district, mainFuel, secondFuel, waterFuel};
}

// Energy use and prices by fuel, and the workers.
void drawUse(Random& r, Building& b, const Activity& a, const Psu& u, const Systems& sys) {
    const bool heated = sys.heated, cooled = sys.cooled, district = sys.district;
    const int mainFuel = sys.mainFuel, secondFuel = sys.secondFuel, waterFuel = sys.waterFuel;
    const int s = b.size;
    // Consumption per sqft: activity, size, climate and equipment.
    const double need = kZoneHeat[b.zone - 1] * a.heat * u.heat * r.lognormal(.3);
    const bool heavyWater =
        !std::strcmp(a.code, "08") || !std::strcmp(a.code, "15") || !std::strcmp(a.code, "17");
    const double waterNeed = (heavyWater ? 25.0 : 4.0) * r.lognormal(.4);
    b.el = a.elEui * u.el * r.lognormal(.3) * (s >= 5 ? 1.15 : 1.0) * (cooled ? 1.0 : 0.8);
    if (mainFuel == El)
        b.el += need * .55;
    if (secondFuel == El)
        b.el += need * .08;
    if (waterFuel == El)
        b.el += waterNeed * .9;
    if (!std::strcmp(a.code, "01") && !heated && !cooled && waterFuel == None && r.chance(.4))
        b.el = 0; // an empty building with the power off
    auto fuelUse = [&](int f) {
        double v = 0;
        if (mainFuel == f)
            v += need;
        if (secondFuel == f)
            v += need * .15;
        if (waterFuel == f)
            v += waterNeed;
        if (b.uses[f * 4 + Cool])
            v += 8;
        return v * (f == Ng ? u.ng : u.fk) * r.lognormal(.2);
    };
    b.ng = fuelUse(Ng);
    b.fk = fuelUse(Fk);
    if (district) {
        const double v = (need * 1.2 + (b.cool[CHWT] ? 10 : 0)) * u.st;
        if (r.chance(u.hotWater ? .7 : .06))
            b.hw = v;
        else
            b.st = v;
    }
    const double cheap = s >= 5 ? .88 : 1.0;
    b.elP = kElPrice[b.region] * cheap * u.elP * r.lognormal(.08);
    b.ngP = kNgPrice[b.region] * cheap * u.ngP * r.lognormal(.1);
    b.fkP = .0052 * u.fkP * r.lognormal(.08);
    b.stP = .0065 * u.stP * r.lognormal(.1);
    b.hwP = .0075 * u.stP * r.lognormal(.1);

    // Workers.
    b.workers = a.workers * u.workers * r.lognormal(.3);
    if (!std::strcmp(a.code, "01") && r.chance(.85))
        b.workers = 0;
}

// Whole percents of floorspace lit by each kind of equipment, and the controls; whether the
// building is lit at all.
bool drawLighting(Random& r, Building& b, const Activity& a, const Psu& u) {
    const int s = b.size;
    // Lighting: whole percents of floorspace lit by each kind of equipment.
    const bool lit = b.el > 0 && r.chance(!std::strcmp(a.code, "01") ? .6 : .99);
    if (lit) {
        // Fluorescent lighting in nearly every building, over any part of it; compact
        // fluorescent where utility programmes push it, and other kinds, rare but here and
        // there lighting most of a building.
        if (r.chance(.93))
            b.pct[1] = banded(r, {.14, .20, .26, .40}, u.lamps[1]);
        if (r.chance(std::min(.95, a.incand * u.incand)))
            b.pct[0] = banded(r, {.42, .40, .15, .03}, u.lamps[0]);
        if (r.chance(std::min(.5, .08 * u.saving)))
            b.pct[2] = banded(r, {.70, .17, .08, .05}, u.lamps[2]);
        if (r.chance(std::min(.9, a.hid * u.hid * (s >= 2 ? 1.5 : 1.0))))
            b.pct[3] = banded(r, {.20, .25, .25, .30}, u.lamps[3]);
        if (r.chance(.05))
            b.pct[4] = banded(r, {.62, .20, .10, .08}, u.lamps[4]);
        if (b.pct[0] + b.pct[1] + b.pct[2] + b.pct[3] + b.pct[4] == 0)
            b.pct[0] = 100;
        const int f = r.pick({.70, .08 * u.saving, .12 * u.saving, .06, .04});
        b.olcn = f == 0 ? "00" : two(f);
        b.otlt = r.chance(!std::strcmp(a.code, "05") || !std::strcmp(a.code, "03") ? .12 : .05)
                     ? "01"
                     : "00";
    } else {
        b.olcn = "00";
        b.otlt = "00";
    }
    return lit;
}

void drawMeasures(Random& r, Building& b, const Activity& a, const Psu& u, const Systems& sys,
                  bool lit) {
    const bool large = b.size >= 4;
    // Windows and demand-side measures, in the order of the Dsm names.
    const double damp = !std::strcmp(a.code, "01") ? .3 : 1.0;
    const double big = large ? 1.0 : 0.0;
    const double v = u.saving; // controls that utility programmes pay for
    const std::array<double, 14> p{(.03 + .05 * big) * v,
                                   (.10 + .10 * big) * v,
                                   .03 + .30 * big,
                                   .10 + .25 * big,
                                   .70,
                                   .45,
                                   b.zone <= 2 ? .40 : .22,
                                   .22 + .2 * big + (b.zone >= 4 ? .1 : 0),
                                   .18,
                                   (.04 + .08 * big) * v,
                                   sys.heated ? .38 : 0,
                                   sys.cooled ? .25 : 0,
                                   sys.waterFuel != None ? .07 : 0,
                                   lit ? .25 * v : 0};
    for (int k = 0; k < 14; ++k)
        b.dsm[k] = r.chance(std::min(.95, p[k] * damp));
}

void drawEnvelope(Random& r, Building& b, const Activity& a) {
    const int s = b.size;
    // Envelope.
    const int maxFloors[kSizes] = {3, 3, 4, 6, 8, 15, 25, 60};
    const int minFloors[kSizes] = {1, 1, 1, 1, 1, 1, 2, 3};
    b.floors = std::max(minFloors[s],
                        1 + static_cast<int>((maxFloors[s] - 1) * std::pow(r.uniform(), 2.2) + .5));
    if (!std::strcmp(a.code, "20"))
        b.floors = r.between(1, 6);
    b.aspect = r.uniform(1, 3);
    b.glass = (!std::strcmp(a.code, "02") && s >= 4) ? r.pick({.3, .35, .2, .15}) + 1
                                                     : r.pick({.62, .26, .08, .04}) + 1;
    b.noLength = r.chance(.01);
}

void drawBuilding(Random& r, Building& b, const Psu& u) {
    const Activity& a = kActs[b.act];
    b.region = u.region;
    b.zone = u.zone;
    drawShell(r, b, a, u);
    const Systems sys = drawSystems(r, b, a, u);
    drawUse(r, b, a, u, sys);
    const bool lit = drawLighting(r, b, a, u);
    drawMeasures(r, b, a, u, sys, lit);
    drawEnvelope(r, b, a);
}

// Raking: weights adjusted in turn to the national building counts by size class and by
// region, the two margins the frame knows well; the certainty units keep their weights.
void rake(std::vector<Building>& bs, const std::array<double, kSizes>& sizeT,
          const std::array<double, 4>& regT) {
    std::array<double, kSizes> sizeFix{};
    std::array<double, 4> regFix{};
    for (const Building& b : bs)
        if (b.certainty) {
            sizeFix[b.size] += b.w;
            regFix[b.region] += b.w;
        }
    auto margin = [&bs](auto key, const auto& target, const auto& fixed) {
        std::array<double, kSizes> sum{};
        for (const Building& b : bs)
            if (!b.certainty)
                sum[key(b)] += b.w;
        for (Building& b : bs)
            if (!b.certainty && sum[key(b)] > 0)
                b.w *= std::max(0.0, target[key(b)] - fixed[key(b)]) / sum[key(b)];
    };
    for (int it = 0; it < 60; ++it) {
        margin([](const Building& b) { return b.region; }, regT, regFix);
        margin([](const Building& b) { return b.size; }, sizeT, sizeFix);
    }
}

// Scales floorspace to the national total within the bounds of each building's size class.
void calibrateSqft(std::vector<Building>& bs, double target) {
    std::vector<bool> held(bs.size());
    for (int it = 0; it < 50; ++it) {
        double fixed = 0, free = 0;
        for (size_t i = 0; i < bs.size(); ++i)
            (held[i] ? fixed : free) += bs[i].w * bs[i].sqft;
        if (free <= 0)
            break;
        const double k = (target - fixed) / free;
        if (std::fabs(k - 1) < 1e-13)
            break;
        for (size_t i = 0; i < bs.size(); ++i) {
            if (held[i])
                continue;
            Building& b = bs[i];
            const double v = b.sqft * k;
            const double lo = kSizeLow[b.size], hi = kSizeHigh[b.size];
            b.sqft = std::clamp(v, lo, hi);
            held[i] = v < lo || v > hi;
        }
    }
}

// Whole workers per building; the rounding is made up by a worker more or less in a few
// buildings, those that stand for the most others first, until the national total is met
// within the smallest weight.
void fixWorkers(std::vector<Building>& bs, double target) {
    double sum = 0;
    for (Building& b : bs) {
        b.staff = std::round(b.sqft * b.workers / 1000);
        sum += b.w * b.staff;
    }
    std::vector<size_t> order(bs.size());
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    std::stable_sort(order.begin(), order.end(),
                     [&bs](size_t x, size_t y) { return bs[x].w > bs[y].w; });
    for (size_t i : order) {
        Building& b = bs[i];
        const double gap = target - sum;
        const double step = gap > 0 ? 1 : -1;
        if (std::fabs(gap - step * b.w) >= std::fabs(gap) || (step < 0 && b.staff < 1))
            continue;
        b.staff += step;
        sum += step * b.w;
    }
    // What is left is less than the smallest weight; the national figure is never short of its
    // target, so it shows as the target whatever its rounding.
    if (sum < target && !order.empty())
        bs[order.back()].staff += 1;
}

// National building counts by size class and region, and by activity within each size class.
struct Totals {
    std::array<double, kSizes> sizes{};
    std::array<std::array<double, kActivities>, kSizes> within{};
    std::array<double, 4> regions{};
};

Totals nationalTotals(const Targets& t) {
    Totals n;
    double raw = 0;
    for (const Activity& a : kActs)
        raw += a.buildings;
    for (int a = 0; a < kActivities; ++a) {
        const double all = kActs[a].buildings / raw * t.buildings;
        double rows = 0;
        for (double p : kActs[a].sizes)
            rows += p;
        for (int c = 0; c < kSizes; ++c) {
            n.sizes[c] += all * kActs[a].sizes[c] / rows;
            n.within[c][a] = all * kActs[a].sizes[c] / rows;
        }
    }
    for (int g = 0; g < 4; ++g)
        n.regions[g] = kRegionShare[g] * t.buildings;
    return n;
}

// Records per size class, larger classes oversampled.
std::array<int, kSizes> allocation(int records) {
    std::array<int, kSizes> alloc{};
    int given = 0;
    for (int c = 1; c < kSizes; ++c) {
        alloc[c] =
            static_cast<int>(std::lround(kAllocation[c] * records / double(kDefaultRecords)));
        given += alloc[c];
    }
    alloc[0] = records - given;
    return alloc;
}

// What the buildings of a unit share: its stock by size class and activity, its intensities,
// prices, utilities and programmes.
void drawUnit(Random& r, Psu& u, const std::array<double, kSizes>& sizeT) {
    const int k = u.kind;
    u.count = r.lognormal(.15);
    double mix = 0;
    for (int c = 0; c < kSizes; ++c) {
        u.sizes[c] = sizeT[c] * kKindSizes[k][c] * r.lognormal(.3);
        mix += u.sizes[c];
    }
    for (double& n : u.sizes)
        n *= u.buildings / mix;
    for (int a = 0; a < kActivities; ++a)
        u.acts[a] = kKindActs[k][a] * r.lognormal(.3);
    u.heat = r.lognormal(.35);
    const double use = r.lognormal(.25);
    u.el = use * r.lognormal(.4);
    u.ng = use * r.lognormal(.45);
    u.fk = use * r.lognormal(.5);
    u.st = use;
    u.elP = r.lognormal(.25);
    u.ngP = r.lognormal(.3);
    u.fkP = r.lognormal(.1);
    u.stP = r.lognormal(.15);
    u.gas = k == 2 ? r.uniform(.3, 1) : r.uniform(.85, 1.1);
    u.oil = (k == 2 ? 1.5 : 1.0) * r.lognormal(.8);
    if (r.chance(std::array{.63, .35, .14}[k]))
        u.steam = std::array{3.14, 2.29, 2.14}[k] * r.lognormal(.7);
    u.hotWater = r.chance(.3);
    u.workers = r.lognormal(.35);
    for (double& tilt : u.lamps)
        tilt = .6 * r.normal();
    u.incand = r.lognormal(.3);
    u.hid = r.lognormal(.3);
    u.age = std::array{.5, -.2, .1}[k] + .35 * r.normal();
    u.saving = r.lognormal(.45);
    u.cool = (k == 2 ? .95 : 1.0) * r.lognormal(.05);
}

// The primary units of region `g`, fewer for a small sample (at least two a stratum). Each
// stands for an equal share of its stratum's buildings, as drawing with probability
// proportional to size intends; the frame's counts are old, so the weights of a unit's
// buildings are off by a factor of its own. Within a region the kinds of area alternate along
// the zone steps.
void drawRegion(Random& r, int g, double take, const Totals& n, const Targets& t,
                std::vector<Psu>& psus) {
    std::array<int, kKinds> units{};
    std::vector<std::pair<double, int>> order; // position along the region, kind
    for (int k = 0; k < kKinds; ++k) {
        units[k] = std::max(2, static_cast<int>(std::lround(kPsus[g][k] * take)));
        for (int j = 0; j < units[k]; ++j)
            order.emplace_back((j + .5) / units[k], k);
    }
    std::stable_sort(order.begin(), order.end(),
                     [](const auto& x, const auto& y) { return x.first < y.first; });
    // The variance strata: the units of a kind, in their order along the region, taken in
    // runs of neighbours (at least two each), eight runs a region, shared out among the kinds
    // by their units.
    std::array<int, kKinds> runs{}, firstRun{};
    int shared = 0;
    for (int k = 0; k < kKinds; ++k) {
        runs[k] =
            std::max(1, std::min(units[k] / 2, 8 * units[k] / static_cast<int>(order.size())));
        shared += runs[k];
    }
    for (int pass = 0; pass < 8; ++pass)
        for (int k = 0; k < kKinds && shared < 8; ++k)
            if (runs[k] < units[k] / 2) {
                ++runs[k];
                ++shared;
            }
    for (int k = 1; k < kKinds; ++k)
        firstRun[k] = firstRun[k - 1] + runs[k - 1];
    // A run lies in one climate zone, the zone at its middle: the strata follow the zones.
    std::array<int, kKinds> seen{};
    std::vector<int> strata(order.size());
    std::map<int, std::pair<double, int>> middle; // stratum: sum of positions, units
    for (size_t j = 0; j < order.size(); ++j) {
        const int k = order[j].second;
        strata[j] = 10 * (g + 1) + 2 + firstRun[k] + seen[k]++ * runs[k] / units[k];
        middle[strata[j]].first += (j + .5) / order.size();
        middle[strata[j]].second += 1;
    }
    std::map<int, int> numbered;
    for (size_t j = 0; j < order.size(); ++j) {
        const int k = order[j].second;
        Psu u;
        u.region = g;
        u.kind = k;
        u.stratum = strata[j];
        u.number = ++numbered[u.stratum];
        const auto [sum, count] = middle[u.stratum];
        u.zone = kRegionZones[g][static_cast<int>(sum / count * kZoneSteps)];
        u.buildings = t.buildings * kRegionShare[g] * kKindShare[k] / units[k];
        drawUnit(r, u, n.sizes);
        psus.push_back(u);
    }
}

// The sample: the records of each size class spread over the units in proportion to their
// buildings of the class (systematically, from a random start).
std::vector<Building> drawSample(Random& r, int records, const Totals& n,
                                 const std::vector<Psu>& psus) {
    const std::array<int, kSizes> alloc = allocation(records);
    std::vector<Building> bs;
    bs.reserve(static_cast<size_t>(records));
    for (int c = 0; c < kSizes; ++c) {
        double total = 0;
        for (const Psu& u : psus)
            total += u.sizes[c];
        const double step = total / alloc[c];
        double next = r.uniform() * step, cumulated = 0;
        int made = 0;
        for (size_t p = 0; p < psus.size(); ++p) {
            const Psu& u = psus[p];
            cumulated += u.sizes[c];
            // How much more the unit's buildings of the class grew than the frame says.
            const double growth = r.lognormal(.25);
            std::array<double, kActivities> acts{};
            for (int a = 0; a < kActivities; ++a)
                acts[a] = n.within[c][a] * u.acts[a];
            while (made < alloc[c] && (next < cumulated || p + 1 == psus.size())) {
                Building b;
                b.size = c;
                b.psu = static_cast<int>(p);
                b.act = r.pick(acts);
                b.w = step * u.count * growth * r.lognormal(.1);
                drawBuilding(r, b, u);
                bs.push_back(std::move(b));
                next += step;
                ++made;
            }
        }
    }
    return bs;
}

// Weights to the national building counts, floorspace, workers, energy and spending to the
// national totals.
void calibrate(std::vector<Building>& bs, int records, const Totals& n, const Targets& t) {
    // The largest buildings are certainty units: each stands for itself.
    const double certaintyWeight =
        std::min(1.0, 0.5 * n.sizes[kSizes - 1] / allocation(records)[kSizes - 1]);
    std::array<int, 4> certain{};
    for (Building& b : bs)
        if (b.size == kSizes - 1 && b.sqft > kCertaintySqft)
            ++certain[b.region];
    for (Building& b : bs)
        if (b.size == kSizes - 1 && b.sqft > kCertaintySqft && certain[b.region] >= 2) {
            b.certainty = true;
            b.w = certaintyWeight;
        }

    rake(bs, n.sizes, n.regions);
    // A few small buildings whose floors are not known (995), each weighted to over a million,
    // which the envelope tool leaves out.
    int small = 0;
    for (Building& b : bs)
        if (b.size == 0 && b.w > 1100 && small++ % 300 == 150)
            b.floors = 995;
    calibrateSqft(bs, t.sqft);

    // Measures are scaled so that their national sums are the targets.
    auto scale = [&bs](auto get, double target) {
        double sum = 0;
        for (Building& b : bs)
            sum += b.w * b.sqft * get(b);
        const double k = sum > 0 ? target / sum : 0;
        for (Building& b : bs)
            get(b) *= k;
    };
    for (Building& b : bs)
        b.sqft = std::round(b.sqft); // whole square feet, still within the class bounds
    scale([](Building& b) -> double& { return b.workers; }, t.workers * 1000);
    fixWorkers(bs, t.workers);
    scale([](Building& b) -> double& { return b.el; }, t.el);
    scale([](Building& b) -> double& { return b.ng; }, t.ng);
    scale([](Building& b) -> double& { return b.fk; }, t.fk);
    scale([](Building& b) -> double& { return b.st; }, t.st);
    scale([](Building& b) -> double& { return b.hw; }, t.hw);
    auto scalePrice = [&bs](auto price, auto use, double target) {
        double sum = 0;
        for (Building& b : bs)
            sum += b.w * b.sqft * use(b) * price(b);
        const double k = sum > 0 ? target / sum : 0;
        for (Building& b : bs)
            price(b) *= k;
    };
    scalePrice([](Building& b) -> double& { return b.elP; }, [](Building& b) { return b.el; },
               t.elExp);
    scalePrice([](Building& b) -> double& { return b.ngP; }, [](Building& b) { return b.ng; },
               t.ngExp);
    scalePrice([](Building& b) -> double& { return b.fkP; }, [](Building& b) { return b.fk; },
               t.fkExp);
    scalePrice([](Building& b) -> double& { return b.stP; }, [](Building& b) { return b.st; },
               t.stExp);
    scalePrice([](Building& b) -> double& { return b.hwP; }, [](Building& b) { return b.hw; },
               t.hwExp);
}

// Every building as its row of `main`: weighted totals, codes and flags.
void writeRows(const std::vector<Building>& bs, const std::vector<Psu>& psus,
               const std::function<void(const Row&)>& out) {
    // The certainty units of a region form a stratum of their own, each its own unit.
    auto stratum = [&psus](const Building& b) {
        return b.certainty ? (b.region + 1) * 10 + 1 : psus[b.psu].stratum;
    };

    Row row(kMainCount);
    auto set = [&row](std::string_view name, Cell v) { row[mainIndex(name)] = std::move(v); };
    auto flag = [](bool yes) { return std::string(yes ? "1" : "2"); };
    const char* heatCols[] = {"HTPMPH5", "FURNAC5", "SLFCON5", "STHW5",
                              "BOILER5", "PKGHT5",  "OTHTEQ5"};
    const char* coolCols[] = {"RCAC5",   "HTPMPC5", "ACWNWL5", "CHWT5",
                              "CHILLR5", "PKGCL5",  "EVAPCL5", "OTCLEQ5"};
    const char* useCols[] = {"elht15",  "elht25",  "elcool5", "elwatr5", "nght15",  "nght25",
                             "ngcool5", "ngwatr5", "fkht15",  "fkht25",  "fkcool5", "fkwatr5"};
    const char* dsmCols[] = {"OCSN5",   "TMCK5",   "VAV5",    "ECN5",   "RIN5",
                             "WIN5",    "STW5",    "TRG5",    "AWN5",   "BLDDSM5",
                             "RDHTNF5", "RDCLNF5", "RDHWNF5", "RDLTNF5"};
    const char* pctCols[] = {"bulbp5", "fluorp5", "cflrp5", "hidp5", "otltp5"};
    const char* hasCols[] = {"bulbs", "fluors", "cflrs", "hids", "otlts"};
    const char* litCols[] = {"bulbsf", "fluorsf", "cflrsf", "hidsf", "otltsf"};
    long long certaintyPsu = 0;
    for (size_t k = 0; k < bs.size(); ++k) {
        const Building& b = bs[k];
        const double w = b.w, sq = b.sqft * w;
        set("n", 1LL);
        set("adjwt5", w);
        set("stratum5", static_cast<long long>(stratum(b)));
        set("psu5", static_cast<long long>(stratum(b) * 100 + (b.certainty ? 50 + certaintyPsu++
                                                                           : psus[b.psu].number)));
        set("PBA5", std::string(kActs[b.act].code));
        set("owner5", b.owner);
        set("yrconc5", static_cast<long long>(b.year));
        set("region5", static_cast<long long>(b.region + 1));
        set("climate5", static_cast<long long>(b.zone));
        set("sqftc5", static_cast<long long>(b.size + 2));
        set("sqft5", sq);
        set("nwker5", b.staff * w);
        set("WLCNS5", b.wall);
        set("RFCNS5", b.roof);
        const double footprint = b.sqft / std::min(b.floors, 60.0);
        const double len = std::sqrt(footprint * b.aspect);
        set("glsspc5", b.glass * w);
        set("nfloor5", b.floors * w);
        set("bldlen5", b.noLength ? 0.0 : len * w);
        set("bldwid5", footprint / len * w);
        for (int k = 0; k < 7; ++k)
            set(heatCols[k], flag(b.heat[k]));
        for (int k = 0; k < 8; ++k)
            set(coolCols[k], flag(b.cool[k]));
        const std::array<double, 3> fuel{b.el, b.ng, b.fk};
        for (int k = 0; k < 12; ++k)
            set(useCols[k], flag(b.uses[k] && fuel[k / 4] > 0));
        const double el = sq * b.el, ng = sq * b.ng, fk = sq * b.fk, st = sq * b.st, hw = sq * b.hw;
        set("elbtu5", el);
        set("ngbtu5", ng);
        set("fkbtu5", fk);
        set("stbtu5", st);
        set("hwbtu5", hw);
        set("mfbtu5", el + ng + fk + st + hw);
        set("elexp", el * b.elP);
        set("ngexp", ng * b.ngP);
        set("fkexp", fk * b.fkP);
        set("stexp", st * b.stP);
        set("hwexp", hw * b.hwP);
        for (int k = 0; k < 5; ++k) {
            set(pctCols[k], static_cast<long long>(b.pct[k]));
            set(hasCols[k], b.pct[k] > 0 ? w : 0.0);
            set(litCols[k], sq * b.pct[k]);
        }
        set("OLCN15", b.olcn);
        set("OTLT15", b.otlt);
        for (int k = 0; k < 14; ++k)
            set(dsmCols[k], flag(b.dsm[k]));
        out(row);
    }
}

} // namespace

void generate(int records, std::uint64_t seed, const std::function<void(const Row&)>& out,
              const Targets& t) {
    if (records < 100)
        throw std::runtime_error("a sample needs at least 100 records");
    Random r(seed);
    const Totals n = nationalTotals(t);
    const double take = std::min(1.0, records / double(kDefaultRecords));
    std::vector<Psu> psus;
    for (int g = 0; g < 4; ++g)
        drawRegion(r, g, take, n, t, psus);
    std::vector<Building> bs = drawSample(r, records, n, psus);
    calibrate(bs, records, n, t);
    writeRows(bs, psus, out);
}

} // namespace kesta::surveydb
