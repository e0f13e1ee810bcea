#include "graphs/chart_view.h"

#include "graphs/pointtip.h"

#include <QAreaSeries>
#include <QBarCategoryAxis>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QFontMetricsF>
#include <QGraphicsLayout>
#include <QGraphicsScene>
#include <QGraphicsSimpleTextItem>
#include <QGraphicsTextItem>
#include <QLegendMarker>
#include <QLineSeries>
#include <QLocale>
#include <QMouseEvent>
#include <QPainter>
#include <QStackedBarSeries>
#include <QToolTip>
#include <QVBoxLayout>
#include <QValueAxis>
#include <QWindow>
#include <cmath>

namespace kesta {

namespace {

// A category axis drops empty and repeated labels; trailing zero-width spaces keep them apart.
QStringList distinctLabels(const QStringList& labels) {
    QStringList out;
    for (const QString& l : labels) {
        QString t = l.isEmpty() ? QString(QChar(0x200B)) : l;
        while (out.contains(t))
            t += QChar(0x200B);
        out << t;
    }
    return out;
}

// A category label on lines of their own at its blanks and after a slash between words.
QString breakLabel(QString label) {
    label.replace(QLatin1Char(' '), QStringLiteral("<br>"));
    for (qsizetype i = label.size() - 2; i > 0; --i)
        if (label.at(i) == QLatin1Char('/') && label.at(i + 1).isLetter())
            label.insert(i + 1, QStringLiteral("<br>"));
    return label;
}

} // namespace

/// Qt's chart view lays its chart out anew at every size the view passes through (a window's
/// first showing, then its maximised size, a splitter dragged), and the owner lays it out once
/// more for its type. Here the owner sizes the chart, once, as it lays out the type.
class ChartView::SizedView final : public QChartView {
public:
    SizedView(QChart* chart, ChartView* owner) : QChartView(chart, owner), m_owner(owner) {}

protected:
    void resizeEvent(QResizeEvent* e) override {
        // The owner's own resize follows and lays the type out; paints wait for it.
        QGraphicsView::resizeEvent(e);
        m_owner->m_fontsDue = true;
    }
    // The chart is a stop of the Tab order and has no frame to show the focus by. It shows the
    // focus the keyboard brought, not the focus of a click (a double click zooms it).
    void paintEvent(QPaintEvent* e) override {
        QChartView::paintEvent(e);
        if (hasFocus() && m_keyFocus) {
            QPainter p(viewport());
            drawFocusFrame(&p, viewport()->rect(), palette());
        }
    }
    void focusInEvent(QFocusEvent* e) override {
        QChartView::focusInEvent(e);
        // A window coming back to the front gives the focus back as it was.
        if (e->reason() != Qt::ActiveWindowFocusReason && e->reason() != Qt::PopupFocusReason)
            m_keyFocus = e->reason() != Qt::MouseFocusReason;
        viewport()->update();
    }
    void focusOutEvent(QFocusEvent* e) override {
        QChartView::focusOutEvent(e);
        viewport()->update();
    }

private:
    ChartView* m_owner;
    bool m_keyFocus = false;
};

AxisRange valueAxisRange(double lo, double hi) {
    lo = std::min(lo, 0.0);
    hi = std::max(hi, 0.0);
    if (hi - lo <= 0)
        return {0.0, 1.0, 5};
    const double step = std::pow(10.0, std::floor(std::log10((hi - lo) / 4)));
    double nice = step;
    for (double m : {1.0, 2.0, 2.5, 5.0, 10.0})
        if ((hi - lo) / (step * m) <= 5) {
            nice = step * m;
            break;
        }
    const double bottom = std::floor(lo / nice) * nice, top = std::ceil(hi / nice) * nice;
    return {bottom, top, std::max(2, int(std::lround((top - bottom) / nice)) + 1)};
}

QString valueAxisFormat(double top) {
    if (top >= 100)
        return QStringLiteral("%.0f");
    if (top >= 10)
        return QStringLiteral("%.1f");
    if (top >= 1)
        return QStringLiteral("%.2f");
    return QStringLiteral("%.3f");
}

ChartView::ChartView(ChartModel& model, QWidget* parent) : QWidget(parent), m_model(model) {
    setObjectName(model.name());
    m_chart = new QChart;
    m_chart->setAnimationOptions(QChart::NoAnimation);
    m_chart->setBackgroundRoundness(0);
    // The theme's background is a gradient from white to white: plain white is the same
    // picture, filled without working out a gradient for every pixel.
    m_chart->setBackgroundBrush(Qt::white);
    m_chart->legend()->setVisible(false);
    m_chart->layout()->setContentsMargins(0, 0, 0, 0);
    m_view = new SizedView(m_chart, this);
    m_view->setRenderHint(QPainter::Antialiasing);
    m_view->setFrameShape(QFrame::NoFrame);
    m_view->viewport()->installEventFilter(this);
    m_chart->installEventFilter(this);
    auto* lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->addWidget(m_view);
    m_title = new QGraphicsSimpleTextItem(m_chart);
    m_caption = new QGraphicsSimpleTextItem(m_chart);
    m_axisX = new QBarCategoryAxis(this);
    m_axisY = new QValueAxis(this);
    m_chart->addAxis(m_axisX, Qt::AlignBottom);
    m_chart->addAxis(m_axisY, Qt::AlignLeft);
    // Value labels in the program's own number style: thousands grouped with ",".
    m_chart->setLocalizeNumbers(true);
    m_chart->setLocale(QLocale(QLocale::English, QLocale::UnitedStates));
    connect(m_chart, &QChart::geometryChanged, this, &ChartView::placeTitles);
    connect(&model, &ChartModel::drawn, this, &ChartView::redraw);
    connect(&model, &ChartModel::intervalsChanged, this, [this] {
        if (m_redraws > 0)
            placeWhiskers();
    });
    // Line thickness applies at once, like the size it comes with.
    connect(&model, &ChartModel::geometryChanged, this, [this] {
        if (m_redraws > 0 && m_thick != m_model.thickLines())
            applyPens();
    });
}

ChartView::~ChartView() {
    clearSeries();
    // Removing an axis hands it back without an owner, and setChart does not delete the old
    // chart: delete all three here.
    m_chart->removeAxis(m_axisX);
    m_chart->removeAxis(m_axisY);
    delete m_axisX;
    delete m_axisY;
    m_view->setChart(new QChart);
    delete m_chart;
}

bool ChartView::eventFilter(QObject* watched, QEvent* e) {
    if (watched == m_view->viewport() && e->type() == QEvent::MouseButtonDblClick) {
        e->accept();
        emit doubleClicked();
        return true;
    }
    // A change to the chart lays it out again when control is back in the event loop, at the
    // size it has then; a chart whose type is still to be laid out is laid out with its type,
    // at the size it is shown at.
    if (watched == m_chart && e->type() == QEvent::LayoutRequest && m_fontsDue)
        return true;
    // A hidden chart painted into an image is laid out as a shown one would be.
    if (watched == m_view->viewport() && e->type() == QEvent::Paint && m_fontsDue)
        applyFonts();
    return QWidget::eventFilter(watched, e);
}

void ChartView::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    layOutSoon();
}

void ChartView::showEvent(QShowEvent* e) {
    QWidget::showEvent(e);
    if (m_fontsDue)
        layOutSoon();
}

void ChartView::layOut() {
    // Laying out the type is most of a draw's cost; a hidden chart, often resized several
    // times while the window takes its shape, is laid out once, at the size it is shown at.
    if (isVisible())
        applyFonts();
    else
        m_fontsDue = true;
}

void ChartView::layOutSoon() {
    // A window taking its shape shows and resizes its charts several times in a row (the
    // first showing, the splitters' placing, the maximised size): the type is laid out once,
    // for the size the chart has when control is back in the event loop, or at its first
    // paint if that comes sooner.
    m_fontsDue = true;
    if (m_layOutQueued || !isVisible())
        return;
    m_layOutQueued = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            m_layOutQueued = false;
            settle();
        },
        Qt::QueuedConnection);
}

void ChartView::settle() {
    // A window not on screen yet takes its size from the platform when it gets there (a
    // maximised window): its chart is laid out when it is first painted.
    const QWindow* w = window()->windowHandle();
    if (m_fontsDue && isVisible() && w && w->isExposed())
        applyFonts();
}

QLineSeries* ChartView::addUnlistedLine() {
    auto* line = new QLineSeries;
    m_chart->addSeries(line);
    line->attachAxis(m_axisX);
    line->attachAxis(m_axisY);
    for (QLegendMarker* marker : m_chart->legend()->markers(line))
        marker->setVisible(false);
    return line;
}

void ChartView::removeWhiskers() {
    for (QLineSeries* w : m_whiskers) {
        m_chart->removeSeries(w);
        delete w;
    }
    m_whiskers.clear();
}

void ChartView::placeWhiskers() {
    const ChartModel& m = m_model;
    const bool shown = m_shape.kind == 3 && m.intervalsShown();
    if (!shown) {
        removeWhiskers();
    } else {
        while (static_cast<int>(m_whiskers.size()) > m_shape.points) {
            m_chart->removeSeries(m_whiskers.back());
            delete m_whiskers.back();
            m_whiskers.pop_back();
        }
        while (static_cast<int>(m_whiskers.size()) < m_shape.points) {
            QLineSeries* w = addUnlistedLine();
            const int point = static_cast<int>(m_whiskers.size()) + 1;
            connect(w, &QLineSeries::hovered, this,
                    [this, point](const QPointF&, bool on) { showTip(on, 1, point); });
            m_whiskers.push_back(w);
        }
    }
    double lo = m_lo, hi = m_hi;
    const QPen pen(QColor(0x2b, 0x2b, 0x2b), m.thickLines() ? 2.5 : 1.5);
    constexpr double kCap = 0.14; // half a cap's width, in bars
    for (int p = 1; p <= static_cast<int>(m_whiskers.size()); ++p) {
        QLineSeries* w = m_whiskers[static_cast<size_t>(p - 1)];
        if (w->pen() != pen)
            w->setPen(pen);
        const std::optional<ChartInterval> i = m.interval(1, p);
        if (!i) {
            w->clear();
            continue;
        }
        // One stroke: the lower cap, up the stem, the upper cap.
        const double x = p - 1;
        w->replace(QList<QPointF>{{x - kCap, i->low},
                                  {x + kCap, i->low},
                                  {x, i->low},
                                  {x, i->high},
                                  {x - kCap, i->high},
                                  {x + kCap, i->high}});
        lo = std::min(lo, i->low);
        hi = std::max(hi, i->high);
    }
    const AxisRange range = valueAxisRange(lo, hi);
    if (range.bottom != m_range.bottom || range.top != m_range.top ||
        range.ticks != m_range.ticks) {
        m_range = range;
        m_rangeDue = true;
        if (isVisible())
            applyRange();
    }
}

void ChartView::clearSeries() {
    removeWhiskers();
    // An area belongs to its upper edge's chart item: remove areas before their edges.
    for (QAreaSeries* a : m_areas) {
        m_chart->removeSeries(a);
        delete a;
    }
    m_areas.clear();
    for (auto* list : {&m_lines, &m_lowers, &m_segments}) {
        for (QLineSeries* l : *list) {
            if (l->chart())
                m_chart->removeSeries(l);
            delete l;
        }
        list->clear();
    }
    m_segmentOf.clear();
    if (m_bars) {
        m_chart->removeSeries(m_bars);
        delete m_bars;
        m_bars = nullptr;
        m_barSets.clear();
    }
}

void ChartView::rebuild(const Shape& s) {
    clearSeries();
    if (s.kind == 3) {
        m_bars = new QStackedBarSeries;
        m_bars->setBarWidth(0.7);
        for (int p = 1; p <= s.points; ++p) {
            auto* set = new QBarSet(QString());
            for (int i = 0; i < s.points; ++i)
                set->append(0.0);
            m_barSets.push_back(set);
            m_bars->append(set);
        }
        m_chart->addSeries(m_bars);
        m_bars->attachAxis(m_axisX);
        m_bars->attachAxis(m_axisY);
        connect(m_bars, &QStackedBarSeries::hovered, this,
                [this](bool on, int index, QBarSet*) { showTip(on, 1, index + 1); });
    } else {
        for (int set = 1; set <= s.sets; ++set) {
            auto* upper = new QLineSeries;
            m_lines.push_back(upper);
            if (s.kind == 6) {
                m_chart->addSeries(upper);
                upper->attachAxis(m_axisX);
                upper->attachAxis(m_axisY);
                upper->setPointsVisible(true);
                connect(upper, &QLineSeries::hovered, this,
                        [this, set](const QPointF& at, bool on) { showTip(on, set, at); });
                continue;
            }
            QLineSeries* lower = nullptr;
            if (set > 1) {
                lower = new QLineSeries;
                m_lowers.push_back(lower);
            }
            auto* area = new QAreaSeries(upper, lower);
            m_areas.push_back(area);
            m_chart->addSeries(area);
            area->attachAxis(m_axisX);
            area->attachAxis(m_axisY);
            connect(area, &QAreaSeries::hovered, this,
                    [this, set](const QPointF& at, bool on) { showTip(on, set, at); });
        }
    }
    m_shape = s;
}

void ChartView::update(const Shape& s) {
    const ChartModel& m = m_model;
    const QStringList labels = m.categories();
    m_labels = distinctLabels(labels); // the axis takes them in applyFonts
    bool anyLabel = false;
    for (const QString& l : labels)
        anyLabel = anyLabel || !l.isEmpty();
    m_axisX->setLabelsVisible(anyLabel);

    double lo = 0, hi = 0;
    QLegend* legend = m_chart->legend();
    if (s.kind == 3) {
        bool anyLegend = false;
        for (int p = 1; p <= s.points; ++p) {
            QBarSet* set = m_barSets[p - 1];
            const double v = m.value(1, p);
            // Each bar set holds its bar at its own index and zeros elsewhere; only the bar
            // itself can change.
            if (set->at(p - 1) != v)
                set->replace(p - 1, v);
            lo = std::min(lo, v);
            hi = std::max(hi, v);
            if (set->label() != m.legendText(p))
                set->setLabel(m.legendText(p));
            anyLegend = anyLegend || !m.legendText(p).isEmpty();
            if (set->color() != paletteColour(m.colour(p)))
                set->setColor(paletteColour(m.colour(p)));
        }
        legend->setVisible(anyLegend);
        legend->setAlignment(Qt::AlignRight);
    } else {
        std::vector<double> below(s.points, 0.0);
        for (int set = 1; set <= s.sets; ++set) {
            QList<QPointF> pts, lowPts;
            for (int p = 1; p <= s.points; ++p) {
                double v = m.value(set, p);
                if (s.kind == 8) {
                    lowPts << QPointF(p - 1, below[p - 1]);
                    v += below[p - 1];
                    below[p - 1] = v;
                }
                pts << QPointF(p - 1, v);
                lo = std::min(lo, v);
                hi = std::max(hi, v);
            }
            if (s.kind == 6) {
                placeRuns(set, pts);
                m_lines[set - 1]->setName(m.legendText(set));
            } else {
                m_lines[set - 1]->replace(pts);
                if (set > 1)
                    m_lowers[set - 2]->replace(lowPts);
                m_areas[set - 1]->setName(m.legendText(set));
                m_areas[set - 1]->setColor(paletteColour(set));
            }
        }
        legend->setVisible(s.sets > 0);
        legend->setAlignment(Qt::AlignBottom);
    }
    applyPens();
    // The value axis lays out its labels for every new range: a chart that cannot be seen takes
    // its range when its type is laid out, and its labels are laid out once, in that type.
    m_lo = lo;
    m_hi = hi;
    m_range = valueAxisRange(lo, hi);
    m_rangeDue = true;
    placeWhiskers();
    if (isVisible())
        applyRange();
    if (m_axisY->titleText() != m.axisTitle())
        m_axisY->setTitleText(m.axisTitle());
    m_axisY->setTitleVisible(!m.axisTitle().isEmpty());
}

void ChartView::applyRange() {
    if (!m_rangeDue)
        return;
    m_rangeDue = false;
    const auto [bottom, top, ticks] = m_range;
    // A new count of ticks lays the whole chart out again later; set before the range, the
    // range's own pass over the labels finds it already in place.
    m_axisY->setTickCount(ticks);
    m_axisY->setRange(bottom, top);
    // Setting a format, even the same one, invalidates the chart's layout.
    if (const QString format = valueAxisFormat(std::max(std::abs(bottom), std::abs(top)));
        m_axisY->labelFormat() != format)
        m_axisY->setLabelFormat(format);
}

void ChartView::placeRuns(int set, const QList<QPointF>& pts) {
    // A line has no gaps of its own: each run of points with data is a line of its own, the
    // first the one the legend names, the others without a legend entry of their own.
    const ChartModel& m = m_model;
    std::vector<QList<QPointF>> runs(1);
    for (int p = 1; p <= pts.size(); ++p) {
        if (m.hasValue(set, p))
            runs.back() << pts.at(p - 1);
        else if (!runs.back().isEmpty())
            runs.emplace_back();
    }
    if (runs.size() > 1 && runs.back().isEmpty())
        runs.pop_back();
    m_lines[set - 1]->replace(runs.front());
    std::size_t used = 0;
    for (std::size_t r = 1; r < runs.size(); ++r, ++used) {
        QLineSeries* seg = segment(set, used);
        seg->replace(runs[r]);
    }
    for (std::size_t i = 0; i < m_segments.size(); ++i)
        if (m_segmentOf[i].first == set && m_segmentOf[i].second >= used)
            m_segments[i]->clear();
}

QLineSeries* ChartView::segment(int set, std::size_t k) {
    for (std::size_t i = 0; i < m_segments.size(); ++i)
        if (m_segmentOf[i] == std::pair{set, k})
            return m_segments[i];
    QLineSeries* seg = addUnlistedLine();
    seg->setPointsVisible(true);
    connect(seg, &QLineSeries::hovered, this,
            [this, set](const QPointF& at, bool on) { showTip(on, set, at); });
    m_segments.push_back(seg);
    m_segmentOf.emplace_back(set, k);
    applyPens();
    return seg;
}

void ChartView::showTip(bool on, int set, const QPointF& at) {
    showTip(on, set, int(std::lround(at.x())) + 1);
}

void ChartView::showTip(bool on, int set, int point) {
    if (!on || point < 1 || point > m_model.pointCount()) {
        m_tip.clear();
        QToolTip::hideText();
        return;
    }
    m_tip = pointTip(m_model, set, point);
    QToolTip::showText(QCursor::pos(), m_tip, m_view);
}

void ChartView::applyPens() {
    const int thick = m_model.thickLines() ? 3 : 1;
    m_thick = m_model.thickLines();
    for (QBarSet* set : m_barSets) {
        const QPen pen(set->color().darker(130), thick);
        if (set->pen() != pen)
            set->setPen(pen);
    }
    for (size_t i = 0; i < m_lines.size() && m_areas.empty(); ++i)
        m_lines[i]->setPen(QPen(paletteColour(int(i) + 1), thick + 1));
    for (size_t i = 0; i < m_segments.size(); ++i)
        m_segments[i]->setPen(QPen(paletteColour(m_segmentOf[i].first), thick + 1));
    if (m_areas.empty())
        for (auto* list : {&m_lines, &m_segments})
            for (QLineSeries* l : *list)
                l->setMarkerSize(2.5 + thick);
    for (size_t i = 0; i < m_areas.size(); ++i)
        m_areas[i]->setPen(QPen(paletteColour(int(i) + 1).darker(130), thick));
}

void ChartView::applyFonts() {
    m_fontsDue = false;
    const ChartModel& m = m_model;
    // A text element's size is a percentage of the window's type, whatever the chart's size:
    // the chart's text reads as the text round it does.
    auto font = [&](int element) {
        QFont f = QWidget::font();
        f.setPointSizeF(f.pointSizeF() * std::max(m.textSize(element), 10) / 100.0);
        f.setBold(m.textStyle(element) == 2);
        return f;
    };
    // Long titles shrink until they fit the chart's width.
    QFont tf = font(1);
    const double room = std::max(50.0, width() - 12.0);
    m_title->setText(m.title());
    m_title->setFont(tf);
    while (m_title->boundingRect().width() > room && tf.pointSizeF() > 6) {
        tf.setPointSizeF(tf.pointSizeF() - 0.5);
        m_title->setFont(tf);
    }
    QFont cf = font(2);
    cf.setBold(false);
    m_caption->setText(m.caption());
    m_caption->setFont(cf);
    while (m_caption->boundingRect().width() > room && cf.pointSizeF() > 5.5) {
        cf.setPointSizeF(cf.pointSizeF() - 0.5);
        m_caption->setFont(cf);
    }
    const QFont lf = font(3);
    if (m_axisY->labelsFont() != lf)
        m_axisY->setLabelsFont(lf);
    QFont af = lf;
    af.setBold(false);
    af.setPointSizeF(lf.pointSizeF() * 0.9);
    if (m_axisY->titleFont() != af)
        m_axisY->setTitleFont(af);
    applyRange();
    const int top = int((m.title().isEmpty() ? 0 : m_title->boundingRect().height()) +
                        (m.caption().isEmpty() ? 0 : m_caption->boundingRect().height()) + 6);
    m_chart->setMargins(QMargins(4, top, 6, 2));
    // A legend beside the bars lists every entry: its font shrinks until all of them fit.
    QFont gf = font(4);
    gf.setBold(false);
    QLegend* legend = m_chart->legend();
    if (legend->alignment() == Qt::AlignRight) {
        const int entries = static_cast<int>(m_barSets.size());
        const double room = height() - top - 8.0;
        while (gf.pointSizeF() > 5 && entries * (QFontMetricsF(gf).height() + 8.5) > room)
            gf.setPointSizeF(gf.pointSizeF() - 0.25);
    }
    if (legend->font() != gf) {
        legend->setFont(gf);
        legend->layout()->invalidate();
    }
    // A legend taller than the chart would have grown it past the view; keep it the view's size.
    // The view fills this widget without a frame; a hidden view has not heard of its new size
    // yet, so take this widget's.
    if (m_chart->size() != QSizeF(size()))
        m_chart->resize(size());
    // What Qt's view does when it sizes the chart: the view no smaller than the chart can be,
    // and the scene shown from the chart's corner.
    const QSize least = m_chart->minimumSize().toSize().expandedTo(m_view->minimumSize());
    if (m_view->minimumSize() != least)
        m_view->setMinimumSize(least);
    const QSize most = m_view->maximumSize().boundedTo(m_chart->maximumSize().toSize());
    if (m_view->maximumSize() != most)
        m_view->setMaximumSize(most);
    if (m_view->sceneRect() != m_chart->geometry())
        m_view->setSceneRect(m_chart->geometry());
    // The plot area these fonts leave (the value labels' width takes from it). Every change
    // above invalidates the layout; activating a valid one costs nothing.
    m_chart->layout()->activate();
    // Category labels that do not fit side by side break at their blanks, in smaller type if
    // need be, or else stand on end.
    const double plot =
        m_chart->plotArea().width() > 0 ? m_chart->plotArea().width() : width() - 60.0;
    // The same labels in the same type on a chart of the same size are placed as before, and
    // measuring them again would only say so.
    const LabelFit fit{m_labels, lf, m_chart->size(), plot};
    if (fit == m_fit) {
        placeTitles();
        return;
    }
    m_fit = fit;
    // The axis gives each label its share less a padding on both sides and the text margins.
    const double cell = plot / std::max<qsizetype>(1, m_labels.size()) - 20;
    if (m_widths.size() > 4096)
        m_widths.clear();
    auto widest = [this](const QStringList& labels, const QFont& f) {
        const QFontMetricsF fm(f);
        const QString type = f.key() + QChar(0x1f);
        double w = 0;
        for (const QString& c : labels)
            for (const QString& line : c.split(QStringLiteral("<br>"))) {
                const QString key = type + line;
                auto it = m_widths.constFind(key);
                if (it == m_widths.constEnd())
                    it = m_widths.insert(key, fm.horizontalAdvance(line));
                w = std::max(w, *it);
            }
        return w;
    };
    struct Labels {
        QStringList texts;
        QFont font;
        int angle;
    };
    std::vector<Labels> tries{{m_labels, lf, 0}};
    QStringList broken;
    for (const QString& c : m_labels)
        broken << breakLabel(c);
    QFont small = lf;
    while (widest(broken, small) > cell && small.pointSizeF() > 6.5)
        small.setPointSizeF(small.pointSizeF() - 0.25);
    if (broken != m_labels)
        tries.push_back({broken, small, 0});
    // Slanted labels stand clear of each other while a bar's room holds their slanted height.
    const bool slant = QFontMetricsF(lf).height() * 1.5 <= cell + 20;
    if (slant)
        tries.push_back({m_labels, lf, -45});
    tries.push_back({m_labels, lf, -90});
    // The first that the measure says fits, or the next when the axis still cuts a label.
    std::size_t first = 0;
    if (widest(m_labels, lf) > cell)
        first = widest(broken, small) <= cell + 14 && broken != m_labels
                    ? 1
                    : tries.size() - (slant ? 2 : 1);
    for (std::size_t i = first; i < tries.size(); ++i) {
        const Labels& t = tries[i];
        if (m_axisX->labelsFont() != t.font)
            m_axisX->setLabelsFont(t.font);
        // One change of the categories, not an empty axis laid out on the way.
        if (m_axisX->categories() != t.texts)
            m_axisX->setCategories(t.texts);
        if (m_axisX->labelsAngle() != t.angle)
            m_axisX->setLabelsAngle(t.angle);
        // The axis would cut a slanted label to its bar's width; slanted labels keep clear of
        // each other by their angle.
        if (m_axisX->truncateLabels() != (t.angle != -45))
            m_axisX->setTruncateLabels(t.angle != -45);
        // Lay the chart out now: left to the event loop, labels that just changed angle or
        // lines keep the places of their old shape until the next pass, at uneven heights.
        m_chart->layout()->activate();
        if (!labelsCut())
            break;
    }
    placeTitles();
}

bool ChartView::labelsCut() const {
    // The axis draws its labels as text items under the plot area and ends a cut one "...".
    if (!m_axisX->labelsVisible())
        return false;
    // It also leaves out a label that would stand past either end of the axis or over its
    // neighbour: a label missing is as bad as a label cut.
    const QRectF plot = m_chart->mapRectToScene(m_chart->plotArea());
    qsizetype shown = 0;
    for (QGraphicsItem* item : m_chart->scene()->items()) {
        auto* t = dynamic_cast<QGraphicsTextItem*>(item);
        if (t && t->isVisible() && !m_chart->legend()->isAncestorOf(t) &&
            t->sceneBoundingRect().top() >= plot.bottom()) {
            if (t->toPlainText().endsWith(QLatin1String("...")))
                return true;
            ++shown;
        }
    }
    return shown < m_axisX->count();
}

void ChartView::placeTitles() {
    const double w = width();
    m_title->setPos((w - m_title->boundingRect().width()) / 2, 3);
    m_caption->setPos((w - m_caption->boundingRect().width()) / 2,
                      3 + m_title->boundingRect().height());
    m_caption->setVisible(!m_model.caption().isEmpty());
}

ChartView::Drawn ChartView::drawnNow() const {
    const ChartModel& m = m_model;
    Drawn d;
    d.shape = {m.kind(), m.pointCount(), m.kind() == 3 ? 1 : m.setCount()};
    d.title = m.title();
    d.caption = m.caption();
    d.axisTitle = m.axisTitle();
    d.thick = m.thickLines();
    for (int e = 1; e <= 4; ++e)
        d.text.insert(d.text.end(), {m.textSize(e), m.textStyle(e)});
    for (int p = 1; p <= std::max(m.pointCount(), m.setCount()); ++p)
        d.legends << m.legendText(p);
    for (int p = 1; p <= m.pointCount(); ++p) {
        d.labels << m.pointLabel(p);
        d.colours.push_back(m.colour(p));
        for (int set = 1; set <= m.setCount(); ++set) {
            d.values.push_back(m.value(set, p));
            d.gaps.push_back(!m.hasValue(set, p));
        }
    }
    d.size = size();
    return d;
}

QWidget* ChartView::focusable() const {
    return m_view;
}

void ChartView::redraw() {
    ++m_redraws;
    // Show New Set draws the chart, then the display of the stored set draws it again from the
    // same figures: the second draw would lay out the same chart once more.
    Drawn now = drawnNow();
    if (now == m_drawn)
        return;
    const ChartModel& m = m_model;
    Shape s{m.kind(), m.pointCount(), m.kind() == 3 ? 1 : m.setCount()};
    if (!(s == m_shape))
        rebuild(s);
    update(s);
    layOut();
    m_drawn = std::move(now);
}

} // namespace kesta
