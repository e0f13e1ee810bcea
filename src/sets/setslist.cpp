/*
 * Fills the list of stored sets in a chosen order, shows the selected one, and deletes or renames
 * it. Each load reads names and row identities together and hands both to the state as parallel
 * lists, because names may repeat and a row identity tells such sets apart. Selecting through
 * `selectSetsEntry` also displays the set. Deleting and renaming check the selection, write in a
 * transaction of their own, tell the survey file, and then reload through `sortCommand`, so the
 * list and the screen follow the table.
 */
#include "sets/setslist.h"

#include "core/database.h"
#include "core/names.h"
#include "core/numfmt.h"
#include "core/surveyfile.h"
#include "export/text.h"
#include "sets/display.h"
#include "sets/record.h"
#include "sets/restore.h"

#include <optional>

namespace kesta {

namespace {

// The index of an entry is the menu item's index and the checked value kept in the state. Entry 0
// must stay the order by name, because `dostore` checks it after an alphabetical load. Expression
// and direction are pasted into the statement as text, so the direction needs its leading space:
// `[sqft]` and ` desc` give `order by [sqft] desc`.
constexpr SortOrder kSortOrders[] = {
    {u"&Alphabetical", u"&Sort by (Alphabetical)", u"[setname]", u" asc"},
    {u"Number of &Blds", u"&Sort by (Number of Buildings)", u"[nblds]", u" desc"},
    {u"Total &Floorspace", u"&Sort by (Floorspace)", u"[sqft]", u" desc"},
    {u"&Total Energy", u"&Sort by (Total Energy)", u"[MF]", u" desc"},
    {u"Btus per &Sq.Ft.", u"&Sort by (Btus per Sq.Ft)", u"([mf] / [sqft])", u" desc"},
    {u"Btus per &Worker", u"&Sort by (Btus per Worker)", u"([mf] / [nworkers])", u" desc"},
    {u"&Electricity per Sq. Ft.", u"&Sort by (Electricity per Sq.Ft.)", u"([siteElec] / [sqft])",
     u" desc"},
    {u"Natural &Gas per Sq. Ft.", u"&Sort by (Natural Gas per Sq.Ft.)", u"([NG] / [sqft])",
     u" desc"},
    {u"Fuel &Oil per Sq. Ft.", u"&Sort by (Fuel Oil per Sq.Ft.)", u"([fk] / [sqft])", u" desc"},
    {u"Total E&lectricity", u"&Sort by (Total Electricity)", u"[siteElec]", u" desc"},
    {u"Total &Natural Gas", u"&Sort by (Total Natural Gas)", u"[NG]", u" desc"},
    {u"Total &Fuel Oil", u"&Sort by (Total Fuel Oil)", u"([fk])", u" desc"},
    {u"Energy &Cost per Sq. Ft.", u"&Sort by (Energy Cost per Sq.Ft.)", u"([mfexp]/[sqft])",
     u" desc"},
    {u"Total Energy C&ost", u"&Sort by (Total Energy Cost)", u"([mfexp])", u" desc"},
};

const QString kUntitled = QStringLiteral("Untitled");
const QString kAllBuildings = QStringLiteral("All Buildings");
const QString kInvalid = QStringLiteral("Invalid Request");

/// Fills the list from a snapshot of names and rows; returns the entry of row `rememberedRow`,
/// or when that is -1 the last entry named exactly `remembered`; -1 when none is.
int fillList(MainState& st, Snapshot& s, const QString& remembered, qint64 rememberedRow) {
    QStringList entries;
    QList<qint64> rows;
    entries.reserve(s.recordCount());
    rows.reserve(s.recordCount());
    int found = -1;
    s.moveLast();
    s.moveFirst();
    for (int i = 0; i < s.recordCount(); ++i) {
        const QString n = s.text(u"setname", true);
        const qint64 row = s.field(u"rowid").toLongLong();
        // The loop runs on after a match because it also builds the list. By name the last match
        // therefore wins: for A, B, B and the name B the result is 2. Letter case must match here,
        // unlike in the database.
        if (rememberedRow >= 0 ? row == rememberedRow : n == remembered)
            found = i;
        entries << n;
        rows << row;
        if (!s.eof())
            s.moveNext();
    }
    st.setListEntries(entries, rows);
    return found;
}

/// The statement a list load runs: the list statement, with each row's identity beside its
/// name.
QString listRowsStatement(const QString& expr, const QString& dir) {
    return QStringLiteral("Select [setname], rowid from sets order by ") + expr + dir;
}

/// Selects the found entry or the first; an empty list has nothing to select.
void selectFound(Context& ctx, int found) {
    if (ctx.st.listEntries().isEmpty())
        return;
    selectSetsEntry(ctx, found < 0 ? 0 : found);
}

} // namespace

std::span<const SortOrder> sortOrders() {
    return kSortOrders;
}

QString setsListStatement(const QString& expr, const QString& dir) {
    return QStringLiteral("Select [setname] from sets order by ") + expr + dir;
}

void loadSetsList(Context& ctx, const QString& expr, const QString& dir) {
    // The selection must be read before `fillList` replaces the entries. When its row is gone, as
    // after a deletion, nothing is found and the first entry is selected.
    const QString remembered = ctx.st.listSelectedText();
    const qint64 rememberedRow = ctx.st.listSelectedRow();
    Database db = Database::open(ctx);
    ctx.user.setClipboard(setsListStatement(expr, dir));
    Snapshot s = db.snapshot(listRowsStatement(expr, dir));
    selectFound(ctx, fillList(ctx.st, s, remembered, rememberedRow));
}

int reloadSetsList(Context& ctx, const QString& name) {
    const SortOrder& o = kSortOrders[static_cast<size_t>(ctx.st.sortChecked())];
    Database db = Database::open(ctx);
    Snapshot s =
        db.snapshot(listRowsStatement(QString::fromUtf16(o.expr), QString::fromUtf16(o.dir)));
    const int found = fillList(ctx.st, s, name, -1);
    // Only marks the entry and displays nothing; -1 clears the selection when the name is not in
    // the list.
    ctx.st.setListSelected(found);
    return found;
}

// Leaves the selection and the sort menu to the caller; `dostore` sets both afterwards. The empty
// direction means ascending, the default of `order by`.
int reloadSetsAlphabetically(Context& ctx, const QString& name, qint64 row) {
    Database db = Database::open(ctx);
    Snapshot s = db.snapshot(listRowsStatement(QStringLiteral("[setname]"), QString()));
    return fillList(ctx.st, s, name, row);
}

void sortCommand(Context& ctx, int i) {
    // `i` is used as an index unchecked and must lie in 0 to 13.
    const SortOrder& o = kSortOrders[static_cast<size_t>(i)];
    ctx.st.setSortMenu(QString::fromUtf16(o.caption), i);
    loadSetsList(ctx, QString::fromUtf16(o.expr), QString::fromUtf16(o.dir));
}

void selectSetsEntry(Context& ctx, int index) {
    // The selection comes first because `displayStoredSet` shows whichever entry is selected. The
    // hourglass object lives until this function returns.
    ctx.st.setListSelected(index);
    Hourglass pointer(ctx.st);
    displayStoredSet(ctx);
}

void setsListMouseDown(Context& ctx, Qt::MouseButton, Qt::KeyboardModifiers mods) {
    // Shift must be the only one of the three keys held: Shift with Ctrl gives a different mask
    // and does nothing. Which mouse button was pressed does not matter.
    if ((mods & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier)) != Qt::ShiftModifier)
        return;
    openSetsPopup(ctx);
}

void openSetsPopup(Context& ctx) {
    // The handler holds this pointer by value, so the context must outlive the popup. Items are
    // numbered in the order listed: 0 renames, 1 deletes.
    Context* c = &ctx;
    ctx.user.popup(QStringLiteral("popupmsg2"),
                   {QStringLiteral("Rename"), QStringLiteral("Delete")}, [c](int item) {
                       unguarded(*c, [&] {
                           if (item == 0)
                               renameSet(*c);
                           else if (item == 1)
                               deleteSet(*c);
                       });
                   });
}

QString setsEntryTip(const Context& ctx, int entry) {
    // The name alone is the fallback: the other lines are collected separately and appended as the
    // last step, so a set that cannot be read gives a tip with its name and no half-built text.
    QString tip = displayName(ctx.st.listEntries().value(entry));
    silent([&] {
        const Snapshot rec = listedSet(ctx, entry);
        QString lines;
        if (const std::optional<double> n = rec.maybeNumber(u"bldcount")) {
            const QString count = format(*n, Fmt::Whole);
            lines += QStringLiteral("\nNumber of Buildings in Survey: ") +
                     (count.isEmpty() ? QStringLiteral("0") : count);
        }
        // The export's lines: a heading ending in ": ", a tab, the group's text.
        for (const QString& line : criteriaText(storedCriteria(rec)).split(kNL))
            if (!line.isEmpty())
                lines += QLatin1Char('\n') + QString(line).remove(QLatin1Char('\t'));
        tip += lines;
    });
    return tip;
}

int firstReadableEntry(const Context& ctx) {
    for (int i = 0; i < ctx.st.listEntries().size(); ++i) {
        bool readable = false;
        silent([&] {
            // Scratch boxes keep the ones on screen unchanged. An entry counts as readable only
            // when its criteria columns were all read whole; if `listedSet` throws, `readable`
            // stays false and the search goes on.
            Criteria scratch;
            readable = restoreStoredCriteria(scratch, listedSet(ctx, i)).empty();
        });
        if (readable)
            return i;
    }
    return -1;
}

QString sharedNamesNote(const Context& ctx) {
    const Database db = Database::open(ctx);
    // Grouped by the engine's own comparison of names, which ignores letter case, as every
    // lookup by name does.
    Snapshot s = db.snapshot(QStringLiteral(
        "Select min([setname]) as [name], count(*) as [rows] from sets where [setname] is not null "
        "group by [setname] having count(*) > 1 order by [setname]"));
    if (s.recordCount() == 0)
        return {};
    // At most three names are spelled out and the rest counted: with five shared names the note
    // ends in "and 2 more". An entry reads like `Offices (2)`, the name and its number of rows.
    constexpr int kNamed = 3;
    QStringList named;
    for (s.moveFirst(); !s.eof() && named.size() < kNamed; s.moveNext())
        named << QStringLiteral("%1 (%2)").arg(displayName(s.text(u"name")), s.text(u"rows"));
    QString note = QStringLiteral("Stored sets that share a name, each listed and shown on its "
                                  "own: ") +
                   named.join(QStringLiteral(", "));
    if (s.recordCount() > kNamed)
        note += QStringLiteral(" and %1 more").arg(s.recordCount() - kNamed);
    return note;
}

namespace {

/// The name of the selected set, or nothing when it is one of the two protected sets (after
/// the refusal) or when it has no row any more. `rs` is left at its row.
std::optional<QString> selectedSet(Context& ctx, SetsRecordset& rs) {
    const QString name = ctx.st.listSelectedText();
    // Checked before the lookup, and by exact spelling: a set named `untitled` can still be
    // renamed or deleted.
    if (name == kUntitled || name == kAllBuildings) {
        ctx.user.message(kInvalid, QStringLiteral("Sorry, the '") + name +
                                       QStringLiteral("' building set cannot be renamed or "
                                                      "deleted."));
        return std::nullopt;
    }
    // The row identity picks the very entry selected when several share a name. Without one, the
    // first row of that name is taken.
    const qint64 row = ctx.st.listSelectedRow();
    if (!(row >= 0 ? rs.findRow(row) : rs.findFirst(name)))
        return std::nullopt;
    return name;
}

void reloadInCurrentOrder(Context& ctx) {
    sortCommand(ctx, ctx.st.sortChecked());
}

} // namespace

void deleteSet(Context& ctx) {
    Database db = Database::open(ctx);
    SetsRecordset rs(db);
    const std::optional<QString> found = selectedSet(ctx, rs);
    if (!found)
        return;
    const QString& name = *found;
    const User::Reply r = ctx.user.message(
        QStringLiteral("Delete Data Set"),
        QStringLiteral("Are you sure you want to Permanently Remove the ") + displayName(name) +
            QStringLiteral(" data set from the list?\r\n\r\nThis action CANNOT be undone (NOTE: "
                           "The underlying data are not affected)."),
        User::Buttons::YesNoCancel, User::Icon::Exclamation, User::Reply::Yes);
    if (r != User::Reply::Yes)
        return;
    {
        Transaction change(db);
        rs.deleteCurrent();
        change.commit();
    }
    if (ctx.file)
        ctx.file->committed();
    reloadInCurrentOrder(ctx);
}

void renameSet(Context& ctx) {
    Database db = Database::open(ctx);
    SetsRecordset rs(db);
    const std::optional<QString> found = selectedSet(ctx, rs);
    if (!found)
        return;
    const QString& name = *found;
    // Kept because the name is about to change: the identity excludes this row from the duplicate
    // check and finds it again after the reload.
    const qint64 row = rs.row();
    QString answer;
    do {
        answer = ctx.user.input(QStringLiteral("Rename Data Set"),
                                QStringLiteral("Enter a new name for the ") + displayName(name) +
                                    QStringLiteral(" data set:"),
                                name);
    } while (refuseLongName(ctx, answer));
    // An empty answer ends here, and so does a name under three UTF-16 units, without a message.
    if (answer.size() < 3)
        return;
    // Two sets of one name could never be told apart (every lookup ignores letter case), and
    // the two protected names belong to the program.
    if (answer.compare(kUntitled, Qt::CaseInsensitive) == 0 ||
        answer.compare(kAllBuildings, Qt::CaseInsensitive) == 0) {
        ctx.user.message(kInvalid, QStringLiteral("Sorry, the '") + answer +
                                       QStringLiteral("' building set cannot be replaced."));
        return;
    }
    // Leaving out the row itself allows a change of letter case alone: `offices` to `Offices`
    // would otherwise be refused as its own duplicate.
    const Snapshot others =
        db.snapshot(QStringLiteral("Select [setname] from sets where [setname] = ? and rowid <> ?"),
                    {answer, row});
    if (others.recordCount() > 0) {
        ctx.user.message(kInvalid, QStringLiteral("Sorry, a building set named '") +
                                       displayName(answer) + QStringLiteral("' already exists."));
        return;
    }
    {
        Transaction change(db);
        rs.edit();
        rs.setValue(QStringLiteral("setname"), answer);
        rs.update();
        change.commit();
    }
    if (ctx.file)
        ctx.file->committed();
    // The reload keeps the renamed row selected, and so shows it at its new place.
    reloadInCurrentOrder(ctx);
    // When the list had no identity for the entry, the reload could only search for the old name,
    // which this row no longer has. The renamed set is then looked up by its new name.
    if (ctx.st.listSelectedRow() == row)
        return;
    const QStringList entries = ctx.st.listEntries();
    for (int i = 0; i < entries.size(); ++i)
        if (entries.at(i) == answer)
            selectSetsEntry(ctx, i);
}

} // namespace kesta
