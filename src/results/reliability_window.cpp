/*
 * Shows one table row per figure of the set on screen and refills the table when the state signals
 * a new reliability result or a change of its estimating flag. Control runs one way: sync() reads
 * the Reliability pointer from the state and turns it into rows, shades, tooltips and the note
 * below the table. No copy of the result is kept, so copying and exporting fetch the pointer again
 * and build their output from it rather than from the widgets. The constructor must fill the table
 * before it measures the names and columns for the window's first size.
 */
#include "results/reliability_window.h"

#include "core/escape_view.h"
#include "core/names.h"
#include "results/results_view.h"
#include "results/shading.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QTableWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

namespace kesta {
namespace {

// The columns of the interval's ends (reliabilityHeadings()).
constexpr int kLowColumn = 4;
constexpr int kHighColumn = 5;

// What the ends of an interval rest on, or why there is none.
QString intervalTip(const Figure& f) {
    // One missing end counts as no interval at all, the same test that intervalText() makes, so
    // the tip never shows half a range.
    if (!std::isnan(f.low) && !std::isnan(f.high))
        return QStringLiteral("95% interval: ") + intervalText(f);
    // Below one degree of freedom; else a figure without a value (a divisor of 0), or a share of
    // exactly 0 or the whole, which has no logit.
    QString reason = noIntervalReason(f.df);
    if (reason.isEmpty())
        reason = std::isnan(f.estimate) || std::isnan(f.se)
                     ? QStringLiteral("the figure has no value")
                     : QStringLiteral("a share of exactly 0 or 100% has none");
    return QStringLiteral("No 95% interval: ") + reason;
}

} // namespace

// The exporter may be empty; the window then works without its "Export..." button.
ReliabilityWindow::ReliabilityWindow(Context& ctx, QWidget* parent, Exporter exporter)
    : QWidget(parent, Qt::Window), m_ctx(ctx), m_exporter(std::move(exporter)) {
    setObjectName(QStringLiteral("reliability"));
    setWindowTitle(QStringLiteral("Reliability of the Estimates"));
    setFont(windowFont());
    closeOnEscape(this);

    // The wrapped headings are put in by their place from the end: of the ten headings, indices 6
    // to 9 are replaced. A heading added or moved in reliabilityHeadings() has to be followed up
    // here. The exported sheet keeps the unwrapped wording.
    QStringList headings = reliabilityHeadings();
    // The long headings wrap, so that the columns stay as narrow as their numbers.
    headings.replace(headings.size() - 4, QStringLiteral("Degrees of\nFreedom"));
    headings.replace(headings.size() - 3, QStringLiteral("Surveyed\nBuildings"));
    headings.replace(headings.size() - 2, QStringLiteral("Reporting\n(non-zero)"));
    headings.last() =
        QStringLiteral("Design Effect against a\nsimple random sample\nof all records");
    m_table = new QTableWidget(0, static_cast<int>(headings.size()), this);
    m_table->setObjectName(QStringLiteral("table"));
    m_table->setHorizontalHeaderLabels(headings);
    m_table->verticalHeader()->hide();
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setFont(gridFont());
    m_table->horizontalHeader()->setDefaultAlignment(Qt::AlignCenter);
    m_table->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    // Has to come after the call for all sections, which would otherwise set the first column back
    // to the width of its contents.
    m_table->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    // Reads the table's font metrics, so the grid font must already be set.
    m_table->verticalHeader()->setDefaultSectionSize(m_table->fontMetrics().height() + 6);

    m_note = new QLabel(this);
    m_note->setObjectName(QStringLiteral("note"));
    m_note->setWordWrap(true);
    m_copy = new QPushButton(QStringLiteral("Copy"), this);
    m_copy->setObjectName(QStringLiteral("Copy"));
    m_export = new QPushButton(QStringLiteral("Export..."), this);
    m_export->setObjectName(QStringLiteral("export"));
    m_export->setToolTip(QStringLiteral("Writes the table to a workbook, shaded as here and at "
                                        "full precision, or to a tab-separated text"));
    // Hidden here once and for all; sync() only switches the button between enabled and disabled.
    m_export->setVisible(static_cast<bool>(m_exporter));
    auto* close = new QPushButton(QStringLiteral("Close"), this);
    close->setObjectName(QStringLiteral("Close"));

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_note, 1);
    buttons->addWidget(m_copy);
    buttons->addWidget(m_export);
    buttons->addWidget(close);
    auto* lay = new QVBoxLayout(this);
    lay->addWidget(m_table, 1);
    lay->addWidget(new ShadingLegend(ctx, this));
    lay->addLayout(buttons);

    connect(m_copy, &QPushButton::clicked, this, &ReliabilityWindow::copy);
    connect(m_export, &QPushButton::clicked, this, &ReliabilityWindow::exportTable);
    // Closing only hides the window: it stays connected to the state, and its table is up to date
    // when it is shown again.
    connect(close, &QPushButton::clicked, this, &QWidget::hide);
    connect(&ctx.st, &MainState::reliabilityChanged, this, &ReliabilityWindow::sync);
    // The note says "estimating..." while there is no result, and that can change without the
    // result changing, so this signal is needed too.
    connect(&ctx.st, &MainState::estimatingChanged, this, &ReliabilityWindow::sync);
    sync();
    // Taller on a taller desk, to show more figures at once, and as wide as the figures' names
    // need where the desk has room.
    QSize size(820, 560);
    const QFontMetrics names(m_table->font());
    int widest = 0;
    for (int r = 0; r < m_table->rowCount(); ++r)
        widest = std::max(widest, names.horizontalAdvance(m_table->item(r, 0)->text()));
    int figures = 0;
    for (int c = 1; c < m_table->columnCount(); ++c)
        figures += m_table->horizontalHeader()->sectionSize(c);
    // With names 300 pixels wide, the other columns 600 together, a scroll bar of 14 and a frame
    // of 1, this gives 300 + 24 + 600 + 14 + 2 + 24 = 964, which beats the default 820. An empty
    // table leaves `widest` at 0.
    size.setWidth(std::max(size.width(), widest + 24 + figures +
                                             m_table->verticalScrollBar()->sizeHint().width() +
                                             2 * m_table->frameWidth() + 24));
    if (const QScreen* s = parent ? parent->screen() : QGuiApplication::primaryScreen()) {
        const QSize avail = s->availableGeometry().size();
        size.setHeight(std::max(size.height(), int(avail.height() * 0.82)));
        // The upper bound comes last and wins over the minimum: with 500 pixels of height
        // available, the 560 asked for shrinks to 460.
        size = size.boundedTo(avail * 0.92);
    }
    resize(size);
}

void ReliabilityWindow::sync() {
    const Reliability* r = m_ctx.st.reliability();
    // Cleared before the test for a result, so the rows of the set shown before do not stay while
    // the next one is estimated. Dropping the rows also deletes their items with shades and tips.
    m_table->setRowCount(0);
    m_copy->setEnabled(r != nullptr);
    m_export->setEnabled(r != nullptr);
    if (!r) {
        const QString unavailable = m_ctx.st.reliabilityUnavailable();
        m_note->setText(
            m_ctx.st.estimating() ? QStringLiteral("Set: ") + displayName(m_ctx.st.shownName()) +
                                        QStringLiteral(", estimating...")
            : !unavailable.isEmpty() ? unavailable
                                     : QStringLiteral("No estimates: no set is shown."));
        return;
    }
    // With a design remark the note reads, for example, "Set: X. 2 strata with one sample unit
    // left out."; without one it ends after the name.
    const QString set = displayName(m_ctx.st.shownName());
    const QString note = designNote(r->design);
    m_note->setText(QStringLiteral("Set: ") + set +
                    (note.isEmpty() ? QString() : QStringLiteral(". ") + note + QLatin1Char('.')));
    const std::vector<ReliabilityRow> rows = reliabilityRows(*r);
    m_table->setRowCount(static_cast<int>(rows.size()));
    for (int i = 0; i < static_cast<int>(rows.size()); ++i) {
        const QStringList cells = reliabilityCells(rows[i]);
        const QColor shade = shadingColour(rows[i].figure.flag);
        for (int c = 0; c < cells.size(); ++c) {
            auto* item = new QTableWidgetItem(cells[c]);
            item->setTextAlignment(c == 0 ? Qt::AlignLeft | Qt::AlignVCenter
                                          : Qt::AlignRight | Qt::AlignVCenter);
            // An invalid colour means no shade, and the cell keeps the table's own background.
            if (shade.isValid())
                item->setBackground(shade);
            if (c == 0)
                item->setToolTip(figureTip(rows[i].figure, true));
            else if (c == kLowColumn || c == kHighColumn)
                item->setToolTip(intervalTip(rows[i].figure));
            // The table owns the item from here on and deletes it when the rows are cleared.
            m_table->setItem(i, c, item);
        }
    }
}

void ReliabilityWindow::exportTable() {
    // The method is public, so it can be called even when the button is hidden for want of an
    // exporter.
    if (!m_exporter)
        return;
    unguarded(m_ctx, [&] {
        if (const Reliability* r = m_ctx.st.reliability())
            m_exporter(reliabilitySheet(*r));
    });
}

void ReliabilityWindow::copy() {
    unguarded(m_ctx, [&] {
        // The clipboard text is made from the same sheet as the export, with unwrapped headings
        // and fuller numbers than the cells on screen.
        if (const Reliability* r = m_ctx.st.reliability())
            m_ctx.user.setClipboard(reliabilityText(*r, QStringLiteral("\r\n")));
    });
}

} // namespace kesta
