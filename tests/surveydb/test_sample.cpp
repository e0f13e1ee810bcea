// The bundled synthetic sample as a user meets it: every criteria box selects buildings, and the
// program's own estimator finds the sampling errors a survey of this size has.
#include "core/database.h"
#include "criteria/composer.h"
#include "support/sql_estimator.h"

#include "support/fixture.h"

#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <vector>

using namespace kesta;

namespace {

Database bundled() {
    return Database::openFile(test::bundledDatabase());
}

/// The criteria with one box ticked and the any box that governs its group cleared.
Criteria only(const GroupDef& g, int index) {
    Criteria c;
    c.set(g.anyGroup, g.anyIndex, 0);
    c.set(g.id, index, 1);
    return c;
}

bool isAnyBox(const GroupDef& g, int index) {
    return g.anyGroup == g.id && index == g.anyIndex;
}

double count(const Database& db, const QString& where) {
    return db.snapshot(QStringLiteral("select count(*) as c from main ") + where).number(u"c");
}

/// Share of the nation's buildings (weighted) meeting `condition`, among those meeting `among`.
double share(const Database& db, const char* condition, const char* among = "1") {
    return db
        .snapshot(QStringLiteral("select sum(adjwt5 * (%1)) / sum(adjwt5) as p from main where %2")
                      .arg(QLatin1String(condition), QLatin1String(among)))
        .number(u"p");
}

std::vector<const Figure*> panelAndGrids(const Reliability& r) {
    std::vector<const Figure*> all;
    for (const Figure& f : r.panel)
        all.push_back(&f);
    for (const auto& grid : r.grids)
        for (const auto& row : grid)
            for (const Figure& f : row)
                if (!f.id.isEmpty())
                    all.push_back(&f);
    return all;
}

} // namespace

TEST(BundledSample, EveryBoxSelectsTenSurveyedBuildingsOrMore) {
    const Database db = bundled();
    int boxes = 0;
    for (const GroupDef& g : allGroups()) {
        if (g.kind == GroupKind::AnyOnly)
            continue;
        for (int i = g.first; i <= g.last; ++i) {
            if (isAnyBox(g, i))
                continue;
            ++boxes;
            const QString clause = makesql(only(g, i), u"short");
            EXPECT_GE(count(db, clause), 10)
                << g.qname().toStdString() << " box " << i << ": " << clause.toStdString();
        }
    }
    EXPECT_EQ(boxes, 135); // every box of the catalogue but the fourteen any boxes
}

TEST(BundledSample, LightingSharesArePlausible) {
    const Database db = bundled();
    // Fluorescent lighting in most buildings, over any part of them; compact fluorescent and
    // other lighting rare. Shares of the nation's buildings.
    EXPECT_GT(share(db, "fluorp5 > 0"), 0.75);
    EXPECT_LT(share(db, "cflrp5 > 0"), 0.20);
    EXPECT_GT(share(db, "cflrp5 > 0"), 0.01);
    EXPECT_LT(share(db, "otltp5 > 0"), 0.15);
    EXPECT_GT(share(db, "otltp5 > 0"), 0.01);
    // Each range of a kind that is there at all holds a real part of its buildings, for the
    // common kind; the rare kinds mostly light a small part of a building.
    const struct {
        const char* column;
        double atLeast; // share of the buildings with the kind, in each of the four ranges
        double smallMost;
    } kinds[] = {{"fluorp5", .05, 0}, {"cflrp5", .01, .5}, {"otltp5", .01, .5}};
    for (const auto& k : kinds) {
        SCOPED_TRACE(k.column);
        const QByteArray has = QByteArray(k.column) + " > 0";
        const char* bands[] = {"between 1 and 25", "between 26 and 50", "between 51 and 75",
                               "> 75"};
        for (const char* band : bands) {
            const QByteArray in = QByteArray(k.column) + ' ' + band;
            EXPECT_GT(share(db, in.constData(), has.constData()), k.atLeast) << band;
        }
        const QByteArray small = QByteArray(k.column) + " <= 25";
        EXPECT_GE(share(db, small.constData(), has.constData()), k.smallMost);
    }
}

TEST(BundledSample, NationalErrorsAndDesignEffectsOfASurvey) {
    const Reliability r = estimateReliability(bundled(), QStringLiteral("WHERE ()"));
    ASSERT_FALSE(r.design.approximateDesign);
    EXPECT_EQ(r.design.singleUnitStrata, 0);
    for (const Figure* f : {&r.panel[0], &r.panel[2]}) { // buildings, floorspace
        EXPECT_GE(f->rse, 1.0) << f->id.toStdString();
        EXPECT_LE(f->rse, 5.0) << f->id.toStdString();
    }
    std::vector<double> deffs;
    for (const Figure* f : panelAndGrids(r))
        if (std::isfinite(f->deff))
            deffs.push_back(f->deff);
    // Only the national count of buildings has none: every record counts one building.
    EXPECT_EQ(deffs.size(), panelAndGrids(r).size() - 1);
    std::sort(deffs.begin(), deffs.end());
    const double median = deffs[deffs.size() / 2];
    EXPECT_GE(median, 1.0);
    EXPECT_LE(median, 3.0);
}

TEST(BundledSample, DomainErrorsGrowAsTheSampleShrinks) {
    // The nation and its offices, cut down step by step; and the activities, the domains users
    // ask for most. Within a family larger domains are more clustered (their records share
    // more units), so the slope is shallower than -1/2, as in any clustered sample.
    const Database db = bundled();
    struct Domain {
        QString clause;
        double n = 0, rse = 0;
    };
    std::vector<Domain> nested;
    for (const char* c :
         {"WHERE ()", "WHERE (PBA5 = \"02\")", "WHERE (PBA5 = \"02\" and [region5] = 3)",
          "WHERE (PBA5 = \"02\" and [region5] = 3 and [yrconc5] >= 9)",
          "WHERE (PBA5 = \"02\" and [region5] = 3 and [yrconc5] >= 9 and [sqftc5] <= 4)"})
        nested.push_back({QString::fromUtf8(c)});
    std::vector<Domain> activities;
    const GroupDef& pba = groupDef(G::PBA);
    for (int i = pba.first + 1; i <= pba.last; ++i)
        activities.push_back({makesql(only(pba, i), u"short")});

    // RSE = k / sqrt(n) for a constant k: every domain's k within a factor of two of their
    // geometric mean, and the slope of log RSE over log n near -1/2.
    for (auto* family : {&nested, &activities}) {
        double sx = 0, sy = 0, sxx = 0, sxy = 0, logK = 0;
        for (Domain& d : *family) {
            const Figure f = estimateReliability(db, d.clause).panel[0];
            d.n = f.n;
            d.rse = f.rse;
            ASSERT_GE(d.n, 20) << d.clause.toStdString();
            const double x = std::log(d.n), y = std::log(d.rse);
            sx += x;
            sy += y;
            sxx += x * x;
            sxy += x * y;
            logK += y + x / 2;
        }
        const double m = static_cast<double>(family->size());
        logK /= m;
        for (const Domain& d : *family) {
            const double k = d.rse * std::sqrt(d.n);
            EXPECT_LT(std::abs(std::log(k) - logK), std::log(2.0))
                << d.clause.toStdString() << ": n " << d.n << ", RSE " << d.rse;
        }
        const double slope = (m * sxy - sx * sy) / (m * sxx - sx * sx);
        EXPECT_LT(slope, -0.3);
        EXPECT_GT(slope, -0.7);
    }
}
