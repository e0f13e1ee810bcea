/*
 * Shows one figure with its sampling error in the most detailed layout that fits the space this
 * widget is given. Hover, focus and grid selection settle a place; sync() looks up the figure
 * there, fills the labels of every layout at once and calls arrange(), which measures the layouts
 * from roomiest to tightest and shows the first that fits. Changes to the data go through
 * syncSoon(), so that a burst of them costs one sync. The two picture classes paint what sync()
 * hands them and look nothing up themselves.
 */
#include "results/details_view.h"

#include "core/elided_view.h"
#include "graphs/chart_view.h"
#include "results/results_view.h"
#include "results/shading.h"

#include <QEvent>
#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPainter>
#include <QResizeEvent>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

namespace kesta {

/// The 95% interval of a figure on a scale that starts at zero: the interval as a bar, the
/// estimate as a mark across it, the scale's round values under it.
class IntervalPicture final : public QWidget {
public:
    explicit IntervalPicture(QWidget* parent) : QWidget(parent) {
        setObjectName(QStringLiteral("interval"));
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        setToolTip(QStringLiteral("The 95% interval of the estimate, with the estimate marked"));
    }
    // Values that are not finite may be passed: they are stored as they are, and the next paint
    // then leaves the picture blank.
    void setFigure(double estimate, double low, double high) {
        m_estimate = estimate;
        m_low = low;
        m_high = high;
        update();
    }
    // The height follows from paintEvent: the scale line lies at 4 + 12 + 5 = 21 and its labels
    // begin 4 below it, at 25, so they end at 25 plus the font height, within the 26 added here.
    // Change the two together.
    QSize sizeHint() const override { return {240, fontMetrics().height() + 26}; }
    QSize minimumSizeHint() const override { return {160, fontMetrics().height() + 26}; }

protected:
    void paintEvent(QPaintEvent*) override {
        if (!std::isfinite(m_low) || !std::isfinite(m_high) || !std::isfinite(m_estimate))
            return;
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QFontMetrics fm = fontMetrics();
        // Zero is always offered to the low end, so a figure of 1,200 with an interval of 400 to
        // 2,000 is drawn from zero; a negative low limit extends the scale below it.
        const AxisRange axis =
            valueAxisRange(std::min({0.0, m_low, m_estimate}), std::max({m_high, m_estimate}));
        // The ticks include both ends of the scale, so there is one gap fewer than ticks; the max
        // keeps a single tick from dividing by zero.
        const double step = (axis.top - axis.bottom) / std::max(1, axis.ticks - 1);
        // Decimals come from the size of the step: 500 needs none, 0.2 gives 0.699 and so one,
        // 0.05 gives 1.301 and so two. The 1e-9 keeps rounding noise in the logarithm of a step
        // such as 0.1 from lifting an exact 1 to 2.
        const int decimals = step >= 1 ? 0 : int(std::ceil(-std::log10(step) - 1e-9));
        static const QLocale english(QLocale::English, QLocale::UnitedStates);
        QStringList labels;
        for (int i = 0; i < axis.ticks; ++i)
            labels << english.toString(axis.bottom + i * step, 'f', decimals);
        // Half of the end labels stand beyond the ends of the scale.
        const int pad =
            std::max(fm.horizontalAdvance(labels.front()), fm.horizontalAdvance(labels.back())) /
                2 +
            2;
        const double x0 = pad, x1 = width() - pad;
        // Maps a value linearly to a pixel, the bottom of the scale at x0 and its top at x1. The
        // axis, the bar and the mark all go through it, so they cannot drift apart.
        auto at = [&](double v) {
            return x0 + (v - axis.bottom) / (axis.top - axis.bottom) * (x1 - x0);
        };
        const double barTop = 4, barHeight = 12, line = barTop + barHeight + 5;

        p.setPen(QPen(palette().color(QPalette::Mid), 1));
        p.drawLine(QPointF(x0, line), QPointF(x1, line));
        // Starts far to the left so that the first label is written. A later label is left out
        // unless it begins more than 6 pixels after the last one written; its tick is drawn all
        // the same.
        double lastRight = -1e9;
        p.setPen(palette().color(QPalette::WindowText));
        for (int i = 0; i < axis.ticks; ++i) {
            const double x = at(axis.bottom + i * step);
            p.drawLine(QPointF(x, line), QPointF(x, line + 3));
            const int w = fm.horizontalAdvance(labels.at(i));
            const QRectF r(x - w / 2.0, line + 4, w, fm.height());
            if (r.left() > lastRight + 6) {
                p.drawText(r, Qt::AlignCenter, labels.at(i));
                lastRight = r.right();
            }
        }
        const QColor band = paletteColour(9), mark = paletteColour(1);
        // At least 2 pixels wide, so an interval whose limits fall together can still be seen. The
        // estimate's mark is drawn after the bar to lie on top of it, and runs from 1 to 19, just
        // clear of the scale line at 21.
        const QRectF bar(at(m_low), barTop, std::max(2.0, at(m_high) - at(m_low)), barHeight);
        p.setPen(QPen(band.darker(125), 1));
        p.setBrush(band.lighter(130));
        p.drawRect(bar);
        p.setPen(QPen(mark, 2.5, Qt::SolidLine, Qt::FlatCap));
        const double x = at(m_estimate);
        p.drawLine(QPointF(x, barTop - 3), QPointF(x, barTop + barHeight + 3));
    }

private:
    double m_estimate = 0, m_low = 0, m_high = 0;
};

/// The RSEs of the figures of one column, a bar each against the lines of 25% and 50%, coloured
/// as the grids shade them; the figure the pane is about stands out.
class ColumnPicture final : public QWidget {
public:
    static constexpr int kRows = 7; // the most figures a column has

    explicit ColumnPicture(QWidget* parent) : QWidget(parent) {
        setObjectName(QStringLiteral("column"));
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }
    // A repaint is enough here: the size of the picture depends on the headings and the font, not
    // on the figures, so a new column asks for no new layout.
    void setFigures(std::vector<ColumnFigure> figures) {
        m_figures = std::move(figures);
        update();
    }
    const std::vector<ColumnFigure>& figures() const { return m_figures; }
    /// Every heading a column can show, for a width that suits them all.
    void setHeadings(const QStringList& all) {
        int widest = 0;
        // Measured in bold because the current figure's heading is drawn bold, and any of the
        // headings may become the current one.
        const QFontMetrics bold(boldFont());
        for (const QString& h : all)
            widest = std::max(widest, bold.horizontalAdvance(h));
        // sync() calls this each time, also while the mouse moves from cell to cell; leaving early
        // when the width is unchanged spares the layout a new pass.
        if (widest == m_headingWidth)
            return;
        m_headingWidth = widest;
        updateGeometry();
    }
    QSize sizeHint() const override { return minimumSizeHint(); }
    QSize minimumSizeHint() const override {
        // Across: the headings, a gap of 8, at least 90 for the bars, another 8 and the
        // percentages. Down: one row for the 25% and 50% labels and then kRows rows, however many
        // figures the column really has, so the height stays put.
        return {m_headingWidth + 8 + 90 + 8 + percentWidth(), (kRows + 1) * rowHeight()};
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        const QFontMetrics fm = fontMetrics();
        const int rh = rowHeight();
        const int barLeft = m_headingWidth + 8, barRight = width() - percentWidth() - 8;
        // The scale reaches at least 60, which keeps the 50% line inside it, and otherwise the
        // next ten above the largest RSE: 73.2 gives 80. RSEs that are not finite are passed over,
        // since one of them would spoil the scale for the rest.
        double top = 60;
        for (const ColumnFigure& f : m_figures)
            if (std::isfinite(f.rse))
                top = std::max(top, std::ceil(f.rse / 10) * 10);
        auto at = [&](double rse) { return barLeft + (barRight - barLeft) * rse / top; };
        // The lines of 25% and 50% with their values over the first row.
        p.setPen(palette().color(QPalette::WindowText));
        for (double line : {25.0, 50.0}) {
            const QString t = QString::number(line) + QLatin1Char('%');
            const int w = fm.horizontalAdvance(t);
            p.drawText(QRectF(at(line) - w / 2.0, 0, w, rh), Qt::AlignCenter, t);
        }
        p.setPen(QPen(palette().color(QPalette::Mid), 1, Qt::DashLine));
        for (double line : {25.0, 50.0})
            p.drawLine(QPointF(at(line), rh), QPointF(at(line), rh * (kRows + 1)));
        p.setPen(QPen(palette().color(QPalette::Mid), 1));
        p.drawLine(QPointF(barLeft, rh), QPointF(barLeft, rh * (kRows + 1)));
        // Rows past kRows are not drawn, as the widget has no height for them. Row i is drawn one
        // row lower because the labels of the two lines take the first.
        for (size_t i = 0; i < m_figures.size() && i < size_t(kRows); ++i) {
            const ColumnFigure& f = m_figures[i];
            const int y = rh * int(i + 1);
            if (f.current)
                p.fillRect(QRect(0, y, width(), rh), QColor(0xe3, 0xec, 0xf7));
            p.setFont(f.current ? boldFont() : font());
            p.setPen(palette().color(QPalette::WindowText));
            p.drawText(QRect(0, y, m_headingWidth, rh), Qt::AlignLeft | Qt::AlignVCenter,
                       f.heading);
            p.drawText(QRect(barRight + 8, y, percentWidth(), rh),
                       Qt::AlignRight | Qt::AlignVCenter, f.rseText);
            // A figure without a usable RSE keeps its heading and its text, already drawn above,
            // and gets no bar.
            if (!std::isfinite(f.rse))
                continue;
            // Flagged figures take the colour the grids shade them with; the others take the fill
            // of the interval bar. A bar is at least 1 pixel wide, so an RSE of zero still leaves
            // a trace.
            const QColor fill = f.flag > 0 ? shadingColour(f.flag) : paletteColour(9).lighter(130);
            const QRectF bar(barLeft, y + 3, std::max(1.0, at(std::min(f.rse, top)) - barLeft),
                             rh - 6);
            p.setPen(QPen(fill.darker(140), 1));
            p.setBrush(fill);
            p.drawRect(bar);
        }
    }

private:
    QFont boldFont() const {
        QFont f = font();
        f.setBold(true);
        return f;
    }
    // Taken from the bold font for every row, so rows do not shift when another figure becomes the
    // current one.
    int rowHeight() const { return QFontMetrics(boldFont()).height() + 3; }
    int percentWidth() const {
        return QFontMetrics(boldFont()).horizontalAdvance(QStringLiteral("888.8%"));
    }
    std::vector<ColumnFigure> m_figures;
    int m_headingWidth = 120;
};

namespace {

// One value of the pane and its place in each of the three tables makeValues() builds. The degrees
// of freedom, for example, stand in row 4 of the one-column form, in row 3 of the right column of
// the two-column form and in row 1, second column, of the three-column form. The name is the key
// under which sync() and value() find the label, so it must match theirs.
struct ValueRow {
    const char* name;
    const char* caption;
    int row;        // in the one-column form
    int shortRow;   // in the two-column form
    bool shortLeft; // in its left column
    int briefRow;   // in the three-column form
    int briefCol;   // its column there
};
// The two- and three-column forms keep the degrees of freedom beside the interval they belong
// to.
const ValueRow kValues[] = {{"estimate", "Estimate", 0, 0, true, 0, 0},
                            {"se", "Standard error", 1, 1, true, 0, 1},
                            {"rse", "RSE", 2, 2, true, 0, 2},
                            {"interval", "95% interval", 3, 3, true, 1, 0},
                            {"df", "Degrees of freedom", 4, 3, false, 1, 1},
                            {"n", "Surveyed buildings", 5, 0, false, 2, 0},
                            {"deff", "Design effect", 6, 1, false, 2, 1}};

QFont boldOf(QFont f) {
    f.setBold(true);
    return f;
}

// The widest text a value can have, so that the room a form needs is the same for every figure.
QString widestSample(const QString& name) {
    if (name == QLatin1String("interval"))
        return QStringLiteral("88,888 to 88,888");
    if (name == QLatin1String("rse"))
        return QStringLiteral("888.8%");
    return QStringLiteral("888,888");
}

} // namespace

DetailsView::DetailsView(Context& ctx, PanelView* panel, GridsView* grids, QWidget* parent)
    : QWidget(parent), m_ctx(ctx), m_grids(grids) {
    setObjectName(QStringLiteral("details"));
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);

    // The pane is a plain child and this widget has no layout, so the pane's minimum size does not
    // push on the surroundings; arrange() places it by hand.
    m_pane = new QFrame(this);
    m_pane->setObjectName(QStringLiteral("figuredetails"));
    m_pane->setFrameShape(QFrame::StyledPanel);
    m_pane->setFont(gridFont());
    m_pane->setAutoFillBackground(true);
    QPalette pal = m_pane->palette();
    pal.setColor(QPalette::Window, QColor(0xf7, 0xf8, 0xfa));
    m_pane->setPalette(pal);
    m_pane->setToolTip(QStringLiteral("The figure you point at in the grids or the panel, or "
                                      "else the one you selected, with its sampling error"));
    auto* lay = new QVBoxLayout(m_pane);
    lay->setContentsMargins(8, 5, 8, 5);
    lay->setSpacing(2);
    m_title = new QLabel(m_pane);
    m_title->setObjectName(QStringLiteral("detailsTitle"));
    m_title->setFont(boldOf(gridFont()));
    m_subtitle = new QLabel(m_pane);
    m_subtitle->setObjectName(QStringLiteral("detailsSubtitle"));
    m_subtitle->setFont(boldOf(gridFont()));
    m_words = new QLabel(m_pane);
    m_words->setObjectName(QStringLiteral("detailsWords"));
    m_hint = new QLabel(m_pane);
    m_hint->setObjectName(QStringLiteral("detailsHint"));
    m_hint->setWordWrap(true);
    m_hint->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // The one-line form: the figure's name takes what its values leave.
    m_line = new QWidget(m_pane);
    m_line->setObjectName(QStringLiteral("detailsLine"));
    auto* lineRow = new QHBoxLayout(m_line);
    lineRow->setContentsMargins(0, 0, 0, 0);
    lineRow->setSpacing(8);
    m_lineName = new ElidedLabel(m_line);
    m_lineName->setObjectName(QStringLiteral("lineName"));
    m_lineValues = new QLabel(m_line);
    m_lineValues->setObjectName(QStringLiteral("lineValues"));
    m_lineValues->setFont(boldOf(gridFont()));
    // Room is kept for a sample estimate and interval, so the width of the one-line form does not
    // hang on the figure; the name beside it takes the rest and is cut short where needed.
    m_lineValues->setMinimumWidth(QFontMetrics(m_lineValues->font())
                                      .horizontalAdvance(QStringLiteral("888,888   95%: ") +
                                                         widestSample(QStringLiteral("interval"))));
    m_lineValues->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    lineRow->addWidget(m_lineName, 1);
    lineRow->addWidget(m_lineValues);
    // The three tables exist side by side for good and hold the same values; changing form means
    // showing another one, never rebuilding labels.
    m_brief = makeValues(Form::Brief);
    m_compact = makeValues(Form::Compact);
    m_full = makeValues(Form::Full);
    m_picture = new IntervalPicture(m_pane);
    m_footnote = new QLabel(QStringLiteral("Design effect: against a simple random sample of "
                                           "all records"),
                            m_pane);
    m_footnote->setObjectName(QStringLiteral("detailsFootnote"));
    m_footnote->setWordWrap(true);
    QPalette quiet = m_footnote->palette();
    quiet.setColor(QPalette::WindowText, QColor(0x55, 0x5b, 0x63));
    m_footnote->setPalette(quiet);
    m_words->setPalette(quiet);
    m_picture->setContentsMargins(0, 4, 0, 0);
    m_columnTitle = new QLabel(m_pane);
    m_columnTitle->setObjectName(QStringLiteral("detailsColumnTitle"));
    m_columnTitle->setContentsMargins(0, 6, 0, 0);
    m_column = new ColumnPicture(m_pane);
    lay->addWidget(m_line);
    lay->addWidget(m_title);
    lay->addWidget(m_subtitle);
    lay->addWidget(m_words);
    lay->addWidget(m_hint);
    lay->addWidget(m_brief.widget);
    lay->addWidget(m_compact.widget);
    lay->addWidget(m_full.widget);
    lay->addWidget(m_footnote);
    lay->addWidget(m_picture);
    lay->addWidget(m_columnTitle);
    lay->addWidget(m_column);
    // Takes up spare height, so the parts stay together at the top when the pane is taller than
    // its form needs.
    lay->addStretch(1);
    // Two heading lines whatever the figure, so that the room needed stays the same.
    const int line = QFontMetrics(m_title->font()).height();
    m_title->setMinimumHeight(line);
    m_subtitle->setMinimumHeight(line);

    // Pointing at a figure shows it; leaving the grids or the panel goes back to the selection.
    for (QLineEdit* box : panel->findChildren<QLineEdit*>()) {
        for (int b = 0; b < kPanelBoxes; ++b)
            if (box->objectName() == QLatin1String(panelBoxName(static_cast<PanelBox>(b))))
                m_panelBoxes[box] = static_cast<PanelBox>(b);
        box->installEventFilter(this);
    }
    auto watch = [this](int g) {
        GridView* grid = m_grids->grid(g);
        // The view emits entered() while no button is held only if mouse tracking is on. The
        // filter goes on the viewport, since that is the widget the mouse enters and leaves.
        grid->setMouseTracking(true);
        grid->viewport()->installEventFilter(this);
        connect(grid, &QAbstractItemView::entered, this, [this, g](const QModelIndex& i) {
            pointAt(FigurePlace::cell(g, i.row(), i.column()));
        });
    };
    for (int g = 0; g < 3; ++g)
        if (grids->made(g))
            watch(g);
    connect(grids, &GridsView::gridMade, this, watch); // a grid is made when first shown
    connect(grids, &QTabWidget::currentChanged, this, [this] { selectFrontGrid(); });
    // A change of selection in a grid behind the front one is passed over here; it is read when
    // its tab comes to the front, through currentChanged.
    connect(&ctx.st, &MainState::gridSelectionChanged, this, [this](int g) {
        if (g == m_grids->currentIndex())
            selectFrontGrid();
    });
    // The sampling errors of a new set, and a routine that writes the grids' headings one by
    // one (a heading names the figure), are followed by one sync, once control is back in the
    // event loop: Show New Set changes both several times.
    connect(&ctx.st, &MainState::reliabilityChanged, this, &DetailsView::syncSoon);
    // Row 0 and column 0 hold the headings. Changes to other cells are not followed here, so they
    // cost nothing.
    connect(&ctx.st, &MainState::cellChanged, this, [this](int, int r, int c) {
        if (r == 0 || c == 0)
            syncSoon();
    });
    // Must come last: it runs the first sync(), which writes to the labels and pictures made
    // above.
    selectFrontGrid();
}

QStringList DetailsView::rowHeadings() const {
    QStringList headings;
    for (int i = 0; i < 5; ++i)
        headings << panelFigureName(i);
    // Rows start at 1 because row 0 holds the column headings. Repeated headings do no harm, as
    // just the widest of the list counts.
    for (int g = 0; g < 3; ++g)
        for (int r = 1; r < m_ctx.st.grid(g).rows(); ++r)
            headings << m_ctx.st.grid(g).cell(r, 0);
    return headings;
}

const std::vector<ColumnFigure>& DetailsView::column() const {
    return m_column->figures();
}

DetailsView::Values DetailsView::makeValues(Form form) {
    const bool twoColumns = form == Form::Compact;
    const bool brief = form == Form::Brief;
    Values v;
    v.widget = new QWidget(m_pane);
    v.widget->setObjectName(brief        ? QStringLiteral("detailsBrief")
                            : twoColumns ? QStringLiteral("detailsCompact")
                                         : QStringLiteral("detailsFull"));
    auto* grid = new QGridLayout(v.widget);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(8);
    grid->setVerticalSpacing(2);
    const QFont bold = boldOf(gridFont());
    const QFontMetrics boldFm(bold);
    for (const ValueRow& row : kValues) {
        const int at = brief ? row.briefRow : twoColumns ? row.shortRow : row.row;
        // Each caption and value pair takes two grid columns and the third is a spacer, so pairs
        // begin at 0, 3 and 6. The RSE in the three-column form has briefCol 2: caption in column
        // 6, value in 7, which leaves 8 for the swatch and 9 to stretch.
        const int c = brief ? 3 * row.briefCol : twoColumns && !row.shortLeft ? 3 : 0;
        auto* caption = new QLabel(QLatin1String(row.caption), v.widget);
        auto* value = new QLabel(v.widget);
        value->setObjectName(QLatin1String(row.name));
        value->setFont(bold);
        value->setMinimumWidth(boldFm.horizontalAdvance(widestSample(QLatin1String(row.name))));
        grid->addWidget(caption, at, c);
        grid->addWidget(value, at, c + 1);
        v.labels[QLatin1String(row.name)] = value;
    }
    // How reliable, beside the RSE: the swatch of the grids' shading and its words.
    auto* flag = new QWidget(v.widget);
    auto* fl = new QHBoxLayout(flag);
    fl->setContentsMargins(0, 0, 0, 0);
    fl->setSpacing(4);
    v.swatch = new QLabel(flag);
    v.swatch->setFixedSize(16, 11);
    v.swatch->setAutoFillBackground(true);
    v.swatch->setFrameShape(QFrame::Box);
    v.reliability = new QLabel(flag);
    v.reliability->setObjectName(QStringLiteral("reliability"));
    // Reserves the width of this long wording, so a table does not grow or shrink as figures of
    // differing reliability are shown.
    v.reliability->setMinimumWidth(
        QFontMetrics(gridFont())
            .horizontalAdvance(QStringLiteral("RSE over 50%: use with caution")));
    fl->addWidget(v.swatch);
    fl->addWidget(v.reliability);
    fl->addStretch(1);
    if (brief) {
        // No room for the words: the swatch beside the RSE, the words its tooltip.
        v.reliability->hide();
        v.reliability->setMinimumWidth(0);
        grid->addWidget(flag, 0, 8);
        grid->setColumnMinimumWidth(2, 10);
        grid->setColumnMinimumWidth(5, 10);
        grid->setColumnStretch(9, 1);
    } else if (twoColumns) {
        // kValues leaves row 2 of the right half empty for this, which puts the wording level with
        // the RSE; it spans the caption and value columns there.
        grid->addWidget(flag, 2, 3, 1, 2);
        grid->setColumnMinimumWidth(2, 10);
        grid->setColumnStretch(5, 1);
    } else {
        grid->addWidget(flag, 2, 2);
        grid->setColumnStretch(3, 1);
    }
    return v;
}

// Makes the front grid's cell the selected place, replacing a panel box that had the focus. It may
// be a heading or an empty cell; sync() then finds no figure and shows the hint. A hovered place
// still goes first until the mouse leaves it.
void DetailsView::selectFrontGrid() {
    const int g = m_grids->currentIndex();
    if (g < 0)
        return;
    // The cell the user went to last, when it is in the selection; else the selection's first.
    const Grid::Range s = m_ctx.st.grid(g).selection();
    const QModelIndex current = m_grids->grid(g)->currentIndex();
    const bool inside = current.isValid() && current.row() >= s.row1 && current.row() <= s.row2 &&
                        current.column() >= s.col1 && current.column() <= s.col2;
    m_selected = inside ? FigurePlace::cell(g, current.row(), current.column())
                        : FigurePlace::cell(g, s.row1, s.col1);
    sync();
}

// Sets or clears the hovered place. Moving within the same cell ends at the comparison below, so
// just a real change of place costs a sync().
void DetailsView::pointAt(std::optional<FigurePlace> p) {
    // Headings are nothing to point at: the selection shows meanwhile.
    if (p && !p->isPanel() && (p->row < 1 || p->col < 1))
        p.reset();
    if (p == m_hover)
        return;
    m_hover = p;
    sync();
}

bool DetailsView::eventFilter(QObject* watched, QEvent* e) {
    const auto box = m_panelBoxes.find(watched);
    if (box != m_panelBoxes.end()) {
        // Enter and Leave touch the hovered place alone, while focus changes the selected one, so
        // a box that was clicked stays in the pane after the mouse has gone. The event is passed
        // on in every case.
        if (e->type() == QEvent::Enter) {
            pointAt(FigurePlace::panel(box->second));
        } else if (e->type() == QEvent::Leave) {
            pointAt(std::nullopt);
        } else if (e->type() == QEvent::FocusIn) {
            m_selected = FigurePlace::panel(box->second);
            sync();
        }
    } else if (e->type() == QEvent::Leave) {
        pointAt(std::nullopt); // a grid's viewport
    }
    return QWidget::eventFilter(watched, e);
}

QString DetailsView::value(const QString& name) const {
    const Values& v = m_form == Form::Brief                                 ? m_brief
                      : m_form == Form::Compact || m_form == Form::Pictured ? m_compact
                                                                            : m_full;
    if (m_form == Form::Hidden || !m_details)
        return {};
    // The two limits have no label of their own in any form, so they come from the details; the
    // other values are read from the label of the form on screen.
    if (name == QLatin1String("low"))
        return m_details->low;
    if (name == QLatin1String("high"))
        return m_details->high;
    if (m_form == Form::Line) // the line holds the estimate and the interval alone
        return name == QLatin1String("estimate")   ? m_details->estimate
               : name == QLatin1String("interval") ? m_details->interval
                                                   : QString();
    const auto it = v.labels.find(name);
    return it == v.labels.end() ? QString() : it->second->text();
}

QString DetailsView::line() const {
    if (m_lineValues->text().isEmpty())
        return m_lineName->fullText();
    return m_lineName->fullText() + QStringLiteral(": ") + m_lineValues->text();
}

QString DetailsView::heading() const {
    return m_title->text() + QLatin1Char('\n') + m_subtitle->text();
}

QString DetailsView::hint() const {
    // Visibility is asked relative to the pane, so the answer holds even while the window is not
    // shown. In the one-line form the hint stands in the line instead, and this returns nothing.
    return m_hint->isVisibleTo(m_pane) ? m_hint->text() : QString();
}

void DetailsView::syncSoon() {
    if (m_syncQueued)
        return;
    m_syncQueued = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            // A direct sync() in the meantime clears the flag, for instance when the user points
            // at a cell; the queued call then finds nothing left to do.
            if (m_syncQueued)
                sync();
        },
        Qt::QueuedConnection);
}

// The one place where the content of the pane changes. arrange() has to come last, since it
// chooses the form from the texts and widths set here.
void DetailsView::sync() {
    m_syncQueued = false;
    // The column's headings as wide as the widest the grids have now, whatever figure is shown.
    m_column->setHeadings(rowHeadings());
    const Reliability* r = m_ctx.st.reliability();
    const FigurePlace at = place();
    m_details = r ? figureDetails(m_ctx.st, *r, at) : std::nullopt;
    if (m_details) {
        const FigureDetails& d = *m_details;
        m_title->setText(d.heading);
        m_subtitle->setText(d.subheading);
        // A panel figure's words are its second heading line already.
        m_words->setText(d.subheading == d.words ? QString() : d.words);
        // Every table is filled, not just the visible one, because arrange() measures them all and
        // may switch to any of them.
        for (Values* v : {&m_brief, &m_compact, &m_full}) {
            v->labels.at(QStringLiteral("estimate"))->setText(d.estimate);
            v->labels.at(QStringLiteral("se"))->setText(d.se);
            v->labels.at(QStringLiteral("rse"))->setText(d.rse);
            v->labels.at(QStringLiteral("interval"))->setText(d.interval);
            v->labels.at(QStringLiteral("df"))->setText(d.df);
            v->labels.at(QStringLiteral("n"))->setText(d.n);
            v->labels.at(QStringLiteral("deff"))->setText(d.deff);
            v->reliability->setText(d.reliability);
            v->swatch->setToolTip(d.reliability);
            QPalette pal = v->swatch->palette();
            pal.setColor(QPalette::Window, shadingColour(d.flag));
            v->swatch->setPalette(pal);
            v->swatch->setVisible(d.flag > 0);
        }
        m_lineName->setFullText(d.name);
        m_lineValues->setText(d.estimate + QStringLiteral("   95%: ") + d.interval);
        m_picture->setFigure(d.estimateValue, d.lowValue, d.highValue);
        m_columnTitle->setText(QStringLiteral("Relative standard errors, ") +
                               columnName(m_ctx.st, at));
        m_column->setFigures(columnFigures(m_ctx.st, *r, at));
    } else {
        // The value labels keep the texts of the last figure; apply() hides them while there are
        // no details, and value() answers with nothing.
        m_title->setText(QStringLiteral("Figure details"));
        m_subtitle->clear();
        m_words->clear();
        m_hint->setText(detailsHint(m_ctx.st, at));
        m_lineName->setFullText(m_hint->text());
        m_lineValues->clear();
        m_column->setFigures({});
    }
    arrange();
}

// Shows the parts of form f for the present details and hides the rest. It leaves m_form alone, so
// need() can try a form and go back.
void DetailsView::apply(Form f) {
    const bool figure = m_details.has_value();
    const bool oneLine = f == Form::Line;
    m_line->setVisible(oneLine);
    m_lineValues->setVisible(oneLine && figure);
    m_title->setVisible(!oneLine);
    m_subtitle->setVisible(!oneLine);
    const bool full = f == Form::Full || f == Form::Column;
    m_brief.widget->setVisible(f == Form::Brief && figure);
    const bool twoColumns = f == Form::Compact || f == Form::Pictured;
    m_compact.widget->setVisible(twoColumns && figure);
    // The three-column form has a little less room round it.
    const int margin = f == Form::Line ? 2 : f == Form::Brief ? 3 : 5;
    m_pane->layout()->setContentsMargins(8, margin, 8, margin);
    m_full.widget->setVisible(full && figure);
    m_words->setVisible(full && figure && !m_words->text().isEmpty());
    m_picture->setVisible((full || f == Form::Pictured) && figure);
    m_footnote->setVisible(full && figure);
    m_columnTitle->setVisible(f == Form::Column && figure);
    m_column->setVisible(f == Form::Column && figure);
    m_hint->setVisible(!figure && !oneLine);
}

QSize DetailsView::need(Form f) {
    if (f == Form::Hidden)
        return {0, 0};
    // What the form needs with a figure in it, which is more than any hint needs.
    const bool figure = m_details.has_value();
    const QString words = m_words->text();
    if (!figure)
        m_details.emplace();
    // A blank keeps the line of words in the measurement; a panel figure, which has none, thus
    // needs the same height as a grid figure.
    if ((f == Form::Full || f == Form::Column) && words.isEmpty())
        m_words->setText(QStringLiteral(" "));
    apply(f);
    QLayout* lay = m_pane->layout();
    lay->invalidate();
    const QSize min = lay->totalMinimumSize();
    // Labels that wrap, such as the footnote, get taller as the pane gets narrower, so the height
    // is asked for at the width the pane will really have.
    const int height = lay->hasHeightForWidth() ? lay->totalHeightForWidth(width())
                                                : lay->totalSizeHint().height();
    if (!figure)
        m_details.reset();
    // The words and the details are put back before apply(), which reads both to decide what to
    // show.
    m_words->setText(words);
    // Measuring leaves the form shown as it was.
    apply(m_form);
    lay->activate();
    return {min.width(), std::max(height, min.height())};
}

QString DetailsView::roomKey() const {
    // The pane's size, whether it holds a figure, the texts that wrap or stretch a form, and
    // the width each value takes (at least the widest sample its label keeps room for).
    const QChar sep(0x1f);
    // The separator keeps neighbouring texts apart, so "ab" and "c" do not give the same key as
    // "a" and "bc". Values enter by width instead of text: 412 and 587 both count as the sample's
    // width, so a change of digits alone calls for no new measuring.
    QString key = QString::number(width()) + QLatin1Char('x') + QString::number(height()) + sep +
                  QLatin1Char(m_details ? '1' : '0') + sep + m_title->text() + sep +
                  m_subtitle->text() + sep + m_words->text() + sep + m_hint->text() + sep +
                  m_columnTitle->text() + sep +
                  QString::number(m_column->minimumSizeHint().width());
    for (const Values* v : {&m_brief, &m_compact, &m_full}) {
        for (const auto& [name, label] : v->labels)
            key += sep +
                   QString::number(std::max(label->minimumWidth(),
                                            label->fontMetrics().horizontalAdvance(label->text())));
        key += sep + v->reliability->text();
    }
    return key;
}

void DetailsView::arrange() {
    if (m_arranging)
        return;
    // The same room for the same texts: the form chosen last time is still the one.
    const QString key = roomKey();
    // Leaving here also skips apply(). That holds because the key tells a figure from a hint and
    // contains the words, which together with the form decide which parts are visible. Anything
    // new that apply() depends on must go into roomKey() too.
    if (key == m_arrangedFor)
        return;
    // Showing, hiding and resizing parts below could lead back into this method; the flag makes
    // such a call return at once.
    m_arranging = true;
    // The forms are measured on the pane hidden: on a pane on screen, each part a form shows is
    // polished and laid out on the spot, for every form tried and again to put the form back.
    m_pane->setVisible(false);
    Form form = Form::Hidden;
    // Ordered from most to least detail, so the first form that fits both ways is the best one. If
    // even the single line does not fit, the form stays Hidden.
    for (Form f :
         {Form::Column, Form::Full, Form::Pictured, Form::Compact, Form::Brief, Form::Line}) {
        const QSize n = need(f);
        if (n.width() <= width() && n.height() <= height()) {
            form = f;
            break;
        }
    }
    // Set after the loop, because need() puts the pane back to m_form after each trial.
    m_form = form;
    apply(form);
    m_pane->setVisible(form != Form::Hidden);
    if (form != Form::Hidden) {
        m_pane->setGeometry(rect());
        m_pane->layout()->activate();
    }
    m_arrangedFor = key;
    m_arranging = false;
}

void DetailsView::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    // The size is part of the key, so a new width or height leads to a fresh choice of form, while
    // a repeated size with the same texts ends early.
    arrange();
}

} // namespace kesta
