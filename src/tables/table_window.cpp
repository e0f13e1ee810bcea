/*
 * Shows a two-way table of a chosen measure for the set the criteria select, and copies, exports
 * or charts it. A change of rows, columns or measure is scheduled with the follower, whose
 * callback start() hands the criteria, the choice and the set's name to the runner; the runner
 * answers through shown() or failed(). Both of these store the outcome, redraw the grid and the
 * chart, and then carry out a copy or export that was waiting. What the cells show and whether
 * weak figures are withheld only redraws the table already held. The m_filling flag keeps the
 * lists' signals quiet while code sets them.
 */
#include "tables/table_window.h"

#include "core/database.h"
#include "core/escape_view.h"
#include "core/follow_view.h"
#include "core/look_view.h"
#include "core/names.h"
#include "criteria/composer.h"
#include "results/shading.h"
#include "results/withhold.h"
#include "sets/record.h"
#include "sets/restore.h"
#include "tables/tablechart_window.h"
#include "tables/tablerunner.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCompleter>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QShortcut>
#include <QSortFilterProxyModel>
#include <QStandardItemModel>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <utility>

namespace kesta {
namespace {

// The item data roles of this window must stay apart: the measure list keeps its index under
// Qt::UserRole itself and its heading flag under the second role after it.
constexpr int kFewRole = Qt::UserRole + 1;
const QString kMark = QStringLiteral("*");
const QString kNotShown = QStringLiteral("current criteria (not yet shown)");
const QColor kMarginColour(0xf0, 0xf0, 0xf0);

// The font has to be sized in points, since pointSizeF() gives -1 for one sized in pixels.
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

    // The style draws the cell with its text taken out, which leaves background, shading and
    // selection to it; the figure and the mark are then drawn by hand on top.
    void paint(QPainter* p, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        QStyleOptionViewItem opt(option);
        initStyleOption(&opt, index);
        const QString text = opt.text;
        opt.text.clear();
        const QWidget* w = opt.widget;
        QStyle* style = w ? w->style() : QApplication::style();
        style->drawControl(QStyle::CE_ItemViewItem, &opt, p, w);

        // The room for the mark is kept whether or not the cell has one. With a mark 7 pixels
        // wide, the figure ends 11 pixels short of the cell's right edge; showTable() allows for
        // this when it sets column widths.
        const int mark = markWidth(opt.font);
        const QRect figure = opt.rect.adjusted(4, 0, -(mark + 4), 0);
        // The view paints its cells with one painter, so the pen and font set here must not carry
        // over to the next cell.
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
    // Fills each line with as many words as fit. A word wider than the limit gets a line of its
    // own and is not split, and the test for an empty line keeps such a word from leaving a blank
    // line before it.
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
        // The layout keeps a size hint it has already read; updateGeometry() makes it ask again.
        m_size = s;
        updateGeometry();
    }
    QSize sizeHint() const override { return m_size; }
    // A table of one or two rows is no taller than they are.
    QSize minimumSizeHint() const override { return m_size.boundedTo({60, 40}); }

private:
    QSize m_size{400, 120};
};

constexpr int kHeadingRole = Qt::UserRole + 2;
// The colour of the headings of the help pages.
const QColor kHeadingColour(0x1f, 0x3f, 0x7f);

/// The measure list's headings in bold and in the help pages' heading colour, as headings and not
/// as greyed entries, and its entries set in under them.
class TopicDelegate final : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* p, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        QStyleOptionViewItem opt(option);
        if (!index.data(kHeadingRole).toBool()) {
            // The 14 pixels of indent are added to the entry's width in sizeHint() too; the two
            // have to change together.
            opt.rect.adjust(14, 0, 0, 0);
            QStyledItemDelegate::paint(p, opt, index);
            return;
        }
        // A heading is painted by hand because its item has no flags: the base class would draw it
        // as disabled, in grey.
        initStyleOption(&opt, index);
        p->save();
        QFont bold = opt.font;
        bold.setBold(true);
        p->setFont(bold);
        p->setPen(kHeadingColour);
        p->drawText(opt.rect.adjusted(4, 0, -4, 0), Qt::AlignLeft | Qt::AlignBottom, opt.text);
        p->restore();
    }
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        QSize s = QStyledItemDelegate::sizeHint(option, index);
        if (index.data(kHeadingRole).toBool())
            s.rheight() += 4; // a little room above a heading
        else
            s.rwidth() += 14;
        return s;
    }
};

/// The entries of a model that are no headings.
class EntriesOnly final : public QSortFilterProxyModel {
public:
    using QSortFilterProxyModel::QSortFilterProxyModel;

protected:
    // The completer searches through this filter, so that typing a word that occurs in a topic's
    // name does not offer the heading, which cannot be chosen.
    bool filterAcceptsRow(int row, const QModelIndex& parent) const override {
        return !sourceModel()->index(row, 0, parent).data(kHeadingRole).toBool() &&
               QSortFilterProxyModel::filterAcceptsRow(row, parent);
    }
};

/// The measures under the headings of their topics, each entry's measure index its data; typing
/// finds the entries whose caption holds what was typed.
void fillMeasureList(QComboBox* list) {
    // Headings take up rows of the model, so a row number is not a measure index. Read the measure
    // from the entry's data, and find its row with measureRow().
    auto* model = new QStandardItemModel(list);
    const QStringList topics = tableMeasureTopics();
    int topic = -1;
    for (int m : tableMeasureOrder()) {
        const TableMeasure& measure = tableMeasures()[static_cast<size_t>(m)];
        // A heading is added at each change of topic, so the measures of one topic have to follow
        // one another in tableMeasureOrder(); otherwise its heading would appear again.
        if (measure.topic != topic) {
            topic = measure.topic;
            auto* heading = new QStandardItem(topics.value(topic));
            heading->setFlags(Qt::NoItemFlags);
            heading->setData(true, kHeadingRole);
            model->appendRow(heading);
        }
        auto* entry = new QStandardItem(measure.caption);
        entry->setData(m, Qt::UserRole);
        entry->setToolTip(measure.caption);
        model->appendRow(entry);
    }
    list->setModel(model);
    list->setItemDelegate(new TopicDelegate(list));
    // The line edit exists only once the list is editable, so this comes before the placeholder,
    // the completer and the connection to editingFinished.
    list->setEditable(true);
    list->setInsertPolicy(QComboBox::NoInsert);
    list->lineEdit()->setPlaceholderText(QStringLiteral("Type to search the measures"));
    list->setToolTip(QStringLiteral("Type a word of a measure (\"gas\", \"per worker\") to find "
                                    "it, or open the list"));
    auto* entries = new EntriesOnly(list);
    entries->setSourceModel(model);
    auto* completer = new QCompleter(entries, list);
    completer->setCaseSensitivity(Qt::CaseInsensitive);
    completer->setFilterMode(Qt::MatchContains);
    completer->setCompletionMode(QCompleter::PopupCompletion);
    completer->setMaxVisibleItems(16);
    list->setCompleter(completer);
    QObject::connect(completer, qOverload<const QModelIndex&>(&QCompleter::activated), list,
                     [list, completer, entries](const QModelIndex& found) {
                         // The index found belongs to the completer's own model of matches. It
                         // goes back through that model and then through the filter to reach the
                         // row of the full list, headings included. An invalid index ends as row
                         // -1 and changes nothing.
                         const auto* shown =
                             qobject_cast<QAbstractProxyModel*>(completer->completionModel());
                         const QModelIndex at = shown ? shown->mapToSource(found) : found;
                         const int row = entries->mapToSource(at).row();
                         if (row >= 0)
                             list->setCurrentIndex(row);
                     });
    // Text typed that names no measure gives way to the measure chosen.
    QObject::connect(list->lineEdit(), &QLineEdit::editingFinished, list, [list] {
        // An editable list's current text is what was typed; its entry's is the measure's.
        const QString chosen = list->itemText(list->currentIndex());
        if (list->lineEdit()->text() != chosen)
            list->setEditText(chosen);
    });
}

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

// Builds the widgets, sets the first choice and only then connects the lists. No table is
// requested here; the closing showTable() draws the empty grid and the line naming the set, and
// needs each widget it touches to exist by then.
TableWindow::TableWindow(Context& ctx, QWidget* parent) : QWidget(parent, Qt::Window), m_ctx(ctx) {
    setObjectName(QStringLiteral("table"));
    setWindowTitle(QStringLiteral("Two-Way Table"));
    setFont(windowFont()); // the main window's face; a window of its own does not inherit it
    closeOnEscape(this);
    m_runner = new TableRunner(ctx.databasePath(), this);
    // The criteria filter the table; a stored set displayed restores them, and the set shown
    // names it.
    m_follow = new Follower(ctx, this, [this] { start(); });

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(8, 8, 8, 8);
    outer->setSpacing(6);

    auto* choices = new QHBoxLayout;
    auto* measures = new QHBoxLayout;
    auto addList = [&](QHBoxLayout* row, const QString& label, const QString& name) {
        auto* l = new QLabel(label, this);
        auto* box = new QComboBox(this);
        box->setObjectName(name);
        // The buddy is what makes the letter after the ampersand in the label move the focus to
        // the list.
        l->setBuddy(box);
        row->addWidget(l);
        row->addWidget(box);
        return box;
    };
    m_rows = addList(choices, QStringLiteral("&Rows:"), QStringLiteral("tablerows"));
    m_cols = addList(choices, QStringLiteral("&Columns:"), QStringLiteral("tablecols"));
    // Both lists get the same entries in the same order, since an index serves as the dimension in
    // TableChoice and greySameCharacteristic() compares indexes across the two.
    for (const TableDimension& d : tableDimensions()) {
        m_rows->addItem(d.caption);
        m_cols->addItem(d.caption);
    }
    for (QComboBox* list : {m_rows, m_cols})
        list->setToolTip(QStringLiteral("The other list's characteristic is greyed: rows and "
                                        "columns are never the same"));
    m_swap = new QPushButton(QStringLiteral("&Swap"), this);
    m_swap->setObjectName(QStringLiteral("swap"));
    m_swap->setToolTip(QStringLiteral("Rows become columns and columns rows"));
    choices->addWidget(m_swap);
    choices->addStretch(1);
    outer->addLayout(choices);

    m_measure = addList(measures, QStringLiteral("&Measure:"), QStringLiteral("tablemeasure"));
    fillMeasureList(m_measure);
    // The closed list is held to a length of 44 characters, so that a long caption does not widen
    // the window; the opened list is given the width of its longest entry separately.
    m_measure->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    m_measure->setMinimumContentsLength(44);
    m_measure->setMaxVisibleItems(24);
    m_measure->view()->setMinimumWidth(m_measure->view()->sizeHintForColumn(0) + 36);
    measures->addSpacing(12);
    m_show = addList(measures, QStringLiteral("Sho&w:"), QStringLiteral("tableshow"));
    m_show->addItems(tableShowCaptions());
    m_show->setToolTip(QStringLiteral("What the cells show; the percentages are those of a "
                                      "total, each cell of its row's or its column's total"));
    measures->addStretch(1);
    outer->addLayout(measures);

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

    // Has to be a FittedTable: showTable() casts the grid to that type without a check.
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
    // Sections are fixed because showTable() works out the column widths, and the size of the
    // whole table from them.
    m_grid->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    m_grid->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    m_grid->verticalHeader()->setDefaultSectionSize(m_grid->fontMetrics().height() + 8);
    m_grid->verticalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    outer->addWidget(m_grid, 0, Qt::AlignLeft);

    outer->addWidget(makeLegend(this));
    m_withheldKey = new QLabel(tableWithheldLegend(), this);
    m_withheldKey->setObjectName(QStringLiteral("tableWithheld"));
    m_withheldKey->hide();
    outer->addWidget(m_withheldKey);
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
    auto* chartButton = new QPushButton(QStringLiteral("C&hart"), this);
    chartButton->setObjectName(QStringLiteral("chart"));
    chartButton->setToolTip(QStringLiteral("The table as grouped bars with their 95% intervals"));
    auto* close = new QPushButton(QStringLiteral("Close"), this);
    close->setObjectName(QStringLiteral("close"));
    m_withhold = new QCheckBox(withholdCaption(), this);
    m_withhold->setObjectName(QStringLiteral("withhold"));
    m_withhold->setToolTip(QStringLiteral("Show \"Q\" for a figure with an RSE over 50% or fewer "
                                          "than 20 surveyed buildings, also in Copy and Export"));
    buttons->addWidget(copyButton);
    buttons->addWidget(exportButton);
    buttons->addWidget(chartButton);
    buttons->addSpacing(12);
    buttons->addWidget(m_withhold);
    buttons->addStretch(1);
    buttons->addWidget(close);
    outer->addLayout(buttons);

    m_filling = true;
    const TableChoice first = defaultTableChoice();
    m_rows->setCurrentIndex(first.row);
    m_cols->setCurrentIndex(first.col);
    // The measure is set by its row, which the headings push away from its index, while the rows
    // and columns above take their index directly.
    m_measure->setCurrentIndex(measureRow(first.measure));
    m_filling = false;
    greySameCharacteristic();
    syncShowList();

    for (QComboBox* box : {m_rows, m_cols, m_measure})
        connect(box, &QComboBox::currentIndexChanged, this, [this] {
            // Without this a choice set by code would run the handler once per list, on
            // combinations nobody asked for.
            if (m_filling)
                return;
            greySameCharacteristic();
            syncShowList();
            m_follow->schedule();
        });
    // The table already holds what each way of showing needs, so a change here redraws without a
    // new request. The chart is left alone because tableChart() does not depend on this list.
    connect(m_show, &QComboBox::currentIndexChanged, this, [this] {
        if (!m_filling)
            showTable();
    });
    connect(m_swap, &QPushButton::clicked, this, &TableWindow::swap);
    // Withholding changes the chart as well as the grid, so both are redrawn from the table held.
    connect(m_withhold, &QCheckBox::toggled, this, [this] {
        showTable();
        drawChart();
    });
    connect(copyButton, &QPushButton::clicked, this, &TableWindow::copy);
    connect(exportButton, &QPushButton::clicked, this, &TableWindow::exportTable);
    connect(chartButton, &QPushButton::clicked, this, &TableWindow::showChart);
    connect(close, &QPushButton::clicked, this, &QWidget::close);
    auto* copyKey = new QShortcut(QKeySequence::Copy, this);
    connect(copyKey, &QShortcut::activated, this, &TableWindow::copy);

    connect(m_runner, &TableRunner::ready, this, &TableWindow::shown);
    connect(m_runner, &TableRunner::failed, this, &TableWindow::failed);

    // Small at first: the first table widens and heightens it to what it needs.
    QSize size(760, 300);
    if (const QScreen* s = parent ? parent->screen() : QGuiApplication::primaryScreen())
        size = size.boundedTo(s->availableGeometry().size() * 0.92);
    resize(size);
    showTable();
}

TableWindow::~TableWindow() = default;

// Compares the clause of the present criteria with that of the set on screen. Ticking a box and
// unticking it again gives the same clause and so brings the set's name back.
QString TableWindow::setName() const {
    const ShownSet& shown = m_ctx.st.shown();
    if (shown.kind == ShownSet::Kind::None || composition(m_ctx.st.boxes)->clause != shown.clause)
        return kNotShown;
    return shown.name;
}

// Rows and columns are plain list positions; the measure is read from the entry's data because
// headings share its list.
TableChoice TableWindow::choice() const {
    return {m_rows->currentIndex(), m_cols->currentIndex(), m_measure->currentData().toInt()};
}

int TableWindow::measureRow(int m) const {
    return m_measure->findData(m);
}

void TableWindow::setChoice(const TableChoice& c) {
    // The lists are changed one after the other and can pass through a state that is not meant:
    // swapping 1 and 2 is at 2 and 2 halfway. The flag holds the handlers back, and the steps they
    // would take follow once, after the last list is set.
    m_filling = true;
    m_rows->setCurrentIndex(c.row);
    m_cols->setCurrentIndex(c.col);
    m_measure->setCurrentIndex(measureRow(c.measure));
    m_filling = false;
    greySameCharacteristic();
    syncShowList();
    m_follow->schedule();
}

TableShow TableWindow::showing() const {
    // With no entry current the index is -1; it is raised to 0 so that the cast gives the first
    // way of showing.
    return static_cast<TableShow>(std::max(0, m_show->currentIndex()));
}

// A way of showing that does not fit the current measure is ignored, so choose the measure first
// when setting both.
void TableWindow::setShowing(TableShow s) {
    if (tableShowApplies(s, choice().measure))
        m_show->setCurrentIndex(static_cast<int>(s));
}

// With rows at entry 3, entry 3 of the columns is greyed, and the other way round. The first entry
// stays open in both lists. Run it after each change of either index, as the old greying is undone
// only here.
void TableWindow::greySameCharacteristic() {
    for (auto [list, other] : {std::pair{m_rows, m_cols}, std::pair{m_cols, m_rows}}) {
        auto* model = qobject_cast<QStandardItemModel*>(list->model());
        for (int i = 0; i < model->rowCount(); ++i)
            model->item(i)->setEnabled(i == 0 || i != other->currentIndex());
    }
}

void TableWindow::syncShowList() {
    auto* model = qobject_cast<QStandardItemModel*>(m_show->model());
    const int m = choice().measure;
    for (int i = 0; i < kTableShows; ++i)
        model->item(i)->setEnabled(tableShowApplies(static_cast<TableShow>(i), m));
    // If the way of showing does not suit the new measure, the list falls back to the estimates.
    // Its handler is held back meanwhile, since it would redraw the old measure's table.
    if (!tableShowApplies(showing(), m)) {
        // The earlier value is put back rather than false, so that a call made while the lists are
        // being filled does not end that state early.
        const bool filling = std::exchange(m_filling, true);
        m_show->setCurrentIndex(static_cast<int>(TableShow::Estimates));
        m_filling = filling;
    }
}

// Going through setChoice() changes both lists in one step and asks for one table instead of two.
void TableWindow::swap() {
    TableChoice c = choice();
    std::swap(c.row, c.col);
    setChoice(c);
}

void TableWindow::showEvent(QShowEvent* e) {
    QWidget::showEvent(e);
    m_follow->catchUp();
}

void TableWindow::hideEvent(QHideEvent* e) {
    // The chart shows the window's table: it goes with it.
    if (m_chart)
        m_chart->close();
    QWidget::hideEvent(e);
}

void TableWindow::start() {
    // This text stays until shown() or failed() clears it.
    m_status->setText(QStringLiteral("Estimating..."));
    // The request carries the criteria, the choice and the set's name together as they are now, so
    // the name drawn with the table later belongs to its figures even if the criteria have changed
    // since.
    m_runner->request({m_ctx.st.boxes, choice(), setName()});
}

void TableWindow::flush() {
    // A change that is only scheduled has to become a request first; finishing the runner alone
    // would miss it.
    m_follow->runIfAsked();
    m_runner->finish();
}

// The note is set before showTable(), which writes it beside the set's name. The waiting copy or
// export comes last, once the new table is in place and drawn.
void TableWindow::shown(std::shared_ptr<const TwoWayTable> t) {
    m_table = std::move(t);
    m_status->clear();
    // Validity is tested first. After that the last row and last column, which hold the totals,
    // meet in the cell for the whole set: 0 records there means that no surveyed building was
    // selected.
    if (!m_table->valid)
        setNote(QStringLiteral("The criteria make no valid selection: every group needs a "
                               "ticked box."));
    else if (m_table->at(int(m_table->rows.size()) - 1, int(m_table->cols.size()) - 1).records == 0)
        setNote(QStringLiteral("No surveyed building meets the criteria."));
    else
        setNote({});
    showTable();
    drawChart();
    writeAsked();
}

void TableWindow::failed(const QString& text) {
    // The old table is dropped so that its figures do not stand under the failure's text. A
    // waiting copy or export is still passed to writeAsked(), which uses up the request instead of
    // leaving it for some later table.
    m_table.reset();
    m_status->clear();
    setNote(text);
    showTable();
    drawChart();
    writeAsked();
}

void TableWindow::showChart() {
    if (!m_chart)
        m_chart = new TableChartWindow(m_ctx, this);
    drawChart();
    m_chart->show();
    m_chart->raise();
    m_chart->activateWindow();
}

void TableWindow::drawChart() {
    if (!m_chart)
        return;
    // After a failure, or before the first table, the chart is emptied and given the note in place
    // of a set's name.
    if (!m_table) {
        m_chart->setChart({}, m_note);
        return;
    }
    m_chart->setChart(tableChart(*m_table, withholding()),
                      QStringLiteral("Set: ") + displayName(m_table->set));
}

void TableWindow::setNote(const QString& text) {
    m_note = text;
}

QString TableWindow::note() const {
    return m_note;
}

bool TableWindow::withholding() const {
    return m_withhold->isChecked();
}

// Rebuilds the grid from m_table, the note and the two display choices, and then sizes the grid
// and, once, the window. It may be called at any time after construction, also without a table.
void TableWindow::showTable() {
    const TwoWayTable* t = m_table.get();
    // The name is the one stored with the table while there is one, so that it describes the
    // figures on view and not criteria changed since.
    QString set = QStringLiteral("Set: ") + displayName(t ? t->set : setName());
    if (!m_note.isEmpty())
        set += QStringLiteral("  \u2014  ") + m_note;
    m_set->setText(set);
    m_title->setText(t ? tableTitle(*t) : QString());
    const QString design = t ? designNote(t->design) : QString();
    m_design->setText(design);
    m_design->setVisible(!design.isEmpty());
    const bool withhold = withholding();
    m_withheldKey->setVisible(withhold);

    // Painting is off while the cells are replaced. Each way out of this method after this line
    // has to turn it on again, as the early return does.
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
    const TableShow shown = showing();
    std::vector<int> widths(static_cast<size_t>(cols), 0);
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < cols; ++c) {
            // The last row and the last column are the totals. Their bold figures are wider, so
            // they are measured with their own font further down.
            const bool margin = r == rows - 1 || c == cols - 1;
            const QString text = tableShownText(*t, r, c, shown, withhold);
            auto* item = new QTableWidgetItem(text);
            item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            if (margin)
                item->setFont(marginFont);
            // A shading colour takes precedence over the grey of the totals, so a flagged total
            // still shows its flag.
            const int flag = tableShownFlag(*t, r, c, shown);
            if (flag > 0)
                item->setBackground(shadingColour(flag));
            else if (margin)
                item->setBackground(kMarginColour);
            // The count says itself how few the buildings are.
            item->setData(kFewRole, shown != TableShow::Surveyed && tableCellFew(*t, r, c));
            item->setToolTip(tableShownTip(*t, r, c, shown, withhold));
            // The grid takes ownership of the item here and deletes it at the next clear().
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
        // The widest of three needs decides. With figures of 48 pixels, a mark of 8 and a longest
        // word of 60, these are 70, 74 and 64, so the column gets 74 and its heading is wrapped at
        // 64. The longest word always fits its line, since the column is at least 14 wider than
        // the word and only 10 are taken off.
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
    // Measured only after the headings and widths are set, because a heading wrapped onto more
    // lines makes the header taller.
    int height = m_grid->horizontalHeader()->sizeHint().height() + 2 * m_grid->frameWidth() + 2;
    for (int r = 0; r < rows; ++r)
        height += m_grid->rowHeight(r);
    // Set before fitSize() is called, which reads the layout's size hint and through it this size.
    // If the table is still too wide afterwards, the height of the horizontal scroll bar is added,
    // so that the bar does not cover the last row.
    fitted->setContentSize({tableWidth(), height});
    if (!fitSize())
        fitted->setContentSize(
            {tableWidth(), height + m_grid->horizontalScrollBar()->sizeHint().height()});
    layout()->activate(); // at once, so that a picture taken now shows the new table
}

// Returns whether the table fits across the window, and on the way resizes the window the first
// time a table with rows is drawn in a visible window.
bool TableWindow::fitSize() {
    // The window takes the size its first table needs, as far as the screen allows; a window
    // that jumped with every choice would move the lists under the pointer.
    const QMargins margins = layout()->contentsMargins();
    const bool fits = tableWidth() + margins.left() + margins.right() <= width();
    const QScreen* s = screen();
    // A table drawn while the window is hidden, or one without rows, does not use up the single
    // resize; m_sized is set only past this test.
    if (m_sized || !s || !isVisible() || m_grid->rowCount() == 0)
        return fits;
    m_sized = true;
    const QRect avail = s->availableGeometry();
    const QSize want = layout()->sizeHint().boundedTo(
        QSize(int(avail.width() * 0.96), int(avail.height() * 0.92)));
    // The window only grows here: the wanted size is limited by the screen, then raised to the
    // layout's minimum and to the present size.
    resize(want.expandedTo(layout()->minimumSize()).expandedTo(size()));
    const QRect frame = frameGeometry();
    // Growing can push the frame off the screen. With the right edge of the available area at
    // 1919, a frame 1700 wide at 400 moves to 219. The outer maximum keeps the top left corner in
    // view when the frame is larger than the area.
    if (frame.right() > avail.right() || frame.bottom() > avail.bottom())
        move(std::max(avail.left(), std::min(frame.left(), avail.right() - frame.width())),
             std::max(avail.top(), std::min(frame.top(), avail.bottom() - frame.height())));
    // Asked again because the resize may have made room that was lacking before.
    return tableWidth() + margins.left() + margins.right() <= width();
}

// Covers the row headings, the frame and the columns, but not the margins of the window's layout,
// which fitSize() adds itself.
int TableWindow::tableWidth() const {
    int w = m_grid->verticalHeader()->sizeHint().width() + 2 * m_grid->frameWidth() + 2;
    for (int c = 0; c < m_grid->columnCount(); ++c)
        w += m_grid->columnWidth(c);
    return w;
}

void TableWindow::copy() {
    // Only notes the wish; writeAsked() fulfils it now, or when the table under way lands.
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
    m_follow->runIfAsked();
    // The flags stay set here. shown() and failed() call this method again when the runner
    // answers.
    if (m_runner->busy())
        return;
    // Both flags are cleared before anything is written. A table that lands while the save dialog
    // is open calls this method again, and would otherwise open a second dialog.
    const bool copy = std::exchange(m_copyAsked, false);
    const bool save = std::exchange(m_exportAsked, false);
    // Held here: a newer table may land while the save dialog is open.
    const std::shared_ptr<const TwoWayTable> table = m_table;
    if (!table)
        return; // the table failed: the window says why
    // The copy and the export use the same table, and read the withholding box when they write, so
    // they follow the box as the grid does.
    if (copy)
        m_ctx.user.setClipboard(tableText(*table, withholding()));
    if (save)
        unguarded(m_ctx, [&] { exportTwoWayTable(m_ctx, *table, withholding()); });
}

} // namespace kesta
