/*
 * Keeps the window's state as plain values and reports writes as Qt signals. A setter stores its
 * value first and emits afterwards, so a directly connected slot already reads the new state.
 * Criteria knows no signals: it calls its `changed` function, which MainState points at
 * boxChanged(), while a Grid emits through the MainState that owns it. Some setters stay silent
 * when nothing changes and others emit on each call, so a signal is no proof of a new value.
 */
#include "core/state.h"

#include <atomic>
#include <stdexcept>

namespace kesta {
namespace {

// One counter serves all Criteria of the process and starts at 1; the atomic increment keeps
// numbers unique even when several threads build or change Criteria at once.
std::uint64_t newVersion() {
    static std::atomic<std::uint64_t> last{0};
    return ++last;
}

} // namespace

// Two fresh objects hold equal states under different versions, so a differing version does not
// prove differing states; sameStates() compares the states themselves.
Criteria::Criteria() {
    setStartingStates();
    m_version = newVersion();
}

int Criteria::state(G g, int index) const {
    const GroupDef& d = groupDef(g);
    if (!d.has(index))
        throw std::out_of_range("Control array element '" + std::to_string(index) +
                                "' doesn't exist");
    return m_states[gi(g)][index];
}

void Criteria::set(G g, int index, int state) {
    const GroupDef& d = groupDef(g);
    if (!d.has(index))
        throw std::out_of_range("Control array element '" + std::to_string(index) +
                                "' doesn't exist");
    signed char v = static_cast<signed char>(state);
    // Setting the state a box already has takes no new version and makes no call, so a handler
    // that repeats a value does not set off another round.
    if (m_states[gi(g)][index] == v)
        return;
    m_states[gi(g)][index] = v;
    m_version = newVersion();
    if (changed)
        changed(g, index);
}

// Goes through set(), so just the boxes that differ from their starting state are reported. Box 0
// starts at 1, except in a FuelUse group, where it starts at 0 like the others.
void Criteria::setStartingStates() {
    for (const GroupDef& d : allGroups())
        for (const BoxDef& b : d.boxes)
            set(d.id, b.index, (b.index == 0 && d.kind != GroupKind::FuelUse) ? 1 : 0);
}

// Cells lie row after row in one vector: in an 8 by 5 grid, row 2, column 3 is at 2 * 5 + 3 = 13.
// With a null owner, changes are stored without a signal.
Grid::Grid(MainState* owner, int id, int rows, int cols)
    : m_owner(owner), m_id(id), m_rows(rows), m_cols(cols), m_cells(rows * cols),
      m_colWidths(cols, 0), m_rowHeights(rows, 0), m_align(cols, Align::Left),
      m_headAlign(cols, Align::Left) {}

void Grid::check(int row, int col) const {
    if (row < 0 || row >= m_rows || col < 0 || col >= m_cols)
        throw std::out_of_range("Subscript out of range");
}

QString Grid::cell(int row, int col) const {
    check(row, col);
    return m_cells[row * m_cols + col];
}

void Grid::setCell(int row, int col, const QString& text) {
    check(row, col);
    m_cells[row * m_cols + col] = text;
    if (m_owner)
        emit m_owner->cellChanged(m_id, row, col);
}

void Grid::setColWidth(int col, int twips) {
    check(0, col);
    m_colWidths[col] = twips;
    if (m_owner)
        emit m_owner->gridLayoutChanged(m_id);
}

void Grid::setRowHeight(int row, int twips) {
    check(row, 0);
    m_rowHeights[row] = twips;
    if (m_owner)
        emit m_owner->gridLayoutChanged(m_id);
}

void Grid::setAlignment(int col, Align a) {
    check(0, col);
    m_align[col] = a;
    if (m_owner)
        emit m_owner->gridLayoutChanged(m_id);
}

void Grid::setHeadingAlignment(int col, Align a) {
    check(0, col);
    m_headAlign[col] = a;
    if (m_owner)
        emit m_owner->gridLayoutChanged(m_id);
}

// Rows and columns are ordered separately, so (5, 1) to (2, 3) becomes (2, 1) to (5, 3). Both
// corners are checked before the range is stored, so a bad one throws and leaves the old
// selection.
void Grid::setSelection(Range r) {
    if (r.row1 > r.row2)
        std::swap(r.row1, r.row2);
    if (r.col1 > r.col2)
        std::swap(r.col1, r.col2);
    check(r.row1, r.col1);
    check(r.row2, r.col2);
    m_sel = r;
    if (m_owner)
        emit m_owner->gridSelectionChanged(m_id);
}

const char* panelBoxName(PanelBox b) {
    static const char* const names[kPanelBoxes] = {"nbuildings",       "bldcount",
                                                   "nworkers",         "floorspace",
                                                   "floorspaceperbld", "floorspaceperworker"};
    return names[static_cast<int>(b)];
}

MainState::MainState() {
    // The function captures this object and travels with a copy of `boxes`, which is why
    // setShown() and setBaseBoxes() clear it in theirs.
    boxes.changed = [this](G g, int i) { emit boxChanged(gi(g), i); };
    for (int t = 0; t < kCriteriaTabs; ++t)
        m_tab1[t] = kesta::tabCaption(t);
    // A grid's id equals its index in m_grids, so the number a grid signal carries can be passed
    // to grid().
    m_grids[0] = std::make_unique<Grid>(this, 0, 8, 5);
    m_grids[1] = std::make_unique<Grid>(this, 1, 8, 5);
    m_grids[2] = std::make_unique<Grid>(this, 2, 6, 4);
    m_charts[0] = std::make_unique<ChartModel>(QStringLiteral("Graph1"), 3, 5850, 1680, 5895, 4080);
    m_charts[1] = std::make_unique<ChartModel>(QStringLiteral("Graph2"), 3, 5865, 1680, 5895, 4080);
    m_charts[2] =
        std::make_unique<ChartModel>(QStringLiteral("timegraph"), 8, 5850, 1650, 5895, 4080);
    m_charts[0]->setVisible(true);
    m_combos[0].entries = {
        QStringLiteral("Fuel Comparison"),     QStringLiteral("Fuel Use Splits"),
        QStringLiteral("By Activity"),         QStringLiteral("By Region"),
        QStringLiteral("By Vintage"),          QStringLiteral("Construct. Date-Area"),
        QStringLiteral("Construct. Date-Line")};
    m_combos[1].entries = {QStringLiteral("Electricity"), QStringLiteral("Natural Gas"),
                           QStringLiteral("Fuel Oil"), QStringLiteral("All Main Fuels")};
    m_combos[1].visible = false;
}

MainState::~MainState() = default;

void MainState::setTabCaption(int tab, const QString& text) {
    m_tab1.at(tab) = text;
    emit tabCaptionChanged(tab);
}

void MainState::setTab1Front(int tab) {
    if (tab < 0 || tab >= kCriteriaTabs)
        throw std::out_of_range("Invalid tab");
    m_tab1Front = tab;
    emit tabFrontChanged(1);
}

void MainState::setPanel(PanelBox b, const QString& text) {
    m_panel.at(static_cast<int>(b)) = text;
    emit panelChanged(static_cast<int>(b));
}

QString MainState::tab2Caption(int tab) {
    static const char* const c[3] = {"Consumption", "Expenditures", "Lighting"};
    return tab >= 0 && tab < 3 ? QString::fromLatin1(c[tab]) : QString();
}

void MainState::setTab2Front(int tab) {
    if (tab < 0 || tab > 2)
        throw std::out_of_range("Invalid tab");
    m_tab2Front = tab;
    emit tabFrontChanged(2);
}

void MainState::setTrashVisible(bool v) {
    m_trash = v;
    emit flagsChanged();
}

void MainState::setStoreEnabled(bool e) {
    m_store = e;
    emit flagsChanged();
}

void MainState::setHourglass(bool on) {
    if (m_hourglass == on)
        return;
    m_hourglass = on;
    emit flagsChanged();
}

void MainState::setComboEntries(int n, const QStringList& entries) {
    m_combos.at(n).entries = entries;
    // The old index might lie past the end of the new entries.
    m_combos.at(n).selected = -1;
    emit comboChanged(n);
}

void MainState::setComboSelected(int n, int index) {
    Combo& c = m_combos.at(n);
    if (index < -1 || index >= c.entries.size())
        throw std::out_of_range("Invalid property value");
    c.selected = index;
    emit comboChanged(n);
}

void MainState::setComboVisible(int n, bool v) {
    m_combos.at(n).visible = v;
    emit comboChanged(n);
}

QString MainState::listSelectedText() const {
    return m_listSelected >= 0 && m_listSelected < m_list.size() ? m_list.at(m_listSelected)
                                                                 : QString();
}

// Tested against the rows, not the entries, since a list may be given without rows: its selected
// entry then has a text but gives -1 here.
qint64 MainState::listSelectedRow() const {
    return m_listSelected >= 0 && m_listSelected < m_listRows.size() ? m_listRows.at(m_listSelected)
                                                                     : -1;
}

void MainState::setListEntries(const QStringList& entries, const QList<qint64>& rows) {
    // Checked before anything is stored: three entries go with three rows or none, while two rows
    // throw and leave the old list intact.
    if (!rows.isEmpty() && rows.size() != entries.size())
        throw std::invalid_argument("one row per entry");
    m_list = entries;
    m_listRows = rows;
    m_listSelected = -1;
    emit listChanged();
}

void MainState::setListSelected(int index) {
    if (index < -1 || index >= m_list.size())
        throw std::out_of_range("Invalid property value");
    m_listSelected = index;
    emit listSelectionChanged();
}

void MainState::setEstimating(bool on) {
    if (m_estimating == on)
        return;
    m_estimating = on;
    emit estimatingChanged();
}

void MainState::setShown(ShownSet s) {
    s.boxes.changed = nullptr; // a copy that tells nobody of its changes
    // A serial filled in by the caller is replaced. The old one must be read before the move below
    // overwrites m_shown; the first set announced gets 1.
    s.serial = m_shown.serial + 1;
    m_shown = std::move(s);
    emit shownChanged();
}

void MainState::setReliabilityUnavailable(const QString& why) {
    if (m_reliabilityUnavailable == why)
        return;
    m_reliabilityUnavailable = why;
    emit reliabilityChanged();
}

void MainState::setBaseBoxes(const Criteria& boxes) {
    // The copy keeps the version of `boxes`, so work kept against that number still fits. Without
    // the next line, changing the base set would emit boxChanged().
    m_base = boxes;
    m_base.changed = nullptr;
    emit baseChanged();
}

void MainState::setShowIntervals(bool on) {
    if (on == m_showIntervals)
        return;
    m_showIntervals = on;
    emit showIntervalsChanged();
}

void MainState::setSortMenu(const QString& caption, int checked) {
    m_sortCaption = caption;
    m_sortChecked = checked;
    emit sortMenuChanged();
}

} // namespace kesta
