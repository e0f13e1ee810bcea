/*
 * Shows the percentiles of the current set against the base, as a grid beside a chart, and keeps
 * them up with the choices made in the window and with the program's state. A change is scheduled
 * on the follower, which calls start(); the runner then does the estimate and ends in landed() or
 * failed(), and both redraw through showFigures(). Copy, export and image only raise a flag:
 * writeAsked() serves it at once or, while an estimate runs, when that one ends. m_filling marks
 * changes the code itself makes to the controls, so that they are not taken for the user's.
 */
#include "tables/percentiles_window.h"

#include "core/escape_view.h"
#include "core/look_view.h"
#include "core/names.h"
#include "core/smallsets.h"
#include "core/follow_view.h"
#include "graphs/chartimage_view.h"
#include "results/shading.h"
#include "tables/percentilechart_view.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>
#include <QStandardItemModel>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <cmath>
#include <utility>

namespace kesta {
namespace {

// The rows after the levels follow from their number: with seven levels the mean is row 7, the two
// counts are rows 8 and 9, and there are 10 rows in all. The vertical headings are added in the
// same order.
constexpr int kRowMean = static_cast<int>(kPercentileLevels.size());
constexpr int kRowRecords = kRowMean + 1;
constexpr int kRowReporting = kRowMean + 2;
constexpr int kRows = kRowMean + 3;
const QString kDash = QStringLiteral(" \u2013 ");

// Grouped the US English way whatever the system's locale: 1234 reads "1,234".
QString count(std::size_t n) {
    static const QLocale english(QLocale::English, QLocale::UnitedStates);
    return english.toString(static_cast<qulonglong>(n));
}

// Takes its colour from the chart, so the line of set names also serves as the chart's legend.
QString swatch(int set) {
    return QStringLiteral("<span style=\"color:%1\">&#9632;</span>")
        .arg(PercentileChartView::setColour(set).name());
}

/// The tip of a figure's cell: which set, what figure, its interval and on what it rests.
QString figureTip(const PercentileSetFigures& s, const QString& what, double value, double low,
                  double high, const PercentileSummary& x, Fmt fmt) {
    QString tip = s.name + QLatin1Char('\n') + what + QStringLiteral(": ") +
                  (std::isfinite(value) ? format(value, fmt) : QStringLiteral("none"));
    // Three cases: both ends finite give the interval with its degrees of freedom; a value alone
    // gives the reason why there is none; no value adds nothing, as the line above already says
    // "none".
    if (std::isfinite(low) && std::isfinite(high))
        tip += QStringLiteral("\n95% interval: ") + format(low, fmt) + QStringLiteral(" to ") +
               format(high, fmt) + QStringLiteral(" (t with ") + QString::number(x.df) +
               (x.df == 1 ? QStringLiteral(" degree of freedom)")
                          : QStringLiteral(" degrees of freedom)"));
    else if (std::isfinite(value))
        tip += QStringLiteral("\nNo interval: the buildings with values lie in one sample unit "
                              "of each stratum");
    tip += QStringLiteral("\nBuildings with values: ") + count(x.reporting);
    // No caution at zero, where there is no figure to be careful with.
    if (x.reporting > 0 && x.reporting < std::size_t(kFewSurveyed))
        tip += QStringLiteral("\nFewer than %1 surveyed buildings: use with caution")
                   .arg(kFewSurveyed);
    return tip;
}

} // namespace

PercentilesWindow::PercentilesWindow(Context& ctx, QWidget* parent)
    : QWidget(parent, Qt::Window), m_ctx(ctx) {
    setObjectName(QStringLiteral("percentiles"));
    setWindowTitle(QStringLiteral("Percentiles"));
    setFont(windowFont());
    // The first set follows the criteria, and is named by the set on screen; the second is
    // the base.
    m_follow = new Follower(ctx, this, [this] { start(); });

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(8, 8, 8, 8);
    outer->setSpacing(6);

    auto* choices = new QHBoxLayout;
    auto addList = [&](const QString& label, const QString& name) {
        auto* l = new QLabel(label, this);
        auto* box = new QComboBox(this);
        box->setObjectName(name);
        // The buddy makes the label's mnemonic, such as Alt+M, move the focus to the list.
        l->setBuddy(box);
        choices->addWidget(l);
        choices->addWidget(box);
        return box;
    };
    // The list's index is the measure's index in percentileMeasures(), and choice() passes it on
    // unchanged. Sorting or filtering the entries here would select the wrong measure.
    m_measure = addList(QStringLiteral("&Measure:"), QStringLiteral("pctmeasure"));
    for (const PercentileMeasure& m : percentileMeasures())
        m_measure->addItem(m.caption);
    m_measure->setMaxVisibleItems(12);
    choices->addSpacing(8);
    // Here too the position counts: choice() casts the index straight to PercentileWeight, so the
    // captions must stand in the order of its values.
    m_weight = addList(QStringLiteral("&Weighted by:"), QStringLiteral("pctweight"));
    for (const QString& w : percentileWeightCaptions())
        m_weight->addItem(w);
    m_weight->setToolTip(QStringLiteral("buildings: the share of buildings at or below a value; "
                                        "floorspace: the share of floorspace"));
    choices->addSpacing(8);
    m_users = new QCheckBox(QStringLiteral("&Users of the fuel only"), this);
    m_users->setObjectName(QStringLiteral("usersonly"));
    choices->addWidget(m_users);
    choices->addStretch(1);
    outer->addLayout(choices);

    auto* setRow = new QHBoxLayout;
    m_sets = new QLabel(this);
    m_sets->setObjectName(QStringLiteral("pctsets"));
    // Rich text for the coloured squares, which is why showFigures() escapes the names and the
    // note it puts in.
    m_sets->setTextFormat(Qt::RichText);
    setRow->addWidget(m_sets, 1);
    m_status = new QLabel(this);
    m_status->setObjectName(QStringLiteral("pctstatus"));
    setRow->addWidget(m_status);
    outer->addLayout(setRow);

    auto* body = new QHBoxLayout;
    body->setSpacing(10);
    auto* left = new QVBoxLayout;
    m_unit = new QLabel(this);
    m_unit->setObjectName(QStringLiteral("pctunit"));
    left->addWidget(m_unit);
    m_grid = new QTableWidget(kRows, 4, this);
    m_grid->setObjectName(QStringLiteral("pctgrid"));
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->setWordWrap(false);
    m_grid->setFont(gridFont());
    QFont heading = gridFont();
    heading.setBold(true);
    m_grid->horizontalHeader()->setFont(heading);
    m_grid->verticalHeader()->setFont(heading);
    m_grid->verticalHeader()->setDefaultSectionSize(m_grid->fontMetrics().height() + 8);
    m_grid->verticalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_grid->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // Fixed, because fitGrid() sets the column widths itself.
    m_grid->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    QStringList rowHeads;
    for (int level : kPercentileLevels)
        rowHeads << percentileCaption(level);
    rowHeads << QStringLiteral("Mean") << QStringLiteral("Surveyed buildings")
             << QStringLiteral("Buildings with values");
    m_grid->setVerticalHeaderLabels(rowHeads);
    // These calls create the header items that showFigures() and fitGrid() use without a null
    // check, so the labels must be set before either runs.
    m_grid->setHorizontalHeaderLabels({QStringLiteral("Set"), QStringLiteral("95% interval"),
                                       QStringLiteral("Base"), QStringLiteral("95% interval")});
    // No scroll bars, as fitGrid() makes the table large enough for all its cells; a bar would
    // take room that its sums do not count.
    m_grid->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_grid->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    left->addWidget(m_grid);
    m_design = new QLabel(this);
    m_design->setObjectName(QStringLiteral("pctdesign"));
    m_design->setWordWrap(true);
    m_design->hide();
    left->addWidget(m_design);
    left->addStretch(1);
    body->addLayout(left);
    m_chart = new PercentileChartView(this);
    body->addWidget(m_chart, 1);
    outer->addLayout(body, 1);

    auto* buttons = new QHBoxLayout;
    auto addButton = [&](const QString& text, const QString& name) {
        auto* b = new QPushButton(text, this);
        b->setObjectName(name);
        buttons->addWidget(b);
        return b;
    };
    QPushButton* copyButton = addButton(QStringLiteral("Copy"), QStringLiteral("copy"));
    QPushButton* exportButton = addButton(QStringLiteral("Export..."), QStringLiteral("export"));
    QPushButton* imageButton = addButton(QStringLiteral("Save &Image..."), QStringLiteral("image"));
    buttons->addStretch(1);
    QPushButton* close = addButton(QStringLiteral("Close"), QStringLiteral("close"));
    outer->addLayout(buttons);

    // Connected only after the lists are filled, because adding the first entry to a combo box
    // already changes its index and would ask for an estimate.
    for (QComboBox* box : {m_measure, m_weight})
        connect(box, &QComboBox::currentIndexChanged, this, [this] {
            if (m_filling)
                return;
            syncUsersBox();
            m_follow->schedule();
        });
    connect(m_users, &QCheckBox::toggled, this, [this](bool on) {
        if (m_filling)
            return;
        // Remembers what the user wants apart from what the box shows, which syncUsersBox() may
        // untick.
        m_usersWanted = on;
        m_follow->schedule();
    });
    connect(copyButton, &QPushButton::clicked, this, &PercentilesWindow::copy);
    connect(exportButton, &QPushButton::clicked, this, &PercentilesWindow::exportFigures);
    connect(imageButton, &QPushButton::clicked, this, &PercentilesWindow::saveImage);
    connect(close, &QPushButton::clicked, this, &QWidget::close);
    connect(new QShortcut(QKeySequence::Copy, this), &QShortcut::activated, this,
            &PercentilesWindow::copy);
    closeOnEscape(this);

    connect(&ctx.st, &MainState::baseChanged, m_follow, &Follower::schedule);

    syncUsersBox();
    QSize size(1000, 500);
    // On a screen whose available width is 1024 the window opens 942 wide instead of 1000.
    if (const QScreen* s = parent ? parent->screen() : QGuiApplication::primaryScreen())
        size = size.boundedTo(s->availableGeometry().size() * 0.92);
    resize(size);
    // With no figures yet, this shows the names of the current sets and "Estimating...", and gives
    // the grid its size.
    showFigures();
}

PercentilesWindow::~PercentilesWindow() {
    // Stops a survey read still under way for this window: start() hands that read this token and
    // not the one of the single request.
    m_lifetime.request_stop();
}

// Reads the controls as they stand. A disabled users box counts as unticked, so a wish remembered
// in m_usersWanted does not reach a measure without a fuel.
PercentileChoice PercentilesWindow::choice() const {
    PercentileChoice c;
    c.measure = m_measure->currentIndex();
    c.weight = static_cast<PercentileWeight>(m_weight->currentIndex());
    c.usersOnly = m_users->isEnabled() && m_users->isChecked();
    return c;
}

void PercentilesWindow::setChoice(const PercentileChoice& c) {
    // Holds back the handlers of both lists, so that setting two of them leads to the single
    // schedule() below and not to a request for a half-made choice.
    m_filling = true;
    m_measure->setCurrentIndex(c.measure);
    m_weight->setCurrentIndex(static_cast<int>(c.weight));
    // Set directly, since the box's own handler is where a tick is normally remembered and
    // syncUsersBox() keeps that handler quiet.
    m_usersWanted = c.usersOnly;
    m_filling = false;
    syncUsersBox();
    m_follow->schedule();
}

void PercentilesWindow::syncUsersBox() {
    // Greyed, and shown unticked, where there is no fuel to use; the tick comes back with an
    // energy measure.
    const bool applies = usersOnlyApplies(m_measure->currentIndex());
    // Without the flag, unticking the box here would reach the toggled handler and overwrite
    // m_usersWanted, and the tick could not come back. The old value is kept and restored so that
    // the function can also be called while m_filling is already set.
    const bool filling = std::exchange(m_filling, true);
    m_users->setEnabled(applies);
    m_users->setChecked(applies && m_usersWanted);
    m_users->setToolTip(applies ? QStringLiteral("Leaves out the buildings that use none of the "
                                                 "measure's fuel")
                                : QStringLiteral("The floorspace measures have no fuel"));
    m_filling = filling;
}

QStringList PercentilesWindow::setNames() const {
    QStringList names;
    for (const NamedSet& s : percentileSets(m_ctx.st))
        names << s.name;
    return names;
}

// A scheduled estimate counts only while the window is visible, whereas a copy, export or image
// that was asked for counts until it is served or the window is closed.
bool PercentilesWindow::pending() const {
    return (m_follow->asked() && isVisible()) || m_copyAsked || m_exportAsked || m_imageAsked;
}

void PercentilesWindow::showEvent(QShowEvent* e) {
    QWidget::showEvent(e);
    m_follow->catchUp();
}

void PercentilesWindow::closeEvent(QCloseEvent* e) {
    // A closed window follows nothing; what it was working out is of no use to anyone.
    m_runner.cancel();
    // Drops the waiting writes too, or a later estimate would write something asked for before the
    // window was closed. The last figures stay in m_figures.
    m_copyAsked = m_exportAsked = m_imageAsked = false;
    m_follow->forget();
    m_status->clear();
    QWidget::closeEvent(e);
}

void PercentilesWindow::start() {
    m_status->setText(QStringLiteral("Estimating..."));
    // Path, sets and choice are copied at the moment of the request, so the job reads neither the
    // controls nor the program's state while it runs, and later changes cannot mix into it.
    m_runner.request(
        [path = m_ctx.databasePath(), sets = percentileSets(m_ctx.st), choice = choice(),
         lifetime = m_lifetime.get_token()](const std::stop_token& stop) {
            // A newer request waits for the survey's read rather than start it again.
            const auto survey = tableSurvey(path, {lifetime});
            // The estimate itself takes the request's own token, so it can be given up for a newer
            // request although the survey's read goes on.
            return std::make_shared<const PercentileFigures>(
                percentileFigures(*survey, sets, choice, {stop}));
        },
        [this](std::shared_ptr<const PercentileFigures> f) { landed(std::move(f)); },
        [this](const QString& why) { failed(why); });
}

void PercentilesWindow::flush() {
    // First starts a run that is only scheduled, so that the wait covers it as well.
    m_follow->runIfAsked();
    Pending::waitAll();
}

// The order matters: the chart and the grid must show the new figures before writeAsked() serves a
// waiting request, since the image is made from the chart.
void PercentilesWindow::landed(std::shared_ptr<const PercentileFigures> f) {
    m_figures = std::move(f);
    m_note.clear();
    m_status->clear();
    showFigures();
    writeAsked();
}

void PercentilesWindow::failed(const QString& text) {
    // The old figures go, so that numbers from an earlier choice do not stand beside the reason
    // for the failure. With none held, writeAsked() drops the waiting requests instead of writing.
    m_figures.reset();
    m_note = text;
    m_status->clear();
    showFigures();
    writeAsked();
}

void PercentilesWindow::showFigures() {
    const PercentileFigures* f = m_figures.get();
    // Names come from the figures when there are some, as the criteria may have moved on since the
    // estimate began; the current sets are named only when there is nothing to show.
    const QStringList names = [&] {
        QStringList n;
        if (f)
            for (const PercentileSetFigures& s : f->sets)
                n << s.name;
        else
            n = setNames();
        return n;
    }();
    QString sets;
    for (int i = 0; i < names.size(); ++i) {
        if (i > 0)
            sets += QStringLiteral("&nbsp;&nbsp;&nbsp;");
        sets += swatch(i) + (i == 0 ? QStringLiteral(" Set: ") : QStringLiteral(" Base: ")) +
                QStringLiteral("<b>") + displayName(names.at(i)).toHtmlEscaped() +
                QStringLiteral("</b>");
    }
    if (!m_note.isEmpty())
        sets += QStringLiteral("&nbsp;&nbsp;\u2014&nbsp;&nbsp;") + m_note.toHtmlEscaped();
    m_sets->setText(sets);
    m_sets->setToolTip(names.join(QStringLiteral("\nagainst\n")));

    // Deletes the cells but keeps the headings, so a cell not filled below stays empty instead of
    // showing an old figure.
    m_grid->clearContents();
    // Two columns belong to each set: c / 2 is 0 for columns 0 and 1, and 1 for columns 2 and 3.
    // value() gives an empty tip when there is no such name.
    for (int c = 0; c < 4; ++c)
        m_grid->horizontalHeaderItem(c)->setToolTip(names.value(c / 2));
    const QString design = f ? designNote(f->design) : QString();
    m_design->setText(design);
    m_design->setVisible(!design.isEmpty());
    if (!f) {
        // The emptied grid is measured as well, so it shrinks to its headings and least width.
        fitGrid();
        m_unit->clear();
        m_chart->setFigures(nullptr, m_note.isEmpty() ? QStringLiteral("Estimating...") : m_note);
        return;
    }
    m_unit->setText(QStringLiteral("In ") + f->measure().unit);
    const Fmt fmt = percentileFormat(f->choice.measure);
    // The table takes ownership of each item and deletes it in clearContents().
    auto put = [&](int r, int c, const QString& text, const QString& tip) {
        auto* item = new QTableWidgetItem(text);
        item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        item->setToolTip(tip);
        m_grid->setItem(r, c, item);
    };
    auto interval = [&](double low, double high) {
        return std::isfinite(low) && std::isfinite(high)
                   ? format(low, fmt) + kDash + format(high, fmt)
                   : QString();
    };
    // Set i fills columns 2 * i and 2 * i + 1, so the four columns hold two sets and a third would
    // have no place.
    for (int i = 0; i < static_cast<int>(f->sets.size()) && i < 2; ++i) {
        const PercentileSetFigures& s = f->sets[static_cast<std::size_t>(i)];
        const PercentileSummary& x = s.summary;
        // Row r is the level at index r, the order in which the constructor wrote the row
        // headings.
        for (int r = 0; r < kRowMean; ++r) {
            const PercentilePoint& pt = x.points[static_cast<std::size_t>(r)];
            const QString tip =
                figureTip(s, percentileCaption(pt.level), pt.value, pt.low, pt.high, x, fmt);
            put(r, 2 * i, std::isfinite(pt.value) ? format(pt.value, fmt) : QString(), tip);
            put(r, 2 * i + 1, interval(pt.low, pt.high), tip);
        }
        const QString tip =
            figureTip(s, QStringLiteral("Mean"), x.mean, x.meanLow, x.meanHigh, x, fmt);
        put(kRowMean, 2 * i, std::isfinite(x.mean) ? format(x.mean, fmt) : QString(), tip);
        put(kRowMean, 2 * i + 1, interval(x.meanLow, x.meanHigh), tip);
        // The counts have no interval, so the column beside them stays empty.
        put(kRowRecords, 2 * i, count(x.records), s.name);
        put(kRowReporting, 2 * i, count(x.reporting), s.name);
    }
    // Only now, because the widths are measured from the texts just put in.
    fitGrid();
    m_chart->setFigures(m_figures, m_note);
}

void PercentilesWindow::fitGrid() {
    // Each column as wide as its widest figure or heading, the grid as large as all its rows
    // and columns: the chart beside it takes the rest.
    const QFontMetrics cells(m_grid->font());
    const QFontMetrics heads(m_grid->horizontalHeader()->font());
    // A floor for the columns, so that the grid does not become very narrow while it is empty and
    // changes less when figures land.
    const int least = cells.horizontalAdvance(QStringLiteral("0,000.00"));
    int width = m_grid->verticalHeader()->sizeHint().width() + 2 * m_grid->frameWidth();
    for (int c = 0; c < m_grid->columnCount(); ++c) {
        int w = std::max(least, heads.horizontalAdvance(m_grid->horizontalHeaderItem(c)->text()));
        for (int r = 0; r < m_grid->rowCount(); ++r)
            if (const QTableWidgetItem* item = m_grid->item(r, c))
                w = std::max(w, cells.horizontalAdvance(item->text()));
        // Adds 14 pixels for the cell's padding: a text 60 wide gives a column of 74.
        m_grid->setColumnWidth(c, w + 14);
        width += w + 14;
    }
    int height = m_grid->horizontalHeader()->sizeHint().height() + 2 * m_grid->frameWidth();
    for (int r = 0; r < m_grid->rowCount(); ++r)
        height += m_grid->rowHeight(r);
    m_grid->setFixedSize(width, height);
    // Lets the note wrap under the grid; a wider one would stretch the left side and take room
    // from the chart.
    m_design->setMaximumWidth(width);
}

void PercentilesWindow::copy() {
    m_copyAsked = true;
    writeAsked();
}

void PercentilesWindow::exportFigures() {
    m_exportAsked = true;
    writeAsked();
}

void PercentilesWindow::saveImage() {
    m_imageAsked = true;
    writeAsked();
}

// Called by the three buttons and again by landed() and failed(). A request that finds an estimate
// running leaves its flag raised and is served by the later call.
void PercentilesWindow::writeAsked() {
    if (!m_copyAsked && !m_exportAsked && !m_imageAsked)
        return;
    // What is written is what the window shows once the figures of the latest choices land.
    m_follow->runIfAsked();
    // Checked after runIfAsked(), so a choice made just before the click has its estimate started
    // and is waited for.
    if (m_runner.pending())
        return;
    // Lowered before anything is written: a dialog may let newer figures land, and the call to
    // here from landed() would otherwise serve the same request twice.
    const bool copy = std::exchange(m_copyAsked, false);
    const bool save = std::exchange(m_exportAsked, false);
    const bool image = std::exchange(m_imageAsked, false);
    // Held here: newer figures may land while the save dialog is open.
    const std::shared_ptr<const PercentileFigures> figures = m_figures;
    if (!figures)
        return; // the window says why
    if (copy)
        m_ctx.user.setClipboard(percentileText(*figures));
    if (save)
        unguarded(m_ctx, [&] { exportPercentiles(m_ctx, *figures); });
    if (image) {
        // The image's caption names both sets from the figures held above, not from the current
        // criteria.
        QStringList names;
        for (const PercentileSetFigures& s : figures->sets)
            names << displayName(s.name);
        const QString caption =
            QStringLiteral("Set: ") + names.value(0) + QStringLiteral("; base: ") + names.value(1);
        unguarded(m_ctx, [&] { saveChartImage(m_ctx, *m_chart, caption); });
    }
}

} // namespace kesta
