#include "criteria/composer.h"

namespace kesta {
namespace {

const QString kNA = QStringLiteral("NA");

const char* const kHead = "Select sum([elbtu5]) as electot, "
                          "sum([ngbtu5]) as ngtot, "
                          "sum([fkbtu5]) as fktot, "
                          "sum([stbtu5]) as sttot, "
                          "sum([hwbtu5]) as hwtot, "
                          "sum([mfbtu5]) as mftot, "
                          "sum([sqft5]) as sqfttot, "
                          "sum([nwker5]) as nwkertot, "
                          "sum([adjwt5]) as wttot, "
                          "sum([n]) as nblds, "
                          "sum([bulbsf]) as totbulbsf, "
                          "sum([bulbs])  as totbulbs, "
                          "sum([fluorsf]) as totfluorsf, "
                          "sum([fluors])  as totfluors, "
                          "sum([cflrsf]) as totcflrsf, "
                          "sum([cflrs])  as totcflrs, "
                          "sum([hidsf]) as tothidsf, "
                          "sum([hids])  as tothids, "
                          "sum([otltsf]) as tototltsf, "
                          "sum([otlts])  as tototlts, "
                          "sum([elExp])  as elExptot, "
                          "sum([ngExp])  as ngExptot, "
                          "sum([fkExp])  as fkExptot, "
                          "sum([stExp])  as stExptot, "
                          "sum([hwExp])  as hwExptot ";

bool on(const Criteria& b, G g, int i) {
    return b.state(g, i) != 0;
}

// Code groups: the first term is the bare code, later ones carry the joiner.
QString codeCondition(const Criteria& b, G g, const char* joiner, bool quoted, int offset) {
    if (on(b, g, 0))
        return kNA;
    QString text;
    const int last = groupDef(g).last;
    for (int i = 1; i <= last; ++i) {
        if (!on(b, g, i))
            continue;
        QString code = QString::number(i + offset);
        if (offset)
            code.prepend(QLatin1Char('0'));
        if (quoted)
            code = QLatin1Char('"') + code + QLatin1Char('"');
        if (text.isEmpty())
            text = code;
        else
            text += QLatin1String(joiner) + code;
    }
    return text;
}

QString predicateCondition(const Criteria& b, G g) {
    const GroupDef& d = groupDef(g);
    if (on(b, d.anyGroup, d.anyIndex))
        return kNA;
    QString text;
    for (int i = 1; i <= d.last; ++i) {
        if (i < d.first || !on(b, g, i))
            continue;
        if (text.isEmpty())
            text = QLatin1Char('(') + predicate(g, i);
        else
            text += QStringLiteral(" OR ") + predicate(g, i);
    }
    return text + QLatin1Char(')');
}

QString fuelCondition(const Criteria& b, G g) {
    if (on(b, G::Fuels, 0))
        return kNA;
    QString text;
    for (int i = 0; i <= 4; ++i) {
        if (!on(b, g, i))
            continue;
        if (text.isEmpty())
            text = QLatin1Char('(') + predicate(g, i);
        else
            text += QStringLiteral(" AND ") + predicate(g, i);
    }
    if (text.size() < 3)
        return kNA;
    return text + QLatin1Char(')');
}

} // namespace

QString makesql(const Criteria& b, QStringView form) {
    const QString yr = codeCondition(b, G::Theyr, " OR [YRCONC5] = ", false, 0);
    const QString reg = codeCondition(b, G::theRegion, " OR [REGION5] = ", true, 0);
    const QString zone = codeCondition(b, G::zone, " OR [CLIMATE5] = ", true, 0);
    const QString size = codeCondition(b, G::thesize, " OR [sqftc5] = ", true, 1);
    const QString roof = predicateCondition(b, G::roof);
    const QString walls = predicateCondition(b, G::Material);
    const QString ac = predicateCondition(b, G::ac);
    const QString heat = predicateCondition(b, G::HeatEquip);
    const QString bulbs = predicateCondition(b, G::bulbs);
    const QString special = predicateCondition(b, G::special);
    const QString pba = predicateCondition(b, G::PBA);
    const QString owner = predicateCondition(b, G::owner);
    const QString dsm = predicateCondition(b, G::DSM);
    const QString el = fuelCondition(b, G::Electricity);
    const QString gas = fuelCondition(b, G::Gas);
    const QString oil = fuelCondition(b, G::Oil);

    QString clause = QStringLiteral("WHERE (");
    auto piece = [&](const QString& cond, const char* open) {
        if (cond != kNA)
            clause += QLatin1String(open) + cond + QStringLiteral(") AND ");
    };
    piece(yr, "([yrconc5] = ");
    piece(reg, "([region5] = ");
    piece(pba, "(");
    piece(size, "([sqftc5] = ");
    piece(zone, "([climate5] = ");
    piece(roof, "(");
    piece(walls, "(");
    piece(ac, "(");
    piece(heat, "(");
    piece(bulbs, "(");
    piece(special, "(");
    piece(owner, "(");
    piece(dsm, "(");
    if (el != kNA)
        clause += QStringLiteral("((") + el + QLatin1Char(')');
    if (gas != kNA)
        clause +=
            (el == kNA ? QStringLiteral("((") : QStringLiteral(" OR (")) + gas + QLatin1Char(')');
    if (oil != kNA)
        clause += (el == kNA && gas == kNA ? QStringLiteral("((") : QStringLiteral(" OR (")) + oil +
                  QLatin1Char(')');
    if (el != kNA || gas != kNA || oil != kNA)
        clause += QLatin1Char(')');
    if (clause.endsWith(QLatin1String("AND ")))
        clause.chop(5);
    clause += QLatin1Char(')');

    if (form == u"short")
        return clause;
    QString statement = QLatin1String(kHead) + QStringLiteral(" FROM main ");
    if (clause.size() > 10)
        statement += clause;
    return statement;
}

void showSql(Context& ctx) {
    const QString clause = makesql(ctx.st, u"short");
    QString text;
    if (clause.size() > 9)
        text = QStringLiteral("The current set of buildings is defined by the following 'Where' "
                              "clause:\r\n\r\n") +
               clause;
    else
        text = QStringLiteral("The current 'Where' clause includes all buildings.  No dimensions "
                              "have been selected.");
    ctx.user.message(QStringLiteral("Where Clause Definition"), text);
    ctx.user.setClipboard(makesql(ctx.st, u"long"));
}

} // namespace kesta
