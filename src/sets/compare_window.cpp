#include "sets/compare_window.h"

#include "core/database.h"
#include "core/escape_view.h"
#include "core/facts.h"
#include "core/look_view.h"
#include "core/names.h"
#include "graphs/chart_view.h"
#include "results/withhold.h"
#include "survey/figures.h"

#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QCheckBox>
#include <QComboBox>
#include <QGraphicsLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QLocale>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QShortcut>
#include <QSplitter>
#include <QStyle>
#include <QTableWidget>
#include <QVBoxLayout>
#include <QValueAxis>
#include <algorithm>
#include <cmath>

namespace kesta {

/// Keeps the columns of a table at least as wide as their contents and shares what the view
/// has beyond that among them, so that no empty band stands right of the last column.
class ColumnSharer final : public QObject {
public:
    explicit ColumnSharer(QTableWidget* table) : QObject(table), m_table(table) {
        // The heading row is resized with the viewport whenever its width changes, also when
        // a wider column of row headings narrows it, where the viewport's own event can be
        // missing.
        table->viewport()->installEventFilter(this);
        table->horizontalHeader()->installEventFilter(this);
    }
    /// Sizes the columns to their contents again, then shares the spare width. A heading longer
    /// than some forty characters (a set's long name) is elided rather than widening its column
    /// so far that the column's figures stand out of view.
    void refit() {
        m_table->resizeColumnsToContents();
        QHeaderView* header = m_table->horizontalHeader();
        const int most = 40 * QFontMetrics(header->font()).averageCharWidth();
        const QAbstractItemView* cells = m_table; // the table's own width of a column's cells
        m_natural.clear();
        m_long.clear();
        for (int c = 0; c < m_table->columnCount(); ++c) {
            const int w = m_table->columnWidth(c);
            m_natural.push_back(w > most ? std::max(most, cells->sizeHintForColumn(c)) : w);
            const QTableWidgetItem* head = m_table->horizontalHeaderItem(c);
            m_long.push_back(w > most && head ? head->text() : QString());
        }
        share();
    }
    /// The width of the columns as wide as their contents.
    int naturalWidth() const {
        int total = 0;
        for (int w : m_natural)
            total += w;
        return total;
    }

protected:
    bool eventFilter(QObject* watched, QEvent* e) override {
        if (e->type() == QEvent::Resize &&
            (watched == m_table->viewport() || watched == m_table->horizontalHeader()))
            share();
        return QObject::eventFilter(watched, e);
    }

private:
    void share() {
        const int n = int(m_natural.size());
        if (n == 0 || n != m_table->columnCount())
            return;
        int total = 0;
        for (int w : m_natural)
            total += w;
        const int spare = std::max(0, m_table->viewport()->width() - total);
        QHeaderView* header = m_table->horizontalHeader();
        const QFontMetrics fm(header->font());
        const int margins = 2 * header->style()->pixelMetric(QStyle::PM_HeaderMargin) + 2;
        for (int c = 0; c < n; ++c) {
            // The last column takes what the division leaves, so that the columns end flush.
            const int extra = c + 1 < n ? spare / n : spare - (spare / n) * (n - 1);
            const int width = m_natural[size_t(c)] + extra;
            if (m_table->columnWidth(c) != width)
                m_table->setColumnWidth(c, width);
            // The style would clip a heading wider than its column at both ends.
            if (QTableWidgetItem* head = m_table->horizontalHeaderItem(c);
                head && !m_long[size_t(c)].isEmpty()) {
                const QString shown =
                    fm.elidedText(m_long[size_t(c)], Qt::ElideRight, width - margins);
                if (head->text() != shown)
                    head->setText(shown);
            }
        }
    }
    QTableWidget* m_table;
    std::vector<int> m_natural;
    std::vector<QString> m_long; // by column, a heading too long for it; empty for the others
};

namespace {
const QString kTooMany = QStringLiteral("At most %1 sets can be compared side by side.");

// The row in `sets` of a listed set.
constexpr int kRowRole = Qt::UserRole;

// The colour numbers of the sets' bars: the fuel comparison's base and case colours first,
// then the palette's other strong colours, one for each set the window can hold.
constexpr int kSetColours[kCompareMax] = {1, 9, 2, 4, 5, 6, 3, 10, 12, 13, 14, 11};

// Each entry of the list and of the reference list shows its name as drawn and holds it whole.
constexpr int kNameRole = Qt::UserRole + 1;

QString screenHeading(const CompareSheet& sh, size_t column) {
    switch (sh.kinds[column]) {
    case CompareColumn::Difference:
        return QStringLiteral("Difference");
    case CompareColumn::Percent:
        return QStringLiteral("% Difference");
    case CompareColumn::Value:
        break;
    }
    return displayName(sh.sets.at(sh.columnSet[column]));
}

QString screenHeadingTip(const CompareSheet& sh, size_t column) {
    return compareHeading(sh.kinds[column], displayName(sh.sets.at(sh.columnSet[column])),
                          displayName(sh.reference));
}
} // namespace

CompareWindow::CompareWindow(Context& ctx, QWidget* parent)
    : QWidget(parent, Qt::Window), m_ctx(ctx) {
    setObjectName(QStringLiteral("compare"));
    setWindowTitle(QStringLiteral("Compare Sets"));
    setFont(windowFont()); // the main window's face; a window of its own does not inherit it
    closeOnEscape(this);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(8, 8, 8, 8);
    auto* split = new QSplitter(Qt::Horizontal, this);
    m_split = split;
    outer->addWidget(split, 1);

    auto* left = new QWidget(split);
    m_left = left;
    auto* ll = new QVBoxLayout(left);
    ll->setContentsMargins(0, 0, 4, 0);
    auto* listLabel = new QLabel(QStringLiteral("Stored sets (up to %1):").arg(kCompareMax), left);
    ll->addWidget(listLabel);
    m_list = new QListWidget(left);
    m_list->setObjectName(QStringLiteral("compareSets"));
    // Names too long for the list end in "..." with more of the name as the entry's tooltip,
    // rather than a scroll bar under a list that scrolls down already.
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_list->setTextElideMode(Qt::ElideRight);
    listLabel->setBuddy(m_list);
    ll->addWidget(m_list, 1);
    m_note = new QLabel(left);
    m_note->setObjectName(QStringLiteral("compareNote"));
    m_note->setWordWrap(true);
    m_note->setStyleSheet(QStringLiteral("color: #a00000"));
    m_note->hide();
    ll->addWidget(m_note);
    split->addWidget(left);

    auto* right = new QSplitter(Qt::Vertical, split);
    m_right = right;
    auto* tableBox = new QWidget(right);
    auto* tl = new QVBoxLayout(tableBox);
    tl->setContentsMargins(0, 0, 0, 4);
    auto* referenceRow = new QHBoxLayout;
    auto* referenceLabel = new QLabel(QStringLiteral("Reference:"), tableBox);
    m_reference = new QComboBox(tableBox);
    m_reference->setObjectName(QStringLiteral("compareReference"));
    m_reference->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    m_reference->setMinimumContentsLength(16);
    m_reference->setToolTip(
        QStringLiteral("The set whose figures every other set's differences are taken from"));
    referenceLabel->setBuddy(m_reference);
    referenceRow->addWidget(referenceLabel);
    referenceRow->addWidget(m_reference);
    referenceRow->addSpacing(12);
    auto* topicLabel = new QLabel(QStringLiteral("Show:"), tableBox);
    m_topic = new QComboBox(tableBox);
    m_topic->setObjectName(QStringLiteral("comparetopic"));
    m_topic->addItems(compareTopics());
    m_topic->setCurrentIndex(defaultCompareTopic());
    m_topic->setMaxVisibleItems(12);
    m_topic->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    m_topic->setToolTip(QStringLiteral("The figures of one topic, or all figures by topic; "
                                       "Copy and Export write what is shown"));
    topicLabel->setBuddy(m_topic);
    referenceRow->addWidget(topicLabel);
    referenceRow->addWidget(m_topic);
    referenceRow->addStretch(1);
    // The shading's key, as under the main window's grids, while sampling errors are known.
    m_legend = new QWidget(tableBox);
    m_legend->setObjectName(QStringLiteral("compareLegend"));
    auto* keys = new QHBoxLayout(m_legend);
    keys->setContentsMargins(0, 0, 0, 0);
    keys->setSpacing(4);
    addShadingKey(keys, m_legend, 8);
    m_legend->setToolTip(QStringLiteral("Relative standard error (RSE) of the estimates; rest "
                                        "the pointer on a figure for its sampling error"));
    m_legend->hide();
    referenceRow->addWidget(m_legend);
    tl->addLayout(referenceRow);
    m_grid = new QTableWidget(tableBox);
    m_grid->setObjectName(QStringLiteral("compareTable"));
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->setWordWrap(false);
    m_grid->setFont(gridFont()); // the figures in the type of the main window's grids
    m_grid->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    m_grid->verticalHeader()->setDefaultSectionSize(m_grid->fontMetrics().height() + 6);
    m_grid->verticalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // A long heading ends in "..." (its tip says it whole) rather than crowd out the figures.
    m_grid->verticalHeader()->setMaximumWidth(40 * m_grid->fontMetrics().averageCharWidth());
    m_grid->horizontalHeader()->setMinimumSectionSize(70);
    // Headings in the bold cut of the figures' face, as in the two-way table window.
    QFont heading = gridFont();
    heading.setBold(true);
    m_grid->horizontalHeader()->setFont(heading);
    m_grid->verticalHeader()->setFont(heading);
    m_grid->horizontalHeader()->setHighlightSections(false);
    m_grid->verticalHeader()->setHighlightSections(false);
    m_grid->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    m_columns = new ColumnSharer(m_grid);
    tl->addWidget(m_grid, 1);
    m_boldNote = new QLabel(compareBoldNote(), tableBox);
    m_boldNote->setObjectName(QStringLiteral("compareBold"));
    m_boldNote->setToolTip(QStringLiteral("Rest the pointer on a difference for its test: its "
                                          "standard error, 95% interval and degrees of freedom"));
    m_boldNote->hide();
    tl->addWidget(m_boldNote);
    m_storedNote = new QLabel(tableBox);
    m_storedNote->setObjectName(QStringLiteral("compareStored"));
    m_storedNote->setWordWrap(true);
    m_storedNote->hide();
    tl->addWidget(m_storedNote);
    right->addWidget(tableBox);

    right->addWidget(makeChartBox(right));
    right->setStretchFactor(0, 1);
    right->setStretchFactor(1, 1);
    split->addWidget(right);
    split->setStretchFactor(0, 0);
    split->setStretchFactor(1, 1);

    auto* buttons = new QHBoxLayout;
    m_copy = new QPushButton(QStringLiteral("Copy"), this);
    m_copy->setObjectName(QStringLiteral("copy"));
    m_export = new QPushButton(QStringLiteral("Export..."), this);
    m_export->setObjectName(QStringLiteral("export"));
    auto* close = new QPushButton(QStringLiteral("Close"), this);
    close->setObjectName(QStringLiteral("close"));
    m_withhold = new QCheckBox(withholdCaption(), this);
    m_withhold->setObjectName(QStringLiteral("withhold"));
    m_withhold->setToolTip(QStringLiteral("Show \"Q\" for a figure with an RSE over 50% or fewer "
                                          "than 20 surveyed buildings, and for its differences, "
                                          "also in Copy and Export"));
    buttons->addWidget(m_copy);
    buttons->addWidget(m_export);
    buttons->addSpacing(12);
    buttons->addWidget(m_withhold);
    buttons->addStretch(1);
    buttons->addWidget(close);
    outer->addLayout(buttons);

    connect(m_list, &QListWidget::itemChanged, this, &CompareWindow::itemChanged);
    // The chart's measure and the table's topic follow each other.
    connect(m_measure, &QComboBox::currentIndexChanged, this, [this](int m) {
        if (const int t = compareMeasureTopic(m); t >= 0 && t != topic() && topic() != 0)
            setTopic(t);
        showChart();
    });
    connect(m_topic, &QComboBox::currentIndexChanged, this, [this](int t) {
        showTable();
        if (const int m = compareTopicMeasure(t); m >= 0 && m != m_measure->currentIndex())
            m_measure->setCurrentIndex(m);
        fitToContent();
    });
    connect(m_copy, &QPushButton::clicked, this, &CompareWindow::copy);
    connect(m_export, &QPushButton::clicked, this,
            [this] { unguarded(m_ctx, [&] { exportTable(); }); });
    connect(m_reference, &QComboBox::activated, this,
            [this](int i) { setReference(m_reference->itemData(i).toString()); });
    connect(m_withhold, &QCheckBox::toggled, this, [this] {
        makeSheet();
        showTable();
    });

    connect(close, &QPushButton::clicked, this, &QWidget::close);
    auto* copyKey = new QShortcut(QKeySequence::Copy, this);
    connect(copyKey, &QShortcut::activated, this, &CompareWindow::copy);
    // Renames, deletions and stores all end in a reload of the main window's list.
    connect(&ctx.st, &MainState::listChanged, this, &CompareWindow::reload);

    // Until the table is known, most of a desk; fitToContent() sizes it to what it shows.
    QSize size(1060, 720);
    if (const QScreen* s = parent ? parent->screen() : QGuiApplication::primaryScreen())
        size = size.boundedTo(s->availableGeometry().size() * 0.92);
    resize(size);
    m_ownSize = size;
    reload();
    m_measure->setCurrentIndex(std::max(0, compareTopicMeasure(defaultCompareTopic())));
}

CompareWindow::~CompareWindow() = default;

// The measure list over the chart of the ticked sets.
QWidget* CompareWindow::makeChartBox(QWidget* parent) {
    auto* chartBox = new QWidget(parent);
    auto* cl = new QVBoxLayout(chartBox);
    cl->setContentsMargins(0, 4, 0, 0);
    auto* measureRow = new QHBoxLayout;
    auto* measureLabel = new QLabel(QStringLiteral("Measure:"), chartBox);
    m_measure = new QComboBox(chartBox);
    m_measure->setObjectName(QStringLiteral("compareMeasure"));
    for (const QString& m : compareMeasures())
        m_measure->addItem(m);
    measureLabel->setBuddy(m_measure);
    measureRow->addWidget(measureLabel);
    measureRow->addWidget(m_measure);
    measureRow->addStretch(1);
    cl->addLayout(measureRow);
    m_chartView = new QChartView(chartBox);
    m_chartView->setObjectName(QStringLiteral("compareChart"));
    m_chartView->setRenderHint(QPainter::Antialiasing);
    m_chartView->setMinimumHeight(240);
    m_chartView->setFrameShape(QFrame::StyledPanel);
    cl->addWidget(m_chartView, 1);
    return chartBox;
}

QStringList CompareWindow::tickedSets() const {
    QStringList out;
    for (const ListedSet& s : ticked())
        out << s.name;
    return out;
}

QStringList CompareWindow::listedSets() const {
    QStringList out;
    for (const ListedSet& s : listed())
        out << s.name;
    return out;
}

std::vector<ListedSet> CompareWindow::listed(bool tickedOnly) const {
    std::vector<ListedSet> out;
    for (int i = 0; i < m_list->count(); ++i) {
        const QListWidgetItem* item = m_list->item(i);
        if (!tickedOnly || item->checkState() == Qt::Checked)
            out.push_back({item->data(kNameRole).toString(), item->data(kRowRole).toLongLong()});
    }
    return out;
}

QString CompareWindow::note() const {
    return m_note->isVisible() ? m_note->text() : QString();
}

QString CompareWindow::storedNote() const {
    return m_storedNote->text();
}

bool CompareWindow::withholding() const {
    return m_withhold->isChecked();
}

void CompareWindow::setNote(const QString& text) {
    m_note->setText(text);
    m_note->setVisible(!text.isEmpty());
}

void CompareWindow::fill(const std::vector<ListedSet>& sets, const std::vector<ListedSet>& ticked) {
    m_filling = true;
    m_list->clear();
    int count = 0;
    bool refused = false;
    for (const ListedSet& s : sets) {
        auto* item = new QListWidgetItem(displayName(s.name), m_list);
        item->setData(kNameRole, s.name);
        item->setData(kRowRole, s.row);
        item->setToolTip(item->text());
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
        // A set asked for by its name alone ticks each row of that name.
        const bool wanted = std::any_of(ticked.begin(), ticked.end(), [&](const ListedSet& t) {
            return t.name == s.name && (t.row < 0 || t.row == s.row);
        });
        const bool tick = wanted && count < kCompareMax;
        refused = refused || (wanted && !tick);
        count += tick ? 1 : 0;
        item->setCheckState(tick ? Qt::Checked : Qt::Unchecked);
    }
    m_filling = false;
    setNote(refused ? kTooMany.arg(kCompareMax) : QString());
}

void CompareWindow::reload() {
    std::vector<ListedSet> sets;
    try {
        sets = compareSetList(m_ctx);
    } catch (const std::exception& e) {
        setNote(errorText(e));
        return;
    }
    fill(sets, ticked());
    rebuild();
}

void CompareWindow::setTicked(const QStringList& names) {
    std::vector<ListedSet> wanted;
    for (const QString& name : names)
        wanted.push_back({name});
    fill(listed(), wanted);
    rebuild();
}

void CompareWindow::setFacts(const SurveyFacts* facts) {
    if (m_facts)
        disconnect(m_facts, nullptr, this, nullptr);
    m_facts = facts;
    // The estimates arrive after the stored figures; the table, its shading and the chart
    // follow when they do.
    if (m_facts)
        connect(m_facts, &SurveyFacts::changed, this, &CompareWindow::factsChanged);
    startTests();
    factsChanged();
}

void CompareWindow::factsChanged() {
    // The survey loaded since the tests were asked for, or another one did.
    const SurveyData survey = compareSurvey(m_facts);
    if ((m_testsWanted || m_testsStore) && survey.store.get() != m_testsStore)
        startTests();
    const std::vector<bool> before = m_table.estimated;
    makeSheet();
    showTable();
    if (m_table.estimated != before) {
        if (isVisible())
            showChart();
        else
            m_chartDue = true;
    }
}

void CompareWindow::start() {
    const std::vector<ListedSet> sets = listed();
    QStringList names;
    for (const ListedSet& s : sets)
        names << s.name;
    // The set on screen is the row of its entry in the sets list, among rows of one name.
    std::vector<ListedSet> wanted;
    for (const QString& name : compareOpeningSets(m_ctx.st, names))
        wanted.push_back({name, wanted.empty() && name == m_ctx.st.listSelectedText()
                                    ? m_ctx.st.listSelectedRow()
                                    : -1});
    m_chosenReference.clear();
    fill(sets, wanted);
    rebuild();
}

void CompareWindow::setReference(const QString& name) {
    if (!m_table.sets.contains(name))
        return;
    m_chosenReference = name;
    startTests();
    makeSheet();
    showReferences();
    showTable();
}

void CompareWindow::itemChanged(QListWidgetItem* item) {
    if (m_filling)
        return;
    if (item->checkState() == Qt::Checked && tickedSets().size() > kCompareMax) {
        m_filling = true;
        item->setCheckState(Qt::Unchecked);
        m_filling = false;
        setNote(kTooMany.arg(kCompareMax));
        return;
    }
    setNote({});
    rebuild();
}

void CompareWindow::rebuild() {
    try {
        QStringList names;
        QList<qint64> rows;
        for (const ListedSet& s : ticked()) {
            names << s.name;
            rows << s.row;
        }
        m_stored = compareTable(m_ctx, names, rows);
    } catch (const std::exception& e) {
        m_stored = compareTable(m_ctx, {});
        setNote(errorText(e));
    }
    startTests();
    makeSheet();
    showReferences();
    showTable();
    // A window off screen (one being made, or closed while the sets list changes) draws its
    // chart when it is shown: a chart is laid out whole each time it is made.
    if (isVisible()) {
        showChart();
        fitToContent();
    } else {
        m_chartDue = true;
    }
}

void CompareWindow::showEvent(QShowEvent* e) {
    if (m_chartDue)
        showChart();
    QWidget::showEvent(e);
    fitToContent();
}

QChartView* CompareWindow::chartView() {
    if (m_chartDue)
        showChart();
    return m_chartView;
}

void CompareWindow::startTests() {
    m_testRunner.cancel();
    m_tests.clear();
    m_testsStore = nullptr;
    m_testsWanted = false;
    const int ref = compareReferenceIndex(m_stored, m_chosenReference);
    const auto& criteria = m_stored.criteria;
    if (ref < 0 || size_t(ref) >= criteria.size() || !criteria[size_t(ref)] ||
        std::count_if(criteria.begin(), criteria.end(),
                      [](const auto& c) { return c.has_value(); }) < 2)
        return;
    const SurveyData survey = compareSurvey(m_facts);
    if (!survey.store) {
        m_testsWanted = m_facts != nullptr;
        return;
    }
    m_testsStore = survey.store.get();
    std::vector<std::optional<Criteria>> sets = criteria;
    for (std::optional<Criteria>& c : sets)
        if (c)
            c->changed = nullptr; // a copy for the worker, reporting to no one
    m_testRunner.request(
        [survey, sets = std::move(sets), ref](const std::stop_token& stop) {
            WorkOptions options;
            options.stop = stop;
            return compareTests(survey, sets, ref, options);
        },
        [this](std::vector<std::shared_ptr<const Differences>> tests) {
            m_tests = std::move(tests);
            makeSheet();
            showTable();
        });
}

void CompareWindow::makeSheet() {
    std::vector<std::shared_ptr<const Reliability>> reliability;
    for (const std::optional<Criteria>& c : m_stored.criteria)
        reliability.push_back(m_facts && c ? m_facts->reliability(*c) : nullptr);
    m_table = estimatedTable(m_stored, reliability);
    // The reference chosen stays while it is ticked; otherwise the first ticked set is it.
    m_sheet = compareSheet(m_table, m_chosenReference, reliability, m_tests, withholding());
    m_legend->setVisible(std::any_of(reliability.begin(), reliability.end(),
                                     [](const auto& r) { return r != nullptr; }));
}

void CompareWindow::showReferences() {
    const QSignalBlocker block(m_reference);
    m_reference->clear();
    for (const QString& name : m_sheet.sets)
        m_reference->addItem(displayName(name), name);
    m_reference->setCurrentIndex(int(m_sheet.sets.indexOf(m_sheet.reference)));
    m_reference->setEnabled(m_sheet.sets.size() > 1);
}

void CompareWindow::showTable() {
    const CompareSheet sh = shownSheet();
    const bool byTopic = topic() == 0;
    // Sizing columns once at the end; sizing them on every cell costs seconds for twelve sets.
    m_grid->setUpdatesEnabled(false);
    m_grid->clear();
    m_grid->clearSpans();
    // All figures stand under a heading line for each topic.
    const QStringList topics = compareTopics();
    int headingLines = 0;
    for (size_t r = 0; byTopic && r < sh.topics.size(); ++r)
        headingLines += r == 0 || sh.topics[r] != sh.topics[r - 1] ? 1 : 0;
    m_grid->setRowCount(int(sh.rows.size()) + headingLines);
    m_grid->setColumnCount(int(sh.headings.size()));
    for (size_t c = 0; c < sh.kinds.size(); ++c) {
        auto* head = new QTableWidgetItem(screenHeading(sh, c));
        head->setToolTip(screenHeadingTip(sh, c));
        m_grid->setHorizontalHeaderItem(int(c), head);
    }
    QFont strong = m_grid->font();
    strong.setBold(true);
    int line = 0;
    for (int r = 0; r < sh.rows.size(); ++r) {
        if (byTopic && (r == 0 || sh.topics[size_t(r)] != sh.topics[size_t(r) - 1])) {
            auto* title = new QTableWidgetItem(topics.value(sh.topics[size_t(r)]));
            title->setFlags(Qt::ItemIsEnabled);
            QFont larger = m_grid->verticalHeader()->font();
            larger.setItalic(true);
            title->setFont(larger);
            m_grid->setVerticalHeaderItem(line, title);
            auto* band = new QTableWidgetItem(QString());
            band->setFlags(Qt::ItemIsEnabled);
            band->setBackground(QColor(0xf0, 0xf0, 0xf0));
            m_grid->setItem(line, 0, band);
            if (m_grid->columnCount() > 1)
                m_grid->setSpan(line, 0, 1, m_grid->columnCount());
            ++line;
        }
        const QStringList& row = sh.rows.at(r);
        auto* head = new QTableWidgetItem(sh.inTopic.value(r, row.value(0)));
        head->setToolTip(row.value(0));
        m_grid->setVerticalHeaderItem(line, head);
        for (int c = 1; c < row.size(); ++c) {
            auto* cell = new QTableWidgetItem(row.at(c));
            cell->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            if (sh.bold[r][c - 1])
                cell->setFont(strong);
            const int flag = sh.flags[r][c - 1];
            if (flag > 0)
                cell->setBackground(shadingColour(flag));
            if (!sh.tips[r].value(c - 1).isEmpty())
                cell->setToolTip(sh.tips[r].at(c - 1));
            m_grid->setItem(line, c - 1, cell);
        }
        ++line;
    }
    m_columns->refit();
    m_grid->setUpdatesEnabled(true);
    // The line explains the bold differences once there are tests to make any bold.
    m_boldNote->setVisible(
        std::any_of(m_sheet.tests.begin(), m_sheet.tests.end(), [](const auto& row) {
            return std::any_of(row.begin(), row.end(), [](const auto& t) { return t.has_value(); });
        }));
    const QString stored = compareStoredNote(m_table);
    m_storedNote->setText(stored);
    m_storedNote->setVisible(!stored.isEmpty());
}

int CompareWindow::topic() const {
    return std::max(0, m_topic->currentIndex());
}

void CompareWindow::setTopic(int t) {
    if (t >= 0 && t < m_topic->count())
        m_topic->setCurrentIndex(t);
}

int CompareWindow::tableWidth() const {
    int w = m_grid->verticalHeader()->sizeHint().width() + 2 * m_grid->frameWidth() +
            m_grid->verticalScrollBar()->sizeHint().width() + 2;
    return w + m_columns->naturalWidth();
}

void CompareWindow::fitToContent() {
    // The layout's least size may have widened the window since it sized itself.
    const bool own =
        !m_fitted || size() == m_ownSize || size() == m_ownSize.expandedTo(minimumSize());
    if (!isVisible() || !own)
        return; // sized by the user, or not yet on screen
    m_fitted = true;
    layout()->activate();
    const QScreen* s = screen();
    if (!s)
        return;
    const QRect avail = s->availableGeometry();
    // The list as wide as its longest name, within reason.
    const int names = m_list->sizeHintForColumn(0) + 2 * m_list->frameWidth() +
                      m_list->verticalScrollBar()->sizeHint().width() + 8;
    const int listWidth = std::clamp(names, 180, 300);
    const QMargins outer = layout()->contentsMargins();
    const int handle = m_split->handleWidth();
    const int right = std::max({tableWidth(), m_right->widget(0)->minimumSizeHint().width(),
                                m_right->widget(1)->minimumSizeHint().width()});
    const int width = std::min(outer.left() + listWidth + handle + right + outer.right() + 4,
                               int(avail.width() * 0.96));
    // Tall enough for the table's lines over a chart of a useful height, and most of a taller
    // desk.
    int lines = m_grid->horizontalHeader()->sizeHint().height() + 2 * m_grid->frameWidth() + 4;
    for (int r = 0; r < m_grid->rowCount(); ++r)
        lines += m_grid->rowHeight(r);
    // Room too for the line on bold differences, which comes with the tests.
    const int notes = m_boldNote->isVisible() ? 0 : m_boldNote->sizeHint().height() + 6;
    const int tableBox = m_right->widget(0)->sizeHint().height() - m_grid->sizeHint().height() +
                         lines + m_grid->horizontalScrollBar()->sizeHint().height() + notes;
    const int chart = 300;
    const int chrome = height() - m_split->height();
    const int height =
        std::min(std::max(chrome + tableBox + handle + chart, 560), int(avail.height() * 0.92));
    // The size asked for, within the layout's least: the platform may apply it only later.
    const QSize want =
        QSize(width, height).expandedTo(minimumSize()).expandedTo(layout()->minimumSize());
    resize(want);
    m_ownSize = want;
    m_split->setSizes({listWidth, want.width() - listWidth});
    const int tablePart = std::min(tableBox, m_split->height() - handle - 240);
    m_right->setSizes({tablePart, m_split->height() - handle - tablePart});
    const QRect frame = frameGeometry();
    if (frame.right() > avail.right() || frame.bottom() > avail.bottom())
        move(std::max(avail.left(), std::min(frame.left(), avail.right() - frame.width())),
             std::max(avail.top(), std::min(frame.top(), avail.bottom() - frame.height())));
}

void CompareWindow::showChart() {
    m_chartDue = false;
    const int m = std::max(0, m_measure->currentIndex());
    auto* chart = new QChart;
    chart->setAnimationOptions(QChart::NoAnimation);
    chart->setBackgroundRoundness(0);
    // The chart fills its view, framed once, as the main window's charts do.
    chart->layout()->setContentsMargins(0, 0, 0, 0);
    QFont title = font();
    title.setBold(true);
    title.setPointSizeF(font().pointSizeF() * 1.1);
    chart->setTitleFont(title);
    chart->setTitle(compareMeasures()[m] + QStringLiteral(" by Fuel"));
    // Value labels with their thousands grouped, as everywhere in the program.
    chart->setLocalizeNumbers(true);
    chart->setLocale(QLocale(QLocale::English, QLocale::UnitedStates));
    // One line per set keeps long names whole; many sets take a smaller type to fit.
    chart->legend()->setAlignment(Qt::AlignRight);
    QFont legend = font();
    legend.setBold(false);
    if (m_table.sets.size() > 6)
        legend.setPointSizeF(legend.pointSizeF() * 0.85);
    chart->legend()->setFont(legend);

    // Bars in the colours and outlines of the main window's charts.
    auto* series = new QBarSeries;
    const auto values = compareChartValues(m_table, m);
    double lo = 0, hi = 0;
    for (int s = 0; s < m_table.sets.size(); ++s) {
        auto* set = new QBarSet(displayName(m_table.sets.at(s)));
        const QColor colour = paletteColour(kSetColours[s % kCompareMax]);
        set->setColor(colour);
        set->setPen(QPen(colour.darker(130), 1));
        for (double v : values[s]) {
            *set << v;
            lo = std::min(lo, v);
            hi = std::max(hi, v);
        }
        series->append(set);
    }
    chart->addSeries(series);
    QFont labels = font();
    labels.setBold(false);
    labels.setPointSizeF(font().pointSizeF() * 0.9);
    auto* fuels = new QBarCategoryAxis;
    fuels->append(compareFuels());
    fuels->setLabelsFont(labels);
    chart->addAxis(fuels, Qt::AlignBottom);
    series->attachAxis(fuels);
    auto* axis = new QValueAxis;
    const AxisRange range = valueAxisRange(lo, hi);
    axis->setRange(range.bottom, range.top);
    axis->setTickCount(range.ticks);
    axis->setLabelFormat(valueAxisFormat(std::max(std::abs(range.bottom), std::abs(range.top))));
    axis->setLabelsFont(labels);
    // The unit of each measure of the chart list, in its order.
    static const char* const units[] = {
        "Trillion Btu",           "Thousand Btu per sq ft", "Million Btu per building",
        "Million Btu per worker", "Million dollars",        "Dollars per sq ft",
        "Dollars per building",   "Dollars per worker"};
    if (m < int(std::size(units))) {
        axis->setTitleText(QLatin1String(units[m]));
        axis->setTitleFont(labels);
    }
    chart->addAxis(axis, Qt::AlignLeft);
    series->attachAxis(axis);

    // The view hands back the chart it showed without deleting it.
    QChart* old = m_chartView->chart();
    m_chartView->setChart(chart);
    delete old;
}

void CompareWindow::copy() {
    m_ctx.user.setClipboard(compareCopyText(shownSheet()));
}

void CompareWindow::exportTable() {
    exportCompare(m_ctx, shownSheet());
}

} // namespace kesta
