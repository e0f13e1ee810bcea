#pragma once
// The main window's state, kept apart from any widget: box states, tab captions, the texts of
// panel boxes and grid cells, charts, lists, menus and flags. Widgets observe it through the
// signals; routines change it through the setters, which notify synchronously.

#include "core/catalogue.h"
#include "core/chart.h"
#include "core/numfmt.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <vector>

namespace kesta {

class MainState;
struct Reliability; // survey/figures.h

/// States (0 or 1) of every criteria box, by group and index.
class Criteria {
public:
    Criteria(); // the starting states: every any box ticked, every other box unticked
    int state(G g, int index) const;
    bool ticked(G g, int index) const { return state(g, index) != 0; }
    /// Sets a state without running any interaction rule. Unknown indices throw.
    void set(G g, int index, int state);
    void setStartingStates();
    /// Called after every change of a box (group, index); used by the window state.
    std::function<void(G, int)> changed;

    /// Changes with every change of a state, and is never the same for two different states:
    /// each change takes a number no Criteria had before, and a copy keeps the number of the
    /// states it copied. What is worked out from the states can be kept against it.
    std::uint64_t version() const { return m_version; }
    /// Whether both hold the same states, whatever their versions.
    bool sameStates(const Criteria& o) const { return m_states == o.m_states; }

private:
    std::array<std::array<signed char, 26>, kGroupCount> m_states{};
    std::uint64_t m_version = 0;
};

/// One grid of the results: texts by row and column, with one fixed heading row and column.
class Grid {
public:
    enum class Align { Left, Right, Centre };
    struct Range {
        int row1 = 1, col1 = 1, row2 = 1, col2 = 1;
    };

    Grid(MainState* owner, int id, int rows, int cols);
    int id() const { return m_id; }
    int rows() const { return m_rows; }
    int cols() const { return m_cols; }
    QString cell(int row, int col) const;
    void setCell(int row, int col, const QString& text);

    int colWidth(int col) const { return m_colWidths.at(col); }   // twips
    int rowHeight(int row) const { return m_rowHeights.at(row); } // twips
    Align alignment(int col) const { return m_align.at(col); }
    Align headingAlignment(int col) const { return m_headAlign.at(col); }
    void setColWidth(int col, int twips);
    void setRowHeight(int row, int twips);
    void setAlignment(int col, Align a);
    void setHeadingAlignment(int col, Align a);

    Range selection() const { return m_sel; }
    void setSelection(Range r); // normalised so that row1 <= row2 and col1 <= col2

private:
    void check(int row, int col) const;
    MainState* m_owner;
    int m_id, m_rows, m_cols;
    std::vector<QString> m_cells;
    std::vector<int> m_colWidths, m_rowHeights;
    std::vector<Align> m_align, m_headAlign;
    Range m_sel;
};

/// Boxes of the results panel, in the order the text builders list them.
enum class PanelBox {
    nbuildings,
    bldcount,
    nworkers,
    floorspace,
    floorspaceperbld,
    floorspaceperworker
};
inline constexpr int kPanelBoxes = 6;
const char* panelBoxName(PanelBox b);

struct Combo {
    QStringList entries;
    int selected = -1;
    bool visible = true;
};

struct Gauge {
    bool open = false;
    QString caption = QStringLiteral("Form2");
    int barWidth = 200; // twips
    int redraws = 0;    // how often both bars were redrawn
};

/// Entries of the export list `List2`: the five sections and the reliability table.
inline constexpr int kExportEntries = 6;

/// The export window's state, kept while the program runs.
struct ExportState {
    bool loaded = false;
    bool visible = false;
    QString note;
    std::array<bool, kExportEntries> selected{};
};

/// The envelope window's fields.
struct EnvelopeState {
    bool loaded = false;
    bool visible = false;
    QString thelabel = QStringLiteral("Average Building Dimensions");
    QString Stories, length, wideness, TotalWall, Glass, Roof, Volume, ratio;
};

/// The map dialog's own copies of the region and zone boxes.
struct ZoneMapState {
    bool open = false;
    int generation = 0; // a fresh dialog on every open
    std::array<int, 5> check2{1, 0, 0, 0, 0};
    std::array<int, 6> Check1{1, 0, 0, 0, 0, 0};
};

/// A passing note of the status bar, such as the confirmation of a save.
struct StatusNote {
    QString text; // empty: no note
    QString tip;  // the tip while the note shows
    int ms = 0;   // how long it shows
};

/// The results of a set as numbers, in the units of the stored set record (thousand buildings
/// and workers, million square feet, trillion Btu, million dollars): unrounded for a set that
/// Show New Set evaluated, as stored for a stored set displayed; missing where the set has none.
struct SetFigures {
    MaybeNumber buildings, surveyed, workers, floorspace;
    /// The total column of the consumption grid, rows 1 (primary electricity) to 7.
    std::array<MaybeNumber, 7> consumption;
    /// The total column of the expenditures grid, rows 2 to 7.
    std::array<MaybeNumber, 6> expenditure;
    /// The lighting grid's rows 1 to 5: thousand buildings, million square feet lit.
    std::array<MaybeNumber, 5> lightingBuildings, lightingFloorspace;
};

/// The set whose results the panel and grids show, as one value: MainState::shownChanged()
/// announces it when Show New Set has written its results and when a stored set has been
/// displayed. What the windows beyond the panel and grids show of "the set on screen" is this
/// set's, never read back from the texts of the cells.
struct ShownSet {
    enum class Kind {
        None,      // nothing shown yet, or an empty sets list displayed
        Evaluated, // Show New Set's results, before its store as "Untitled" is displayed
        Stored     // a stored set displayed from its record
    };
    Kind kind = Kind::None;
    Criteria boxes;  // the criteria the results are of (reporting their changes to no one)
    QString clause;  // the composer's short form of `boxes`
    QString name;    // as the grids' top-left cells name the set; empty when none is shown
    qint64 row = -1; // the stored set's row in `sets`; -1 for a set that is no stored one
    SetFigures figures;
    QString file;                     // the database file the results came from
    std::uint64_t fileGeneration = 0; // SurveyFile::generation() when they did
    std::uint64_t serial = 0;         // one more with every announcement
    bool criteriaRead = true; // false for a stored set some of whose criteria could not be read
};

/// Base set values: five measures by four fuels (electricity, gas, fuel oil, steam).
using BaseValues = std::array<std::array<double, 4>, 5>;

class MainState final : public QObject {
    Q_OBJECT
public:
    MainState();
    ~MainState() override;

    // Criteria boxes and the criteria tab strip `tab1`.
    Criteria boxes;
    QString tabCaption(int tab) const { return m_tab1.at(tab); }
    void setTabCaption(int tab, const QString& text);
    int tab1Front() const { return m_tab1Front; }
    void setTab1Front(int tab);

    // Results panel, the grid tab strip `Tab2` and the grids `grid1(0..2)`.
    QString panel(PanelBox b) const { return m_panel.at(static_cast<int>(b)); }
    void setPanel(PanelBox b, const QString& text);
    Grid& grid(int i) { return *m_grids.at(i); }
    const Grid& grid(int i) const { return *m_grids.at(i); }
    static QString tab2Caption(int tab); // "Consumption", "Expenditures", "Lighting"
    int tab2Front() const { return m_tab2Front; }
    void setTab2Front(int tab);
    bool trashVisible() const { return m_trash; }
    void setTrashVisible(bool v);
    bool storeEnabled() const { return m_store; }
    void setStoreEnabled(bool e);

    // Charts and the graph selector (`Combo1`, `Combo2`, `Combo3` as 0, 1, 2).
    ChartModel& chart(ChartId c) { return *m_charts.at(static_cast<int>(c)); }
    const ChartModel& chart(ChartId c) const { return *m_charts.at(static_cast<int>(c)); }
    const Combo& combo(int n) const { return m_combos.at(n); }
    void setComboEntries(int n, const QStringList& entries); // clears the selection
    void setComboSelected(int n, int index);                 // no handler runs; routines run it
    void setComboVisible(int n, bool v);
    BaseValues base{};
    /// "Show &Intervals" of the View menu: the bar charts draw their bars' 95% intervals.
    bool showIntervals() const { return m_showIntervals; }
    void setShowIntervals(bool on);

    // Sets list and sort menu.
    const QStringList& listEntries() const { return m_list; }
    /// The row identity (rowid in `sets`) of each entry; empty when the entries were given
    /// without them, and then a set is found by its name.
    const QList<qint64>& listRows() const { return m_listRows; }
    int listSelected() const { return m_listSelected; }
    QString listSelectedText() const;
    /// The row of the selected entry; -1 when none is selected or the rows are not known.
    qint64 listSelectedRow() const;
    /// Clears the selection. `rows` is empty or holds one row identity per entry.
    void setListEntries(const QStringList& entries, const QList<qint64>& rows = {});
    void setListSelected(int index); // no handler runs
    QString sortCaption() const { return m_sortCaption; }
    int sortChecked() const { return m_sortChecked; }
    void setSortMenu(const QString& caption, int checked);

    // Flags of the window.
    bool starting = false;
    bool maximised = false;
    bool hourglass() const { return m_hourglass; }
    void setHourglass(bool on);
    Gauge gauge;
    void gaugeRedrawn() { emit gaugeChanged(); }

    // Secondary windows.
    bool aboutOpen = false;
    ExportState exportWin;
    EnvelopeState envelope;
    ZoneMapState zonemap;
    void windowsUpdated() { emit windowsChanged(); }

    // The status bar's passing note; the window shows it for its time.
    const StatusNote& note() const { return m_note; }
    void setNote(StatusNote n) {
        m_note = std::move(n);
        emit noteChanged();
    }
    /// The folder each save dialog (by its key) last saved into during this run.
    std::map<QString, QString> saveFolders;

    // Sampling errors of the set on screen; null while none are known.
    const Reliability* reliability() const { return m_reliability.get(); }
    void setReliability(std::shared_ptr<const Reliability> r) {
        m_reliability = std::move(r);
        emit reliabilityChanged();
    }
    /// True while the sampling errors of the set on screen are being worked out.
    bool estimating() const { return m_estimating; }
    void setEstimating(bool on);

    /// The set the panel and grids show.
    const ShownSet& shown() const { return m_shown; }
    /// Announces the set now shown (shownChanged()); its serial is set here.
    void setShown(ShownSet s);
    /// Parts of shown(), for readers that need no more.
    const Criteria& shownBoxes() const { return m_shown.boxes; }
    qint64 shownRow() const { return m_shown.row; }
    const QString& shownName() const { return m_shown.name; }
    /// Whether the shown set's boxes are its criteria: false for a stored set some of whose
    /// criteria could not be read, so that the boxes may not be its own.
    bool shownCriteriaRead() const { return m_shown.criteriaRead; }

    /// Why the windows beyond the panel and grids can show no sampling errors at all ("Sampling
    /// errors unavailable: not enough memory"); empty while they can.
    const QString& reliabilityUnavailable() const { return m_reliabilityUnavailable; }
    void setReliabilityUnavailable(const QString& why);

    /// The box states of the base set: those of the set shown when "Set &Base" took it, and
    /// the starting states (all buildings) before.
    const Criteria& baseBoxes() const { return m_base; }
    void setBaseBoxes(const Criteria& boxes);

signals:
    void boxChanged(int group, int index);
    void tabCaptionChanged(int tab);
    void tabFrontChanged(int strip); // 1: tab1, 2: Tab2
    void panelChanged(int box);
    void cellChanged(int grid, int row, int col);
    void gridLayoutChanged(int grid);
    void gridSelectionChanged(int grid);
    void flagsChanged(); // trash, store, pointer
    void comboChanged(int combo);
    void listChanged();
    void listSelectionChanged();
    void sortMenuChanged();
    void gaugeChanged();
    void windowsChanged();
    void reliabilityChanged();
    void estimatingChanged();
    void shownChanged();
    void baseChanged();
    void showIntervalsChanged();
    void noteChanged();

private:
    friend class Grid;
    std::array<QString, kCriteriaTabs> m_tab1;
    int m_tab1Front = 7;
    std::array<QString, kPanelBoxes> m_panel;
    std::array<std::unique_ptr<Grid>, 3> m_grids;
    int m_tab2Front = 1;
    bool m_trash = false, m_store = true, m_hourglass = false;
    std::array<std::unique_ptr<ChartModel>, 3> m_charts;
    std::array<Combo, 3> m_combos;
    QStringList m_list;
    QList<qint64> m_listRows;
    int m_listSelected = -1;
    QString m_sortCaption;
    int m_sortChecked = 0;
    std::shared_ptr<const Reliability> m_reliability;
    bool m_estimating = false;
    ShownSet m_shown;
    QString m_reliabilityUnavailable;
    Criteria m_base;
    bool m_showIntervals = false;
    StatusNote m_note;
};

} // namespace kesta
