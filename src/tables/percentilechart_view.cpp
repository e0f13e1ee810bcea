/*
 * Paints one value axis shared by the box plots and the histogram below them, from a read-only set
 * of figures handed in by the owner. setFigures() stores the figures and asks for a repaint;
 * paintEvent() then works everything out afresh, taking its areas from frame(), so no layout is
 * kept between paints and a resize needs no extra step. Values become pixels by one linear rule,
 * which xOf() repeats outside painting. In the figures set 0 is the set and set 1 the base, and
 * setColour() gives both the same colours wherever they are drawn.
 */
#include "tables/percentilechart_view.h"

#include "core/look_view.h"

#include <QLocale>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>

namespace kesta {
namespace {

constexpr int kMargin = 10;
constexpr int kBoxRow = 34;   // the height of one set's box plot
constexpr int kAxisRoom = 40; // under the histogram: ticks, their labels and the axis title
constexpr int kKeyRoom = 18;  // the key line at the bottom

const QColor kGridLine(0xe4, 0xe4, 0xe4);
const QColor kAxisLine(0x80, 0x80, 0x80);
const QColor kText(0x30, 0x30, 0x30);

// Used by frame() to measure and by paintEvent() to draw. The two must agree, or the label column
// would not fit its text.
QFont chartFont(const QWidget& w) {
    QFont f = w.font();
    f.setBold(false);
    return f;
}

/// A tick's text with as many decimals as the step between ticks needs.
QString tickText(double v, double step) {
    // A step of 0.2 gives -log10 = 0.7, so 1 decimal; a step of 50 gives -1.7, clamped to 0. The
    // 1e-9 keeps a step of 0.1 at 1 decimal when its logarithm comes out a hair above 1.
    const int decimals = std::clamp(static_cast<int>(std::ceil(-std::log10(step) - 1e-9)), 0, 6);
    static const QLocale english(QLocale::English, QLocale::UnitedStates);
    // Ticks are reached by repeated addition, so the one at zero may be a tiny remainder such as
    // -1e-17; it is written as 0 rather than "-0".
    return english.toString(std::abs(v) < step * 1e-6 ? 0.0 : v, 'f', decimals);
}

QColor faded(const QColor& c, int alpha) {
    QColor out = c;
    out.setAlpha(alpha);
    return out;
}

} // namespace

PercentileChartView::PercentileChartView(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("pctchart"));
    // Qt no longer clears the background, so paintEvent() has to fill the whole widget before it
    // draws.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

QColor PercentileChartView::setColour(int i) {
    // The set against the base as the fuel comparison sets the case against it: the base in
    // the chart's dark blue, the set in a warm colour that stays apart from it where the
    // histograms overlap.
    return i == 0 ? paletteColour(4) : paletteColour(1);
}

// The view shares ownership of the figures, so they outlive the caller's pointer for as long as
// they are drawn. A message passed with figures that have histogram bins is kept but not drawn.
void PercentileChartView::setFigures(std::shared_ptr<const PercentileFigures> f,
                                     const QString& message) {
    m_figures = std::move(f);
    m_message = message;
    update();
}

// Depends only on the widget's size, its font and the set names, so a call outside paintEvent()
// gives the same areas as the last paint if none of these has changed.
PercentileChartView::Frame PercentileChartView::frame() const {
    Frame fr;
    const QFontMetrics fm(chartFont(*this));
    int label = fm.horizontalAdvance(QStringLiteral("100%")) + 8;
    if (m_figures)
        for (const PercentileSetFigures& s : m_figures->sets)
            label = std::max(label, fm.horizontalAdvance(s.name) + 12);
    // Long names may take up to a quarter of the width (180 of 720 pixels) and are elided beyond
    // it. std::clamp needs its bounds in order, hence a width of at least 240; the minimum hint of
    // 340 gives 85.
    fr.label = std::clamp(label, 60, width() / 4);
    const int sets = m_figures ? static_cast<int>(m_figures->sets.size()) : 2;
    const int top = kMargin + fm.height() + 6; // under the title
    const int left = kMargin + fr.label;
    // Half a label's width stays free at the right, because tick labels are centred on their ticks
    // and the last may stand at the very edge.
    const int right = width() - kMargin - fm.horizontalAdvance(QStringLiteral("0000")) / 2;
    const int bottom = height() - kMargin - kKeyRoom - kAxisRoom;
    // A QRect built from two points includes both, so two sets give a height of 2 * 34 + 1 = 69
    // pixels.
    fr.boxes = QRect(QPoint(left, top), QPoint(right, top + sets * kBoxRow));
    fr.bars = QRect(QPoint(left, fr.boxes.bottom() + 14), QPoint(right, bottom));
    fr.plot = QRect(QPoint(left, top), QPoint(right, bottom));
    return fr;
}

// Gives NaN when there is no axis to measure on. A value outside the axis is not clamped here,
// unlike in paintEvent(). With an axis from 0 to 200 and a plot 500 wide starting at 100, the
// value 50 lies at 100 + 0.25 * 500 = 225.
double PercentileChartView::xOf(double v) const {
    if (!m_figures || m_figures->histogram.bins == 0)
        return NAN;
    const PercentileHistogram& h = m_figures->histogram;
    const QRect plot = frame().plot;
    return plot.left() + (v - h.low) / (h.high - h.low) * plot.width();
}

void PercentileChartView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), Qt::white);
    p.setRenderHint(QPainter::Antialiasing);
    const QFont font = chartFont(*this);
    QFont bold = font;
    bold.setBold(true);
    p.setFont(font);
    const QFontMetrics fm(font);
    const PercentileFigures* f = m_figures.get();
    if (!f || f->histogram.bins == 0) {
        p.setPen(kText);
        // The caller's message comes before the built-in text, which needs figures to be true:
        // without figures and without a message the widget stays blank.
        QString text = m_message;
        if (text.isEmpty() && f)
            text = QStringLiteral("No building of either set has a value.");
        p.drawText(rect().adjusted(kMargin, kMargin, -kMargin, -kMargin),
                   Qt::AlignCenter | Qt::TextWordWrap, text);
        return;
    }
    const Frame fr = frame();
    const PercentileHistogram& h = f->histogram;
    // Clamped, so a whisker, a mean or an interval that reaches past the axis ends at its edge
    // instead of running into the labels.
    auto x = [&](double v) {
        return fr.plot.left() +
               (std::clamp(v, h.low, h.high) - h.low) / (h.high - h.low) * fr.plot.width();
    };

    // Title: the measure and what the shares count.
    p.setFont(bold);
    p.setPen(kText);
    const QString weight = percentileWeightCaptions()[static_cast<int>(f->choice.weight)];
    const QString title = f->measure().caption + QStringLiteral(", weighted by ") + weight +
                          (f->usersOnly() ? QStringLiteral(", users of the fuel only") : QString());
    p.drawText(QRect(kMargin, kMargin, width() - 2 * kMargin, fm.height() + 2),
               Qt::AlignLeft | Qt::AlignVCenter,
               QFontMetrics(bold).elidedText(title, Qt::ElideRight, width() - 2 * kMargin));
    p.setFont(font);

    // Ticks down both areas.
    const double tick = roundStep((h.high - h.low) / std::max(3.0, fr.plot.width() / 70.0));
    p.setPen(QPen(kGridLine, 1));
    // Starts at the first multiple of the step on the axis: low 12 with step 5 gives ceil(2.4) * 5
    // = 15. The 1e-9 margins keep a tick that falls exactly on either end from being lost to
    // rounding.
    for (double t = std::ceil(h.low / tick - 1e-9) * tick; t <= h.high + tick * 1e-9; t += tick)
        p.drawLine(QPointF(x(t), fr.boxes.top()), QPointF(x(t), fr.bars.bottom()));

    // The box plots.
    for (std::size_t i = 0; i < f->sets.size(); ++i) {
        const PercentileSetFigures& s = f->sets[i];
        const QColor c = setColour(static_cast<int>(i));
        // The middle of the set's row: 17 pixels below the top for set 0, 51 for set 1.
        const double mid = fr.boxes.top() + (static_cast<double>(i) + 0.5) * kBoxRow;
        p.setPen(c.darker(115));
        p.drawText(QRect(kMargin, static_cast<int>(mid) - kBoxRow / 2, fr.label - 8, kBoxRow),
                   Qt::AlignRight | Qt::AlignVCenter,
                   fm.elidedText(s.name, Qt::ElideRight, fr.label - 8));
        const auto& pt = s.summary.points; // 5, 10, 25, 50, 75, 90, 95
        // Guards the fixed indices 0 to 6 used below, which hold only when there is one point for
        // each level.
        if (s.summary.reporting == 0 || pt.size() != kPercentileLevels.size()) {
            p.setPen(kText);
            p.drawText(QRectF(fr.boxes.left() + 6, mid - kBoxRow / 2.0, fr.boxes.width(), kBoxRow),
                       Qt::AlignLeft | Qt::AlignVCenter,
                       s.valid ? QStringLiteral("No building with a value")
                               : QStringLiteral("The criteria make no valid selection"));
            continue;
        }
        const double half = kBoxRow * 0.3;
        // Whiskers, with caps.
        p.setPen(QPen(c.darker(120), 1.3));
        // Two pieces that stop at the box, since its fill is translucent and a line drawn straight
        // through would show inside it.
        p.drawLine(QPointF(x(pt[0].value), mid), QPointF(x(pt[2].value), mid));
        p.drawLine(QPointF(x(pt[4].value), mid), QPointF(x(pt[6].value), mid));
        for (int k : {0, 6})
            p.drawLine(QPointF(x(pt[k].value), mid - half * 0.6),
                       QPointF(x(pt[k].value), mid + half * 0.6));
        // The box, the median's interval inside it and the median.
        const QRectF box(QPointF(x(pt[2].value), mid - half), QPointF(x(pt[4].value), mid + half));
        p.setPen(QPen(c.darker(120), 1.2));
        p.setBrush(faded(c, 60));
        p.drawRect(box);
        // An interval may be missing although the median is known; the box is then drawn without
        // shading.
        if (std::isfinite(pt[3].low) && std::isfinite(pt[3].high)) {
            p.setPen(Qt::NoPen);
            p.setBrush(faded(c, 150));
            p.drawRect(QRectF(QPointF(x(pt[3].low), mid - half * 0.55),
                              QPointF(x(pt[3].high), mid + half * 0.55)));
        }
        // Drawn after the box and the shading so that neither covers the median.
        p.setPen(QPen(c.darker(160), 2.4));
        p.drawLine(QPointF(x(pt[3].value), mid - half), QPointF(x(pt[3].value), mid + half));
        if (std::isfinite(s.summary.mean)) {
            const double m = x(s.summary.mean), r = 4;
            QPainterPath diamond;
            diamond.moveTo(m, mid - r);
            diamond.lineTo(m + r, mid);
            diamond.lineTo(m, mid + r);
            diamond.lineTo(m - r, mid);
            diamond.closeSubpath();
            p.setPen(QPen(c.darker(170), 1.2));
            p.setBrush(Qt::white);
            p.drawPath(diamond);
        }
        p.setBrush(Qt::NoBrush);
    }

    // The histogram: the base filled behind, the set over it as a filled outline.
    double most = 0;
    for (const auto& shares : h.shares)
        for (double v : shares)
            most = std::max(most, v);
    // Room at the top for the captions over the bars.
    const double yStep = roundStep(most * 1.1 * 100 / 4) / 100;
    const double yTop = std::max(yStep, std::ceil(most * 1.1 / yStep - 1e-9) * yStep);
    auto y = [&](double share) { return fr.bars.bottom() - share / yTop * fr.bars.height(); };
    p.setPen(QPen(kGridLine, 1));
    for (double t = yStep; t <= yTop + yStep * 1e-9; t += yStep)
        p.drawLine(QPointF(fr.bars.left(), y(t)), QPointF(fr.bars.right(), y(t)));
    // Counts down so that the base is painted first and the set over it. The index is signed
    // because the loop ends by passing below zero.
    for (int i = static_cast<int>(h.shares.size()) - 1; i >= 0; --i) {
        const QColor c = setColour(i);
        if (static_cast<std::size_t>(i) >= f->sets.size() ||
            f->sets[static_cast<std::size_t>(i)].summary.reporting == 0)
            continue;
        const std::vector<double>& shares = h.shares[static_cast<std::size_t>(i)];
        // One closed path instead of a rectangle per bin, so no lines are drawn down to the axis
        // between neighbouring bars. With low 0 and width 10, bin 3 runs from 30 to 40.
        QPainterPath outline;
        outline.moveTo(x(h.low), y(0));
        for (int b = 0; b < h.bins; ++b) {
            const double from = x(h.low + b * h.width), to = x(h.low + (b + 1) * h.width);
            const double top = y(shares[static_cast<std::size_t>(b)]);
            outline.lineTo(from, top);
            outline.lineTo(to, top);
        }
        outline.lineTo(x(h.high), y(0));
        outline.closeSubpath();
        if (i == 0) {
            p.setPen(QPen(c, 1.6));
            p.setBrush(faded(c, 50));
        } else {
            p.setPen(QPen(c.lighter(130), 1));
            p.setBrush(faded(c.lighter(150), 110));
        }
        p.drawPath(outline);
    }
    p.setBrush(Qt::NoBrush);

    // Axes: the histogram's shares at the left, the values under it.
    p.setPen(QPen(kAxisLine, 1));
    p.drawLine(fr.bars.bottomLeft(), fr.bars.bottomRight());
    p.drawLine(fr.bars.bottomLeft(), fr.bars.topLeft());
    p.setPen(kText);
    // Shares are fractions and the labels percent, so value and step are both multiplied by 100: a
    // step of 0.005 becomes 0.5 and gives labels such as "1.5%".
    for (double t = 0; t <= yTop + yStep * 1e-9; t += yStep)
        p.drawText(QRectF(kMargin, y(t) - fm.height() / 2.0, fr.label - 6, fm.height()),
                   Qt::AlignRight | Qt::AlignVCenter,
                   tickText(t * 100, yStep * 100) + QLatin1Char('%'));
    const double tickWidth = fm.horizontalAdvance(tickText(h.high, tick)) + 8;
    // The same start, step and end as the grid lines above; change both loops together or the
    // labels leave their lines.
    for (double t = std::ceil(h.low / tick - 1e-9) * tick; t <= h.high + tick * 1e-9; t += tick) {
        p.drawLine(QPointF(x(t), fr.bars.bottom()), QPointF(x(t), fr.bars.bottom() + 4));
        p.drawText(QRectF(x(t) - tickWidth / 2, fr.bars.bottom() + 5, tickWidth, fm.height()),
                   Qt::AlignHCenter | Qt::AlignTop, tickText(t, tick));
    }
    const int axisTitle = fr.bars.bottom() + 7 + fm.height();
    // A copy, as only the axis title takes a capital. The unit must not be empty, since its first
    // letter is indexed.
    QString unit = f->measure().unit;
    unit[0] = unit[0].toUpper();
    p.drawText(QRect(fr.plot.left(), axisTitle, fr.plot.width(), fm.height() + 4), Qt::AlignCenter,
               unit);
    // The histogram's own caption at its top left, what lies beyond the axis at its right.
    const QString shares = QStringLiteral("Share of ") + weight + QStringLiteral(" by value");
    const int sharesWidth = fm.horizontalAdvance(shares) + 12;
    p.drawText(QRect(fr.bars.left() + 6, fr.bars.top(), sharesWidth, fm.height() + 2),
               Qt::AlignLeft | Qt::AlignTop, shares);
    QStringList beyond;
    // Names only sets with something above the axis; a share of 0.0234 reads "2.3%". Both texts go
    // into one arg() call, so a "%1" inside a set's name is not taken for a placeholder.
    for (std::size_t i = 0; i < f->sets.size() && i < h.above.size(); ++i)
        if (h.above[i] > 0)
            beyond << QStringLiteral("%1% of %2")
                          .arg(tickText(h.above[i] * 100, 0.1),
                               fm.elidedText(f->sets[i].name, Qt::ElideMiddle, 160));
    // What is left beside the caption: bars 500 wide and a caption of 160 leave 324. At 40 pixels
    // or less the note is left out rather than cut to nothing.
    const int room = fr.bars.width() - sharesWidth - 16;
    if (!beyond.isEmpty() && room > 40)
        p.drawText(QRect(fr.bars.right() - room, fr.bars.top(), room - 4, fm.height() + 2),
                   Qt::AlignRight | Qt::AlignTop,
                   fm.elidedText(QStringLiteral("Beyond the axis: ") + beyond.join(u", "),
                                 Qt::ElideRight, room - 4));

    // The key.
    p.setPen(QColor(0x60, 0x60, 0x60));
    p.drawText(QRect(kMargin, height() - kMargin - kKeyRoom, width() - 2 * kMargin, kKeyRoom),
               Qt::AlignLeft | Qt::AlignVCenter,
               fm.elidedText(QStringLiteral("Box: 25th to 75th percentile \u00b7 line: median, "
                                            "shaded: its 95% interval \u00b7 whiskers: 5th and "
                                            "95th \u00b7 \u25c7 mean"),
                             Qt::ElideRight, width() - 2 * kMargin));
}

} // namespace kesta
