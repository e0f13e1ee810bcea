#include "sets/compare.h"

#include "results/engine.h"
#include "results/numfmt.h"

#include <algorithm>
#include <array>
#include <optional>

namespace kesta {

namespace {

// What a figure is divided by: nothing, a stored total, or the floorspace as the panel shows
// it (rounded to a whole number), which the lighting percentages use.
enum class Div { None, Blds, Sqft, Workers, ShownSqft };

struct Figure {
    QString heading;
    QString column;
    Div div = Div::None;
    double factor = 1;
    std::optional<Fmt> fmt; // none: the plain text of the stored number
    int measure = -1;       // the chart measure and fuel this figure feeds, if any
    int fuel = -1;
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

std::vector<Figure> makeFigures() {
    std::vector<Figure> out;
    auto add = [&](const char16_t* heading, const char16_t* column, Div div, double factor,
                   std::optional<Fmt> fmt) {
        out.push_back({QString::fromUtf16(heading), QString::fromUtf16(column), div, factor, fmt});
    };
    // The results panel.
    add(u"No.Buildings ('000):", u"nblds", Div::None, 1, Fmt::One);
    add(u"No. Bldings Surveyed:", u"bldcount", Div::None, 1, Fmt::Whole);
    add(u"No. Workers ('000):", u"nworkers", Div::None, 1, Fmt::Whole);
    add(u"Total Floorspace (MSqFt)", u"sqft", Div::None, 1, Fmt::Whole);
    add(u"Floorspace Per Bld ('000 SqFt)", u"sqft", Div::Blds, 1, Fmt::One);
    add(u"Floorspace Per Worker (SqFt)", u"sqft", Div::Workers, 1000, Fmt::One);

    // Consumption and expenditures, a block of fuels per grid column. The units of the stored
    // totals give the factors: trillion Btu over thousand buildings times 1000 is million Btu
    // per building, over million square feet times 1000 thousand Btu per square foot; million
    // dollars over million square feet is dollars per square foot.
    struct Row {
        const char16_t* heading;
        const char16_t* consumption;
        const char16_t* expenditure; // none for primary electricity
        int fuel;
    };
    const Row rows[] = {
        {u"Primary Electricity", u"PrimaryElec", nullptr, -1},
        {u"Site Electricity", u"siteElec", u"elexp", 0},
        {u"Natural Gas", u"ng", u"ngexp", 1},
        {u"Fuel Oil", u"fk", u"fkexp", 2},
        {u"District Steam", u"st", u"stexp", 3},
        {u"District Hot Water", u"hw", u"hwexp", 4},
        {u"Total Main Fuels", u"mf", u"mfexp", -1},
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
    for (int grid = 0; grid < 2; ++grid)
        for (const GridColumn& c : grid == 0 ? consumption : expenditures)
            for (const Row& r : rows) {
                const char16_t* column = grid == 0 ? r.consumption : r.expenditure;
                if (!column)
                    continue;
                Figure f{QString::fromUtf16(r.heading) + u", " + QString::fromUtf16(c.heading),
                         QString::fromUtf16(column), c.div, c.factor, Fmt::Two};
                if (r.fuel >= 0) {
                    f.measure = c.measure;
                    f.fuel = r.fuel;
                }
                out.push_back(std::move(f));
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
        for (const auto& l : lights) {
            const QString heading = QString::fromUtf16(l[0]) + u", " + lightHeadings[c];
            if (c == 0)
                out.push_back({heading, QString::fromUtf16(l[1]), Div::None, 1, std::nullopt});
            else if (c == 1)
                out.push_back({heading, QString::fromUtf16(l[2]), Div::None, 1, std::nullopt});
            else
                out.push_back({heading, QString::fromUtf16(l[2]), Div::ShownSqft, 100, Fmt::One});
        }
    return out;
}

const std::vector<Figure>& figures() {
    static const std::vector<Figure> f = makeFigures();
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

QString figureText(const Snapshot& row, const Figure& f) {
    const std::optional<double> x = stored(row, f.column);
    if (!x)
        return {};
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
        return {};
    // Same order of operations as the display, so halves round the same way.
    const double v = f.div == Div::None ? *x : *x / *divisor * f.factor;
    return f.fmt ? format(v, *f.fmt) : plainNumber(v);
}

} // namespace

QStringList compareSetNames(const Context& ctx) {
    const Database db = Database::open(ctx);
    Snapshot s = db.snapshot(QStringLiteral("Select [setname] from sets"));
    QStringList names;
    for (s.moveFirst(); !s.eof(); s.moveNext())
        if (!s.isNull(u"setname"))
            names << s.text(u"setname");
    std::sort(names.begin(), names.end(), [](const QString& a, const QString& b) {
        const int c = a.compare(b, Qt::CaseInsensitive);
        return c != 0 ? c < 0 : a < b;
    });
    names.erase(std::unique(names.begin(), names.end()), names.end());
    return names;
}

CompareTable compareTable(const Context& ctx, const QStringList& names) {
    CompareTable t;
    t.sets = names;
    for (const Figure& f : figures())
        t.rows.append(QStringList{f.heading});
    if (names.isEmpty())
        return t;
    const Database db = Database::open(ctx);
    for (const QString& name : names) {
        // The engine finds names without regard to letter case; the exact name wins.
        Snapshot s = db.snapshot(QStringLiteral("Select * from sets Where [setname] = ?"), {name});
        int exact = 0;
        for (s.moveFirst(); !s.eof(); s.moveNext())
            if (s.text(u"setname", true) == name) {
                exact = s.position();
                break;
            }
        s.moveFirst();
        while (s.position() < exact)
            s.moveNext();
        for (size_t i = 0; i < figures().size(); ++i)
            t.rows[int(i)].append(s.eof() ? QString() : figureText(s, figures()[i]));
    }
    return t;
}

QString compareCopyText(const CompareTable& table) {
    const QString crlf = QStringLiteral("\r\n");
    QString out = QLatin1Char('\t') + table.sets.join(QLatin1Char('\t')) + crlf;
    for (const QStringList& row : table.rows)
        out += row.join(QLatin1Char('\t')) + crlf;
    return out;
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
        const Figure& f = figures()[i];
        if (f.measure != m || i >= size_t(table.rows.size()))
            continue;
        const QStringList& row = table.rows.at(int(i));
        for (int s = 0; s < table.sets.size() && s + 1 < row.size(); ++s)
            out[s][f.fuel] = shownValue(row.at(s + 1));
    }
    return out;
}

} // namespace kesta
