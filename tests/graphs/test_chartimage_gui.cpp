// Saving a chart widget as an image: PNG at twice the size, SVG, and a target that cannot be
// written.
#include "graphs/chartimage_view.h"

#include "core/saving.h"
#include "graphs/chart_view.h"
#include "support/gui_fixture.h"
#include "support/smallfs.h"

#include <QApplication>
#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace kesta;
using namespace kesta::test;

namespace {

// Stands in for a chart: a title and a red bar on white.
class Painted final : public QWidget {
public:
    // The sizes expected below follow from this one: 600 by 400 pixels as PNG, a view box of 300
    // by 200 as SVG.
    Painted() { resize(300, 200); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(rect(), Qt::white);
        // Covers x 100 to 149 and y 50 to 149, so in the doubled image it spans x 200 to 299 and y
        // 100 to 299, with (250, 200) well inside.
        p.fillRect(QRect(100, 50, 50, 100), Qt::red);
        p.drawText(QRect(0, 0, width(), 30), Qt::AlignCenter, QStringLiteral("Energy Use"));
    }
};

// Each test has its own program and an empty folder, which is removed with its contents when the
// test ends.
struct ChartImage : GuiTest {
    Program p{QString()};
    QTemporaryDir dir;
    // Builds a path in the test's folder without creating anything there.
    QString file(const char* name) const { return dir.filePath(QLatin1String(name)); }
};

TEST_F(ChartImage, PngIsTwiceTheWidgetsSize) {
    Painted w;
    writeWidgetImage(w, file("chart.png"), ImageKind::Png);
    const QImage img(file("chart.png"));
    ASSERT_FALSE(img.isNull());
    EXPECT_EQ(img.size(), QSize(600, 400));
    EXPECT_EQ(img.pixelColor(250, 200), QColor(Qt::red)); // the bar at (125, 100), doubled
    // Stands for (10, 190) in the widget, left of the bar and below the title, so it shows the
    // plain background.
    EXPECT_EQ(img.pixelColor(20, 380), QColor(Qt::white));
    // The chart is the folder's single entry, so the writer leaves no temporary file beside it.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("chart.png")});

    // The program's own chart view saves the same way.
    ChartModel model(QStringLiteral("Graph1"), 3, 0, 0, 5895, 4080);
    model.setPointCount(4);
    model.setSetCount(2);
    for (int set = 1; set <= 2; ++set)
        for (int point = 1; point <= 4; ++point) {
            // The set and the point are chosen before the value, which goes to whichever pair is
            // current: set 2, point 4 gets 42.
            model.setCurrentSet(set);
            model.setCurrentPoint(point);
            model.setValue(10.0 * point + set);
            model.setPointLabel(QStringLiteral("Fuel %1").arg(point));
        }
    model.setTitle(QStringLiteral("Energy Use by Fuel Type (KBtus Per SqFt)"));
    model.setCaption(QStringLiteral("Offices vs. All Buildings"));
    ChartView view(model, nullptr);
    view.resize(393, 272);
    view.show();
    // The view takes up the model's settings at a draw request; the events then let the chart
    // finish its layout before it is saved.
    model.drawRequest(2);
    QApplication::processEvents();
    // Goes to the build folder, not the temporary one, so the picture can still be looked at after
    // the run.
    const QString graph = buildDir() + QStringLiteral("/chartimage_graph1.png");
    writeWidgetImage(view, graph, ImageKind::Png);
    // Twice 393 by 272: the doubling holds for odd widths too.
    EXPECT_EQ(QImage(graph).size(), QSize(786, 544));
    writeWidgetImage(view, file("graph1.svg"), ImageKind::Svg);
    QFile svg(file("graph1.svg"));
    ASSERT_TRUE(svg.open(QIODevice::ReadOnly));
    const QByteArray text = svg.readAll();
    EXPECT_TRUE(text.contains("Energy Use by Fuel Type")); // the title and the caption come along
    EXPECT_TRUE(text.contains("Offices vs. All Buildings"));
}

TEST_F(ChartImage, AQtChartsViewSavesWithItsTitleAndBars) {
    QChartView view;
    auto* chart = new QChart;
    // With animation on, the image could catch the bars before they have grown to full height.
    chart->setAnimationOptions(QChart::NoAnimation);
    chart->setTitle(QStringLiteral("Energy Use by Fuel Type (KBtus Per SqFt)"));
    auto* series = new QBarSeries;
    auto* set = new QBarSet(QStringLiteral("Offices"));
    set->setColor(Qt::blue);
    *set << 38.31 << 31.92 << 4.0 << 5.45;
    // Ownership passes along: the series takes the bar set, the chart takes the series and the
    // axis, and the view takes the chart. Nothing here is deleted by hand.
    series->append(set);
    chart->addSeries(series);
    auto* axis = new QBarCategoryAxis;
    axis->append({QStringLiteral("Elec"), QStringLiteral("Gas"), QStringLiteral("Oil"),
                  QStringLiteral("Steam")});
    chart->addAxis(axis, Qt::AlignBottom);
    // The axis has to belong to the chart before a series can be attached to it.
    series->attachAxis(axis);
    view.setChart(chart);
    view.resize(393, 272);
    view.show();
    QApplication::processEvents();

    const QString png = buildDir() + QStringLiteral("/chartimage_qtcharts.png");
    writeWidgetImage(view, png, ImageKind::Png);
    const QImage img(png);
    ASSERT_EQ(img.size(), QSize(786, 544));
    // Every second pixel is tested both ways, a quarter of the image, so 1000 hits stand for
    // roughly 4000 blue pixels out of some 427,000.
    int blue = 0;
    for (int y = 0; y < img.height(); y += 2)
        for (int x = 0; x < img.width(); x += 2)
            blue += img.pixelColor(x, y) == QColor(Qt::blue) ? 1 : 0;
    EXPECT_GT(blue, 1000); // the bars are there

    writeWidgetImage(view, file("chart.svg"), ImageKind::Svg);
    EXPECT_TRUE(QSvgRenderer(file("chart.svg")).isValid());
    QFile svg(file("chart.svg"));
    ASSERT_TRUE(svg.open(QIODevice::ReadOnly));
    const QByteArray text = svg.readAll();
    EXPECT_TRUE(text.contains("Energy Use by Fuel Type")); // text, not a picture of it
    // An image element would mean that the widget was embedded as a bitmap and not drawn as shapes
    // and text.
    EXPECT_FALSE(text.contains("<image"));
}

TEST_F(ChartImage, SvgParses) {
    Painted w;
    writeWidgetImage(w, file("chart.svg"), ImageKind::Svg);
    QSvgRenderer svg(file("chart.svg"));
    ASSERT_TRUE(svg.isValid());
    // The view box keeps the widget's own units; the doubling is for PNG alone.
    EXPECT_EQ(svg.viewBox(), QRect(0, 0, 300, 200));
    QFile f(file("chart.svg"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_TRUE(f.readAll().contains("Energy Use"));
}

TEST_F(ChartImage, TheCommandAsksForTheFileAndAddsTheSuffix) {
    Painted w;
    // The answer has to be set before the command runs, since the command asks for the file while
    // it is running. The name has no suffix, so .png is added.
    p.user.answer(file("picture"));
    saveChartImage(p.ctx, w);
    ASSERT_EQ(p.user.prompts.size(), 1u);
    EXPECT_EQ(p.user.prompts[0].kind, QStringLiteral("file"));
    EXPECT_EQ(p.user.prompts[0].text, QStringLiteral("chart.png")); // the default name
    EXPECT_EQ(QImage(file("picture.png")).size(), QSize(600, 400));

    p.user.answer(file("picture.svg")); // the name's suffix chooses the kind
    saveChartImage(p.ctx, w);
    EXPECT_TRUE(QSvgRenderer(file("picture.svg")).isValid());

    // A cancelled dialog writes nothing: the count stays at the two files saved above, picture.png
    // and picture.svg.
    p.user.answer(QStringLiteral("cancel"));
    saveChartImage(p.ctx, w);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), 2);
}

TEST_F(ChartImage, TheSavedImageNamesTheSetShown) {
    Painted w;
    // Before any set is shown the image is the chart alone.
    EXPECT_EQ(chartImageCaption(p.st), QString());
    p.user.answer(file("before.png"));
    saveChartImage(p.ctx, w);
    EXPECT_EQ(QImage(file("before.png")).size(), QSize(600, 400));

    // A stored set gives the caption its name after "Set: ". The caption is read from the state at
    // the time of saving, so the same widget now yields a taller image.
    ShownSet shown;
    shown.kind = ShownSet::Kind::Stored;
    shown.name = QStringLiteral("Offices, South");
    p.st.setShown(shown);
    EXPECT_EQ(chartImageCaption(p.st), QStringLiteral("Set: Offices, South"));
    p.user.answer(file("named.png"));
    saveChartImage(p.ctx, w);
    const QImage img(file("named.png"));
    ASSERT_EQ(img.width(), 600);
    // These are doubled pixels, so the strip must be more than 10 widget units high.
    ASSERT_GT(img.height(), 400 + 20);                    // a line for the caption under the chart
    EXPECT_EQ(img.pixelColor(250, 200), QColor(Qt::red)); // the chart as it was
    int dark = 0;
    // Starts at row 400, just under the chart, so the dark pixels of the chart's own title are not
    // counted.
    for (int y = 400; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            dark += img.pixelColor(x, y).lightness() < 128 ? 1 : 0;
    EXPECT_GT(dark, 100); // the caption's text

    p.user.answer(file("named.svg"));
    saveChartImage(p.ctx, w);
    QFile svg(file("named.svg"));
    ASSERT_TRUE(svg.open(QIODevice::ReadOnly));
    const QByteArray text = svg.readAll();
    EXPECT_TRUE(text.contains("Set: Offices, South"));
    // The PNG is doubled and the SVG is not, so half the PNG's height must match: both formats add
    // the same caption strip.
    EXPECT_EQ(QSvgRenderer(file("named.svg")).viewBox().height(), img.height() / 2);
}

TEST_F(ChartImage, AnUnwritableTargetIsReportedAndLeavesNothing) {
    Painted w;
    // A folder that is a regular file cannot be written into, even by root.
    QFile plain(file("plain"));
    // Opening for writing creates the file. From then on "plain/chart.png" names a path whose
    // parent is not a folder.
    ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
    plain.close();
    for (const char* name : {"plain/chart.png", "plain/chart.svg"}) {
        SCOPED_TRACE(name);
        const QString target = file(name);
        // The writer throws and the command catches: called directly the failure is an Error,
        // through saveChartImage it becomes a message box.
        EXPECT_THROW(writeWidgetImage(w, target,
                                      target.endsWith(QLatin1String("svg")) ? ImageKind::Svg
                                                                            : ImageKind::Png),
                     Error);
        // Cleared for each target, so that prompt 0 is the file dialog and prompt 1 the message.
        p.user.prompts.clear();
        p.user.answer(target);
        saveChartImage(p.ctx, w);
        ASSERT_EQ(p.user.prompts.size(), 2u);
        const auto& box = p.user.prompts[1];
        EXPECT_EQ(box.kind, QStringLiteral("message"));
        EXPECT_EQ(box.title, kAppTitle);
        EXPECT_TRUE(box.text.contains(QDir::toNativeSeparators(target))) << box.text.toStdString();
        // The fixed words around the path, "The chart could not be saved to " and the full stop
        // with two line ends, come to 37 characters, so passing 40 takes a reason after them.
        EXPECT_GT(box.text.size(), QDir::toNativeSeparators(target).size() + 40); // a reason too
        // Hidden entries are listed as well, so a leftover temporary file with a leading dot would
        // show up.
        EXPECT_EQ(
            QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
            QStringList{QStringLiteral("plain")});
    }
}

// The name's own extension decides; a name without one of ours takes the filter's.
struct ImageNameCase {
    int filter; // 0 PNG, 1 SVG
    const char* name;
    // The name expected on disk, with the case of the user's extension kept.
    const char* written;
    // Whether the content must be SVG; this is checked from the bytes, apart from the name.
    bool svg;
};

// A known extension wins over the filter in either case of letters: "c.png" under the SVG filter
// is still a PNG. An unknown one counts as part of the name, so "c.jpg" under the SVG filter
// becomes "c.jpg.svg".
const ImageNameCase kImageNames[] = {
    {0, "c.png", "c.png", false}, {0, "c.svg", "c.svg", true},     {1, "c.png", "c.png", false},
    {1, "c.SVG", "c.SVG", true},  {0, "c", "c.png", false},        {1, "c", "c.svg", true},
    {0, "c.PNG", "c.PNG", false}, {1, "c.jpg", "c.jpg.svg", true},
};

TEST_F(ChartImage, TheNameDecidesTheFormat) {
    Painted w;
    for (const ImageNameCase& c : kImageNames) {
        SCOPED_TRACE(std::to_string(c.filter) + " " + c.name);
        // A new folder for each case, so its listing shows exactly what this save wrote.
        QTemporaryDir out;
        // This form of answer carries the chosen filter's index ahead of the path.
        p.user.answer(
            QStringLiteral("filter %1 %2").arg(c.filter).arg(out.filePath(QLatin1String(c.name))));
        saveChartImage(p.ctx, w);
        EXPECT_EQ(folderEntries(out.path()), QStringList{QLatin1String(c.written)});
        const QByteArray bytes = fileBytes(out.filePath(QLatin1String(c.written)));
        // The svg element may follow an XML declaration, so the first 512 bytes are searched; a
        // PNG must begin with its eight signature bytes.
        if (c.svg)
            EXPECT_TRUE(bytes.left(512).contains("<svg"));
        else
            EXPECT_TRUE(bytes.startsWith("\x89PNG\r\n\x1a\n"));
    }
}

TEST_F(ChartImage, ASavedImageIsConfirmedAndTheDialogComesBackToItsFolder) {
    Painted w;
    p.user.answer(file("first.svg"));
    saveChartImage(p.ctx, w);
    const qint64 size = QFileInfo(file("first.svg")).size();
    // The note shows the bare file name and the size on disk, while its tip holds the full path in
    // the platform's notation.
    EXPECT_EQ(p.st.note().text, QStringLiteral("Saved first.svg (%1)").arg(sizeText(size)));
    EXPECT_EQ(p.st.note().tip, QDir::toNativeSeparators(file("first.svg")));
    // A bare name, without folder or suffix. It has to land beside the first image, in the folder
    // the dialog offers, and gets .png although the last save was an SVG.
    p.user.answer(QStringLiteral("second"));
    saveChartImage(p.ctx, w);
    ASSERT_EQ(p.user.prompts.size(), 2u);
    EXPECT_EQ(p.user.prompts[1].folder, QDir::cleanPath(dir.path()));
    EXPECT_TRUE(QFile::exists(file("second.png")));
}

TEST_F(ChartImage, FullDiskAndDeviceLinksKeepWhatWasThere) {
    SmallFileSystem fs(8);
    if (!fs.mounted())
        GTEST_SKIP() << fs.why().toStdString();
    Painted w;
    ASSERT_TRUE(fs.put(QStringLiteral("keep.png"), "old picture"));
    ASSERT_TRUE(fs.put(QStringLiteral("keep.svg"), "old drawing"));
    // Writing through this link would seem to succeed while the picture vanished, so the save has
    // to refuse it.
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/null"), fs.file(QStringLiteral("null.png"))));
    // The old files are put in place first, since there would be no room for them afterwards. The
    // listing is taken after filling, so it includes whatever the filling adds.
    fs.fill();
    const QStringList before = folderEntries(fs.path());
    const std::pair<const char*, const char*> cases[] = {
        {"keep.png", "No space left on device"},
        {"keep.svg", "No space left on device"},
        {"null.png", "it is a link to a device, not to a regular file"},
    };
    for (const auto& [name, reason] : cases) {
        SCOPED_TRACE(name);
        p.user.prompts.clear();
        const QString target = fs.file(QLatin1String(name));
        p.user.answer(target);
        saveChartImage(p.ctx, w);
        ASSERT_EQ(p.user.prompts.size(), 2u);
        // The whole text is compared: the path, a blank line and the reason. The device link gives
        // its own reason even though the disk is full.
        EXPECT_EQ(p.user.prompts[1].text.toStdString(),
                  QStringLiteral("The chart could not be saved to %1.\r\n\r\n%2")
                      .arg(QDir::toNativeSeparators(target), QLatin1String(reason))
                      .toStdString());
        // A failed save must not leave a confirmation behind.
        EXPECT_TRUE(p.st.note().text.isEmpty());
    }
    // The same listing as before means no partial file remains, and the old contents show that a
    // target is not truncated before its replacement is complete.
    EXPECT_EQ(folderEntries(fs.path()), before);
    EXPECT_EQ(fileBytes(fs.file(QStringLiteral("keep.png"))), QByteArray("old picture"));
    EXPECT_EQ(fileBytes(fs.file(QStringLiteral("keep.svg"))), QByteArray("old drawing"));
}

} // namespace
