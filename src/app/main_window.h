#pragma once
// The main window `bypba2`: composes the views of every subsystem and maps menu commands and
// buttons onto the routines.

#include "core/context.h"
#include "core/runner.h"

#include <QMainWindow>
#include <QPointer>
#include <QSplitter>
#include <QTimer>
#include <array>

class QAction;
class QMenu;
class QPushButton;

namespace kesta {

class AboutDialog;
class ChartIntervals;
class CompareWindow;
class CriteriaView;
class DetailsView;
class EnvelopeWindow;
class ExportDialog;
class GaugeWindow;
class GraphsView;
class GridsView;
class HelpWindow;
class MapDialog;
class PanelView;
class ReliabilityWindow;
class Shading;
class ShadingLegend;
class SetsListView;
class StaleBar;
class DescribedLine;
class StatusLine;
class StatusLineView;
class SurveyFacts;
class SurveyFile;
class LoadedSurvey;
class TableWindow;
class PercentilesWindow;
class WindowGate;

/// A splitter that tells of its new size before it lays out its areas, so that a handler
/// giving them their sizes has them laid out once, not twice.
class Splitter final : public QSplitter {
    Q_OBJECT
public:
    using QSplitter::QSplitter;

signals:
    void resized();

protected:
    void resizeEvent(QResizeEvent* e) override {
        emit resized();
        QSplitter::resizeEvent(e);
    }
};

class MainWindow final : public QMainWindow, public Pending {
    Q_OBJECT
public:
    explicit MainWindow(Context& ctx);
    ~MainWindow() override;

    CriteriaView* criteria() const { return m_criteria; }
    PanelView* panel() const { return m_panel; }
    GridsView* grids() const { return m_grids; }
    GraphsView* graphs() const { return m_graphs; }
    SetsListView* setsList() const { return m_list; }
    QPushButton* button(const QString& name) const;
    GaugeWindow* gauge() const { return m_gauge; }
    QAction* sortItem(int i) const { return m_sortItems.at(i); }
    QMenu* sortMenu() const { return m_sortMenu; }
    Shading* shading() const { return m_shading; }
    ShadingLegend* legend() const { return m_legend; }
    /// The figure details pane under the grids.
    DetailsView* details() const { return m_details; }
    /// The results area: the panel, the grid tab strip, the shading key and the figure details,
    /// top to bottom, in a vertical box layout. A bar over the grids goes in before the grid
    /// tab strip.
    QWidget* resultsArea() const { return m_results; }

    /// Shows the window maximised over the screen's available area. Where nothing maximises a
    /// window (no window manager) it takes that area all the same, rather than a size of its
    /// own that may be larger than the screen.
    void showOnDesk();

    /// Where the sizes of the areas are kept between runs (an INI file); none by default, so
    /// that tests and scripts never read or write the user's own.
    void setSettingsFile(const QString& path);
    /// "&Reset Layout": every area back to its size by the window's, and nothing kept.
    void resetLayout();
    /// "Show &Reliability": opens the window of the sampling errors of the set on screen.
    void showReliability();

    /// The secondary windows that are open now (About, setupexport, envelope, zonemap,
    /// reliability, compare, table, percentiles).
    QList<QWidget*> openWindows() const;
    QWidget* window(const QString& name) const;

    void showAbout();
    /// Where the user's data lives, told in the About box when it is not the program's folder.
    void setDataNote(const QString& note) { m_dataNote = note; }
    void showHelp();
    /// "Com&pare Sets...": opens the compare window, or brings it to the front.
    void showCompare();
    CompareWindow* compareWindow() const;
    /// The column store of the program's database, which the live count, the shading, the
    /// criteria tips and the compare window read; loadSurvey() has it loaded in the background
    /// once the window has first been painted (or 2 s after it was asked, should the window not
    /// paint), and until it has loaded they show what they can without it.
    LoadedSurvey* survey() const { return m_survey; }
    void loadSurvey();
    /// The status line: the live count of the criteria on screen, whether the results shown
    /// are theirs, whether their sampling errors are being estimated.
    StatusLine* status() const { return m_status; }
    /// The owner of the open survey file (also the context's `file`): it is checked when the
    /// window is activated; a change found anywhere is taken in by the window as
    /// fileChanged() says.
    SurveyFile* file() const { return m_file; }
    /// How routines wait for their statements while the store has not loaded (the context's
    /// `gate`).
    WindowGate* gate() const { return m_gate; }
    /// A change of the file waits to be taken in by the list and the set on screen.
    bool pending() const override { return m_fileReaction; }
    /// "&Tables...": opens the two-way table window, or brings it to the front.
    void showTables();
    TableWindow* tablesWindow() const;
    /// "Perce&ntiles...": opens the percentiles window, or brings it to the front.
    void showPercentiles();
    PercentilesWindow* percentilesWindow() const;
    /// What the windows know of the survey beyond their statements (box counts, sampling
    /// errors of stored sets): the loaded survey unless other facts were put in place.
    SurveyFacts* facts() const { return m_facts; }
    /// Puts other facts in place (not owned; they must outlive the window or be replaced).
    void setFacts(SurveyFacts* facts);
    /// The chart of the three that is on screen now, if any.
    QWidget* visibleChart() const;

protected:
    bool event(QEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    /// Sizes the user gave the areas by their splitters, in pixels; 0 where the area takes the
    /// size the window gives it.
    struct AreaSizes {
        int criteria = 0, results = 0, list = 0;
    };
    void placeAreas(QSplitter* sp);
    void areasMoved(QSplitter* sp);
    void saveLayout();
    /// Keeps "Show &Intervals" in the settings file.
    void saveIntervals();
    /// Runs what a change left for the event loop and would show in the next frame.
    void settleForPaint();
    void showHelpPage(const QString& page);
    void buildMenus();
    void buildStatus();
    /// The file changed outside the program: what was kept of `main` goes at once (the store
    /// is read again); the list, the set on screen and the status line follow when no routine
    /// runs (reactToFileChange).
    void fileChanged(int change);
    void reactToFileChange();
    void syncWindows();
    void syncPointer();
    void run(void (*routine)(Context&));

    Context& m_ctx;
    QWidget* m_results = nullptr;
    Splitter* m_main = nullptr;  // the upper areas over the criteria
    Splitter* m_upper = nullptr; // the results area beside the sets list and charts
    Splitter* m_right = nullptr; // the sets list over the charts
    AreaSizes m_sizes;
    QString m_settingsFile;
    QTimer m_saveLayout;
    CriteriaView* m_criteria = nullptr;
    PanelView* m_panel = nullptr;
    GridsView* m_grids = nullptr;
    GraphsView* m_graphs = nullptr;
    SetsListView* m_list = nullptr;
    GaugeWindow* m_gauge = nullptr;
    QPushButton* m_showblds = nullptr;
    QPushButton* m_store = nullptr;
    QPushButton* m_command1 = nullptr;
    QMenu* m_sortMenu = nullptr;
    std::array<QAction*, 14> m_sortItems{};
    QPointer<AboutDialog> m_about;
    QPointer<ExportDialog> m_export;
    QPointer<EnvelopeWindow> m_envelope;
    QPointer<MapDialog> m_map;
    int m_mapGeneration = -1;
    QPointer<HelpWindow> m_help;
    Shading* m_shading = nullptr;
    ChartIntervals* m_intervals = nullptr;
    QAction* m_intervalsItem = nullptr;
    ShadingLegend* m_legend = nullptr;
    DetailsView* m_details = nullptr;
    QPointer<ReliabilityWindow> m_reliability;
    QPointer<CompareWindow> m_compare;
    QPointer<TableWindow> m_tables;
    QPointer<PercentilesWindow> m_percentiles;
    SurveyFacts* m_facts = nullptr;
    LoadedSurvey* m_survey = nullptr;
    StatusLine* m_status = nullptr;
    StatusLineView* m_statusView = nullptr;
    StaleBar* m_staleBar = nullptr;
    DescribedLine* m_described = nullptr;
    bool m_painted = false;
    bool m_loadWhenPainted = false;
    /// Starts the load that loadSurvey() left for the first paint, if it is still to start.
    void loadIfWaiting();
    bool m_busyCursor = false;
    bool m_inInput = false; // an input event is being handled
    SurveyFile* m_file = nullptr;
    WindowGate* m_gate = nullptr;
    bool m_fileReaction = false;       // a reaction to a change waits for the event loop
    bool m_tellUnreadable = false;     // the reaction tells of a file it cannot open
    std::uint64_t m_shownAtChange = 0; // the serial of the set on screen when the file changed
    QString m_dataNote;
    QString m_noteShown; // the note last put in the status bar
};

} // namespace kesta
