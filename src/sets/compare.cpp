#include "sets/compare.h"

#include "core/database.h"
#include "core/fields.h"
#include "core/numfmt.h"
#include "core/saving.h"
#include "export/exportfile.h"
#include "graphs/comparison.h"
#include "results/shading.h"
#include "sets/record.h"
#include "sets/restore.h"

#include <algorithm>
#include <array>
#include <optional>

namespace kesta {

namespace {

// What a figure is divided by: nothing, a stored total, or the floorspace as the panel shows
// it (rounded to a whole number), which the lighting percentages use.
enum class Div { None, Blds, Sqft, Workers, ShownSqft };

struct Row {
    QString heading;
    QString column;
    Div div = Div::None;
    double factor = 1;
    std::optional<Fmt> fmt; // none: the plain text of the stored number
    int measure = -1;       // the chart measure and fuel this figure feeds, if any
    int fuel = -1;
    // Where the figure shows for the set on screen: a panel box, or a grid's cell.
    int grid = -1; // -1: the panel
    int cell = 0;  // the panel box, or the grid row
    int col = 0;
};

struct GridColumn {
    const char16_t* heading;
    Div div;
    double factor;
    int measure;
};

const std::array<QString, 8> kMeasures = {
    QStringLiteral("Total Energy (T_Btus)"),  QStringLiteral("KBtus Per SqFt"),
    QStringLiteral("MBtus Per Bld"),          QStringLiteral("MBtus Per Worker"),
    QStringLiteral("Energy Cost ($Million)"), QStringLiteral("Energy Cost Per SqFt"),
    QStringLiteral("Energy Cost Per Bld"),    QStringLiteral("Energy Cost Per Worker"),
};

// Rows 2 to 6 of both grids, short enough for the chart's category labels, which it cuts.
const QStringList kFuels = {QStringLiteral("Electricity"), QStringLiteral("Natural Gas"),
                            QStringLiteral("Fuel Oil"), QStringLiteral("Steam"),
                            QStringLiteral("Hot Water")};

std::vector<Row> makeFigures() {
    std::vector<Row> out;
    auto add = [&](const char16_t* heading, const char16_t* column, Div div, double factor,
                   std::optional<Fmt> fmt, PanelBox box) {
        Row f{QString::fromUtf16(heading), QString::fromUtf16(column), div, factor, fmt};
        f.cell = static_cast<int>(box);
        out.push_back(std::move(f));
    };
    // The results panel.
    add(u"No.Buildings ('000):", u"nblds", Div::None, 1, Fmt::One, PanelBox::nbuildings);
    add(u"No. Bldings Surveyed:", u"bldcount", Div::None, 1, Fmt::Whole, PanelBox::bldcount);
    add(u"No. Workers ('000):", u"nworkers", Div::None, 1, Fmt::Whole, PanelBox::nworkers);
    add(u"Total Floorspace (MSqFt)", u"sqft", Div::None, 1, Fmt::Whole, PanelBox::floorspace);
    add(u"Floorspace Per Bld ('000 SqFt)", u"sqft", Div::Blds, 1, Fmt::One,
        PanelBox::floorspaceperbld);
    add(u"Floorspace Per Worker (SqFt)", u"sqft", Div::Workers, 1000, Fmt::One,
        PanelBox::floorspaceperworker);

    // Consumption and expenditures, a block of fuels per grid column. The units of the stored
    // totals give the factors: trillion Btu over thousand buildings times 1000 is million Btu
    // per building, over million square feet times 1000 thousand Btu per square foot; million
    // dollars over million square feet is dollars per square foot.
    struct FuelRow {
        const char16_t* heading;
        const char16_t* consumption;
        const char16_t* expenditure; // none for primary electricity
        int fuel;
        int gridRow;
    };
    const FuelRow rows[] = {
        {u"Primary Electricity", u"PrimaryElec", nullptr, -1, 1},
        {u"Site Electricity", u"siteElec", u"elexp", 0, 2},
        {u"Natural Gas", u"ng", u"ngexp", 1, 3},
        {u"Fuel Oil", u"fk", u"fkexp", 2, 4},
        {u"District Steam", u"st", u"stexp", 3, 5},
        {u"District Hot Water", u"hw", u"hwexp", 4, 6},
        {u"Total Main Fuels", u"mf", u"mfexp", -1, 7},
    };
    const GridColumn consumption[] = {
        {u"Total Energy (T_Btus)", Div::None, 1, 0},
        {u"Per Building (M_Btus)", Div::Blds, 1000, 2},
        {u"Per Sq.Ft. (K_Btus)", Div::Sqft, 1000, 1},
        {u"Per Worker (M_Btus)", Div::Workers, 1000, 3},
    };
    const GridColumn expenditures[] = {
        {u"Total Energy ($Million)", Div::None, 1, 4},
        {u"Per Building ($)", Div::Blds, 1000, 6},
        {u"Per Sq.Ft. ($)", Div::Sqft, 1, 5},
        {u"Per Worker ($)", Div::Workers, 1000, 7},
    };
    for (int grid = 0; grid < 2; ++grid) {
        const auto& columns = grid == 0 ? consumption : expenditures;
        for (int col = 1; col <= 4; ++col) {
            const GridColumn& c = columns[col - 1];
            for (const FuelRow& r : rows) {
                const char16_t* column = grid == 0 ? r.consumption : r.expenditure;
                if (!column)
                    continue;
                Row f{QString::fromUtf16(r.heading) + u", " + QString::fromUtf16(c.heading),
                      QString::fromUtf16(column), c.div, c.factor, Fmt::Two};
                if (r.fuel >= 0) {
                    f.measure = c.measure;
                    f.fuel = r.fuel;
                }
                f.grid = grid;
                f.cell = r.gridRow;
                f.col = col;
                out.push_back(std::move(f));
            }
        }
    }

    // Lighting: buildings and floorspace as stored, and the share of the shown floorspace.
    const std::array<std::array<const char16_t*, 3>, 5> lights = {{
        {u"Incandescent Bulbs", u"bulbsblds", u"bulbsf"},
        {u"Fluorescent", u"fluorblds", u"fluorsf"},
        {u"Compact Fluorescent", u"compactblds", u"compactsf"},
        {u"High Intensity Discharge", u"hidsblds", u"hidsf"},
        {u"Other", u"otherblds", u"othersf"},
    }};
    const QString lightHeadings[3] = {
        QStringLiteral("No. Blds with Equipment ('000)"),
        QStringLiteral("Total Floorspace Lighted with Equip. (M Sq. Ft.)"),
        QStringLiteral("Percent of Total Floorspace Lighted with Equip.")};
    for (int c = 0; c < 3; ++c)
        for (int row = 1; row <= 5; ++row) {
            const auto& l = lights[row - 1];
            const QString heading = QString::fromUtf16(l[0]) + u", " + lightHeadings[c];
            Row f = c == 0 ? Row{heading, QString::fromUtf16(l[1]), Div::None, 1, std::nullopt}
                    : c == 1
                        ? Row{heading, QString::fromUtf16(l[2]), Div::None, 1, std::nullopt}
                        : Row{heading, QString::fromUtf16(l[2]), Div::ShownSqft, 100, Fmt::One};
            f.grid = 2;
            f.cell = row;
            f.col = c + 1;
            out.push_back(std::move(f));
        }
    return out;
}

const std::vector<Row>& figures() {
    static const std::vector<Row> f = makeFigures();
    return f;
}

// A stored number, or nothing for a missing column, a Null or a value that is no number.
std::optional<double> stored(const Snapshot& row, const QString& column) {
    const bool known =
        std::any_of(row.columns().begin(), row.columns().end(),
                    [&](const QString& c) { return c.compare(column, Qt::CaseInsensitive) == 0; });
    if (!known)
        return std::nullopt;
    return row.maybeNumber(column);
}

MaybeNumber figureValue(const Snapshot& row, const Row& f) {
    const std::optional<double> x = stored(row, f.column);
    if (!x)
        return std::nullopt;
    std::optional<double> divisor = 1.0;
    switch (f.div) {
    case Div::None:
        break;
    case Div::Blds:
        divisor = stored(row, QStringLiteral("nblds"));
        break;
    case Div::Sqft:
        divisor = stored(row, QStringLiteral("sqft"));
        break;
    case Div::Workers:
        divisor = stored(row, QStringLiteral("nworkers"));
        break;
    case Div::ShownSqft:
        if (const auto sqft = stored(row, QStringLiteral("sqft")))
            divisor = shownValue(format(*sqft, Fmt::Whole));
        else
            divisor.reset();
        break;
    }
    if (!divisor || *divisor == 0)
        return std::nullopt;
    // Same order of operations as the display, so halves round the same way.
    return f.div == Div::None ? *x : *x / *divisor * f.factor;
}

QString figureText(const Row& f, MaybeNumber v) {
    if (!v)
        return {};
    return f.fmt ? format(*v, *f.fmt) : plainNumber(*v);
}

int decimalsOf(const QString& plain) {
    const int point = plain.indexOf(QLatin1Char('.'));
    return point < 0 ? 0 : int(plain.size()) - point - 1;
}

// A difference in the figure's own format; where that format shows zero as nothing, a zero
// difference still shows as "0", which is a result and no missing one.
QString differenceText(const Row& f, double a, double b) {
    const double d = a - b;
    if (f.fmt) {
        const QString t = format(d, *f.fmt);
        return t.isEmpty() ? QStringLiteral("0") : t;
    }
    // Numbers shown as stored: as many decimals as the more precise of the two.
    const QString ta = plainNumber(a), tb = plainNumber(b);
    if (ta.contains(u'e') || tb.contains(u'e'))
        return plainNumber(d);
    const int decimals = std::max(decimalsOf(ta), decimalsOf(tb));
    QString t = QString::number(d, 'f', decimals);
    if (QString::number(0.0, 'f', decimals) == t.mid(1) && t.startsWith(u'-'))
        t = t.mid(1); // no "-0"
    return t;
}

} // namespace

std::vector<ListedSet> compareSetList(const Context& ctx) {
    const Database db = Database::open(ctx);
    Snapshot s = db.snapshot(QStringLiteral("Select [setname], rowid from sets"));
    std::vector<ListedSet> sets;
    for (s.moveFirst(); !s.eof(); s.moveNext())
        if (!s.isNull(u"setname"))
            sets.push_back({s.text(u"setname"), s.field(u"rowid").toLongLong()});
    std::sort(sets.begin(), sets.end(), [](const ListedSet& a, const ListedSet& b) {
        const int c = a.name.compare(b.name, Qt::CaseInsensitive);
        if (c != 0)
            return c < 0;
        return a.name != b.name ? a.name < b.name : a.row < b.row;
    });
    return sets;
}

QStringList compareSetNames(const Context& ctx) {
    QStringList names;
    for (const ListedSet& s : compareSetList(ctx))
        names << s.name;
    return names;
}

QStringList compareOpeningSets(const MainState& st, const QStringList& listed) {
    const auto find = [&](const QString& name, bool prefix) -> QString {
        if (name.isEmpty())
            return {};
        for (Qt::CaseSensitivity cs : {Qt::CaseSensitive, Qt::CaseInsensitive})
            for (const QString& l : listed)
                if (prefix ? l.startsWith(name, cs) : l.compare(name, cs) == 0)
                    return l;
        return {};
    };
    QStringList out;
    const QString onScreen = find(st.listSelectedText(), false);
    if (!onScreen.isEmpty())
        out << onScreen;
    const QString base = baseName(st);
    QString b = find(base, false);
    if (b.isEmpty() && QString(QStringLiteral("Base = ") + base).size() >= 80)
        b = find(base, true);
    if (!b.isEmpty() && !out.contains(b))
        out << b;
    return out;
}

CompareTable compareTable(const Context& ctx, const QStringList& names, const QList<qint64>& rows) {
    CompareTable t;
    t.sets = names;
    for (const Row& f : figures())
        t.rows.append(QStringList{f.heading});
    t.values.resize(figures().size());
    if (names.isEmpty())
        return t;
    const Database db = Database::open(ctx);
    for (int n = 0; n < names.size(); ++n) {
        const Snapshot s = readStoredSet(db, rows.value(n, -1), names.at(n));
        for (size_t i = 0; i < figures().size(); ++i) {
            const MaybeNumber v = s.eof() ? std::nullopt : figureValue(s, figures()[i]);
            t.values[i].push_back(v);
            t.rows[int(i)].append(figureText(figures()[i], v));
        }
        t.criteria.push_back(s.eof() ? std::nullopt : std::optional(storedCriteria(s)));
    }
    return t;
}

QString compareHeading(CompareColumn kind, const QString& set, const QString& reference) {
    switch (kind) {
    case CompareColumn::Difference:
        return QStringLiteral("Difference from ") + reference;
    case CompareColumn::Percent:
        return QStringLiteral("% Difference from ") + reference;
    case CompareColumn::Value:
        break;
    }
    return set;
}

CompareSheet compareSheet(const CompareTable& table, const QString& reference,
                          const std::vector<std::shared_ptr<const Reliability>>& reliability) {
    CompareSheet sh;
    sh.sets = table.sets;
    const int ref = std::max(0, int(table.sets.indexOf(reference)));
    if (!table.sets.isEmpty())
        sh.reference = table.sets.at(ref);
    for (int s = 0; s < table.sets.size(); ++s) {
        sh.headings << compareHeading(CompareColumn::Value, table.sets.at(s), sh.reference);
        sh.columnSet.push_back(s);
        sh.kinds.push_back(CompareColumn::Value);
        if (s == ref)
            continue;
        for (CompareColumn k : {CompareColumn::Difference, CompareColumn::Percent})
            sh.headings << compareHeading(k, table.sets.at(s), sh.reference);
        sh.columnSet.insert(sh.columnSet.end(), {s, s});
        sh.kinds.insert(sh.kinds.end(), {CompareColumn::Difference, CompareColumn::Percent});
    }
    const auto value = [&](size_t r, int s) -> MaybeNumber {
        return r < table.values.size() && size_t(s) < table.values[r].size() ? table.values[r][s]
                                                                             : std::nullopt;
    };
    for (int r = 0; r < table.rows.size(); ++r) {
        const Row* f = size_t(r) < figures().size() ? &figures()[r] : nullptr;
        const QStringList& in = table.rows.at(r);
        QStringList out{in.value(0)};
        std::vector<int> flags;
        QStringList tips;
        for (size_t c = 0; c < sh.kinds.size(); ++c) {
            const int s = sh.columnSet[c];
            const MaybeNumber v = value(size_t(r), s), rv = value(size_t(r), ref);
            int flag = 0;
            QString tip;
            switch (sh.kinds[c]) {
            case CompareColumn::Value: {
                out << in.value(s + 1);
                const Reliability* rel =
                    size_t(s) < reliability.size() ? reliability[size_t(s)].get() : nullptr;
                const kesta::Figure* e = !rel || !f ? nullptr
                                         : f->grid < 0
                                             ? panelFigure(*rel, static_cast<PanelBox>(f->cell))
                                             : cellFigure(*rel, f->grid, f->cell, f->col);
                if (e && !in.value(s + 1).isEmpty()) {
                    flag = e->flag;
                    tip = figureTip(*e);
                }
                break;
            }
            case CompareColumn::Difference:
                out << (v && rv && f ? differenceText(*f, *v, *rv) : QString());
                break;
            case CompareColumn::Percent:
                out << (v && rv && *rv != 0 ? format(100 * (*v - *rv) / *rv, Fmt::One) : QString());
                break;
            }
            flags.push_back(flag);
            tips << tip;
        }
        sh.rows.append(out);
        sh.flags.push_back(std::move(flags));
        sh.tips.push_back(tips);
    }
    return sh;
}

QString compareCopyText(const CompareSheet& sheet) {
    const QString crlf = QStringLiteral("\r\n");
    QString out = QLatin1Char('\t') + joinFields(sheet.headings) + crlf;
    for (const QStringList& row : sheet.rows)
        out += joinFields(row) + crlf;
    return out;
}

User::SaveRequest compareSaveRequest() {
    return tableFileRequest(QStringLiteral("Export Compared Sets"), QStringLiteral("KESTACMP.xls"));
}

QString exportCompare(Context& ctx, const CompareSheet& sheet) {
    // The dialog opens where it last saved, else in the program's folder when writable, else
    // in the documents folder; a bare name lies there.
    const QString dialog = QStringLiteral("compare");
    const std::optional<User::SaveAnswer> chosen = askSavePath(ctx, dialog, compareSaveRequest());
    if (!chosen)
        return {};
    const QString& path = chosen->path;
    const QString why = saveExport(ctx, dialog, path, compareCopyText(sheet));
    if (!why.isNull()) {
        reportUnwritten(ctx, path, why);
        return {};
    }
    return path;
}

QStringList compareFuels() {
    return kFuels;
}

std::span<const QString> compareMeasures() {
    return kMeasures;
}

std::vector<std::vector<double>> compareChartValues(const CompareTable& table, int m) {
    std::vector<std::vector<double>> out(table.sets.size(),
                                         std::vector<double>(kFuels.size(), 0.0));
    for (size_t i = 0; i < figures().size(); ++i) {
        const Row& f = figures()[i];
        if (f.measure != m || i >= size_t(table.rows.size()))
            continue;
        const QStringList& row = table.rows.at(int(i));
        for (int s = 0; s < table.sets.size() && s + 1 < row.size(); ++s)
            out[s][f.fuel] = shownValue(row.at(s + 1));
    }
    return out;
}

} // namespace kesta
