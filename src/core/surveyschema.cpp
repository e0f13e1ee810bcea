#include "core/surveyschema.h"

#include "core/database.h"

#include <QHash>
#include <QStringList>
#include <mutex>

namespace kesta {

namespace {

constexpr const char* kNumberColumns[] = {
    "n",       "adjwt5",  "sqft5",   "nwker5",  "elbtu5",   "ngbtu5",  "fkbtu5",   "stbtu5",
    "hwbtu5",  "mfbtu5",  "elexp",   "ngexp",   "fkexp",    "stexp",   "hwexp",    "bulbs",
    "fluors",  "cflrs",   "hids",    "otlts",   "bulbsf",   "fluorsf", "cflrsf",   "hidsf",
    "otltsf",  "bulbp5",  "fluorp5", "cflrp5",  "hidp5",    "otltp5",  "glsspc5",  "nfloor5",
    "bldlen5", "bldwid5", "yrconc5", "region5", "climate5", "sqftc5",  "stratum5", "psu5"};

constexpr const char* kWeight = "adjwt5";

/// "sqft5 (1 value)", "adjwt5 (3 values)".
QString columnCount(const QString& column, const QString& count) {
    return QStringLiteral("%1 (%2 %3)")
        .arg(column, count,
             count == QLatin1String("1") ? QStringLiteral("value") : QStringLiteral("values"));
}

std::mutex g_mutex;
QHash<QString, QString> g_checked; // file key -> the refusal, empty when the file is sound

} // namespace

QString surveyNumbersRefusal(const Database& db) {
    // A strict table holds nothing but numbers (or no value) in a column declared INT, INTEGER
    // or REAL, so such a column needs no reading for text: the generator writes `main` that way.
    bool strict = false;
    for (Snapshot s = db.snapshot(QStringLiteral("select strict from pragma_table_list where "
                                                 "schema = 'main' and lower(name) = 'main'"));
         !s.eof(); s.moveNext())
        strict = s.text(u"strict", true) == QLatin1String("1");
    QStringList present;
    bool weighted = false;
    for (Snapshot s =
             db.snapshot(QStringLiteral("select name, type from pragma_table_info('main')"));
         !s.eof(); s.moveNext()) {
        const QString name = s.text(u"name", true);
        weighted = weighted || name.compare(QLatin1String(kWeight), Qt::CaseInsensitive) == 0;
        const QString type = s.text(u"type", true).toUpper();
        if (strict && (type == QLatin1String("INT") || type == QLatin1String("INTEGER") ||
                       type == QLatin1String("REAL")))
            continue;
        // Our own spelling goes into the statements below, never a name read from the file.
        for (const char* c : kNumberColumns)
            if (name.compare(QLatin1String(c), Qt::CaseInsensitive) == 0)
                present << QLatin1String(c);
    }
    if (present.isEmpty() && !weighted)
        return {};
    // Text and binary values sort above every number, so the largest value of a column is a
    // number exactly when every value is one: one pass over the table that compares numbers,
    // as cheap as summing the columns. Only a column found wanting is counted. The same pass
    // counts the weights the estimates cannot use, which a strict REAL column holds too: an
    // infinity (9e999 is SQLite's, the literal overflows) or a negative number. A weight of 0
    // or no weight leaves the record out of the sums, as the statements do.
    QStringList kinds;
    for (int i = 0; i < present.size(); ++i)
        kinds << QStringLiteral("typeof(max([%1])) as k%2").arg(present[i]).arg(i);
    if (weighted)
        kinds << QStringLiteral("count(*) filter (where [%1] < 0 or [%1] = 9e999) as w")
                     .arg(QLatin1String(kWeight));
    const Snapshot top = db.snapshot(QStringLiteral("select ") + kinds.join(QStringLiteral(", ")) +
                                     QStringLiteral(" from main"));
    QStringList bad;
    for (int i = 0; i < present.size(); ++i) {
        const QString k = top.text(QStringLiteral("k%1").arg(i), true);
        if (k == QLatin1String("text") || k == QLatin1String("blob"))
            bad << present[i];
    }
    const QString badWeights = weighted ? top.text(u"w", true) : QString();
    QStringList refusals;
    if (!bad.isEmpty()) {
        QStringList counts;
        for (const QString& c : bad)
            counts << QStringLiteral("sum(typeof([%1]) in ('text', 'blob')) as [%1]").arg(c);
        const Snapshot n =
            db.snapshot(QStringLiteral("select ") + counts.join(QStringLiteral(", ")) +
                        QStringLiteral(" from main"));
        QStringList parts;
        for (const QString& c : bad)
            parts << columnCount(c, n.text(c, true));
        refusals << QStringLiteral("The database %1 holds values that are not numbers in number "
                                   "columns of the table main: %2.")
                        .arg(db.path(), parts.join(QStringLiteral(", ")));
    }
    if (!badWeights.isEmpty() && badWeights != QLatin1String("0"))
        refusals << QStringLiteral("The database %1 holds weights that are infinite or negative "
                                   "in the table main: %2.")
                        .arg(db.path(), columnCount(QLatin1String(kWeight), badWeights));
    return refusals.join(QLatin1Char(' '));
}

void requireSurveyNumbers(const Database& db) {
    const QString key =
        fileIdentity(db.path()) + QLatin1Char(':') + QString::number(Database::surveyEpoch());
    {
        std::lock_guard lock(g_mutex);
        const auto it = g_checked.constFind(key);
        if (it != g_checked.constEnd()) {
            if (!it->isEmpty())
                throw Error(*it);
            return;
        }
    }
    const QString refusal = surveyNumbersRefusal(db);
    {
        std::lock_guard lock(g_mutex);
        g_checked.insert(key, refusal);
    }
    if (!refusal.isEmpty())
        throw Error(refusal);
}

} // namespace kesta
