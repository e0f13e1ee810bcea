#include "app/main_window.h"

#include "app/about_dialog.h"
#include "app/evaluate.h"
#include "app/gauge_window.h"
#include "app/help_window.h"
#include "app/helppages.h"
#include "app/status.h"
#include "app/status_view.h"
#include "app/waitgate_view.h"
#include "core/database.h"
#include "core/facts.h"
#include "core/surveyfile.h"
#include "criteria/composer.h"
#include "criteria/criteria_view.h"
#include "criteria/map_dialog.h"
#include "export/copy.h"
#include "export/export_dialog.h"
#include "export/exportfile.h"
#include "graphs/chart_view.h"
#include "graphs/chartimage_view.h"
#include "graphs/comparison.h"
#include "graphs/graphs_view.h"
#include "graphs/intervals.h"
#include "graphs/zoom.h"
#include "results/details_view.h"
#include "results/reliability_window.h"
#include "results/results_view.h"
#include "results/shading.h"
#include "sets/compare_window.h"
#include "sets/record.h"
#include "sets/setslist.h"
#include "sets/setslist_view.h"
#include "survey/loaded.h"
#include "tables/percentiles_window.h"
#include "tables/table_window.h"
#include "tables/tablechart_window.h"
#include "tools/envelope.h"
#include "tools/envelope_window.h"

#include <QApplication>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMenuBar>
#include <QPushButton>
#include <QScreen>
#include <QSettings>
#include <QShortcut>
#include <QStatusBar>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>
#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace kesta {

namespace {
// The store waits for the window's first paint this long at most.
constexpr int kLoadUnpaintedAfterMs = 2000;
} // namespace

MainWindow::MainWindow(Context& ctx) : m_ctx(ctx) {
    setObjectName(QStringLiteral("bypba2"));
    setWindowTitle(QStringLiteral("Electronic KESTA"));
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);
    setAutoFillBackground(true);
    // The window's own font: a bold 8.25-point sans-serif (Liberation Sans stands in for the
    // classic face and has its metrics).
    QFont font(QStringLiteral("Liberation Sans"));
    font.setPointSizeF(8.25);
    font.setBold(true);
    setFont(font);
    // Message boxes, input boxes, menus and tooltips are windows of their own and take the
    // application's font: the same face, in its regular cut.
    QApplication::setFont(gridFont());

    m_gauge = new GaugeWindow(ctx.st, this);
    m_file = new SurveyFile(ctx.databasePath(), this);
    m_gate = new WindowGate(this);
    m_file->setGate(m_gate);
    m_survey = new LoadedSurvey(this);
    m_survey->setFile(m_file);
    m_facts = m_survey;
    ctx.file = m_file;
    ctx.answers = m_survey;
    ctx.gate = m_gate;
    connect(m_file, &SurveyFile::changed, this,
            [this](SurveyFile::Change c) { fileChanged(static_cast<int>(c)); });
    // Without the store there are no sampling errors, and the windows beyond the panel say why.
    connect(m_survey, &LoadedSurvey::stateChanged, this, [this] {
        m_ctx.st.setReliabilityUnavailable(
            m_survey->state() == LoadedSurvey::State::Failed && m_survey->outOfMemory()
                ? QStringLiteral("Sampling errors unavailable: not enough memory")
                : QString());
    });
    // A load that failed (a file locked for long, or replaced) is tried again at the next set
    // shown, so that the counts come back without a restart.
    connect(&ctx.st, &MainState::shownChanged, this, [this] {
        if (m_survey->state() == LoadedSurvey::State::Failed)
            m_survey->load(m_ctx.databasePath());
    });
    m_shading = new Shading(ctx, this);
    m_shading->setSurvey(m_survey);
    // The charts' intervals: the figures of the set shown and the loaded store.
    m_intervals = new ChartIntervals(ctx,
                                     {[this] { return m_ctx.st.reliability(); },
                                      [this] {
                                          return m_survey->ready() ? SurveyData{m_survey->store(),
                                                                                m_survey->bitmaps()}
                                                                   : SurveyData{};
                                      }},
                                     this);
    connect(m_survey, &LoadedSurvey::stateChanged, m_intervals, &ChartIntervals::refresh);
    buildStatus();

    auto* central = new QWidget(this);
    central->setObjectName(QStringLiteral("central"));
    setCentralWidget(central);
    auto* outer = new QVBoxLayout(central);
    outer->setContentsMargins(6, 4, 6, 2);
    outer->setSpacing(0);

    // The results area: the panel over the grid tab strip, and the key to the shading.
    m_results = new QWidget(central);
    m_results->setObjectName(QStringLiteral("results"));
    auto* results = new QVBoxLayout(m_results);
    results->setContentsMargins(0, 0, 0, 0);
    results->setSpacing(4);
    m_panel = new PanelView(ctx, m_results);
    results->addWidget(m_panel);
    // The line naming the set shown and, while the criteria on screen are others, the bar that
    // says so. The row keeps its height whether the bar shows or not: the grids do not move
    // under the pointer, and showing the bar repaints the row alone.
    auto* shown = new QWidget(m_results);
    shown->setObjectName(QStringLiteral("shownrow"));
    auto* shownRow = new QHBoxLayout(shown);
    shownRow->setContentsMargins(0, 0, 0, 0);
    shownRow->setSpacing(6);
    shownRow->addWidget(m_described, 1);
    shownRow->addWidget(m_staleBar);
    shown->setMinimumHeight(m_staleBar->sizeHint().height());
    results->addWidget(shown);
    m_grids = new GridsView(ctx, m_results);
    results->addWidget(m_grids);
    m_legend = new ShadingLegend(ctx, m_results);
    results->addWidget(m_legend);
    // The grids' rows keep their heights: the room under them goes to the figure details.
    m_details = new DetailsView(ctx, m_panel, m_grids, m_results);
    results->addWidget(m_details, 1);

    // The sets list over the graph selector and its charts.
    m_list = new SetsListView(ctx, central);
    m_graphs = new GraphsView(ctx, central);
    m_graphs->setZoomArea(central);
    m_graphs->setZoomCovered(m_grids);
    m_right = new Splitter(Qt::Vertical, central);
    m_right->setObjectName(QStringLiteral("rightsplit"));
    m_right->addWidget(m_list);
    m_right->addWidget(m_graphs);
    m_right->setStretchFactor(1, 1);

    m_upper = new Splitter(Qt::Horizontal, central);
    m_upper->setObjectName(QStringLiteral("uppersplit"));
    m_upper->addWidget(m_results);
    m_upper->addWidget(m_right);
    m_upper->setStretchFactor(1, 1);

    // The criteria tab strip with the three buttons over its right end.
    m_criteria = new CriteriaView(ctx, central);
    m_criteria->setFacts(m_facts);
    auto* corner = new QWidget(m_criteria);
    auto* cl = new QHBoxLayout(corner);
    cl->setSpacing(4);
    m_showblds = new QPushButton(QStringLiteral("Show New Set"), corner);
    m_showblds->setObjectName(QStringLiteral("showblds"));
    m_store = new QPushButton(QStringLiteral("Store New Set"), corner);
    m_store->setObjectName(QStringLiteral("store"));
    m_command1 = new QPushButton(QStringLiteral("Show SQL"), corner);
    m_command1->setObjectName(QStringLiteral("Command1"));
    // The buttons stand in the tab bar's row: no taller than the tabs, or the strip centres
    // them over its top edge.
    const int row = m_criteria->tabBar()->sizeHint().height();
    cl->setContentsMargins(0, 0, 2, 1);
    for (QPushButton* b : {m_showblds, m_store, m_command1}) {
        b->setMaximumHeight(row - 1);
        cl->addWidget(b);
    }
    m_criteria->setCornerWidget(corner, Qt::TopRightCorner);

    m_main = new Splitter(Qt::Vertical, central);
    m_main->setObjectName(QStringLiteral("mainsplit"));
    m_main->addWidget(m_upper);
    m_main->addWidget(m_criteria);
    m_main->setStretchFactor(0, 1);
    outer->addWidget(m_main);
    for (Splitter* sp : {m_main, m_upper, m_right}) {
        sp->setChildrenCollapsible(false);
        sp->setHandleWidth(6);
        connect(sp, &Splitter::resized, this, [this, sp] { placeAreas(sp); });
        connect(sp, &QSplitter::splitterMoved, this, [this, sp] { areasMoved(sp); });
    }
    m_saveLayout.setSingleShot(true);
    m_saveLayout.setInterval(300);
    connect(&m_saveLayout, &QTimer::timeout, this, &MainWindow::saveLayout);
    // Room for a line of messages at the window's foot.
    statusBar()->setSizeGripEnabled(false);

    connect(m_showblds, &QPushButton::clicked, this, [this] { run(&showNewSet); });
    connect(m_store, &QPushButton::clicked, this, [this] { run(&storeCommand); });
    // The keys press the buttons, so that a greyed "Store New Set" refuses them as it refuses
    // the mouse. The keypad's Enter is a key of its own.
    auto* showKeys = new QShortcut(this);
    showKeys->setObjectName(QStringLiteral("showbldsKeys"));
    showKeys->setKeys(
        {QKeySequence(Qt::CTRL | Qt::Key_Return),
         QKeySequence(QKeyCombination(Qt::ControlModifier | Qt::KeypadModifier, Qt::Key_Enter))});
    connect(showKeys, &QShortcut::activated, m_showblds, &QPushButton::click);
    auto* storeKeys = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_S), this);
    storeKeys->setObjectName(QStringLiteral("storeKeys"));
    connect(storeKeys, &QShortcut::activated, m_store, &QPushButton::click);
    m_showblds->setToolTip(QStringLiteral(
        "Work out the estimates of the set the ticked criteria describe (Ctrl+Enter)"));
    m_store->setToolTip(QStringLiteral("Store the set shown under a name you give (Ctrl+S)"));
    connect(m_command1, &QPushButton::clicked, this, [this] { run(&showSql); });

    buildMenus();

    connect(&ctx.st, &MainState::flagsChanged, this, [this] {
        m_store->setEnabled(m_ctx.st.storeEnabled());
        syncPointer();
    });
    connect(&ctx.st, &MainState::windowsChanged, this, &MainWindow::syncWindows);
    connect(&ctx.st, &MainState::sortMenuChanged, this, [this] {
        m_sortMenu->setTitle(m_ctx.st.sortCaption());
        for (int i = 0; i < 14; ++i)
            m_sortItems[i]->setChecked(i == m_ctx.st.sortChecked());
    });

    // The routines' passing notes (a save's confirmation), with the tip that goes with them.
    connect(&ctx.st, &MainState::noteChanged, this, [this] {
        const StatusNote& n = m_ctx.st.note();
        QStatusBar* bar = statusBar();
        if (!n.text.isEmpty())
            bar->showMessage(n.text, n.ms);
        else if (bar->currentMessage() == m_noteShown)
            bar->clearMessage();
        m_noteShown = n.text;
        bar->setToolTip(n.tip);
    });
    connect(statusBar(), &QStatusBar::messageChanged, this, [this](const QString& text) {
        if (text.isEmpty() || text != m_noteShown)
            statusBar()->setToolTip(QString());
    });

    // F1 in any window of the program opens the help page of that window.
    qApp->installEventFilter(this);
    QSize size(1280, 800);
    if (const QScreen* s = QGuiApplication::primaryScreen())
        size = size.boundedTo(s->availableGeometry().size());
    resize(size);
}

void MainWindow::showOnDesk() {
    const QScreen* s = screen() ? screen() : QGuiApplication::primaryScreen();
    if (s)
        setGeometry(s->availableGeometry());
    showMaximized();
}

MainWindow::~MainWindow() {
    qApp->removeEventFilter(this);
    m_ctx.file = nullptr;
    m_ctx.answers = nullptr;
    m_ctx.gate = nullptr;
    if (m_saveLayout.isActive())
        saveLayout();
    // The About box reports its end to this window: let it go while the window is whole.
    delete m_about;
    if (m_busyCursor)
        QGuiApplication::restoreOverrideCursor();
}

void MainWindow::buildStatus() {
    m_status = new StatusLine(m_ctx, m_survey, this);
    m_statusView = new StatusLineView(*m_status, statusBar());
    statusBar()->addPermanentWidget(m_statusView);
    m_staleBar = new StaleBar(*m_status, this);
    m_described = new DescribedLine(*m_status, this);
}

void MainWindow::fileChanged(int change) {
    if (change == static_cast<int>(SurveyFile::Change::Main)) {
        if (m_survey->state() != LoadedSurvey::State::Empty)
            m_survey->reload();
        m_ctx.st.setReliability(nullptr);
    }
    if (!m_fileReaction) {
        m_shownAtChange = m_ctx.st.shown().serial;
        // A routine that finds the change tells what it cannot do itself.
        m_tellUnreadable = !m_ctx.st.hourglass();
    }
    m_fileReaction = true;
    QTimer::singleShot(0, this, &MainWindow::reactToFileChange);
}

void MainWindow::reactToFileChange() {
    if (!m_fileReaction)
        return;
    // A routine that is running (a nested wait of Show New Set) finishes first.
    if (m_ctx.st.hourglass() || m_gate->waiting() || m_ctx.st.starting) {
        QTimer::singleShot(50, this, &MainWindow::reactToFileChange);
        return;
    }
    m_fileReaction = false;
    // A file that fails the checks of an opening is told once; the screen stays as it is.
    try {
        Database::open(m_ctx);
    } catch (const std::exception& e) {
        if (m_tellUnreadable)
            m_ctx.user.message(kAppTitle, errorText(e));
        return;
    }
    const bool redisplay = m_ctx.st.shown().serial == m_shownAtChange;
    unguarded(m_ctx, [&] {
        const QString name = m_ctx.st.listSelectedText();
        const int found = reloadSetsList(m_ctx, name);
        if (redisplay && !m_ctx.st.listEntries().isEmpty())
            selectSetsEntry(m_ctx, found >= 0 ? found : 0);
    });
    m_ctx.st.setNote({QStringLiteral("The survey file changed; figures reloaded"), {}, 0});
}

void MainWindow::loadSurvey() {
    m_file->takeDigest();
    if (m_painted) {
        m_survey->load(m_ctx.databasePath());
        return;
    }
    m_loadWhenPainted = true;
    m_survey->expect();
    // A window that is not painted soon (started minimised) loads all the same.
    QTimer::singleShot(kLoadUnpaintedAfterMs, this, &MainWindow::loadIfWaiting);
}

void MainWindow::loadIfWaiting() {
    if (m_loadWhenPainted) {
        m_loadWhenPainted = false;
        m_survey->load(m_ctx.databasePath());
    }
}

bool MainWindow::event(QEvent* e) {
    // Coming back to the window, the user may have changed the file meanwhile.
    if (e->type() == QEvent::WindowActivate)
        QTimer::singleShot(0, this, [this] {
            if (!m_ctx.st.hourglass() && !m_gate->waiting() && !m_ctx.st.starting)
                m_file->check();
        });
    // A window that is not mapped yet does not paint on this request: nothing to settle.
    if (e->type() == QEvent::UpdateRequest && testAttribute(Qt::WA_Mapped))
        settleForPaint();
    const bool handled = QMainWindow::event(e);
    // The store's load would compete with the first paint for the machine's cores; once the
    // window is on screen it loads beside a window that is usable. The first update request
    // comes before the window is mapped and paints nothing; the first paint of the window
    // itself comes before its children's, so the load is queued behind them.
    if (!m_painted && testAttribute(Qt::WA_Mapped) &&
        (e->type() == QEvent::UpdateRequest || e->type() == QEvent::Paint)) {
        m_painted = true;
        QMetaObject::invokeMethod(this, &MainWindow::loadIfWaiting, Qt::QueuedConnection);
    }
    return handled;
}

void MainWindow::settleForPaint() {
    // What a change left for the event loop is settled before the window paints: the shading
    // of a set whose sampling errors are known, the details pane, the status line. Each would
    // otherwise paint the window a second time a moment later.
    if (!m_ctx.st.hourglass()) {
        m_shading->flush();
        m_details->settle();
        // A box repaints itself as the mouse lets it go, before the rules have run: the
        // boxes are not yet what the click makes them.
        if (!m_inInput)
            m_status->settle();
    }
    // Layouts that a resize or the steps above asked for are done before the paint, not in a
    // second paint after it (a tab widget repaints itself whole when it lays out). The charts
    // lay out their type last, at the size those layouts leave them.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    m_graphs->settle();
}

void MainWindow::placeAreas(QSplitter* sp) {
    const bool across = sp->orientation() == Qt::Horizontal;
    const int total = (across ? sp->width() : sp->height()) - sp->handleWidth();
    if (total <= 0 || sp->count() != 2)
        return;
    auto room = [across](const QWidget* w) {
        const QSize m = w->minimumSizeHint().expandedTo(w->minimumSize());
        return across ? m.width() : m.height();
    };
    // The first or the second area takes the size it was given or its own; the other the rest.
    int size = 0, first = 0;
    if (sp == m_main) {
        size = m_sizes.criteria > 0 ? m_sizes.criteria : m_criteria->sizeHint().height();
        size =
            std::clamp(size, room(m_criteria), std::max(room(m_criteria), total - room(m_upper)));
        first = total - size;
    } else if (sp == m_upper) {
        // The results take a third of the width, or what the grids need when that is more.
        size = m_sizes.results > 0 ? m_sizes.results : int(std::lround(total * 0.34));
        first = std::clamp(size, room(m_results), std::max(room(m_results), total - room(m_right)));
    } else if (sp == m_right) {
        // The sets list about a seventh of the column's height, in whole entries, and never
        // fewer than seven.
        size = m_sizes.list > 0 ? m_sizes.list
                                : m_list->heightForRows(std::clamp(
                                      int(std::lround(total * 0.15 / m_list->rowHeight())), 7, 12));
        first = std::clamp(size, room(m_list), std::max(room(m_list), total - room(m_graphs)));
    } else {
        return;
    }
    const QList<int> sizes{first, total - first};
    if (sp->sizes() != sizes)
        sp->setSizes(sizes);
}

void MainWindow::areasMoved(QSplitter* sp) {
    const QList<int> sizes = sp->sizes();
    if (sizes.size() != 2)
        return;
    if (sp == m_main)
        m_sizes.criteria = sizes.at(1);
    else if (sp == m_upper)
        m_sizes.results = sizes.at(0);
    else if (sp == m_right)
        m_sizes.list = sizes.at(0);
    m_saveLayout.start();
}

namespace {
const QString kCriteriaKey = QStringLiteral("layout/criteria");
const QString kResultsKey = QStringLiteral("layout/results");
const QString kListKey = QStringLiteral("layout/list");
const QString kIntervalsKey = QStringLiteral("view/intervals");
} // namespace

void MainWindow::setSettingsFile(const QString& path) {
    m_settingsFile = path;
    m_sizes = {};
    if (!path.isEmpty()) {
        const QSettings s(path, QSettings::IniFormat);
        m_sizes.criteria = std::max(0, s.value(kCriteriaKey).toInt());
        m_sizes.results = std::max(0, s.value(kResultsKey).toInt());
        m_sizes.list = std::max(0, s.value(kListKey).toInt());
        m_ctx.st.setShowIntervals(s.value(kIntervalsKey, false).toBool());
    }
    for (QSplitter* sp : {m_main, m_upper, m_right})
        placeAreas(sp);
}

void MainWindow::saveLayout() {
    m_saveLayout.stop();
    if (m_settingsFile.isEmpty())
        return;
    QSettings s(m_settingsFile, QSettings::IniFormat);
    const std::pair<const QString&, int> values[] = {
        {kCriteriaKey, m_sizes.criteria}, {kResultsKey, m_sizes.results}, {kListKey, m_sizes.list}};
    for (const auto& [key, v] : values) {
        if (v > 0)
            s.setValue(key, v);
        else
            s.remove(key);
    }
    // E&xit ends the process at once: nothing is left for a later write.
    s.sync();
}

void MainWindow::saveIntervals() {
    if (m_settingsFile.isEmpty())
        return;
    QSettings s(m_settingsFile, QSettings::IniFormat);
    s.setValue(kIntervalsKey, m_ctx.st.showIntervals());
    s.sync();
}

void MainWindow::resetLayout() {
    m_sizes = {};
    saveLayout();
    for (QSplitter* sp : {m_main, m_upper, m_right})
        placeAreas(sp);
}

void MainWindow::run(void (*routine)(Context&)) {
    unguarded(m_ctx, [&] { routine(m_ctx); });
}

void MainWindow::buildMenus() {
    QMenuBar* bar = menuBar();
    QMenu* file = bar->addMenu(QStringLiteral("&File"));
    file->setObjectName(QStringLiteral("file"));
    connect(file->addAction(QStringLiteral("E&xit")), &QAction::triggered, this,
            [] { std::_Exit(0); });

    QMenu* copy = bar->addMenu(QStringLiteral("&Copy"));
    copy->setObjectName(QStringLiteral("copy"));
    const char* const copyItems[3] = {"&All Grids", "&Current Grid", "Current &Selection"};
    for (int i = 0; i < 3; ++i)
        connect(copy->addAction(QLatin1String(copyItems[i])), &QAction::triggered, this,
                [this, i] { unguarded(m_ctx, [&] { copyCommand(m_ctx, i); }); });

    connect(bar->addAction(QStringLiteral("Export Set &Data")), &QAction::triggered, this,
            [this] { run(&showExport); });
    connect(bar->addAction(QStringLiteral("&Zoom Graphic")), &QAction::triggered, this,
            [this] { run(&toggleZoom); });
    connect(bar->addAction(QStringLiteral("Show &Envelope")), &QAction::triggered, this,
            [this] { run(&showEnvelope); });
    connect(bar->addAction(QStringLiteral("Show &Reliability")), &QAction::triggered, this,
            &MainWindow::showReliability);

    m_sortMenu = bar->addMenu(m_ctx.st.sortCaption());
    m_sortMenu->setObjectName(QStringLiteral("sort1"));
    const char16_t* const sortItems[14] = {u"&Alphabetical",
                                           u"Number of &Blds",
                                           u"Total &Floorspace",
                                           u"&Total Energy",
                                           u"Btus per &Sq.Ft.",
                                           u"Btus per &Worker",
                                           u"&Electricity per Sq. Ft.",
                                           u"Natural &Gas per Sq. Ft.",
                                           u"Fuel &Oil per Sq. Ft.",
                                           u"Total E&lectricity",
                                           u"Total &Natural Gas",
                                           u"Total &Fuel Oil",
                                           u"Energy &Cost per Sq. Ft.",
                                           u"Total Energy C&ost"};
    for (int i = 0; i < 14; ++i) {
        QAction* a = m_sortMenu->addAction(QString::fromUtf16(sortItems[i]));
        a->setObjectName(QStringLiteral("sortsub1(%1)").arg(i));
        a->setCheckable(true);
        a->setChecked(i == m_ctx.st.sortChecked());
        // The check marks follow the state, never the click itself.
        connect(a, &QAction::triggered, this, [this, i, a] {
            a->setChecked(i == m_ctx.st.sortChecked());
            unguarded(m_ctx, [&] { sortCommand(m_ctx, i); });
        });
        m_sortItems[i] = a;
    }

    connect(bar->addAction(QStringLiteral("Set &Base")), &QAction::triggered, this,
            [this] { run(&setBaseCommand); });
    connect(bar->addAction(QStringLiteral("Com&pare Sets...")), &QAction::triggered, this,
            &MainWindow::showCompare);
    connect(bar->addAction(QStringLiteral("&Tables...")), &QAction::triggered, this,
            &MainWindow::showTables);
    connect(bar->addAction(QStringLiteral("Perce&ntiles...")), &QAction::triggered, this,
            &MainWindow::showPercentiles);
    connect(bar->addAction(QStringLiteral("Save Chart &Image...")), &QAction::triggered, this,
            [this] {
                if (QWidget* chart = visibleChart())
                    unguarded(m_ctx, [&] { saveChartImage(m_ctx, *chart); });
            });

    QMenu* view = bar->addMenu(QStringLiteral("&View"));
    view->setObjectName(QStringLiteral("view"));
    connect(view->addAction(QStringLiteral("&Reset Layout")), &QAction::triggered, this,
            &MainWindow::resetLayout);
    m_intervalsItem = view->addAction(QStringLiteral("Show &Intervals"));
    m_intervalsItem->setObjectName(QStringLiteral("showintervals"));
    m_intervalsItem->setCheckable(true);
    m_intervalsItem->setChecked(m_ctx.st.showIntervals());
    // The check mark follows the state, which the settings file keeps.
    connect(m_intervalsItem, &QAction::triggered, this, [this](bool on) {
        m_ctx.st.setShowIntervals(on);
        saveIntervals();
    });
    connect(&m_ctx.st, &MainState::showIntervalsChanged, this,
            [this] { m_intervalsItem->setChecked(m_ctx.st.showIntervals()); });

    QMenu* help = bar->addMenu(QStringLiteral("&Help"));
    help->setObjectName(QStringLiteral("help"));
    connect(help->addAction(QStringLiteral("Contents")), &QAction::triggered, this,
            &MainWindow::showHelp);
    connect(help->addAction(QStringLiteral("About Electronic KESTA...")), &QAction::triggered, this,
            &MainWindow::showAbout);
}

QPushButton* MainWindow::button(const QString& name) const {
    for (QPushButton* b : {m_showblds, m_store, m_command1})
        if (b->objectName() == name)
            return b;
    return nullptr;
}

void MainWindow::showAbout() {
    delete m_about;
    m_about = new AboutDialog(this, m_dataNote);
    m_ctx.st.aboutOpen = true;
    connect(m_about, &QObject::destroyed, this, [this] { m_ctx.st.aboutOpen = false; });
    m_about->show();
}

void MainWindow::showReliability() {
    m_shading->flush();
    if (!m_reliability)
        m_reliability = new ReliabilityWindow(m_ctx, this, [this](const Sheet& sheet) {
            exportSheet(m_ctx, QStringLiteral("reliability"), reliabilitySaveRequest(), sheet,
                        QStringLiteral("\r\n"));
        });
    m_reliability->show();
    m_reliability->raise();
    m_reliability->activateWindow();
}

void MainWindow::showHelp() {
    showHelpPage(windowHelpPage(objectName()));
}

void MainWindow::showHelpPage(const QString& page) {
    if (!m_help)
        m_help = new HelpWindow(m_ctx.folder, this);
    m_help->showPage(page);
}

bool MainWindow::eventFilter(QObject* watched, QEvent* e) {
    // The window's first paint comes with its exposure (at the size the platform gave it),
    // not with an update request.
    if (e->type() == QEvent::Expose && watched == static_cast<QObject*>(windowHandle()) &&
        windowHandle()->isExposed())
        settleForPaint();
    if (!m_inInput && (e->type() == QEvent::MouseButtonRelease || e->type() == QEvent::KeyPress ||
                       e->type() == QEvent::KeyRelease)) {
        m_inInput = true;
        QTimer::singleShot(0, this, [this] { m_inInput = false; });
    }
    if (e->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(e);
        auto* w = qobject_cast<QWidget*>(watched);
        if (key->key() == Qt::Key_F1 && key->modifiers() == Qt::NoModifier && w) {
            // The page of the window the key was pressed in.
            showHelpPage(windowHelpPage(w->window()->objectName()));
            return true;
        }
    }
    return QMainWindow::eventFilter(watched, e);
}

void MainWindow::showCompare() {
    if (!m_compare) {
        m_compare = new CompareWindow(m_ctx, this);
        m_compare->setFacts(m_facts);
    }
    // Each opening starts from the set on screen against the base; a window already open
    // keeps what the user ticked.
    if (!m_compare->isVisible())
        m_compare->start();
    m_compare->show();
    m_compare->raise();
    m_compare->activateWindow();
}

void MainWindow::setFacts(SurveyFacts* facts) {
    m_facts = facts;
    m_criteria->setFacts(facts);
    if (m_compare)
        m_compare->setFacts(facts);
}

CompareWindow* MainWindow::compareWindow() const {
    return m_compare;
}

void MainWindow::showTables() {
    if (!m_tables)
        m_tables = new TableWindow(m_ctx, this);
    m_tables->show();
    m_tables->raise();
    m_tables->activateWindow();
}

TableWindow* MainWindow::tablesWindow() const {
    return m_tables;
}

void MainWindow::showPercentiles() {
    if (!m_percentiles)
        m_percentiles = new PercentilesWindow(m_ctx, this);
    m_percentiles->show();
    m_percentiles->raise();
    m_percentiles->activateWindow();
}

PercentilesWindow* MainWindow::percentilesWindow() const {
    return m_percentiles;
}

QWidget* MainWindow::visibleChart() const {
    for (ChartId id : {ChartId::Graph1, ChartId::Graph2, ChartId::timegraph})
        if (m_ctx.st.chart(id).visible())
            return m_graphs->chart(id);
    for (ChartId id : {ChartId::Graph1, ChartId::Graph2, ChartId::timegraph})
        if (m_graphs->made(id) && m_graphs->chart(id)->isVisibleTo(m_graphs))
            return m_graphs->chart(id);
    return nullptr;
}

QList<QWidget*> MainWindow::openWindows() const {
    QList<QWidget*> out;
    if (m_about && m_about->isVisible())
        out << m_about;
    if (m_export && m_export->isVisible())
        out << m_export;
    if (m_envelope && m_envelope->isVisible())
        out << m_envelope;
    if (m_map && m_map->isVisible())
        out << m_map;
    if (m_reliability && m_reliability->isVisible())
        out << m_reliability;
    if (m_compare && m_compare->isVisible())
        out << m_compare;
    if (m_tables && m_tables->isVisible())
        out << m_tables;
    if (m_tables && m_tables->chartWindow() && m_tables->chartWindow()->isVisible())
        out << m_tables->chartWindow();
    if (m_percentiles && m_percentiles->isVisible())
        out << m_percentiles;
    return out;
}

QWidget* MainWindow::window(const QString& name) const {
    if (name == QLatin1String("bypba2"))
        return const_cast<MainWindow*>(this);
    if (name == QLatin1String("gage"))
        return m_gauge;
    if (name == QLatin1String("help"))
        return m_help;
    for (QWidget* w : openWindows())
        if (w->objectName() == name)
            return w;
    return nullptr;
}

void MainWindow::syncWindows() {
    const MainState& st = m_ctx.st;
    if (st.exportWin.loaded && !m_export)
        m_export = new ExportDialog(m_ctx, this);
    if (m_export) {
        m_export->sync();
        m_export->setVisible(st.exportWin.visible);
    }
    if (st.envelope.loaded && !m_envelope)
        m_envelope = new EnvelopeWindow(m_ctx, this);
    if (m_envelope) {
        m_envelope->sync();
        m_envelope->setVisible(st.envelope.visible);
    }
    if (!st.zonemap.open || st.zonemap.generation != m_mapGeneration) {
        // The dialog may be closing itself from one of its own handlers.
        if (m_map) {
            m_map->hide();
            m_map->deleteLater();
            m_map = nullptr;
        }
        m_mapGeneration = -1;
    }
    if (st.zonemap.open && !m_map) {
        m_map = new MapDialog(m_ctx, this);
        m_mapGeneration = st.zonemap.generation;
        m_map->show();
    }
    if (m_map)
        m_map->sync();
}

void MainWindow::syncPointer() {
    const bool busy = m_ctx.st.hourglass();
    if (busy == m_busyCursor)
        return;
    m_busyCursor = busy;
    if (busy)
        QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    else
        QGuiApplication::restoreOverrideCursor();
}

} // namespace kesta
