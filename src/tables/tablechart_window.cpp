/*
 * Draws a two-way table as grouped horizontal bars, with a whisker over each bar whose interval is
 * known. Each call of setChart builds a new plot from the data it is given and keeps that data,
 * which the whiskers and the hover text read later. The table runs from the top down and the
 * category axis from the bottom up, so group indexes are mirrored wherever the two meet. The
 * whiskers are no part of the bar series: they are one path in the plot's pixel coordinates,
 * traced again whenever the plot area moves or the window is resized.
 */
#include "tables/tablechart_window.h"

#include "core/look_view.h"
#include "graphs/chart_view.h"
#include "graphs/chartimage_view.h"

#include <QBarCategoryAxis>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QCursor>
#include <QGraphicsLayout>
#include <QGraphicsPathItem>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHorizontalBarSeries>
#include <QLabel>
#include <QLegend>
#include <QLocale>
#include <QPainterPath>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>
#include <QToolTip>
#include <QVBoxLayout>
#include <QValueAxis>
#include <algorithm>
#include <cmath>

namespace kesta {
namespace {

// The colour numbers of the series: the main charts' strong colours first.
constexpr int kColours[] = {1, 9, 2, 4, 5, 6, 3, 10, 12, 13, 14, 11, 15, 7};

// Stands in for a missing figure where a number is required: a bar set needs an entry for each
// group to stay aligned with the categories, and a NaN must not reach the axis limits.
double orZero(double v) {
    return std::isfinite(v) ? v : 0.0;
}

} // namespace

TableChartWindow::TableChartWindow(Context& ctx, QWidget* parent)
    : QWidget(parent, Qt::Window), m_ctx(ctx) {
    setObjectName(QStringLiteral("tablechart"));
    setWindowTitle(QStringLiteral("Two-Way Table Chart"));
    setFont(windowFont());

    m_view = new QChartView(this);
    m_view->setObjectName(QStringLiteral("tablechartview"));
    m_view->setRenderHint(QPainter::Antialiasing);
    m_view->setFrameShape(QFrame::StyledPanel);
    m_view->setMinimumSize(420, 300);
    m_note = new QLabel(this);
    m_note->setObjectName(QStringLiteral("tablechartnote"));
    m_note->setWordWrap(true);

    auto* save = new QPushButton(QStringLiteral("Save &Image..."), this);
    save->setObjectName(QStringLiteral("save"));
    save->setToolTip(QStringLiteral("Saves the chart as a PNG or SVG image"));
    auto* close = new QPushButton(QStringLiteral("Close"), this);
    close->setObjectName(QStringLiteral("close"));
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_note, 1);
    buttons->addWidget(save);
    buttons->addWidget(close);
    auto* lay = new QVBoxLayout(this);
    lay->setContentsMargins(8, 8, 8, 8);
    lay->addWidget(m_view, 1);
    lay->addLayout(buttons);

    connect(save, &QPushButton::clicked, this, &TableChartWindow::save);
    connect(close, &QPushButton::clicked, this, &QWidget::close);
    connect(new QShortcut(QKeySequence(Qt::Key_Escape), this), &QShortcut::activated, this,
            &QWidget::close);

    // Opens at 900 by 600, or less where that exceeds nine tenths of the free screen area.
    QSize size(900, 600);
    if (const QScreen* s = parent ? parent->screen() : QGuiApplication::primaryScreen())
        size = size.boundedTo(s->availableGeometry().size() * 0.9);
    resize(size);
    // Comes last because it writes to m_note and m_view; from here on there is a plot, if an empty
    // one.
    setChart({}, {});
}

// Colours repeat after the fourteenth series: series 14 takes the colour of series 0.
int TableChartWindow::seriesColour(int s) {
    return kColours[static_cast<size_t>(s) % std::size(kColours)];
}

// Position on the category axis, where group k from the bottom is centred on k and its bars share
// barWidth() equally. With 3 groups, 2 series and width 0.8, the first row's bars (g = 0, so 2
// from the bottom) are centred on 1.8 and 2.2.
double TableChartWindow::barCentre(int s, int g) const {
    const int n = std::max<int>(1, static_cast<int>(m_data.series.size()));
    const double width = m_series ? m_series->barWidth() : 0.5;
    const int fromBottom = static_cast<int>(m_data.groups.size()) - 1 - g;
    // Within a group the first column's bar is the lowest; the legend lists them in its order.
    return fromBottom - width / 2 + (s + 0.5) * width / n;
}

// Expects values, low and high to hold a row for each series with an entry for each group, in
// table order; they are indexed without a check.
void TableChartWindow::setChart(TableChart chart, const QString& caption) {
    m_data = std::move(chart);
    m_caption = caption;
    m_note->setText(caption);

    auto* plot = new QChart;
    plot->setAnimationOptions(QChart::NoAnimation);
    plot->setBackgroundRoundness(0);
    plot->layout()->setContentsMargins(0, 0, 0, 0);
    QFont title = font();
    title.setPointSizeF(font().pointSizeF() * 1.1);
    plot->setTitleFont(title);
    plot->setTitle(m_data.title);
    plot->setLocalizeNumbers(true);
    // A fixed locale keeps the axis numbers the same whatever the system's language.
    plot->setLocale(QLocale(QLocale::English, QLocale::UnitedStates));
    QFont labels = font();
    labels.setBold(false);

    m_series = new QHorizontalBarSeries;
    // Starting both limits at 0 keeps the bars' base line on the axis.
    double lo = 0, hi = 0;
    for (int s = 0; s < m_data.series.size(); ++s) {
        auto* set = new QBarSet(m_data.series.at(s));
        const QColor colour = paletteColour(seriesColour(s));
        set->setColor(colour);
        set->setPen(QPen(colour.darker(130), 1));
        // From the bottom up: the table's first row on top.
        for (size_t g = m_data.values[size_t(s)].size(); g-- > 0;) {
            const double v = orZero(m_data.values[size_t(s)][g]);
            *set << v;
            lo = std::min(lo, v);
            // The interval's upper end counts too, so that its whisker fits: a bar of 40 reaching
            // to 55 makes hi at least 55.
            hi = std::max({hi, v, orZero(m_data.high[size_t(s)][g])});
        }
        m_series->append(set);
    }
    m_series->setBarWidth(0.8);
    plot->addSeries(m_series);
    auto* groups = new QBarCategoryAxis;
    // Reversed to match the order in which the bar sets were filled; changing one without the
    // other would put bars under the wrong labels.
    QStringList bottomUp = m_data.groups;
    std::reverse(bottomUp.begin(), bottomUp.end());
    groups->append(bottomUp);
    groups->setLabelsFont(labels);
    plot->addAxis(groups, Qt::AlignLeft);
    m_series->attachAxis(groups);
    auto* values = new QValueAxis;
    const AxisRange range = valueAxisRange(lo, hi);
    values->setRange(range.bottom, range.top);
    values->setTickCount(range.ticks);
    // The end farther from zero decides the format: a range of -20 to 50 passes 50.
    values->setLabelFormat(valueAxisFormat(std::max(std::abs(range.bottom), std::abs(range.top))));
    values->setLabelsFont(labels);
    values->setTitleText(m_data.unit);
    values->setTitleFont(labels);
    plot->addAxis(values, Qt::AlignBottom);
    m_series->attachAxis(values);
    // One bar a group needs no key; many bars a group take it under the chart.
    plot->legend()->setVisible(m_data.series.size() > 1);
    plot->legend()->setAlignment(Qt::AlignBottom);
    plot->legend()->setFont(labels);

    // A child of the plot, so it moves with it and is deleted with it.
    m_whiskers = new QGraphicsPathItem(plot);
    m_whiskers->setPen(QPen(QColor(0x20, 0x20, 0x20), 1.2));
    m_whiskers->setZValue(10);
    connect(plot, &QChart::plotAreaChanged, this, &TableChartWindow::placeWhiskers);
    connect(m_series, &QHorizontalBarSeries::hovered, this,
            [this](bool on, int bottomUp, QBarSet* set) {
                // The bar index counts from the bottom: with 3 groups, bar 0 is g = 2, the table's
                // last row.
                const int g = static_cast<int>(m_data.groups.size()) - 1 - bottomUp;
                if (!on) {
                    QToolTip::hideText();
                    return;
                }
                const int s = static_cast<int>(m_series->barSets().indexOf(set));
                if (s < 0 || g < 0 || g >= m_data.groups.size())
                    return;
                // Read from the data and not from the bar, where a missing figure has become 0;
                // here it can still be told apart and shown as "none".
                const double v = m_data.values[size_t(s)][size_t(g)];
                const double l = m_data.low[size_t(s)][size_t(g)];
                const double h = m_data.high[size_t(s)][size_t(g)];
                QString tip =
                    m_data.groups.at(g) + QStringLiteral(", ") + m_data.series.at(s) +
                    QStringLiteral(": ") +
                    (std::isfinite(v) ? format(v, m_data.format) : QStringLiteral("none"));
                if (std::isfinite(l) && std::isfinite(h))
                    tip += QStringLiteral("\n95% interval: ") + format(l, m_data.format) +
                           QStringLiteral(" to ") + format(h, m_data.format);
                QToolTip::showText(QCursor::pos(), tip, m_view);
            });

    // The view hands back the chart it showed without deleting it.
    QChart* old = m_view->chart();
    m_view->setChart(plot);
    // Takes the old series, axes and whiskers with it; m_series and m_whiskers already point to
    // the new ones.
    delete old;
    m_plot = plot;
    // Needed once more here, since the mapping goes through m_plot, which has only now become the
    // new chart.
    placeWhiskers();
}

void TableChartWindow::placeWhiskers() {
    if (!m_plot || !m_whiskers)
        return;
    QPainterPath path;
    const int n = std::max<int>(1, static_cast<int>(m_data.series.size()));
    // Half a bar's thickness in axis units: 0.8 shared by 2 series gives 0.2.
    const double half = (m_series ? m_series->barWidth() : 0.5) / n / 2;
    for (int s = 0; s < m_data.series.size(); ++s)
        for (int g = 0; g < m_data.groups.size(); ++g) {
            const double v = m_data.values[size_t(s)][size_t(g)];
            const double l = m_data.low[size_t(s)][size_t(g)];
            const double h = m_data.high[size_t(s)][size_t(g)];
            // Without a figure and both ends of its interval there is no whisker.
            if (!std::isfinite(v) || !std::isfinite(l) || !std::isfinite(h))
                continue;
            const double y = barCentre(s, g);
            const QPointF a = m_plot->mapToPosition(QPointF(l, y), m_series);
            const QPointF b = m_plot->mapToPosition(QPointF(h, y), m_series);
            // Caps half as tall as the bar is thick.
            const double cap =
                std::abs(m_plot->mapToPosition(QPointF(l, y + half), m_series).y() - a.y()) / 2;
            path.moveTo(a);
            path.lineTo(b);
            // A bar 20 pixels thick gets caps reaching 5 pixels above and below the line.
            for (const QPointF& end : {a, b}) {
                path.moveTo(end.x(), end.y() - cap);
                path.lineTo(end.x(), end.y() + cap);
            }
        }
    // Replaces the whole path, so whiskers of an earlier layout never linger.
    m_whiskers->setPath(path);
}

void TableChartWindow::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    placeWhiskers();
}

// The image is given the caption last passed to setChart, the same text the note shows.
void TableChartWindow::save() {
    unguarded(m_ctx, [&] { saveChartImage(m_ctx, *m_view, m_caption); });
}

} // namespace kesta
