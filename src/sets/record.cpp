/*
 * Turns what is on screen into one row of the table `sets` and reads such rows back. Two constant
 * tables pair columns with criteria groups and with panel boxes or grid cells; the schema and
 * `dostore` both loop over them, so the created and the written columns agree. `storeCommand`
 * settles the name and whether a row may be replaced, then `dostore` gathers the values, writes
 * them in one transaction and reloads the list. Reading goes through `listedSet`, which prefers
 * the row identity to the name.
 */
#include "sets/record.h"

#include "core/database.h"
#include "core/names.h"
#include "core/numfmt.h"
#include "core/surveyfile.h"
#include "sets/setslist.h"

#include <QLocale>
#include <algorithm>
#include <memory>
#include <optional>

namespace kesta {

namespace {

// For `lights` the two groups differ: indices 1 to 25 are scanned in `G::bulbs`, but the box whose
// tick writes "0" is index 0 of `G::lighting`.
constexpr CriteriaColumn kCriteriaColumns[] = {
    {"electricity", G::Electricity, 1, 4, G::Electricity},
    {"gas", G::Gas, 1, 4, G::Gas},
    {"oil", G::Oil, 1, 4, G::Oil},
    {"pbas", G::PBA, 1, 14, G::PBA},
    {"yrs", G::Theyr, 1, 11, G::Theyr},
    {"regs", G::theRegion, 1, 4, G::theRegion},
    {"sizes", G::thesize, 1, 8, G::thesize},
    {"zones", G::zone, 1, 5, G::zone},
    {"heating", G::HeatEquip, 1, 7, G::HeatEquip},
    {"cooling", G::ac, 1, 8, G::ac},
    {"roofs", G::roof, 1, 7, G::roof},
    {"walls", G::Material, 1, 6, G::Material},
    {"lights", G::bulbs, 1, 25, G::lighting},
    {"special", G::special, 1, 5, G::special},
    {"owner", G::owner, 1, 4, G::owner},
    {"dsms", G::DSM, 1, 16, G::DSM},
};

constexpr PanelBox kNoBox = PanelBox::nbuildings;

// The numbers are grid, row and column, so `fluorsf` is grid 2, row 2, column 2. Entries need not
// follow the grid rows: `mf` reads row 7 and comes before `hw`, which reads row 6. A changed grid
// layout needs changed numbers here.
constexpr ResultsColumn kResultsColumns[] = {
    {"nblds", -1, 0, 0, PanelBox::nbuildings},
    {"bldcount", -1, 0, 0, PanelBox::bldcount},
    {"nworkers", -1, 0, 0, PanelBox::nworkers},
    {"sqft", -1, 0, 0, PanelBox::floorspace},
    {"PrimaryElec", 0, 1, 1, kNoBox},
    {"siteElec", 0, 2, 1, kNoBox},
    {"ng", 0, 3, 1, kNoBox},
    {"fk", 0, 4, 1, kNoBox},
    {"st", 0, 5, 1, kNoBox},
    {"mf", 0, 7, 1, kNoBox},
    {"hw", 0, 6, 1, kNoBox},
    {"elexp", 1, 2, 1, kNoBox},
    {"ngexp", 1, 3, 1, kNoBox},
    {"fkexp", 1, 4, 1, kNoBox},
    {"stexp", 1, 5, 1, kNoBox},
    {"mfexp", 1, 7, 1, kNoBox},
    {"hwexp", 1, 6, 1, kNoBox},
    {"bulbsblds", 2, 1, 1, kNoBox},
    {"bulbsf", 2, 1, 2, kNoBox},
    {"fluorblds", 2, 2, 1, kNoBox},
    {"fluorsf", 2, 2, 2, kNoBox},
    {"compactblds", 2, 3, 1, kNoBox},
    {"compactsf", 2, 3, 2, kNoBox},
    {"hidsblds", 2, 4, 1, kNoBox},
    {"hidsf", 2, 4, 2, kNoBox},
    {"otherblds", 2, 5, 1, kNoBox},
    {"othersf", 2, 5, 2, kNoBox},
};

const QString kDostore = QStringLiteral("dostore");
const QString kAllBuildings = QStringLiteral("All Buildings");
const QString kUntitled = QStringLiteral("Untitled");
const QString kInvalidRequest = QStringLiteral("Invalid Request");

/// The row a store under `name` writes over. The program's own "Untitled" is that name
/// exactly: a row that differs from it only in letter case came from elsewhere and is never
/// written over.
bool findStoreTarget(SetsRecordset& rs, const QString& name) {
    // The question in `storeCommand` and the write in `dostore` both come through here, so the row
    // the user agrees to replace is chosen by the same rule as the row written.
    return name == kUntitled ? rs.findExact(name) : rs.findFirst(name);
}

QString shownText(const MainState& st, const ResultsColumn& c) {
    return c.grid < 0 ? st.panel(c.box) : st.grid(c.grid).cell(c.row, c.col);
}

} // namespace

std::span<const CriteriaColumn> criteriaColumns() {
    return kCriteriaColumns;
}
std::span<const ResultsColumn> resultsColumns() {
    return kResultsColumns;
}

QString setsTableSchema() {
    // NOCASE on the name column is what makes `[setname] = ?` and the grouping by name ignore
    // letter case; without it `Offices` and `offices` would be different names to the lookups.
    QString s = QStringLiteral("create table sets ([setname] TEXT COLLATE NOCASE");
    for (const ResultsColumn& c : kResultsColumns)
        s += QStringLiteral(", [") + QLatin1String(c.column) + QStringLiteral("] REAL");
    s += QStringLiteral(", [fuel] TEXT");
    for (const CriteriaColumn& c : kCriteriaColumns)
        s += QStringLiteral(", [") + QLatin1String(c.column) + QStringLiteral("] TEXT");
    return s + QLatin1Char(')');
}

QString criteriaList(const Criteria& boxes, const CriteriaColumn& c) {
    // This tick wins over the single boxes: with it set, ticks at 1 and 3 still give "0". Without
    // it they give "1,3".
    if (boxes.ticked(c.anyGroup, 0))
        return QStringLiteral("0");
    QStringList ticked;
    for (int i = c.first; i <= c.last; ++i)
        if (boxes.state(c.group, i) == 1)
            ticked << QString::number(i);
    // The empty list is stored as an empty text, never as no value.
    return ticked.isEmpty() ? QStringLiteral("") : ticked.join(QLatin1Char(','));
}

Snapshot findStoredSet(const Database& db, const QString& name) {
    // The comparison may return several rows that differ in letter case, so the loop below looks
    // for the exact spelling. With rows `offices` and `Offices` in that order, a search for
    // `Offices` ends on the second; without an exact match the first row stands.
    Snapshot s =
        db.snapshot(QStringLiteral("Select rowid, * from sets Where [setname] = ?"), {name});
    int exact = 0;
    for (s.moveFirst(); !s.eof(); s.moveNext())
        if (s.text(u"setname", true) == name) {
            exact = s.position();
            break;
        }
    s.moveFirst();
    while (s.position() < exact)
        s.moveNext();
    return s;
}

Snapshot readStoredSet(const Database& db, qint64 row, const QString& name) {
    if (row < 0)
        return findStoredSet(db, name);
    return db.snapshot(QStringLiteral("Select rowid, * from sets where rowid = ?"), {row});
}

Snapshot listedSet(const Context& ctx, int entry) {
    const MainState& st = ctx.st;
    const QString name =
        entry >= 0 && entry < st.listEntries().size() ? st.listEntries().at(entry) : QString();
    const qint64 row = entry >= 0 && entry < st.listRows().size() ? st.listRows().at(entry) : -1;
    const auto cannot = [&](const QString& cause) {
        const QString set =
            name.isEmpty()
                ? QStringLiteral("The building set without a name cannot be shown.")
                : QStringLiteral("The '%1' building set cannot be shown.").arg(displayName(name));
        return Error(set + QStringLiteral("\r\n\r\n") + cause);
    };
    Snapshot rec;
    try {
        rec = readStoredSet(Database::open(ctx), row, name);
    } catch (const std::exception& e) {
        throw cannot(errorText(e));
    }
    // The end is tested before the name, since a record at its end has no row to ask. Only a
    // missing name is refused; an empty one passes.
    if (rec.eof())
        throw cannot(QStringLiteral("It is no longer stored in the table sets."));
    if (rec.isNull(u"setname"))
        throw cannot(QStringLiteral("Its row in the table sets has no name."));
    return rec;
}

bool refuseLongName(Context& ctx, const QString& answer) {
    // Characters as the user counts them: a pair of surrogates is one.
    const qsizetype characters =
        answer.size() -
        std::count_if(answer.cbegin(), answer.cend(), [](QChar c) { return c.isHighSurrogate(); });
    // Exactly 255 characters pass. A name of 255 emoji, each a surrogate pair, has a `size()` of
    // 510, less 255 high surrogates, and is accepted.
    if (characters <= kSetNameMost)
        return false;
    ctx.user.message(kInvalidRequest,
                     QStringLiteral("Sorry, a building set name can have at most %1 characters; "
                                    "this one has %2.")
                         .arg(kSetNameMost)
                         .arg(QLocale(QLocale::English).toString(characters)));
    return true;
}

void dostore(Context& ctx, const QString& name) {
    MainState& st = ctx.st;
    auto pointer = std::make_unique<Hourglass>(st);

    // The criteria are collected before the database is opened. A `fuel` of "0" tells the restore
    // to read the three fuel columns; another value makes it tick the box `G::Fuels` instead.
    std::vector<std::pair<const char*, QString>> lists;
    QVariant fuel;
    reported(ctx, kDostore, [&] {
        for (const CriteriaColumn& c : kCriteriaColumns)
            lists.emplace_back(c.column, criteriaList(st.boxes, c));
        fuel = st.boxes.ticked(G::Fuels, 0) ? QVariant(1) : QVariant(QStringLiteral("0"));
    });

    // The lookup, the writing and the saving are one transaction: a crash in between leaves
    // the table as it was before or after.
    std::optional<Database> db;
    std::optional<Transaction> change;
    std::optional<SetsRecordset> rs;
    bool found = false;
    bool saved = false;
    reported(ctx, kDostore, [&] {
        db.emplace(Database::open(ctx));
        change.emplace(*db);
        rs.emplace(*db);
        found = findStoreTarget(*rs, name);
    });
    // If the opening failed, there is no recordset, the writing is skipped and `saved` stays
    // false.
    if (rs) {
        reported(ctx, kDostore, [&] { found ? rs->edit() : rs->addNew(); });
        // Every column is its own step: one the table lacks is reported and the rest are
        // still written.
        auto write = [&](const QString& column, const QVariant& value) {
            reported(ctx, kDostore, [&] { rs->setValue(column, value); });
        };
        // Also written when a row is replaced, because the match may differ in letter case:
        // storing `offices` over `Offices` leaves the row named `offices`.
        write(QStringLiteral("setname"), name);
        // The shown texts are read back as numbers here, so no column is ever refused and
        // nothing of a replaced set survives.
        for (const ResultsColumn& c : kResultsColumns)
            write(QLatin1String(c.column), shownValue(shownText(st, c)));
        write(QStringLiteral("fuel"), fuel);
        for (const auto& [column, list] : lists)
            write(QLatin1String(column), list);
        // `saved` is set last, so a throw from the update or the commit leaves it false and the
        // list is not reloaded.
        reported(ctx, kDostore, [&] {
            rs->update();
            change->commit();
            saved = true;
        });
        if (saved && ctx.file)
            ctx.file->committed();
    }
    const qint64 savedRow = saved ? rs->row() : -1;
    rs.reset();
    change.reset();
    db.reset();
    pointer.reset();
    // Nothing was written, so the list is as it was; reloading it would display another set in
    // place of the one on screen, which a user who cannot store would then never see. The list
    // keeps no entry selected that is not the set on screen (whose name heads the grids), so
    // that a click on that entry shows it again.
    if (!saved) {
        if (st.listSelected() >= 0 && st.shownName() != st.listSelectedText())
            st.setListSelected(-1);
        return;
    }

    // Each step is reported on its own, so a failed reload leaves `selected` at -1 and the first
    // entry, if there is one, is shown. Searching by `savedRow` picks the row just written even
    // when another has the same name.
    int selected = -1;
    reported(ctx, kDostore, [&] { selected = reloadSetsAlphabetically(ctx, name, savedRow); });
    reported(ctx, kDostore, [&] {
        if (!st.listEntries().isEmpty())
            selectSetsEntry(ctx, selected < 0 ? 0 : selected);
    });
    // The list was just loaded by name, so the menu must go back to entry 0; later reloads take
    // their order from the checked item.
    reported(ctx, kDostore,
             [&] { st.setSortMenu(QString::fromUtf16(sortOrders()[0].caption), 0); });
}

void storeCommand(Context& ctx) {
    const QString prompt =
        QStringLiteral("Enter a distinct name for this set of buildings:\r\n\r\n"
                       "Hint: It is useful to select a name that describes the building set "
                       "(e.g., 'Federal Offices, South')");
    for (;;) {
        // A fresh empty text each round: if the input step fails, the answer is empty and the loop
        // ends below, as it does for an empty name.
        QString answer;
        reported(ctx, kAppTitle, [&] {
            answer = ctx.user.input(QStringLiteral("New Set"), prompt, QStringLiteral("New Set"));
        });
        if (answer.compare(kAllBuildings, Qt::CaseInsensitive) == 0) {
            ctx.user.message(kInvalidRequest,
                             QStringLiteral("Sorry, the 'All Buildings' building set cannot be "
                                            "replaced."));
            continue;
        }
        if (refuseLongName(ctx, answer))
            continue;
        if (answer.isEmpty())
            break;
        bool exists = false;
        reported(ctx, kAppTitle, [&] {
            Database db = Database::open(ctx);
            SetsRecordset rs(db);
            exists = findStoreTarget(rs, answer);
        });
        if (exists) {
            const User::Reply r = ctx.user.message(
                QStringLiteral("Set Exists"),
                displayName(answer) +
                    QStringLiteral(" data set already exists.  Do you want to replace it "
                                   "with the current set?"),
                User::Buttons::YesNoCancel, User::Icon::Exclamation, User::Reply::Yes);
            // No and Cancel both lead back to the name prompt; an empty answer there is the way
            // out.
            if (r != User::Reply::Yes)
                continue;
        }
        dostore(ctx, answer);
        break;
    }
    ctx.st.setHourglass(false);
}

} // namespace kesta
