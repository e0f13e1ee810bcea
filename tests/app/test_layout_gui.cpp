// Every window of the program laid out on a 1280 x 720 desk and, in processes of their own, on a
// 1600 x 1000 desk and on a 2560 x 1440 desk at Qt's scale factor 2: no control outside its
// window, no label over a box, the texts that matter fit their controls, and the areas of the
// main window use the room they have.
#include "app/main_window.h"
#include "app/startup.h"
#include "core/gauge.h"
#include "core/runner.h"
#include "criteria/criteria_view.h"
#include "graphs/chart_view.h"
#include "graphs/graphs_view.h"
#include "graphs/selector.h"
#include "results/details_view.h"
#include "results/results_view.h"
#include "sets/setslist_view.h"
#include "support/gui_fixture.h"
#include "tables/table_window.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QBarCategoryAxis>
#include <QChart>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFontInfo>
#include <QGraphicsScene>
#include <QGraphicsTextItem>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLegend>
#include <QLineEdit>
#include <QMenuBar>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QSettings>
#include <QSplitter>
#include <QStatusBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBrowser>
#include <QValueAxis>

#include <gtest/gtest.h>
#include <map>

using namespace kesta;

namespace {

struct Desk {
    const char* name;
    int width, height;
    double scale;
};

// The desks the window is laid out on: a small laptop's, a common monitor's, and a large one
// at scale factor 2 (1280 x 720 device-independent pixels).
const Desk kDesks[] = {
    {"small", 1280, 720, 1.0}, {"wide", 1600, 1000, 1.0}, {"large", 2560, 1440, 2.0}};

// The desk of this process: the small one unless the parent process asked for another.
Desk desk() {
    const QString name = qEnvironmentVariable("KESTA_LAYOUT_DESK");
    for (const Desk& d : kDesks)
        if (name == QLatin1String(d.name))
            return d;
    return kDesks[0];
}

// The application, on the desk of this process.
void startApp() {
    if (QApplication::instance())
        return;
    const Desk d = desk();
    static QString config = QDir::temp().filePath(
        QStringLiteral("kesta-layout-%1.json").arg(QCoreApplication::applicationPid()));
    QFile f(config);
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        f.write(QStringLiteral(R"({"screens":[{"name":"desk","x":0,"y":0,"width":%1,"height":%2,)"
                               R"("logicalDpi":96,"logicalBaseDpi":96,"dpr":1}]})")
                    .arg(d.width)
                    .arg(d.height)
                    .toUtf8());
    f.close();
    qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + QFile::encodeName(config));
    if (d.scale != 1.0)
        qputenv("QT_SCALE_FACTOR", QByteArray::number(d.scale));
    test::application();
}

QString describe(const QWidget* w) {
    QString name = w->objectName();
    for (const QWidget* p = w->parentWidget(); p && name.isEmpty(); p = p->parentWidget())
        if (!p->objectName().isEmpty())
            name = QStringLiteral("(in %1)").arg(p->objectName());
    const QRect g = w->geometry();
    return QStringLiteral("%1 %2 [%3,%4 %5x%6]")
        .arg(QLatin1String(w->metaObject()->className()), name)
        .arg(g.x())
        .arg(g.y())
        .arg(g.width())
        .arg(g.height());
}

// Widgets whose children are scrolled content or drawn parts of a compound control.
bool compound(const QWidget* w) {
    return qobject_cast<const QAbstractScrollArea*>(w) || qobject_cast<const QComboBox*>(w) ||
           qobject_cast<const QTabBar*>(w) || qobject_cast<const ChartView*>(w);
}

bool shownIn(const QWidget* w, const QWidget* win) {
    return w->isVisibleTo(win) && !w->isWindow();
}

// The text a control shows and the room it has for it, or no text when it is not checked.
int textRoom(const QWidget* w, QString& text) {
    if (auto* l = qobject_cast<const QLabel*>(w)) {
        if (l->wordWrap() || l->text().isEmpty() || l->textFormat() == Qt::RichText)
            return -1;
        // A mnemonic's ampersand is not shown.
        text = l->text();
        text.replace(QLatin1String("&&"), QStringLiteral("\x01"));
        text.remove(QLatin1Char('&'));
        text.replace(QLatin1Char('\x01'), QLatin1Char('&'));
        return l->contentsRect().width() - 2 * l->margin() - l->indent();
    }
    if (auto* c = qobject_cast<const QCheckBox*>(w)) {
        text = c->text();
        return c->width() - (c->sizeHint().width() - c->fontMetrics().horizontalAdvance(text));
    }
    if (auto* b = qobject_cast<const QPushButton*>(w)) {
        if (b->text().isEmpty())
            return -1;
        text = b->text();
        text.remove(QLatin1Char('&'));
        return b->width() - 8;
    }
    if (auto* e = qobject_cast<const QLineEdit*>(w)) {
        if (e->text().isEmpty())
            return -1;
        text = e->text();
        const QMargins m = e->textMargins();
        return e->width() - m.left() - m.right() - (e->hasFrame() ? 6 : 2);
    }
    return -1;
}

// Everything wrong with the layout of one window: controls outside their parents, labels and
// boxes over one another, texts cut.
QStringList faults(QWidget* win, const QList<const QWidget*>& overlapsAllowed = {}) {
    QStringList out;
    const QRect winRect = win->rect();
    std::function<void(QWidget*)> walk = [&](QWidget* parent) {
        QList<QWidget*> kids;
        for (QObject* o : parent->children())
            if (auto* w = qobject_cast<QWidget*>(o); w && shownIn(w, win))
                kids << w;
        for (QWidget* w : kids) {
            // A part of a compound control it gives no room to (a table's corner button
            // without row headings) shows nothing.
            if (compound(parent) && w->size().isEmpty())
                continue;
            const QRect inWin(w->mapTo(win, QPoint(0, 0)), w->size());
            if (!winRect.contains(inWin))
                out << QStringLiteral("outside the window: ") + describe(w);
            else if (!parent->rect().contains(w->geometry()))
                out << QStringLiteral("outside its parent %1: %2")
                           .arg(describe(parent), describe(w));
            QString text;
            const int room = textRoom(w, text);
            if (room >= 0 && w->fontMetrics().horizontalAdvance(text) > room)
                out << QStringLiteral("text cut (%1 > %2): \"%3\" in %4")
                           .arg(w->fontMetrics().horizontalAdvance(text))
                           .arg(room)
                           .arg(text, describe(w));
        }
        // Labels, boxes and buttons side by side must not cover one another.
        auto plain = [&](const QWidget* w) {
            return !overlapsAllowed.contains(w) &&
                   (qobject_cast<const QLabel*>(w) || qobject_cast<const QAbstractButton*>(w) ||
                    qobject_cast<const QLineEdit*>(w) || qobject_cast<const QComboBox*>(w) ||
                    qobject_cast<const QAbstractScrollArea*>(w) ||
                    qobject_cast<const QGroupBox*>(w) || qobject_cast<const QTabWidget*>(w));
        };
        for (int i = 0; i < kids.size(); ++i)
            for (int j = i + 1; j < kids.size(); ++j)
                if (plain(kids[i]) && plain(kids[j]) &&
                    kids[i]->geometry().intersects(kids[j]->geometry()))
                    out << QStringLiteral("overlap: %1 and %2")
                               .arg(describe(kids[i]), describe(kids[j]));
        if (!compound(parent))
            for (QWidget* w : kids)
                walk(w);
    };
    walk(win);
    return out;
}

// Checks one window and names what is wrong with it.
void expectClean(QWidget* win, const std::string& what, const QList<const QWidget*>& allowed = {}) {
    const QStringList f = faults(win, allowed);
    EXPECT_TRUE(f.isEmpty()) << what << ":\n  " << f.join(QStringLiteral("\n  ")).toStdString();
}

using test::settle;

struct Window : test::StartedWindow {
    // The store, the live count and the sampling errors landed: the window as it stays.
    Window() : StartedWindow((startApp(), test::WindowSetup{.maximized = true})) {
        test::waitReady();
        settle();
    }
};

QWidget* named(const QWidget* in, const char* name) {
    return in->findChild<QWidget*>(QLatin1String(name));
}

// The tops of the texts under the plot area: the category labels of the bars.
std::vector<double> labelTops(const ChartView* v) {
    std::vector<double> out;
    const QRectF plot = v->chart()->mapRectToScene(v->chart()->plotArea());
    for (QGraphicsItem* item : v->chart()->scene()->items())
        if (auto* t = dynamic_cast<QGraphicsTextItem*>(item);
            t && t->isVisible() && !v->chart()->legend()->isAncestorOf(t)) {
            const QRectF r = t->sceneBoundingRect();
            if (r.top() >= plot.bottom() && r.center().x() > plot.left() &&
                r.center().x() < plot.right())
                out.push_back(r.top());
        }
    return out;
}

// The texts of a chart that its axes cut short ("Merc./Se..."), legend aside.
QStringList cutTexts(const ChartView* v) {
    QStringList out;
    for (QGraphicsItem* item : v->chart()->scene()->items())
        if (auto* t = dynamic_cast<QGraphicsTextItem*>(item);
            t && t->isVisible() && t->toPlainText().endsWith(QLatin1String("...")))
            out << t->toPlainText();
    return out;
}

// The tabs show their captions whole.
void expectTabsWhole(const QTabWidget* tabs) {
    const QTabBar* bar = tabs->tabBar();
    for (int i = 0; i < bar->count(); ++i)
        EXPECT_GE(bar->tabRect(i).width(),
                  bar->fontMetrics().horizontalAdvance(bar->tabText(i)) + 8)
            << tabs->objectName().toStdString() << " tab " << i;
}

// The heading cells of a grid hold their texts, wrapped, within the prescribed sizes, in type no
// smaller than 6.5 points.
void expectHeadingsFit(const QTableWidget* g) {
    for (int r = 0; r < g->rowCount(); ++r)
        for (int c = 0; c < g->columnCount(); ++c) {
            if (r != 0 && c != 0)
                continue;
            const QString text = g->item(r, c)->text();
            const QRect room(0, 0, g->columnWidth(c) - 4, g->rowHeight(r) - 2);
            const QFont f = headingFont(g->font(), text, room.size());
            EXPECT_GE(f.pointSizeF(), 6.5) << text.toStdString();
            const QRect need = QFontMetrics(f).boundingRect(room, Qt::TextWordWrap, text);
            EXPECT_TRUE(need.width() <= room.width() && need.height() <= room.height())
                << g->objectName().toStdString() << " cell " << r << "," << c << " \""
                << text.toStdString() << "\" needs " << need.width() << "x" << need.height()
                << " in " << room.width() << "x" << room.height();
        }
}

} // namespace

TEST(LayoutChecks, MainWindowFillsTheDesk) {
    Window w;
    const QRect avail = QGuiApplication::primaryScreen()->availableGeometry();
    EXPECT_EQ(w.win.frameGeometry().size(), avail.size());
    // What shows where nothing maximises the window: the screen's area, not a size of its own.
    EXPECT_EQ(w.win.normalGeometry(), avail);
    EXPECT_EQ(w.win.grab().width(), int(w.win.width() * desk().scale));
    auto* criteria = static_cast<QTabWidget*>(named(&w.win, "tab1"));
    for (int t = 0; t < criteria->count(); ++t) {
        criteria->setCurrentIndex(t);
        settle();
        expectClean(&w.win, "criteria tab " + std::to_string(t));
    }
    expectTabsWhole(criteria);
    auto* grids = static_cast<QTabWidget*>(named(&w.win, "Tab2"));
    for (int t = 0; t < grids->count(); ++t) {
        grids->setCurrentIndex(t);
        settle();
        expectClean(&w.win, "grid tab " + std::to_string(t));
        expectHeadingsFit(grids->widget(t)->findChild<QTableWidget*>());
    }
    expectTabsWhole(grids);
}

TEST(LayoutChecks, CriteriaStripLeavesTheRoomToTheGridsAndCharts) {
    Window w;
    auto* criteria = static_cast<QTabWidget*>(named(&w.win, "tab1"));
    int tallest = 0;
    for (int t = 0; t < criteria->count(); ++t)
        tallest = std::max(tallest, criteria->widget(t)->sizeHint().height());
    // The strip is as tall as its tallest page needs, and the chart row has the rest.
    EXPECT_LE(criteria->currentWidget()->height(), tallest + 4);
    const QWidget* chartArea = named(&w.win, "chartArea");
    // Half of what lies between the menu bar and the status bar.
    EXPECT_GE(chartArea->height(), w.win.centralWidget()->height() / 2);
}

TEST(LayoutChecks, EveryChartNormalAndZoomed) {
    Window w;
    auto* combo = static_cast<QComboBox*>(named(&w.win, "Combo1"));
    auto* graphs = w.win.findChild<GraphsView*>();
    for (int kind = 0; kind < combo->count(); ++kind) {
        unguarded(w.program.ctx, [&] { selectCombo(w.program.ctx, 0, kind); });
        settle();
        for (int zoomed = 0; zoomed < 2; ++zoomed) {
            const std::string what =
                "chart kind " + std::to_string(kind) + (zoomed ? " zoomed" : " normal");
            const ChartView* shown = nullptr;
            for (ChartId id : {ChartId::Graph1, ChartId::Graph2, ChartId::timegraph})
                if (graphs->chart(id)->isVisible())
                    shown = graphs->chart(id);
            ASSERT_TRUE(shown) << what;
            const QRect inWin(shown->mapTo(&w.win, QPoint(0, 0)), shown->size());
            EXPECT_TRUE(w.win.rect().contains(inWin)) << what;
            if (zoomed) { // over most of the window
                EXPECT_GE(shown->width(), w.win.width() * 9 / 10) << what;
                // No piece of the grids it cuts shows over it: what stands above its top edge
                // is covered too.
                const QWidget* grids = named(&w.win, "Tab2");
                const QRect g(grids->mapTo(&w.win, QPoint()), grids->size());
                const QRect above = g.intersected(
                    QRect(QPoint(inWin.left(), g.top()), QPoint(inWin.right(), inWin.top() - 1)));
                if (!above.isEmpty()) {
                    const QWidget* cover = graphs->zoomCover();
                    ASSERT_TRUE(cover && cover->isVisible()) << what;
                    EXPECT_TRUE(
                        QRect(cover->mapTo(&w.win, QPoint()), cover->size()).contains(above))
                        << what;
                }
            } else {
                EXPECT_FALSE(inWin.intersects(QRect(named(&w.win, "Tab2")->mapTo(&w.win, QPoint()),
                                                    named(&w.win, "Tab2")->size())))
                    << what;
            }
            const std::vector<double> tops = labelTops(shown);
            // Level, up to the rounding of text stood on end, and none left out.
            for (double t : tops)
                EXPECT_NEAR(t, tops.front(), 1.5) << what;
            for (QAbstractAxis* a : shown->chart()->axes(Qt::Horizontal)) {
                if (auto* categories = qobject_cast<QBarCategoryAxis*>(a)) {
                    EXPECT_GE(qsizetype(tops.size()), categories->count()) << what;
                }
            }
            EXPECT_EQ(cutTexts(shown), QStringList()) << what;
            expectClean(&w.win, what);
            w.trigger("&Zoom Graphic");
        }
    }
}

// With intervals shown, every whisker stands within its chart's value axis, on every desk.
TEST(LayoutChecks, IntervalsStandWithinTheirCharts) {
    Window w;
    w.win.loadSurvey();
    ASSERT_TRUE(Pending::waitAll(60000));
    w.trigger("&View", "Show &Intervals");
    auto* graphs = w.win.findChild<GraphsView*>();
    for (int kind = 0; kind <= 4; ++kind) {
        unguarded(w.program.ctx, [&] { selectCombo(w.program.ctx, 0, kind); });
        ASSERT_TRUE(Pending::waitAll(60000));
        settle();
        const ChartView* shown = graphs->chart(kind == 0 ? ChartId::Graph1 : ChartId::Graph2);
        ASSERT_TRUE(shown->isVisible()) << kind;
        const ChartModel& m = shown->model();
        double top = 0;
        for (QAbstractAxis* a : shown->chart()->axes(Qt::Vertical))
            if (auto* v = qobject_cast<QValueAxis*>(a))
                top = v->max();
        int whiskers = 0;
        for (int p = 1; p <= m.pointCount(); ++p)
            if (const std::optional<ChartInterval> i = m.interval(1, p)) {
                ++whiskers;
                EXPECT_LE(i->high, top) << "chart kind " << kind << " bar " << p;
            }
        EXPECT_GT(whiskers, 0) << kind;
        EXPECT_EQ(cutTexts(shown), QStringList()) << kind;
        expectClean(&w.win, "intervals on chart kind " + std::to_string(kind));
    }
}

// The rectangle of a widget in the main window's coordinates.
QRect inWindow(const QWidget* w, const QWidget* win) {
    return QRect(w->mapTo(win, QPoint(0, 0)), w->size());
}

TEST(LayoutChecks, AreasUseTheRoomTheyHave) {
    Window w;
    const std::string on = desk().name;
    QWidget* results = w.win.resultsArea();
    ASSERT_TRUE(results);

    // The grids fill the results area's width: their columns widen in proportion, their rows
    // keep the prescribed heights.
    auto* grids = static_cast<QTabWidget*>(named(&w.win, "Tab2"));
    for (int t = 0; t < grids->count(); ++t) {
        grids->setCurrentIndex(t);
        settle();
        auto* g = grids->widget(t)->findChild<QTableWidget*>();
        int columns = 0;
        for (int c = 0; c < g->columnCount(); ++c)
            columns += g->columnWidth(c);
        EXPECT_EQ(columns, g->viewport()->width()) << on << " grid " << t;
        EXPECT_GE(g->width(), results->width() - 12) << on << " grid " << t;
        EXPECT_GE(g->columnWidth(0), 111) << on << " grid " << t;
        EXPECT_EQ(g->rowHeight(0), 56) << on << " grid " << t;
        EXPECT_EQ(g->rowHeight(1), t == 2 ? 38 : 27) << on << " grid " << t;
        // The figures stand right-aligned in their widened columns.
        EXPECT_EQ(g->item(2, 1)->textAlignment(), int(Qt::AlignRight | Qt::AlignVCenter));
    }

    // The criteria spread over their strip rather than crowding its left end: the columns of
    // boxes stand well apart (boxes in frames aside, the lighting page's).
    auto* criteria = static_cast<QTabWidget*>(named(&w.win, "tab1"));
    for (int t = 0; t < criteria->count(); ++t) {
        criteria->setCurrentIndex(t);
        settle();
        QWidget* page = criteria->currentWidget();
        std::map<int, int> columns; // left edge: right edge of the widest box's text
        for (QCheckBox* b : page->findChildren<QCheckBox*>()) {
            if (qobject_cast<QGroupBox*>(b->parentWidget()))
                continue;
            const int left = b->mapTo(page, QPoint(0, 0)).x();
            columns[left] = std::max(columns[left], left + b->sizeHint().width());
        }
        if (const QWidget* map = named(page, "Picture2")) // the region page's third column
            columns[map->x()] = map->geometry().right();
        int previousRight = -1;
        for (const auto& [left, right] : columns) {
            if (previousRight >= 0) {
                EXPECT_GE(left - previousRight, 60) << on << " criteria tab " << t;
            }
            previousRight = right;
        }
        EXPECT_LE(previousRight, page->width()) << on << " criteria tab " << t;
    }

    // The chart takes the rest of the upper part of the window.
    const QWidget* chartArea = named(&w.win, "chartArea");
    EXPECT_GE(chartArea->width(), w.win.width() / 2) << on;
    EXPECT_GE(inWindow(chartArea, &w.win).bottom(), inWindow(grids, &w.win).bottom() - 30) << on;

    // The sets list shows whole entries, and scrolls when it cannot show them all.
    auto* list = static_cast<SetsListView*>(named(&w.win, "SetsList"));
    ASSERT_GT(list->count(), 0);
    EXPECT_EQ(list->viewport()->height() % list->rowHeight(), 0) << on;
    EXPECT_GE(list->rowsShown(), 7) << on;
    EXPECT_EQ(list->verticalScrollBar()->isVisible(), list->count() > list->rowsShown()) << on;

    // A status bar at the foot of the window, under the criteria.
    ASSERT_TRUE(w.win.statusBar());
    EXPECT_TRUE(w.win.statusBar()->isVisible());
    EXPECT_GE(inWindow(w.win.statusBar(), &w.win).top(), inWindow(criteria, &w.win).bottom());
}

// The figure details pane under the grids: on the taller desk it shows the selected figure
// with its interval and column; on the shorter ones in three columns of values. Wherever it
// shows, it is the largest form the room takes, wholly inside the results area, over the
// criteria strip, every line whole.
TEST(LayoutChecks, DetailsPaneShownWhereThereIsRoom) {
    Window w;
    const std::string on = desk().name;
    ASSERT_TRUE(Pending::waitAll(60000)); // the sampling errors of the set shown
    auto* grids = static_cast<QTabWidget*>(named(&w.win, "Tab2"));
    grids->setCurrentIndex(1);
    w.program.st.grid(1).setSelection({2, 2, 2, 2});
    settle();
    DetailsView* d = w.win.details();
    ASSERT_TRUE(d);
    using F = DetailsView::Form;
    const std::map<std::string, F> expected{
        {"small", F::Brief}, {"wide", F::Column}, {"large", F::Brief}};
    EXPECT_EQ(d->form(), expected.at(on)) << on << ": " << d->width() << "x" << d->height();
    EXPECT_EQ(d->pane()->isVisible(), d->form() != F::Hidden) << on;
    for (F f : {F::Column, F::Full, F::Pictured, F::Compact, F::Brief, F::Line}) {
        const QSize need = d->need(f);
        if (f == d->form()) {
            EXPECT_LE(need.height(), d->height()) << on;
            break;
        }
        EXPECT_TRUE(need.height() > d->height() || need.width() > d->width()) << on;
    }
    if (d->form() == F::Hidden)
        return;
    EXPECT_FALSE(d->value(QStringLiteral("estimate")).isEmpty()) << on;
    const QRect pane = inWindow(d->pane(), &w.win);
    EXPECT_TRUE(inWindow(w.win.resultsArea(), &w.win).contains(pane)) << on;
    EXPECT_GE(pane.top(), inWindow(w.win.legend(), &w.win).bottom()) << on;
    EXPECT_LT(pane.bottom(), inWindow(named(&w.win, "tab1"), &w.win).top()) << on;
    for (QLabel* l : d->pane()->findChildren<QLabel*>())
        if (l->isVisible() && l->minimumSize() != l->maximumSize()) {
            EXPECT_GE(l->height(), l->minimumSizeHint().height())
                << on << " " << l->objectName().toStdString();
        }
    expectClean(&w.win, on + " with the figure details");
}

// Drags the handle of a splitter by `by` pixels, as a person would.
void drag(QSplitter* sp, int by) {
    QSplitterHandle* h = sp->handle(1);
    const QPoint from = h->rect().center();
    const QPoint to =
        sp->orientation() == Qt::Horizontal ? from + QPoint(by, 0) : from + QPoint(0, by);
    auto send = [&](QEvent::Type type, QPoint at, Qt::MouseButtons buttons) {
        QMouseEvent e(type, at, h->mapToGlobal(at), Qt::LeftButton, buttons, Qt::NoModifier);
        QCoreApplication::sendEvent(h, &e);
    };
    send(QEvent::MouseButtonPress, from, Qt::LeftButton);
    send(QEvent::MouseMove, (from + to) / 2, Qt::LeftButton);
    send(QEvent::MouseMove, to, Qt::LeftButton);
    send(QEvent::MouseButtonRelease, to, Qt::NoButton);
    settle();
}

TEST(LayoutChecks, SizesAreKeptBetweenRunsUntilReset) {
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("kesta.ini"));
    int criteria = 0, results = 0, list = 0;
    {
        Window w;
        w.win.setSettingsFile(file);
        settle();
        auto* main = w.win.findChild<QSplitter*>(QStringLiteral("mainsplit"));
        auto* upper = w.win.findChild<QSplitter*>(QStringLiteral("uppersplit"));
        auto* right = w.win.findChild<QSplitter*>(QStringLiteral("rightsplit"));
        ASSERT_TRUE(main && upper && right);
        const int before = main->sizes().at(1);
        drag(main, -60); // the criteria taller
        drag(upper, 80); // the results wider
        drag(right, 40); // the sets list taller
        criteria = main->sizes().at(1);
        results = upper->sizes().at(0);
        list = right->sizes().at(0);
        EXPECT_GT(criteria, before);
        // Another size of the window keeps the areas' own sizes; the chart takes the change.
        w.win.showNormal();
        w.win.resize(w.win.width() - 40, w.win.height() + 30);
        settle();
        EXPECT_EQ(main->sizes().at(1), criteria);
        EXPECT_EQ(upper->sizes().at(0), results);
        EXPECT_EQ(right->sizes().at(0), list);
    } // the window saves what is still waiting when it closes
    const QSettings kept(file, QSettings::IniFormat);
    EXPECT_EQ(kept.value(QStringLiteral("layout/criteria")).toInt(), criteria);
    EXPECT_EQ(kept.value(QStringLiteral("layout/results")).toInt(), results);
    EXPECT_EQ(kept.value(QStringLiteral("layout/list")).toInt(), list);

    Window again;
    auto* main = again.win.findChild<QSplitter*>(QStringLiteral("mainsplit"));
    auto* upper = again.win.findChild<QSplitter*>(QStringLiteral("uppersplit"));
    const int defaultCriteria = main->sizes().at(1);
    const int defaultResults = upper->sizes().at(0);
    again.win.setSettingsFile(file);
    settle();
    EXPECT_EQ(main->sizes().at(1), criteria);
    EXPECT_EQ(upper->sizes().at(0), results);
    expectClean(&again.win, std::string(desk().name) + " with kept sizes");

    again.trigger("&View", "&Reset Layout");
    EXPECT_EQ(main->sizes().at(1), defaultCriteria);
    EXPECT_EQ(upper->sizes().at(0), defaultResults);
    const QSettings reset(file, QSettings::IniFormat);
    EXPECT_FALSE(reset.contains(QStringLiteral("layout/criteria")));
    EXPECT_FALSE(reset.contains(QStringLiteral("layout/results")));
}

TEST(LayoutChecks, SecondaryWindows) {
    Window w;
    const QRect avail = QGuiApplication::primaryScreen()->availableGeometry();
    auto check = [&](const char* name) {
        QWidget* win = w.win.window(QLatin1String(name));
        ASSERT_TRUE(win) << name;
        settle();
        EXPECT_TRUE(win->isVisible()) << name;
        EXPECT_LE(win->frameGeometry().width(), avail.width()) << name;
        EXPECT_LE(win->frameGeometry().height(), avail.height()) << name;
        EXPECT_EQ(win->grab().width(), int(win->width() * desk().scale)) << name;
        // Readable type: the main window's face, never smaller than its 8.25 points.
        for (const QLabel* l : win->findChildren<QLabel*>()) {
            if (!l->text().isEmpty()) {
                EXPECT_GE(l->font().pointSizeF(), 8.0) << name << " " << l->text().toStdString();
            }
        }
        EXPECT_EQ(QFontInfo(win->font()).family().toStdString(),
                  QFontInfo(w.win.font()).family().toStdString())
            << name;
        // Table headings too: a header view takes its own font from the platform otherwise.
        for (const QHeaderView* h : win->findChildren<QHeaderView*>())
            if (h->isVisible()) {
                EXPECT_EQ(QFontInfo(h->font()).family().toStdString(),
                          QFontInfo(w.win.font()).family().toStdString())
                    << name << " " << h->parentWidget()->objectName().toStdString();
            }
        expectClean(win, name);
    };
    auto* criteria = static_cast<QTabWidget*>(named(&w.win, "tab1"));
    criteria->setCurrentIndex(2);
    settle();
    static_cast<QPushButton*>(named(&w.win, "Picture2"))->click();
    settle();
    check("zonemap");
    w.trigger("Export Set &Data");
    check("setupexport");
    w.trigger("Show &Envelope");
    check("envelope");
    w.trigger("Show &Reliability");
    check("reliability");
    w.trigger("Com&pare Sets...");
    check("compare");
    w.trigger("&Tables...");
    ASSERT_TRUE(Pending::waitAll(60000));
    check("table");
    w.win.tablesWindow()->showChart();
    check("tablechart");
    w.trigger("&Help", "About Electronic KESTA...");
    check("About");
    w.trigger("&Help", "Contents");
    check("help");
    showgage(w.program.ctx, QStringLiteral("start"), 0);
    showgage(w.program.ctx, QStringLiteral("Scanning Tables"), 50);
    check("gage");
    showgage(w.program.ctx, QStringLiteral("end"), 0);
}

// The same checks on the other desks, each in a process of its own: the screen and the scale
// factor are read once, when the application starts.
TEST(LayoutAtOtherDesks, EveryCheckPasses) {
    if (qEnvironmentVariableIsSet("KESTA_LAYOUT_DESK"))
        GTEST_SKIP() << "already on " << desk().name;
    for (const Desk& d : kDesks) {
        if (d.name == desk().name)
            continue;
        SCOPED_TRACE(d.name);
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("KESTA_LAYOUT_DESK"), QLatin1String(d.name));
        child.setProcessEnvironment(env);
        child.setProcessChannelMode(QProcess::MergedChannels);
        child.setWorkingDirectory(test::buildDir()); // the earlier tests' folders are gone
        child.start(QFile::symLinkTarget(QStringLiteral("/proc/self/exe")),
                    {QStringLiteral("--gtest_filter=LayoutChecks.*")});
        ASSERT_TRUE(child.waitForFinished(300000));
        const QByteArray out = child.readAll();
        EXPECT_EQ(child.exitStatus(), QProcess::NormalExit) << out.toStdString();
        EXPECT_EQ(child.exitCode(), 0) << out.toStdString();
    }
}

TEST(LayoutChecks, ComparisonLabelsStandInOneRow) {
    // As the program opens: one pass of the event loop after the window is shown.
    startApp();
    test::Program program;
    MainWindow win(program.ctx);
    unguarded(program.ctx, [&] { startup(program.ctx); });
    win.showOnDesk();
    QCoreApplication::processEvents();
    auto* graphs = win.findChild<GraphsView*>();
    ASSERT_TRUE(graphs);
    const ChartView* g1 = graphs->chart(ChartId::Graph1);
    ASSERT_TRUE(g1->isVisible());
    const std::vector<double> tops = labelTops(g1);
    ASSERT_EQ(tops.size(), 8u);
    for (double t : tops)
        EXPECT_NEAR(t, tops.front(), 0.5);
}
