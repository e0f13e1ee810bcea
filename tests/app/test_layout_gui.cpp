// Every window of the program laid out on a 1280 x 800 desk and, in a second process, on a
// 2560 x 1440 desk at Qt's scale factor 2: no control outside its window, no label over a box,
// and the texts that matter fit their controls.
#include "app/main_window.h"
#include "app/startup.h"
#include "core/gauge.h"
#include "criteria/criteria_view.h"
#include "graphs/chart_view.h"
#include "graphs/graphs_view.h"
#include "graphs/selector.h"
#include "sets/setslist_view.h"
#include "support/fixture.h"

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
#include <QLabel>
#include <QLegend>
#include <QLineEdit>
#include <QMenuBar>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QTabBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>
#include <QTextBrowser>

#include <gtest/gtest.h>

using namespace kesta;

namespace {

struct Desk {
    int width, height;
    double scale;
};

// The desk of this process: 1280 x 800 unless the parent process asked for the large one.
Desk desk() {
    if (qEnvironmentVariable("KESTA_LAYOUT_DESK") == QLatin1String("large"))
        return {2560, 1440, 2.0};
    return {1280, 800, 1.0};
}

void ensureApp() {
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
    static int argc = 1;
    static char name[] = "test_layout";
    static char* argv[] = {name, nullptr};
    new QApplication(argc, argv); // never destroyed: Qt tears down its own globals at exit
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
        text = l->text();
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

void settle() {
    for (int i = 0; i < 3; ++i)
        QApplication::processEvents();
}

struct Window {
    Window() : win((ensureApp(), program.ctx)) {
        unguarded(program.ctx, [&] { startup(program.ctx); });
        win.showMaximized();
        settle();
    }
    test::Program program;
    MainWindow win;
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

// The menu command of the main window with these captions.
void trigger(MainWindow& win, const char* caption, const char* item = nullptr) {
    for (QAction* a : win.menuBar()->actions()) {
        if (a->text() != QLatin1String(caption))
            continue;
        if (!item) {
            a->trigger();
            settle();
            return;
        }
        for (QAction* sub : a->menu()->actions())
            if (sub->text() == QLatin1String(item)) {
                sub->trigger();
                settle();
                return;
            }
    }
    ADD_FAILURE() << "no menu command " << caption;
}

// The tabs show their captions whole.
void expectTabsWhole(const QTabWidget* tabs) {
    const QTabBar* bar = tabs->tabBar();
    for (int i = 0; i < bar->count(); ++i)
        EXPECT_GE(bar->tabRect(i).width(),
                  bar->fontMetrics().horizontalAdvance(bar->tabText(i)) + 8)
            << tabs->objectName().toStdString() << " tab " << i;
}

// The heading cells of a grid hold their texts, wrapped, within the prescribed sizes.
void expectHeadingsFit(const QTableWidget* g) {
    const QFontMetrics fm(g->font());
    for (int r = 0; r < g->rowCount(); ++r)
        for (int c = 0; c < g->columnCount(); ++c) {
            if (r != 0 && c != 0)
                continue;
            const QString text = g->item(r, c)->text();
            const QRect room(0, 0, g->columnWidth(c) - 4, g->rowHeight(r) - 2);
            const QRect need = fm.boundingRect(room, Qt::TextWordWrap, text);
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
        expectHeadingsFit(static_cast<QTableWidget*>(grids->widget(t)));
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
            } else {
                EXPECT_FALSE(inWin.intersects(QRect(named(&w.win, "Tab2")->mapTo(&w.win, QPoint()),
                                                    named(&w.win, "Tab2")->size())))
                    << what;
            }
            const std::vector<double> tops = labelTops(shown);
            for (double t : tops)
                EXPECT_NEAR(t, tops.front(), 0.5) << what;
            expectClean(&w.win, what);
            trigger(w.win, "&Zoom Graphic");
        }
    }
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
        expectClean(win, name);
    };
    auto* criteria = static_cast<QTabWidget*>(named(&w.win, "tab1"));
    criteria->setCurrentIndex(2);
    settle();
    static_cast<QPushButton*>(named(&w.win, "Picture2"))->click();
    settle();
    check("zonemap");
    trigger(w.win, "Export Set &Data");
    check("setupexport");
    trigger(w.win, "Show &Envelope");
    check("envelope");
    trigger(w.win, "Show &Reliability");
    check("reliability");
    trigger(w.win, "Com&pare Sets...");
    check("compare");
    trigger(w.win, "&Help", "About Electronic KESTA...");
    check("About");
    trigger(w.win, "&Help", "Contents");
    check("help");
    showgage(w.program.ctx, QStringLiteral("start"), 0);
    showgage(w.program.ctx, QStringLiteral("Scanning Tables"), 50);
    check("gage");
    showgage(w.program.ctx, QStringLiteral("end"), 0);
}

// The same checks on a 2560 x 1440 desk at scale factor 2, in a process of their own: the
// scale factor is read once, when the application starts.
TEST(LayoutAtScaleTwo, EveryCheckPasses) {
    if (desk().scale != 1.0)
        GTEST_SKIP() << "already the large desk";
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("KESTA_LAYOUT_DESK"), QStringLiteral("large"));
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

TEST(LayoutChecks, ComparisonLabelsStandInOneRow) {
    // As the program opens: one pass of the event loop after the window is shown.
    ensureApp();
    test::Program program;
    MainWindow win(program.ctx);
    unguarded(program.ctx, [&] { startup(program.ctx); });
    win.showMaximized();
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
