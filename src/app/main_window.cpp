#include "app/main_window.h"

#include "app/about_dialog.h"
#include "app/gauge_window.h"
#include "app/help_window.h"
#include "core/facts.h"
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
#include "graphs/zoom.h"
#include "results/evaluate.h"
#include "results/reliability_window.h"
#include "results/results_view.h"
#include "results/shading.h"
#include "results/table_window.h"
#include "sets/compare_window.h"
#include "sets/record.h"
#include "sets/setslist.h"
#include "sets/setslist_view.h"
#include "tools/envelope.h"
#include "tools/envelope_window.h"

#include <QApplication>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QMenuBar>
#include <QPushButton>
#include <QShortcut>
#include <QSplitter>
#include <QStatusBar>
#include <QVBoxLayout>
#include <cstdlib>

namespace kesta {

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

    m_gauge = new GaugeWindow(ctx.st, this);
    m_shading = new Shading(ctx, this);
    m_facts = new SurveyFacts(this);

    auto* central = new QWidget(this);
    central->setObjectName(QStringLiteral("central"));
    setCentralWidget(central);
    auto* outer = new QVBoxLayout(central);
    outer->setContentsMargins(6, 4, 6, 4);
    outer->setSpacing(4);

    // Top: results panel and the sets list.
    auto* top = new QHBoxLayout;
    m_panel = new PanelView(ctx, central);
    top->addWidget(m_panel, 0, Qt::AlignTop);
    top->addStretch(1);
    m_list = new SetsListView(ctx, central);
    m_list->setMinimumWidth(320);
    m_list->setFixedHeight(96);
    top->addWidget(m_list, 3);
    outer->addLayout(top);

    // Middle: grids on the left, the chart area on the right.
    auto* middle = new QHBoxLayout;
    m_grids = new GridsView(ctx, central);
    m_legend = new ShadingLegend(ctx, central);
    auto* left = new QVBoxLayout;
    left->setSpacing(2);
    left->addWidget(m_grids, 0, Qt::AlignLeft);
    left->addWidget(m_legend, 0, Qt::AlignLeft);
    left->addStretch(1);
    middle->addLayout(left, 0);
    m_graphs = new GraphsView(ctx, central);
    m_graphs->setZoomArea(central);
    middle->addWidget(m_graphs, 1);
    outer->addLayout(middle, 1);

    // Bottom: the criteria tab strip with the three buttons over its right end.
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
    m_criteria->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    outer->addWidget(m_criteria, 0);

    connect(m_showblds, &QPushButton::clicked, this, [this] { run(&showNewSet); });
    connect(m_store, &QPushButton::clicked, this, [this] { run(&storeCommand); });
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

    auto* f1 = new QShortcut(QKeySequence::HelpContents, this);
    connect(f1, &QShortcut::activated, this, &MainWindow::showHelp);
    resize(1280, 800);
}

MainWindow::~MainWindow() {
    // The About box reports its end to this window: let it go while the window is whole.
    delete m_about;
    if (m_busyCursor)
        QGuiApplication::restoreOverrideCursor();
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
    connect(bar->addAction(QStringLiteral("Save Chart &Image...")), &QAction::triggered, this,
            [this] {
                if (QWidget* chart = visibleChart())
                    unguarded(m_ctx, [&] { saveChartImage(m_ctx, *chart); });
            });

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
        m_reliability = new ReliabilityWindow(m_ctx, this);
    m_reliability->show();
    m_reliability->raise();
    m_reliability->activateWindow();
}

void MainWindow::showHelp() {
    if (!m_help)
        m_help = new HelpWindow(m_ctx.folder, this);
    m_help->showContents();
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

QWidget* MainWindow::visibleChart() const {
    for (ChartId id : {ChartId::Graph1, ChartId::Graph2, ChartId::timegraph})
        if (m_ctx.st.chart(id).visible())
            return m_graphs->chart(id);
    for (ChartId id : {ChartId::Graph1, ChartId::Graph2, ChartId::timegraph})
        if (m_graphs->chart(id)->isVisibleTo(m_graphs))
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
