#include "tables/table_window.h"

#include "core/look_view.h"
#include "core/names.h"
#include "core/surveyfile.h"
#include "criteria/composer.h"
#include "results/shading.h"
#include "tables/tablerunner.h"

#include <QApplication>
#include <QComboBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QShortcut>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <utility>

namespace kesta {
namespace {

constexpr int kFewRole = Qt::UserRole + 1;
const QString kMark = QStringLiteral("*");
const QString kNotShown = QStringLiteral("current criteria (not yet shown)");
const QColor kMarginColour(0xf0, 0xf0, 0xf0);

QFont markFont(const QFont& cell) {
    QFont f = cell;
    f.setPointSizeF(cell.pointSizeF() * 0.85);
    f.setBold(true);
    return f;
}

int markWidth(const QFont& cell) {
    return QFontMetrics(markFont(cell)).horizontalAdvance(kMark) + 2;
}

/// Right-aligned figures with room kept at the right of every cell for the mark of few
/// surveyed buildings, so that the digits of a column stay aligned whether marked or not.
class CellDelegate final : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* p, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        QStyleOptionViewItem opt(option);
        initStyleOption(&opt, index);
        const QString text = opt.text;
        opt.text.clear();
        const QWidget* w = opt.widget;
        QStyle* style = w ? w->style() : QApplication::style();
        style->drawControl(QStyle::CE_ItemViewItem, &opt, p, w);

        const int mark = markWidth(opt.font);
        const QRect figure = opt.rect.adjusted(4, 0, -(mark + 4), 0);
        p->save();
        p->setPen(opt.palette.color(opt.state & QStyle::State_Selected ? QPalette::HighlightedText
                                                                       : QPalette::Text));
        p->setFont(opt.font);
        p->drawText(figure, Qt::AlignRight | Qt::AlignVCenter, text);
        if (index.data(kFewRole).toBool()) {
            p->setFont(markFont(opt.font));
            // Raised, as a footnote mark is.
            const QRect at(figure.right() + 1, opt.rect.top() + 1, mark + 2,
                           opt.rect.height() / 2 + 3);
            p->drawText(at, Qt::AlignLeft | Qt::AlignTop, kMark);
        }
        p->restore();
    }
};

/// The words of a heading in lines no wider than `width`.
QString wrapped(const QString& text, const QFontMetrics& fm, int width) {
    QStringList lines;
    QString line;
    for (const QString& word : text.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        const QString longer = line.isEmpty() ? word : line + QLatin1Char(' ') + word;
        if (!line.isEmpty() && fm.horizontalAdvance(longer) > width) {
            lines << line;
            line = word;
        } else {
            line = longer;
        }
    }
    if (!line.isEmpty())
        lines << line;
    return lines.join(QLatin1Char('\n'));
}

/// A table whose preferred size is that of all its rows and columns: the window's layout gives
/// it that when there is room, the key right under it, and it scrolls when there is not.
class FittedTable final : public QTableWidget {
public:
    explicit FittedTable(QWidget* parent) : QTableWidget(parent) {
        setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Maximum);
    }
    void setContentSize(QSize s) {
        m_size = s;
        updateGeometry();
    }
    QSize sizeHint() const override { return m_size; }
    // A table of one or two rows is no taller than they are.
    QSize minimumSizeHint() const override { return m_size.boundedTo({60, 40}); }

private:
    QSize m_size{400, 120};
};

// The key of the shading and of the mark.
QWidget* makeLegend(QWidget* parent) {
    auto* legend = new QWidget(parent);
    legend->setObjectName(QStringLiteral("tableLegend"));
    auto* keys = new QHBoxLayout(legend);
    keys->setContentsMargins(0, 0, 0, 0);
    keys->setSpacing(4);
    addShadingKey(keys, legend, 10);
    keys->addSpacing(10);
    keys->addWidget(new QLabel(
        kMark + QStringLiteral(" fewer than %1 surveyed buildings").arg(kFewSurveyed), legend));
    keys->addSpacing(10);
    keys->addWidget(new QLabel(QStringLiteral("Empty: no surveyed buildings"), legend));
    keys->addStretch(1);
    legend->setToolTip(tableLegend() + QStringLiteral(" Rest the pointer on a figure for its "
                                                      "sampling error."));
    return legend;
}

} // namespace

TableWindow::TableWindow(Context& ctx, QWidget* parent) : QWidget(parent, Qt::Window), m_ctx(ctx) {
    setObjectName(QStringLiteral("table"));
    setWindowTitle(QStringLiteral("Two-Way Table"));
    setFont(windowFont()); // the main window's face; a window of its own does not inherit it
    m_runner = new TableRunner(ctx.databasePath(), this);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(8, 8, 8, 8);
    outer->setSpacing(6);

    auto* choices = new QHBoxLayout;
    auto addList = [&](const QString& label, const QString& name) {
        auto* l = new QLabel(label, this);
        auto* box = new QComboBox(this);
        box->setObjectName(name);
        l->setBuddy(box);
        choices->addWidget(l);
        choices->addWidget(box);
        return box;
    };
    m_rows = addList(QStringLiteral("&Rows:"), QStringLiteral("tablerows"));
    m_cols = addList(QStringLiteral("&Columns:"), QStringLiteral("tablecols"));
    for (const TableDimension& d : tableDimensions()) {
        m_rows->addItem(d.caption);
        m_cols->addItem(d.caption);
    }
    m_swap = new QPushButton(QStringLiteral("&Swap"), this);
    m_swap->setObjectName(QStringLiteral("swap"));
    m_swap->setToolTip(QStringLiteral("Rows become columns and columns rows"));
    choices->addWidget(m_swap);
    choices->addSpacing(12);
    m_measure = addList(QStringLiteral("&Measure:"), QStringLiteral("tablemeasure"));
    for (const TableMeasure& m : tableMeasures())
        m_measure->addItem(m.caption);
    m_measure->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    m_measure->setMinimumContentsLength(44);
    m_measure->setMaxVisibleItems(24);
    m_measure->view()->setMinimumWidth(m_measure->view()->sizeHintForColumn(0) + 24);
    choices->addStretch(1);
    outer->addLayout(choices);

    auto* setRow = new QHBoxLayout;
    m_set = new QLabel(this);
    m_set->setObjectName(QStringLiteral("tableSet"));
    m_set->setTextInteractionFlags(Qt::TextSelectableByMouse);
    setRow->addWidget(m_set, 1);
    m_status = new QLabel(this);
    m_status->setObjectName(QStringLiteral("tableStatus"));
    setRow->addWidget(m_status);
    outer->addLayout(setRow);

    m_title = new QLabel(this);
    m_title->setObjectName(QStringLiteral("tableTitle"));
    QFont title = font();
    title.setPointSizeF(font().pointSizeF() * 1.15);
    m_title->setFont(title);
    m_title->setWordWrap(true);
    outer->addWidget(m_title);

    m_grid = new FittedTable(this);
    m_grid->setObjectName(QStringLiteral("tableGrid"));
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->setWordWrap(false);
    m_grid->setFont(gridFont()); // the figures in the type of the main window's grids
    m_grid->setItemDelegate(new CellDelegate(m_grid));
    QFont heading = gridFont();
    heading.setBold(true);
    m_grid->horizontalHeader()->setFont(heading);
    m_grid->verticalHeader()->setFont(heading);
    m_grid->horizontalHeader()->setDefaultAlignment(Qt::AlignCenter);
    m_grid->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    m_grid->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    m_grid->verticalHeader()->setDefaultSectionSize(m_grid->fontMetrics().height() + 8);
    m_grid->verticalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    outer->addWidget(m_grid, 0, Qt::AlignLeft);

    outer->addWidget(makeLegend(this));
    m_design = new QLabel(this);
    m_design->setObjectName(QStringLiteral("tableDesign"));
    m_design->hide();
    outer->addWidget(m_design);
    outer->addStretch(1);

    auto* buttons = new QHBoxLayout;
    auto* copyButton = new QPushButton(QStringLiteral("Copy"), this);
    copyButton->setObjectName(QStringLiteral("copy"));
    auto* exportButton = new QPushButton(QStringLiteral("Export..."), this);
    exportButton->setObjectName(QStringLiteral("export"));
    auto* close = new QPushButton(QStringLiteral("Close"), this);
    close->setObjectName(QStringLiteral("close"));
    buttons->addWidget(copyButton);
    buttons->addWidget(exportButton);
    buttons->addStretch(1);
    buttons->addWidget(close);
    outer->addLayout(buttons);

    m_filling = true;
    const TableChoice first = defaultTableChoice();
    m_rows->setCurrentIndex(first.row);
    m_cols->setCurrentIndex(first.col);
    m_measure->setCurrentIndex(first.measure);
    m_filling = false;

    for (QComboBox* box : {m_rows, m_cols, m_measure})
        connect(box, &QComboBox::currentIndexChanged, this, [this] {
            if (!m_filling)
                schedule();
        });
    connect(m_swap, &QPushButton::clicked, this, &TableWindow::swap);
    connect(copyButton, &QPushButton::clicked, this, &TableWindow::copy);
    connect(exportButton, &QPushButton::clicked, this, &TableWindow::exportTable);
    connect(close, &QPushButton::clicked, this, &QWidget::close);
    auto* copyKey = new QShortcut(QKeySequence::Copy, this);
    connect(copyKey, &QShortcut::activated, this, &TableWindow::copy);

    connect(m_runner, &TableRunner::ready, this, &TableWindow::shown);
    connect(m_runner, &TableRunner::failed, this, &TableWindow::failed);
    // The criteria filter the table; a stored set displayed restores them, and the set shown
    // names it. A survey file changed outside the program is read again.
    connect(&ctx.st, &MainState::boxChanged, this, [this](int, int) { schedule(); });
    connect(&ctx.st, &MainState::shownChanged, this, &TableWindow::schedule);
    if (ctx.file)
        connect(ctx.file, &SurveyFile::changed, this, [this](SurveyFile::Change c) {
            if (c == SurveyFile::Change::Main)
                schedule();
        });

    // Small at first: the first table widens and heightens it to what it needs.
    QSize size(760, 300);
    if (const QScreen* s = parent ? parent->screen() : QGuiApplication::primaryScreen())
        size = size.boundedTo(s->availableGeometry().size() * 0.92);
    resize(size);
    m_ownSize = size;
    showTable();
}

TableWindow::~TableWindow() = default;

QString TableWindow::setName() const {
    const ShownSet& shown = m_ctx.st.shown();
    if (shown.kind == ShownSet::Kind::None || composition(m_ctx.st.boxes)->clause != shown.clause)
        return kNotShown;
    return shown.name;
}

TableChoice TableWindow::choice() const {
    return {m_rows->currentIndex(), m_cols->currentIndex(), m_measure->currentIndex()};
}

void TableWindow::setChoice(const TableChoice& c) {
    m_filling = true;
    m_rows->setCurrentIndex(c.row);
    m_cols->setCurrentIndex(c.col);
    m_measure->setCurrentIndex(c.measure);
    m_filling = false;
    schedule();
}

void TableWindow::swap() {
    TableChoice c = choice();
    std::swap(c.row, c.col);
    setChoice(c);
}

void TableWindow::showEvent(QShowEvent* e) {
    QWidget::showEvent(e);
    if (m_dirty)
        schedule();
}

void TableWindow::schedule() {
    m_dirty = true;
    // A closed window follows nothing; it catches up when it shows again.
    if (!isVisible() || m_queued)
        return;
    m_queued = true;
    // One table for a burst of changes (a stored set restores many boxes at once).
    QTimer::singleShot(0, this, [this] {
        m_queued = false;
        if (m_dirty && isVisible())
            start();
    });
}

void TableWindow::start() {
    m_dirty = false;
    if (m_ctx.file)
        m_ctx.file->check();
    m_status->setText(QStringLiteral("Estimating..."));
    m_runner->request({m_ctx.st.boxes, choice(), setName()});
}

void TableWindow::flush() {
    if (m_dirty)
        start();
    m_runner->finish();
}

void TableWindow::shown(std::shared_ptr<const TwoWayTable> t) {
    m_table = std::move(t);
    m_status->clear();
    if (!m_table->valid)
        setNote(QStringLiteral("The criteria make no valid selection: every group needs a "
                               "ticked box."));
    else if (m_table->at(int(m_table->rows.size()) - 1, int(m_table->cols.size()) - 1).records == 0)
        setNote(QStringLiteral("No surveyed building meets the criteria."));
    else
        setNote({});
    showTable();
    writeAsked();
}

void TableWindow::failed(const QString& text) {
    m_table.reset();
    m_status->clear();
    setNote(text);
    showTable();
    writeAsked();
}

void TableWindow::setNote(const QString& text) {
    m_note = text;
}

QString TableWindow::note() const {
    return m_note;
}

void TableWindow::showTable() {
    const TwoWayTable* t = m_table.get();
    QString set = QStringLiteral("Set: ") + displayName(t ? t->set : setName());
    if (!m_note.isEmpty())
        set += QStringLiteral("  \u2014  ") + m_note;
    m_set->setText(set);
    m_title->setText(t ? tableTitle(*t) : QString());
    const QString design = t ? designNote(t->design) : QString();
    m_design->setText(design);
    m_design->setVisible(!design.isEmpty());

    m_grid->setUpdatesEnabled(false);
    m_grid->clear();
    const int rows = t ? int(t->rows.size()) : 0;
    const int cols = t ? int(t->cols.size()) : 0;
    m_grid->setRowCount(rows);
    m_grid->setColumnCount(cols);
    if (!t) {
        m_grid->setUpdatesEnabled(true);
        return;
    }
    const QFont cellFont = m_grid->font();
    QFont marginFont = cellFont;
    marginFont.setBold(true);
    const QFontMetrics cellFm(cellFont), marginFm(marginFont);
    const QFontMetrics headFm(m_grid->horizontalHeader()->font());
    const int mark = markWidth(cellFont);
    std::vector<int> widths(static_cast<size_t>(cols), 0);
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < cols; ++c) {
            const bool margin = r == rows - 1 || c == cols - 1;
            const QString text = tableCellText(*t, r, c);
            auto* item = new QTableWidgetItem(text);
            item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            if (margin)
                item->setFont(marginFont);
            const int flag = tableCellFlag(*t, r, c);
            if (flag > 0)
                item->setBackground(shadingColour(flag));
            else if (margin)
                item->setBackground(kMarginColour);
            item->setData(kFewRole, tableCellFew(*t, r, c));
            item->setToolTip(tableCellTip(*t, r, c));
            m_grid->setItem(r, c, item);
            const QFontMetrics& fm = margin ? marginFm : cellFm;
            widths[size_t(c)] = std::max(widths[size_t(c)], fm.horizontalAdvance(text));
        }
    // Columns as narrow as their figures allow, the headings wrapped to fit them.
    for (int c = 0; c < cols; ++c) {
        const QString heading = t->cols.at(c);
        int widestWord = 0;
        for (const QString& w : heading.split(QLatin1Char(' '), Qt::SkipEmptyParts))
            widestWord = std::max(widestWord, headFm.horizontalAdvance(w));
        const int width = std::max({widths[size_t(c)] + mark + 14, widestWord + 14, 64});
        auto* head = new QTableWidgetItem(wrapped(heading, headFm, width - 10));
        head->setToolTip(heading);
        m_grid->setHorizontalHeaderItem(c, head);
        m_grid->setColumnWidth(c, width);
    }
    for (int r = 0; r < rows; ++r) {
        auto* head = new QTableWidgetItem(t->rows.at(r));
        head->setToolTip(t->rows.at(r));
        m_grid->setVerticalHeaderItem(r, head);
    }
    m_grid->setUpdatesEnabled(true);
    // As large as its rows and columns; a window too small for them scrolls.
    auto* fitted = static_cast<FittedTable*>(m_grid);
    int height = m_grid->horizontalHeader()->sizeHint().height() + 2 * m_grid->frameWidth() + 2;
    for (int r = 0; r < rows; ++r)
        height += m_grid->rowHeight(r);
    fitted->setContentSize({tableWidth(), height});
    if (!fitSize())
        fitted->setContentSize(
            {tableWidth(), height + m_grid->horizontalScrollBar()->sizeHint().height()});
    layout()->activate(); // at once, so that a picture taken now shows the new table
}

bool TableWindow::fitSize() {
    // The window takes the size its table needs, as far as the screen allows, growing and
    // shrinking with it while it has the size it gave itself; once the user has sized it, it
    // only grows, and never shrinks under the user.
    const QMargins margins = layout()->contentsMargins();
    const bool fits = tableWidth() + margins.left() + margins.right() <= width();
    const QScreen* s = screen();
    if (!s || !isVisible())
        return fits;
    const QRect avail = s->availableGeometry();
    const QSize want = layout()->sizeHint().boundedTo(
        QSize(int(avail.width() * 0.96), int(avail.height() * 0.92)));
    // The layout's minimum may have widened the window it sized when it first showed.
    const bool own = size() == m_ownSize || size() == m_ownSize.expandedTo(minimumSize());
    if (own ? want == size() : want.width() <= width() && want.height() <= height())
        return fits;
    resize(own ? want.expandedTo(layout()->minimumSize()) : size().expandedTo(want));
    m_ownSize = size();
    const QRect frame = frameGeometry();
    if (frame.right() > avail.right() || frame.bottom() > avail.bottom())
        move(std::max(avail.left(), std::min(frame.left(), avail.right() - frame.width())),
             std::max(avail.top(), std::min(frame.top(), avail.bottom() - frame.height())));
    return tableWidth() + margins.left() + margins.right() <= width();
}

int TableWindow::tableWidth() const {
    int w = m_grid->verticalHeader()->sizeHint().width() + 2 * m_grid->frameWidth() + 2;
    for (int c = 0; c < m_grid->columnCount(); ++c)
        w += m_grid->columnWidth(c);
    return w;
}

void TableWindow::copy() {
    m_copyAsked = true;
    writeAsked();
}

void TableWindow::exportTable() {
    m_exportAsked = true;
    writeAsked();
}

void TableWindow::writeAsked() {
    if (!pending())
        return;
    // Of a burst of changes the table written is that of the latest, as the window shows it
    // once it lands; a superseded table is never shown, so it is never written either.
    if (m_dirty)
        start();
    if (m_runner->busy())
        return;
    const bool copy = std::exchange(m_copyAsked, false);
    const bool save = std::exchange(m_exportAsked, false);
    // Held here: a newer table may land while the save dialog is open.
    const std::shared_ptr<const TwoWayTable> table = m_table;
    if (!table)
        return; // the table failed: the window says why
    if (copy)
        m_ctx.user.setClipboard(tableText(*table));
    if (save)
        unguarded(m_ctx, [&] { exportTwoWayTable(m_ctx, *table); });
}

} // namespace kesta
