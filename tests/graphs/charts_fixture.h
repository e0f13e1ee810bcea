#pragma once
// A small survey of weighted records for the chart tests, written as kesta.mdb into a program
// folder, with the same records kept in memory so that tests compute expected values with
// plain arithmetic rather than SQL.

#include "graphs/comparison.h"
#include "graphs/distribution.h"
#include "graphs/selector.h"
#include "graphs/timegraph.h"
#include "support/fixture.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QVariant>
#include <memory>
#include <stdexcept>
#include <vector>

namespace kesta::test {

struct Record {
    QString pba;
    int region, yr;
    double adjwt, sqft, nwker;
    double btu[5]; // electricity, natural gas, fuel oil, steam, hot water
    double exp[5];
    double mf() const { return btu[0] + btu[1] + btu[2] + btu[3] + btu[4]; }
    double cost() const { return exp[0] + exp[1] + exp[2] + exp[3] + exp[4]; }
};

/// Office, education and warehouse records over every region and most construction-date
/// classes; no parking garages; education has no buildings of class 1 or 11.
inline std::vector<Record> surveyRecords() {
    std::vector<Record> out;
    unsigned seed = 12345;
    auto next = [&](int lo, int hi) {
        seed = seed * 1103515245u + 12345u;
        return lo + static_cast<int>((seed >> 8) % static_cast<unsigned>(hi - lo + 1));
    };
    const char* codes[3] = {"02", "14", "05"};
    for (int i = 0; i < 90; ++i) {
        Record r;
        r.pba = QLatin1String(codes[i % 3]);
        r.region = 1 + (i / 3) % 4;
        r.yr = 1 + (i * 7) % 11;
        if (r.pba == QLatin1String("14") && (r.yr == 1 || r.yr == 11))
            r.yr = 6;
        r.adjwt = next(50, 900);
        r.sqft = r.adjwt * next(1000, 90000);
        r.nwker = r.adjwt * next(1, 120);
        for (int f = 0; f < 5; ++f) {
            r.btu[f] = f < 3 || i % 4 == 0 ? r.sqft * next(1, 60) : 0.0;
            r.exp[f] = r.btu[f] * next(5, 20) / 1000.0;
        }
        out.push_back(r);
    }
    return out;
}

/// Writes `records` as the table `main` (and an empty `sets`) into a new file.
inline void writeSurvey(const QString& path, const std::vector<Record>& records) {
    const QString conn = QStringLiteral("survey-fixture");
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), conn);
        db.setDatabaseName(path);
        if (!db.open())
            throw std::runtime_error("cannot create the fixture database");
        QSqlQuery q(db);
        auto exec = [&](const QString& s) {
            if (!q.exec(s))
                throw std::runtime_error(q.lastError().text().toStdString());
        };
        exec(QStringLiteral(
            "create table main (n integer, adjwt5 real, sqft5 real, nwker5 real, elbtu5 real, "
            "ngbtu5 real, fkbtu5 real, stbtu5 real, hwbtu5 real, mfbtu5 real, elexp real, "
            "ngexp real, fkexp real, stexp real, hwexp real, pba5 text, region5 integer, "
            "yrconc5 integer, climate5 integer, sqftc5 integer)"));
        exec(QStringLiteral("create table sets (setname text collate nocase)"));
        db.transaction();
        q.prepare(QStringLiteral("insert into main values (1, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, "
                                 "?, ?, ?, ?, ?, 1, 1)"));
        for (const Record& r : records) {
            QVariantList v{r.adjwt, r.sqft, r.nwker};
            for (double b : r.btu)
                v << b;
            v << r.mf();
            for (double e : r.exp)
                v << e;
            v << r.pba << r.region << r.yr;
            for (int i = 0; i < v.size(); ++i)
                q.bindValue(i, v.at(i));
            if (!q.exec())
                throw std::runtime_error(q.lastError().text().toStdString());
        }
        db.commit();
    }
    QSqlDatabase::removeDatabase(conn);
}

/// The state start-up leaves for the charts: lists selected, base reset, charts prepared.
inline void prepareCharts(Context& ctx) {
    ctx.st.starting = true;
    selectCombo(ctx, 0, 0);
    selectCombo(ctx, 1, 0);
    fillMeasureList(ctx, QStringLiteral("energy"));
    resetBase(ctx);
    prepareComparisonChart(ctx);
    prepareSplitChart(ctx);
    prepareTimeChart(ctx);
    ctx.st.starting = false;
}

/// A program folder whose kesta.mdb is the fixture survey, with the charts prepared.
struct SurveyProgram {
    explicit SurveyProgram(const std::vector<Record>& records = surveyRecords())
        : records(records), source(std::make_unique<QTemporaryDir>()) {
        const QString path = source->filePath(QStringLiteral("survey.mdb"));
        writeSurvey(path, records);
        program = std::make_unique<Program>(path);
        prepareCharts(program->ctx);
    }
    std::vector<Record> records;
    std::unique_ptr<QTemporaryDir> source;
    std::unique_ptr<Program> program;
    MainState& st() { return program->st; }
    Context& ctx() { return program->ctx; }
    QueuedUser& user() { return program->user; }
};

/// Only `codes` ticked in the activity group.
inline void tickActivities(Criteria& boxes, std::initializer_list<int> indices) {
    boxes.set(G::PBA, 0, 0);
    for (int i : indices)
        boxes.set(G::PBA, i, 1);
}

} // namespace kesta::test
