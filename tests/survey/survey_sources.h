#pragma once
// What the column store's estimator tests share: sets as ticked boxes, and the databases they
// run on (the bundled one and the fixtures of survey_fixture.h), each loaded as the program
// loads it beside a connection for the SQL estimator.

#include "core/database.h"
#include "criteria/composer.h"
#include "survey/bitmaps.h"
#include "survey/store.h"
#include "survey/survey_fixture.h"

#include <memory>
#include <string>
#include <tuple>
#include <vector>

namespace kesta::test {

/// Boxes set to a state: (group, index, 0 or 1).
using Ticks = std::vector<std::tuple<G, int, int>>;

inline Criteria criteria(const Ticks& ticks) {
    Criteria b;
    for (auto [g, i, s] : ticks)
        b.set(g, i, s);
    return b;
}

inline const Ticks kOffice = {{G::PBA, 0, 0}, {G::PBA, 7, 1}};
inline const Ticks kNarrow = {{G::PBA, 0, 0},       {G::PBA, 7, 1},     {G::theRegion, 0, 0},
                              {G::theRegion, 2, 1}, {G::thesize, 0, 0}, {G::thesize, 3, 1}};
inline const Ticks kFuels = {
    {G::Fuels, 0, 0}, {G::Electricity, 0, 1}, {G::Electricity, 2, 1}, {G::Gas, 3, 1}};
// Region 4 holds the fixtures' strata of one unit.
inline const Ticks kWest = {{G::theRegion, 0, 0}, {G::theRegion, 4, 1}};

/// A database, its store and bitmaps, and its connection for the SQL estimator.
struct Loaded {
    explicit Loaded(const QString& path)
        : store(SurveyStore::load(path)), bitmaps(BoxBitmaps::build(*store)),
          db(Database::openFile(path)) {}
    std::shared_ptr<const SurveyStore> store;
    std::shared_ptr<const BoxBitmaps> bitmaps;
    Database db;
    RecordSet domain(const Criteria& b) const { return *bitmaps->select(b); }
};

struct Source {
    const char* name;
    SurveyFixture::Options options;
    bool bundled;
};

inline const Source kSources[] = {
    {"bundled", {}, true},
    {"fixture", {}, false},
    {"approximate design", {23, false, true, false}, false},
    {"fixture with gaps between rowids", {19, true, true, true}, false},
};

/// A source's name as a test's name may spell it.
inline std::string sourceTestName(const Source& s) {
    std::string n = s.name;
    for (char& c : n)
        if (!std::isalnum(static_cast<unsigned char>(c)))
            c = '_';
    return n;
}

} // namespace kesta::test
