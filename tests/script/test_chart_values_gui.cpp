// Chart values drawn through kesta-script, checked against sums of the survey table queried
// here with SQLite directly, on the same copy of the bundled database.
#include "support/fixture.h"

#include <QCoreApplication>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

#include <algorithm>
#include <gtest/gtest.h>
#include <map>
#include <sqlite3.h>

using namespace kesta::test;

namespace {

// Runs the script on the folder's database; one JSON object per printed line.
std::vector<QJsonObject> runScript(const ProgramFolder& folder, const QByteArray& script) {
    // The script file goes into the test's own program folder, beside the database that the tests
    // query afterwards.
    const QString path = folder.file(QStringLiteral("values.ks"));
    QFile f(path);
    // Failures come back as an empty list, which the tests catch with their check for two dumps.
    if (!f.open(QIODevice::WriteOnly))
        return {};
    f.write(script);
    // Closing flushes the buffered text to disk; without it the child could read an empty or cut
    // script.
    f.close();
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // An inherited platform setting would otherwise reach the child and override its own choice of
    // an offscreen screen.
    env.remove(QStringLiteral("QT_QPA_PLATFORM"));
    p.setProcessEnvironment(env);
    p.setWorkingDirectory(folder.path());
    p.start(buildDir() + QStringLiteral("/kesta-script"),
            {QStringLiteral("--folder"), folder.path(), path});
    // Waits up to five minutes; a child that never started also makes this wait return false.
    if (!p.waitForFinished(300000) || p.exitCode() != 0)
        return {};
    std::vector<QJsonObject> out;
    // The newline after the last object leaves an empty piece at the end of the split, which must
    // not count as a dump.
    for (const QByteArray& line : p.readAllStandardOutput().split('\n'))
        if (!line.isEmpty())
            out.push_back(QJsonDocument::fromJson(line).object());
    return out;
}

// Rows of a query, each a list of texts and numbers read as doubles, keyed by the first column.
class Survey {
public:
    explicit Survey(const QString& file) {
        // Opened read only, so a missing file is an error instead of a new empty database, and the
        // check cannot alter the rows it compares with.
        if (sqlite3_open_v2(file.toUtf8().constData(), &m_db, SQLITE_OPEN_READONLY, nullptr) !=
            SQLITE_OK)
            m_db = nullptr;
    }
    // Closing a null handle does nothing in SQLite, so a failed open needs no special case here.
    ~Survey() { sqlite3_close(m_db); }
    bool ok() const { return m_db != nullptr; }

    // First column as text key, second as value.
    std::map<std::string, double> byKey(const char* sql) const {
        // Rows sharing a key would overwrite each other, so the queries group by the key or give
        // each row its own. Number keys arrive as their text: 3 becomes "3".
        std::map<std::string, double> out;
        sqlite3_stmt* st = nullptr;
        // A bad statement is recorded as a test failure here and gives an empty map, so the
        // caller's size check or lookup fails as well.
        if (sqlite3_prepare_v2(m_db, sql, -1, &st, nullptr) != SQLITE_OK) {
            ADD_FAILURE() << sqlite3_errmsg(m_db) << " in " << sql;
            return out;
        }
        while (sqlite3_step(st) == SQLITE_ROW)
            out[reinterpret_cast<const char*>(sqlite3_column_text(st, 0))] =
                sqlite3_column_double(st, 1);
        // SQLite refuses to close a connection that still has open statements, so each one is
        // finalized before the destructor runs.
        sqlite3_finalize(st);
        return out;
    }

private:
    // Null after a failed open; the tests assert ok() before they query.
    sqlite3* m_db = nullptr;
};

// Takes one inner array of "values", a list of sets. A missing key or a set out of range gives an
// empty vector rather than an error, so callers check the size before indexing.
std::vector<double> values(const QJsonObject& chart, int set) {
    std::vector<double> out;
    for (const QJsonValue& v : chart.value(QStringLiteral("values")).toArray().at(set).toArray())
        out.push_back(v.toDouble());
    return out;
}

// In the distribution charts legend i names bar i of set 0; in the time chart legend s names the
// whole set s.
std::vector<std::string> legends(const QJsonObject& chart) {
    std::vector<std::string> out;
    for (const QJsonValue& v : chart.value(QStringLiteral("legends")).toArray())
        out.push_back(v.toString().toStdString());
    return out;
}

// GoogleTest builds a new fixture object for each test, so selections and files from one test do
// not reach the next.
class ChartValues : public ::testing::Test {
protected:
    void SetUp() override { ensureCoreApplication(); }
    ProgramFolder folder;
};

// Bars are matched to table rows through their legends, so the test does not depend on the order
// in which the chart draws them.
TEST_F(ChartValues, DistributionsMatchTheSurveyTable) {
    const auto out = runScript(folder, "select Combo1 3\n"
                                       "select Combo3 1\n"
                                       "dump chart Graph2\n"
                                       "select Combo1 2\n"
                                       "select Combo3 3\n"
                                       "dump chart Graph2\n");
    ASSERT_EQ(out.size(), 2u);
    Survey db(folder.file(QStringLiteral("kesta.mdb")));
    ASSERT_TRUE(db.ok());

    // Buildings by census region, bars labelled by region name.
    const auto regions =
        db.byKey("select region5, sum(adjwt5) from main group by region5 order by region5");
    // The position plus one is the region's code in the table: "South" at index 2 is looked up
    // under "3".
    const std::vector<std::string> regionNames{"Northeast", "Midwest", "South", "West"};
    const std::vector<std::string> regionLegends = legends(out[0]);
    const std::vector<double> buildings = values(out[0], 0);
    ASSERT_EQ(buildings.size(), regions.size());
    for (size_t i = 0; i < buildings.size(); ++i) {
        const auto at = std::find(regionNames.begin(), regionNames.end(), regionLegends.at(i));
        ASSERT_NE(at, regionNames.end()) << regionLegends.at(i);
        const auto r = at - regionNames.begin();
        // The tolerance is relative: a bar of 700000 may be off by 0.7.
        EXPECT_NEAR(buildings[i], regions.at(std::to_string(r + 1)), 1e-6 * buildings[i]);
    }

    // Energy intensity by activity code.
    const auto intensity =
        db.byKey("select pba5, sum(mfbtu5) / sum(sqft5) from main group by pba5");
    // The keys are the chart's shortened labels and the values the table's two-character codes,
    // leading zero included. A label not listed here makes at() throw, which fails the test.
    const std::map<std::string, std::string> codes{
        {"Vacant", "01"},         {"Office", "02"},      {"Merc./Service", "03"},
        {"Other", "04"},          {"Warehouse", "05"},   {"Food Sales", "06"},
        {"Public Order", "07"},   {"Health Care", "08"}, {"Religious", "12"},
        {"Public Assemb.", "13"}, {"Education", "14"},   {"Food Service", "15"},
        {"Lodging", "17"},        {"Parking", "20"}};
    const std::vector<std::string> activityLegends = legends(out[1]);
    const std::vector<double> kbtu = values(out[1], 0);
    ASSERT_EQ(kbtu.size(), intensity.size());
    for (size_t i = 0; i < kbtu.size(); ++i) {
        const std::string code = codes.at(activityLegends.at(i));
        EXPECT_NEAR(kbtu[i], intensity.at(code), 1e-9 * kbtu[i]) << code;
    }
}

TEST_F(ChartValues, ConstructionDateByActivityAndFuelComparisonMatchTheSurveyTable) {
    // Office and Education, natural gas per square foot; then offices alone as a new set.
    const auto out = runScript(folder, "click PBA 7\n"
                                       "click PBA 1\n"
                                       "select Combo1 6\n"
                                       "select Combo2 1\n"
                                       "dump chart timegraph\n"
                                       "click PBA 1\n"
                                       "press showblds\n"
                                       "select Combo1 0\n"
                                       "dump chart Graph1\n");
    ASSERT_EQ(out.size(), 2u);
    Survey db(folder.file(QStringLiteral("kesta.mdb")));
    ASSERT_TRUE(db.ok());

    const QJsonObject& time = out[0];
    ASSERT_EQ(time.value(QStringLiteral("sets")).toInt(), 2);
    // The position in this array is the set's index in the dump, so Office is expected first
    // although two separate clicks chose the activities.
    const std::pair<const char*, const char*> series[2] = {{"02", "Office"}, {"14", "Education"}};
    for (int s = 0; s < 2; ++s) {
        EXPECT_EQ(legends(time).at(s), series[s].second);
        const std::string sql =
            std::string("select yrconc5, sum(ngbtu5) / sum(sqft5) from main where pba5 = '") +
            series[s].first + "' group by yrconc5";
        const auto byClass = db.byKey(sql.c_str());
        const std::vector<double> v = values(time, s);
        // The chart gives a value for each of the 11 classes, even those with no buildings, which
        // the grouped query leaves out.
        ASSERT_EQ(v.size(), 11u);
        for (int k = 1; k <= 11; ++k) {
            const auto it = byClass.find(std::to_string(k));
            // A class without rows is absent from the map and must be drawn as zero.
            const double want = it == byClass.end() ? 0.0 : it->second;
            // The floor of 1.0 keeps a tolerance of 1e-9 when the expected value is zero, where a
            // purely relative one would demand exact equality.
            EXPECT_NEAR(v[k - 1], want, 1e-9 * std::max(1.0, want))
                << series[s].second << " class " << k;
        }
    }

    // Case bars of the comparison: the offices' thousand Btu per square foot by fuel, as the
    // grid shows them to two decimals.
    const auto fuels = db.byKey("select 'x', sum(elbtu5) / sum(sqft5) from main where pba5 = '02'"
                                " union all select 'y', sum(ngbtu5) / sum(sqft5) from main"
                                " where pba5 = '02'");
    const std::vector<double> bars = values(out[1], 0);
    ASSERT_EQ(bars.size(), 8u);
    // Rounding to two decimals moves a value by at most 0.005: 47.1234 shown as 47.12 is off by
    // 0.0034. The extra 1e-9 allows for floating-point error at the limit.
    EXPECT_NEAR(bars[1], fuels.at("x"), 0.005 + 1e-9);
    EXPECT_NEAR(bars[3], fuels.at("y"), 0.005 + 1e-9);
}

} // namespace
