// The main window as it opens: boxes, captions of tabs, menus and buttons, the progress gauge
// and the About box.
#include "app/about_dialog.h"
#include "app/gauge_window.h"
#include "app/main_window.h"
#include "app/startup.h"
#include "app/style_view.h"
#include "core/gauge.h"
#include "core/runner.h"
#include "criteria/criteria_view.h"
#include "export/exportfile.h"
#include "graphs/chart_view.h"
#include "graphs/graphs_view.h"
#include "results/results_view.h"
#include "sets/setslist.h"
#include "support/gui_fixture.h"
#include "survey/loaded.h"

#include <QApplication>
#include <QBarSet>
#include <QChart>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPaintEvent>
#include <QPushButton>
#include <QStackedBarSeries>
#include <QStatusBar>
#include <QStyleFactory>
#include <QTabBar>
#include <QTest>
#include <QToolButton>
#include <QWindow>

#include <gtest/gtest.h>
#include <memory>

using namespace kesta;

namespace {

using Window = test::StartedWindow;

QStringList texts(const QList<QAction*>& actions) {
    QStringList out;
    for (QAction* a : actions)
        if (!a->isSeparator())
            out << a->text();
    return out;
}

QMenu* menuNamed(MainWindow& w, const char* name) {
    return w.menuBar()->findChild<QMenu*>(QLatin1String(name));
}

QStringList strings(std::initializer_list<const char*> l) {
    QStringList out;
    for (const char* s : l)
        out << QString::fromUtf8(s);
    return out;
}

TEST(Window, TheMenuBarsOverflowArrowIsTheStylesOwnReadWhenDrawn) {
    test::application();
    const QString styleName = QApplication::style()->name();
    const QImage want = QApplication::style()
                            ->standardIcon(QStyle::SP_ToolBarHorizontalExtensionButton)
                            .pixmap(16)
                            .toImage();
    installShellStyle();
    QMenuBar bar;
    bar.addMenu(QStringLiteral("&File"));
    auto* arrow = bar.findChild<QToolButton*>(QStringLiteral("qt_menubar_ext_button"));
    ASSERT_NE(arrow, nullptr);
    EXPECT_FALSE(arrow->icon().isNull());
    EXPECT_EQ(arrow->icon().pixmap(16).toImage(), want);
    const std::unique_ptr<QStyle> plain(QStyleFactory::create(styleName));
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(QApplication::style()->standardIcon(QStyle::SP_DirIcon).pixmap(16).toImage(),
              plain->standardIcon(QStyle::SP_DirIcon).pixmap(16).toImage()); // the others as before
}

TEST(Window, TabMovesThroughTheCriteriaPageByPageWhateverOrderThePagesWereMadeIn) {
    // The Tab order from the strip's tab bar to the first widget past the strip.
    auto order = [](MainWindow& win) {
        QStringList out;
        QWidget* w = win.criteria()->tabBar();
        for (int n = 0; n < 2000; ++n) {
            w = w->nextInFocusChain();
            if (w->focusPolicy() == Qt::NoFocus || win.criteria()->tabBar()->isAncestorOf(w))
                continue;
            out << w->objectName();
            if (!win.criteria()->isAncestorOf(w))
                break;
        }
        return out;
    };
    Window inOrder;
    for (int t = 0; t < inOrder.win.criteria()->count(); ++t)
        inOrder.win.criteria()->setCurrentIndex(t);
    const QStringList want = order(inOrder.win);
    ASSERT_GT(want.size(), 150);
    EXPECT_EQ(want.front(), QStringLiteral("PBA(0)"));
    // The last page's last box, then the buttons beside the tabs.
    const qsizetype last = want.indexOf(QStringLiteral("DSM(16)"));
    ASSERT_GE(last, 0);
    EXPECT_EQ(want.value(last + 1), QStringLiteral("showblds"));

    Window scrambled;
    for (int t : {3, 1, 5, 0, 4, 2})
        scrambled.win.criteria()->setCurrentIndex(t);
    EXPECT_EQ(order(scrambled.win), want);
    Window asked;
    asked.win.criteria()->fillAll();
    EXPECT_EQ(order(asked.win), want);
}

TEST(Window, AChartIsMadeWhenFirstDrawnShownOrAskedForAndStandsWhereItWouldHaveStood) {
    Window w;
    GraphsView* g = w.win.graphs();
    EXPECT_TRUE(g->made(ChartId::Graph1)); // the one shown
    EXPECT_FALSE(g->made(ChartId::Graph2));
    EXPECT_FALSE(g->made(ChartId::timegraph));
    // Asked for, the last chart is made first.
    ChartView* time = g->chart(ChartId::timegraph);
    ASSERT_NE(time, nullptr);
    EXPECT_FALSE(time->isVisible());
    // Made at its first draw, a chart is drawn with it.
    ChartModel& m = w.program.ctx.st.chart(ChartId::Graph2);
    m.setPointCount(2);
    m.setCurrentPoint(1);
    m.setValue(5);
    m.setCurrentPoint(2);
    m.setValue(7);
    m.drawRequest(2);
    ASSERT_TRUE(g->made(ChartId::Graph2));
    ChartView* second = g->chart(ChartId::Graph2);
    EXPECT_EQ(second->redraws(), 1);
    const QList<QAbstractSeries*> series = second->chart()->series();
    ASSERT_EQ(series.size(), 1);
    const QList<QBarSet*> sets = static_cast<QStackedBarSeries*>(series.front())->barSets();
    ASSERT_EQ(sets.size(), 2);
    EXPECT_EQ(sets.at(0)->at(0), 5.0);
    EXPECT_EQ(sets.at(1)->at(1), 7.0);
    // The three stand in Tab order after the lists above them (each with the widgets inside
    // it), and one over the other, in the order of their numbers, as if made with the window.
    QStringList tabs;
    for (QWidget* f = g->combo(2)->nextInFocusChain(); tabs.size() < 3; f = f->nextInFocusChain())
        if (f->focusPolicy() != Qt::NoFocus) {
            QWidget* c = f;
            while (c && !qobject_cast<ChartView*>(c))
                c = c->parentWidget();
            ASSERT_NE(c, nullptr) << "not a chart's";
            if (!tabs.contains(c->objectName()))
                tabs << c->objectName();
        }
    EXPECT_EQ(tabs, strings({"Graph1", "Graph2", "timegraph"}));
    QStringList stacked;
    for (QObject* o : g->findChild<QWidget*>(QStringLiteral("chartArea"))->children())
        if (qobject_cast<ChartView*>(o))
            stacked << o->objectName();
    EXPECT_EQ(stacked, strings({"Graph1", "Graph2", "timegraph"}));
}

TEST(Window, OpensWithTheFourteenAnyBoxesTicked) {
    Window w;
    // Asking for a box makes its page (a page's boxes are made when it is first shown).
    for (const GroupDef& d : allGroups())
        for (int i = d.first; i <= d.last; ++i)
            ASSERT_NE(w.win.criteria()->box(d.id, i), nullptr) << d.qname().toStdString() << i;
    const QList<CriteriaBox*> boxes = w.win.criteria()->findChildren<CriteriaBox*>();
    int count = 0;
    for (const GroupDef& d : allGroups())
        count += d.last - d.first + 1;
    ASSERT_EQ(boxes.size(), count);
    QStringList ticked;
    for (CriteriaBox* b : boxes)
        if (b->isChecked())
            ticked << b->objectName();
    ticked.sort();
    QStringList want = strings({"PBA(0)", "owner(0)", "thesize(0)", "Theyr(0)", "theRegion(0)",
                                "zone(0)", "HeatEquip(0)", "ac(0)", "Fuels(0)", "Material(0)",
                                "roof(0)", "lighting(0)", "special(0)", "DSM(0)"});
    want.sort();
    EXPECT_EQ(ticked, want);
}

// The list follows every change of the entries: a new order of as many names, a store that adds
// one, and a store of the same name again, which keeps the rows where they are.
TEST(Window, SetsListFollowsItsEntries) {
    Window w;
    auto* list = w.win.findChild<QListWidget*>(QStringLiteral("SetsList"));
    ASSERT_NE(list, nullptr);
    auto listed = [&] {
        QStringList out;
        for (int i = 0; i < list->count(); ++i)
            out << list->item(i)->text();
        return out;
    };
    MainState& st = w.program.ctx.st;
    ASSERT_GE(st.listEntries().size(), 3);
    EXPECT_EQ(listed(), st.listEntries());
    const QStringList before = st.listEntries();
    unguarded(w.program.ctx, [&] {
        loadSetsList(w.program.ctx, QStringLiteral("[setname]"), QStringLiteral(" desc"));
    });
    ASSERT_NE(st.listEntries(), before);
    EXPECT_EQ(listed(), st.listEntries());
    EXPECT_EQ(list->currentRow(), st.listSelected());

    QPushButton* show = w.win.button(QStringLiteral("showblds"));
    show->click();
    EXPECT_EQ(st.listEntries().size(), before.size() + 1);
    EXPECT_EQ(listed(), st.listEntries());
    const QListWidgetItem* first = list->item(0);
    show->click();
    EXPECT_EQ(listed(), st.listEntries());
    EXPECT_EQ(list->item(0), first);
    EXPECT_EQ(list->currentRow(), st.listSelected());
    ASSERT_GE(list->currentRow(), 0);
    EXPECT_EQ(list->currentItem()->text(), QStringLiteral("Untitled"));
}

// The window opens as main() opens it, with the gauge of the start-up shown over it before
// it: on a desk-sized screen it is laid out and painted once, at its maximised size. Not at
// the size it has before the platform maximises it and again after, and the criteria's tab
// widget, laid out again for the maximised size, not in a second frame.
TEST(Window, OpensInOneFrameAtItsMaximisedSize) {
    test::application();
    test::Program program;
    MainWindow win(program.ctx);
    unguarded(program.ctx, [&] { startup(program.ctx); });
    struct Paints : QObject {
        QWidget* window = nullptr;
        QWidget* criteria = nullptr;
        QList<QSize> windowSizes;
        int criteriaPaints = 0;
        bool eventFilter(QObject* o, QEvent* e) override {
            if (e->type() == QEvent::Paint && o == window)
                windowSizes << static_cast<QPaintEvent*>(e)->rect().size();
            if (e->type() == QEvent::Paint && o == criteria)
                ++criteriaPaints;
            return false;
        }
    } paints;
    paints.window = &win;
    paints.criteria = win.criteria();
    qApp->installEventFilter(&paints);
    win.showOnDesk();
    for (int i = 0; i < 200 && !(win.windowHandle() && win.windowHandle()->isExposed()); ++i)
        QTest::qWait(5);
    for (int i = 0; i < 5; ++i) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }
    qApp->removeEventFilter(&paints);
    ASSERT_TRUE(win.isMaximized());
    // Later frames repaint what changes later (a count landing), not the window.
    ASSERT_FALSE(paints.windowSizes.isEmpty());
    EXPECT_EQ(paints.windowSizes.front(), win.size());
    EXPECT_EQ(paints.windowSizes.count(win.size()), 1);
    EXPECT_EQ(paints.criteriaPaints, 1);
}

// The store loads beside a window that is on screen: not beside its first frame, which the
// platform asks for before the window is mapped.
TEST(Window, TheStoreBeginsToLoadOnceTheWindowsFirstFrameIsPainted) {
    test::application();
    test::Program program;
    MainWindow win(program.ctx);
    win.loadSurvey();
    unguarded(program.ctx, [&] { startup(program.ctx); });
    struct Paints : QObject {
        QWidget* watched = nullptr;
        const LoadedSurvey* survey = nullptr;
        QList<LoadedSurvey::State> states;
        bool eventFilter(QObject* o, QEvent* e) override {
            if (e->type() == QEvent::Paint && o == watched)
                states << survey->state();
            return false;
        }
    } paints;
    paints.watched = win.statusBar();
    paints.survey = win.survey();
    qApp->installEventFilter(&paints);
    win.showOnDesk();
    for (int i = 0; i < 200 && !(win.windowHandle() && win.windowHandle()->isExposed()); ++i)
        QTest::qWait(5);
    QCoreApplication::processEvents();
    qApp->removeEventFilter(&paints);
    ASSERT_FALSE(paints.states.isEmpty());
    EXPECT_EQ(paints.states.front(), LoadedSurvey::State::Empty);
    ASSERT_TRUE(Pending::waitAll(60000));
    EXPECT_EQ(win.survey()->state(), LoadedSurvey::State::Ready);
}

TEST(Window, CaptionsOfTabsMenusAndButtons) {
    Window w;
    QTabWidget* tab1 = w.win.criteria();
    QStringList t1;
    for (int i = 0; i < tab1->count(); ++i)
        t1 << tab1->tabText(i);
    EXPECT_EQ(t1, strings({"Activity/Owner", "Size/Vintage", "Region/Climate", "Heating/Cooling",
                           "Fuels", "Envelope", "Lighting", "Windows/DSM"}));
    EXPECT_EQ(tab1->currentIndex(), 7);
    QTabWidget* tab2 = w.win.grids();
    QStringList t2;
    for (int i = 0; i < tab2->count(); ++i)
        t2 << tab2->tabText(i);
    EXPECT_EQ(t2, strings({"Consumption", "Expenditures", "Lighting"}));
    EXPECT_EQ(tab2->currentIndex(), 1);

    // The menu bar, left to right; the sort menu's caption is set by start-up.
    QStringList bar = texts(w.win.menuBar()->actions());
    ASSERT_EQ(bar.size(), 14);
    bar[6] = QStringLiteral("<sort>");
    EXPECT_EQ(bar,
              strings({"&File", "&Copy", "Export Set &Data", "&Zoom Graphic", "Show &Envelope",
                       "Show &Reliability", "<sort>", "Set &Base", "Com&pare Sets...", "&Tables...",
                       "Perce&ntiles...", "Save Chart &Image...", "&View", "&Help"}));
    EXPECT_EQ(w.win.menuBar()->actions().at(6)->menu(), w.win.sortMenu());
    ASSERT_TRUE(menuNamed(w.win, "file"));
    EXPECT_EQ(texts(menuNamed(w.win, "file")->actions()), strings({"E&xit"}));
    ASSERT_TRUE(menuNamed(w.win, "copy"));
    EXPECT_EQ(texts(menuNamed(w.win, "copy")->actions()),
              strings({"&All Grids", "&Current Grid", "Current &Selection"}));
    EXPECT_EQ(texts(w.win.sortMenu()->actions()),
              strings({"&Alphabetical", "Number of &Blds", "Total &Floorspace", "&Total Energy",
                       "Btus per &Sq.Ft.", "Btus per &Worker", "&Electricity per Sq. Ft.",
                       "Natural &Gas per Sq. Ft.", "Fuel &Oil per Sq. Ft.", "Total E&lectricity",
                       "Total &Natural Gas", "Total &Fuel Oil", "Energy &Cost per Sq. Ft.",
                       "Total Energy C&ost"}));
    for (int i = 0; i < 14; ++i)
        EXPECT_EQ(w.win.sortItem(i)->isChecked(), i == 0) << "sort item " << i;
    ASSERT_TRUE(menuNamed(w.win, "help"));
    EXPECT_EQ(texts(menuNamed(w.win, "help")->actions()),
              strings({"Contents", "About Electronic KESTA..."}));
    ASSERT_TRUE(menuNamed(w.win, "view"));
    EXPECT_EQ(texts(menuNamed(w.win, "view")->actions()),
              strings({"&Reset Layout", "Show &Intervals"}));

    const std::pair<const char*, const char*> buttons[] = {
        {"showblds", "Show New Set"}, {"store", "Store New Set"}, {"Command1", "Show SQL"}};
    for (auto [name, caption] : buttons) {
        QPushButton* b = w.win.button(QLatin1String(name));
        ASSERT_TRUE(b) << name;
        EXPECT_EQ(b->text(), QLatin1String(caption));
        EXPECT_TRUE(b->isVisible()) << name;
    }
    EXPECT_EQ(w.win.windowTitle(), QStringLiteral("Electronic KESTA"));
}

TEST(Window, GaugeFollowsItsMessages) {
    Window w;
    Context& ctx = w.program.ctx;
    GaugeWindow* gage = w.win.gauge();
    struct Seen {
        bool open;
        QString caption;
        int width;
    };
    std::vector<Seen> seen;
    QObject::connect(&ctx.st, &MainState::gaugeChanged, gage, [&] {
        seen.push_back({ctx.st.gauge.open, gage->windowTitle(), ctx.st.gauge.barWidth});
    });

    showgage(ctx, QStringLiteral("start"), 10);
    EXPECT_TRUE(gage->isVisible());
    EXPECT_EQ(gage->windowTitle(), QStringLiteral("Form2"));
    EXPECT_EQ(ctx.st.gauge.barWidth, 200);

    showgage(ctx, QStringLiteral("Setting Up..."), 10);
    EXPECT_EQ(gage->windowTitle(), QStringLiteral("Setting Up..."));
    EXPECT_EQ(ctx.st.gauge.barWidth, 400);

    // Messages of one or two characters move the bar and leave the caption.
    for (const char* m : {"x", "ab"}) {
        showgage(ctx, QLatin1String(m), 50);
        EXPECT_EQ(gage->windowTitle(), QStringLiteral("Setting Up...")) << m;
        EXPECT_EQ(ctx.st.gauge.barWidth, 2000) << m;
    }
    showgage(ctx, QStringLiteral("abc"), 100);
    EXPECT_EQ(gage->windowTitle(), QStringLiteral("abc"));
    EXPECT_EQ(ctx.st.gauge.barWidth, 4000);

    seen.clear();
    showgage(ctx, QStringLiteral("end"), 100);
    EXPECT_FALSE(gage->isVisible());
    ASSERT_FALSE(seen.empty());
    // The last drawing before the gauge closes shows 3800 twips, not 4000.
    EXPECT_TRUE(seen.front().open);
    EXPECT_EQ(seen.front().caption, QStringLiteral("Finishing setup..."));
    EXPECT_EQ(seen.front().width, 3800);
    EXPECT_FALSE(seen.back().open);
}

QWidget* about(MainWindow& w) {
    return w.window(QStringLiteral("About"));
}

TEST(Window, AboutBoxClosesByItselfAndOnContinue) {
    Window w;
    w.win.showAbout();
    QWidget* box = about(w.win);
    ASSERT_TRUE(box);
    EXPECT_EQ(box->windowTitle(), QStringLiteral("About Electronic KESTA..."));
    EXPECT_TRUE(w.program.st.aboutOpen);
    QTest::qWait(AboutDialog::kTimeoutMs - 700);
    EXPECT_TRUE(about(w.win)) << "closed before its timer fired";
    QTest::qWait(700);
    for (int i = 0; i < 100 && about(w.win); ++i)
        QTest::qWait(20);
    EXPECT_FALSE(about(w.win));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(w.program.st.aboutOpen);

    w.win.showAbout();
    ASSERT_TRUE(about(w.win));
    auto* cont = about(w.win)->findChild<QPushButton*>(QStringLiteral("Continue"));
    ASSERT_TRUE(cont);
    EXPECT_EQ(cont->text(), QStringLiteral("Continue"));
    QTest::mouseClick(cont, Qt::LeftButton);
    EXPECT_FALSE(about(w.win));
    EXPECT_TRUE(w.win.openWindows().isEmpty());
}

// A save is confirmed in the status bar for a while, with the full path in its tip; a failed
// one leaves nothing there, and no box but the failure's own.
TEST(Window, StatusBarConfirmsASaveForAWhileAndNothingAfterAFailure) {
    Window w;
    QStatusBar* bar = w.win.statusBar();
    EXPECT_TRUE(bar->currentMessage().isEmpty());
    test::Program& p = w.program;
    showExport(p.ctx);
    const QString path = p.folder.file(QStringLiteral("KESTADAT.xls"));
    p.user.answer(path);
    exportRun(p.ctx);
    QCoreApplication::processEvents();
    const QString size = QString::number(QFileInfo(path).size());
    EXPECT_EQ(bar->currentMessage(), QStringLiteral("Saved KESTADAT.xls (%1 bytes)").arg(size));
    EXPECT_EQ(bar->toolTip(), QDir::toNativeSeparators(path));
    ASSERT_EQ(p.user.prompts.size(), 1u); // the file dialog alone

    showExport(p.ctx);
    p.user.answer(path + QStringLiteral("/below.xls"));
    exportRun(p.ctx);
    QCoreApplication::processEvents();
    EXPECT_TRUE(bar->currentMessage().isEmpty());
    EXPECT_TRUE(bar->toolTip().isEmpty());
    ASSERT_EQ(p.user.prompts.size(), 3u);
    EXPECT_EQ(p.user.prompts[2].kind, QStringLiteral("message"));
    EXPECT_TRUE(p.st.exportWin.visible);

    // The note goes when its time is up, and its tip with it.
    p.st.setNote({QStringLiteral("Saved x.png (1.0 KB)"), QStringLiteral("/x/x.png"), 50});
    EXPECT_EQ(bar->currentMessage(), QStringLiteral("Saved x.png (1.0 KB)"));
    EXPECT_EQ(bar->toolTip(), QStringLiteral("/x/x.png"));
    QTest::qWait(200);
    EXPECT_TRUE(bar->currentMessage().isEmpty());
    EXPECT_TRUE(bar->toolTip().isEmpty());
}

} // namespace
