#pragma once
// A small survey with the design columns (strata and sample units) for the tests of the
// reliability shading.

#include "core/database.h"
#include "results/results_fixture.h"

namespace kesta::test {

/// A survey of 4 strata x 6 sample units x 5 buildings with the design columns, or without
/// them. Activities: 8 food sales buildings ("06") spread over the units, the rest offices and
/// schools. Values vary from building to building so that every figure has a spread.
inline QString writeDesignDatabase(const QString& path, bool design = true) {
    writeFixtureDatabase(path, false);
    Database db = Database::openFile(path);
    db.exec(QStringLiteral("drop table main"));
    QStringList defs;
    for (const QString& c : kMainColumns)
        defs << c + QStringLiteral(" real");
    if (design)
        defs << QStringLiteral("stratum5 integer") << QStringLiteral("psu5 integer");
    db.exec(QStringLiteral("create table main (") + defs.join(QStringLiteral(", ")) +
            QStringLiteral(", pba5 text, region5 integer)"));
    unsigned seed = 12345;
    auto next = [&] {
        seed = seed * 1103515245u + 12345u;
        return static_cast<double>((seed >> 8) % 10000) / 10000.0;
    };
    Transaction t(db);
    int k = 0;
    for (int s = 1; s <= 4; ++s)
        for (int u = 1; u <= 6; ++u)
            for (int b = 0; b < 5; ++b, ++k) {
                const double w = 50 + 450 * next();
                const QString pba = k % 15 == 7  ? QStringLiteral("06")
                                    : k % 3 == 0 ? QStringLiteral("14")
                                                 : QStringLiteral("02");
                QVariantList v;
                v << 1 << w; // n, adjwt5
                const double sqft = 2000 + 60000 * next();
                v << w * sqft << w * (5 + 80 * next()); // sqft5, nwker5
                const double el = sqft * (20 + 40 * next()) * 1000;
                const double ng = k % 2 ? sqft * 30 * next() * 1000 : 0;
                const double fk = k % 7 == 0 ? sqft * 10 * next() * 1000 : 0;
                const double st = k % 11 == 0 ? sqft * 20 * next() * 1000 : 0;
                const double hw = k % 17 == 0 ? sqft * 5 * next() * 1000 : 0;
                v << w * el << w * ng << w * fk << w * st << w * hw << w * (el + ng + fk + st + hw);
                v << w * el / 4e4 << w * ng / 2e5 << w * fk / 1.5e5 << w * st / 1e5
                  << w * hw / 1e5; // expenditures
                const double lit[5] = {next() < 0.6 ? 1.0 : 0.0, next() < 0.9 ? 1.0 : 0.0,
                                       next() < 0.2 ? 1.0 : 0.0, next() < 0.3 ? 1.0 : 0.0,
                                       next() < 0.1 ? 1.0 : 0.0};
                for (double l : lit)
                    v << w * l << w * l * sqft * 100 * next(); // buildings, floorspace x percent
                if (design)
                    v << s << u;
                v << pba << 1 + k % 4;
                insertRow(db, QStringLiteral("main"), v);
            }
    t.commit();
    return path;
}

} // namespace kesta::test
