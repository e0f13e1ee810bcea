#include "sets/compare_window.h"

#include "results/engine.h"
#include "results/results_view.h"

#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QComboBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QLocale>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>
#include <QSplitter>
#include <QTableWidget>
#include <QVBoxLayout>
#include <QValueAxis>
#include <algorithm>

namespace kesta {

namespace {
const QString kTooMany = QStringLiteral("At most %1 sets can be compared side by side.");
}

CompareWindow::CompareWindow(Context& ctx, QWidget* parent)
    : QWidget(parent, Qt::Window), m_ctx(ctx) {
    setObjectName(QStringLiteral("compare"));
    setWindowTitle(QStringLiteral("Compare Sets"));
    setFont(windowFont()); // the main window's face; a window of its own does not inherit it

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(8, 8, 8, 8);
    auto* split = new QSplitter(Qt::Horizontal, this);
    outer->addWidget(split, 1);

    auto* left = new QWidget(split);
    auto* ll = new QVBoxLayout(left);
    ll->setContentsMargins(0, 0, 4, 0);
    auto* listLabel = new QLabel(QStringLiteral("Stored sets (up to %1):").arg(kCompareMax), left);
    ll->addWidget(listLabel);
    m_list = new QListWidget(left);
    m_list->setObjectName(QStringLiteral("compareSets"));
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
    m_grid = new QTableWidget(right);
    m_grid->setObjectName(QStringLiteral("compareTable"));
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->setWordWrap(false);
    m_grid->setFont(gridFont()); // the figures in the type of the main window's grids
    m_grid->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    m_grid->verticalHeader()->setDefaultSectionSize(m_grid->fontMetrics().height() + 6);
    m_grid->verticalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_grid->horizontalHeader()->setMinimumSectionSize(70);
    right->addWidget(m_grid);

    auto* chartBox = new QWidget(right);
    auto* cl = new QVBoxLayout(chartBox);
    cl->setContentsMargins(0, 4, 0, 0);
    auto* measureRow = new QHBoxLayout;
    auto* measureLabel = new QLabel(QStringLiteral("Chart by fuel:"), chartBox);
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
    cl->addWidget(m_chartView, 1);
    right->addWidget(chartBox);
    right->setStretchFactor(0, 1);
    right->setStretchFactor(1, 1);
    split->addWidget(right);
    split->setStretchFactor(0, 0);
    split->setStretchFactor(1, 1);
    split->setSizes({220, 780});

    auto* buttons = new QHBoxLayout;
    m_copy = new QPushButton(QStringLiteral("Copy"), this);
    m_copy->setObjectName(QStringLiteral("compareCopy"));
    auto* close = new QPushButton(QStringLiteral("Close"), this);
    buttons->addWidget(m_copy);
    buttons->addStretch(1);
    buttons->addWidget(close);
    outer->addLayout(buttons);

    connect(m_list, &QListWidget::itemChanged, this, &CompareWindow::itemChanged);
    connect(m_measure, &QComboBox::currentIndexChanged, this, &CompareWindow::showChart);
    connect(m_copy, &QPushButton::clicked, this, &CompareWindow::copy);
    connect(close, &QPushButton::clicked, this, &QWidget::close);
    auto* copyKey = new QShortcut(QKeySequence::Copy, this);
    connect(copyKey, &QShortcut::activated, this, &CompareWindow::copy);
    // Renames, deletions and stores all end in a reload of the main window's list.
    connect(&ctx.st, &MainState::listChanged, this, &CompareWindow::reload);

    // Its size on a desk of 1280 x 800, never more than most of a smaller one.
    QSize size(1060, 720);
    if (const QScreen* s = parent ? parent->screen() : QGuiApplication::primaryScreen())
        size = size.boundedTo(s->availableGeometry().size() * 0.92);
    resize(size);
    reload();
}

CompareWindow::~CompareWindow() = default;

QStringList CompareWindow::tickedSets() const {
    QStringList out;
    for (int i = 0; i < m_list->count(); ++i)
        if (m_list->item(i)->checkState() == Qt::Checked)
            out << m_list->item(i)->text();
    return out;
}

QString CompareWindow::note() const {
    return m_note->isVisible() ? m_note->text() : QString();
}

void CompareWindow::setNote(const QString& text) {
    m_note->setText(text);
    m_note->setVisible(!text.isEmpty());
}

void CompareWindow::fill(const QStringList& names, const QStringList& ticked) {
    m_filling = true;
    m_list->clear();
    int count = 0;
    bool refused = false;
    for (const QString& name : names) {
        auto* item = new QListWidgetItem(name, m_list);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
        const bool wanted = ticked.contains(name);
        const bool tick = wanted && count < kCompareMax;
        refused = refused || (wanted && !tick);
        count += tick ? 1 : 0;
        item->setCheckState(tick ? Qt::Checked : Qt::Unchecked);
    }
    m_filling = false;
    setNote(refused ? kTooMany.arg(kCompareMax) : QString());
}

void CompareWindow::reload() {
    QStringList names;
    try {
        names = compareSetNames(m_ctx);
    } catch (const std::exception& e) {
        setNote(errorText(e));
        return;
    }
    fill(names, tickedSets());
    rebuild();
}

void CompareWindow::setTicked(const QStringList& names) {
    QStringList listed;
    for (int i = 0; i < m_list->count(); ++i)
        listed << m_list->item(i)->text();
    fill(listed, names);
    rebuild();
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
        m_table = compareTable(m_ctx, tickedSets());
    } catch (const std::exception& e) {
        m_table = compareTable(m_ctx, {});
        setNote(errorText(e));
    }
    showTable();
    showChart();
}

void CompareWindow::showTable() {
    // Sizing columns once at the end; sizing them on every cell costs seconds for twelve sets.
    m_grid->setUpdatesEnabled(false);
    m_grid->clear();
    m_grid->setRowCount(int(m_table.rows.size()));
    m_grid->setColumnCount(int(m_table.sets.size()));
    m_grid->setHorizontalHeaderLabels(m_table.sets);
    QStringList headings;
    for (int r = 0; r < m_table.rows.size(); ++r) {
        const QStringList& row = m_table.rows.at(r);
        headings << row.value(0);
        for (int c = 1; c < row.size(); ++c) {
            auto* cell = new QTableWidgetItem(row.at(c));
            cell->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            m_grid->setItem(r, c - 1, cell);
        }
    }
    m_grid->setVerticalHeaderLabels(headings);
    m_grid->resizeColumnsToContents();
    m_grid->setUpdatesEnabled(true);
}

void CompareWindow::showChart() {
    const int m = std::max(0, m_measure->currentIndex());
    auto* chart = new QChart;
    chart->setAnimationOptions(QChart::NoAnimation);
    chart->setTitle(compareMeasures()[m] + QStringLiteral(" by Fuel"));
    // Value labels with their thousands grouped, as everywhere in the program.
    chart->setLocalizeNumbers(true);
    chart->setLocale(QLocale(QLocale::English, QLocale::UnitedStates));
    // One line per set keeps long names whole; many sets take a smaller type to fit.
    chart->legend()->setAlignment(Qt::AlignRight);
    if (m_table.sets.size() > 6) {
        QFont small = chart->legend()->font();
        small.setPointSizeF(small.pointSizeF() * 0.8);
        chart->legend()->setFont(small);
    }

    auto* series = new QBarSeries;
    const auto values = compareChartValues(m_table, m);
    double top = 0;
    for (int s = 0; s < m_table.sets.size(); ++s) {
        auto* set = new QBarSet(m_table.sets.at(s));
        for (double v : values[s]) {
            *set << v;
            top = std::max(top, v);
        }
        series->append(set);
    }
    chart->addSeries(series);
    auto* fuels = new QBarCategoryAxis;
    fuels->append(compareFuels());
    chart->addAxis(fuels, Qt::AlignBottom);
    series->attachAxis(fuels);
    auto* axis = new QValueAxis;
    axis->setRange(0, top > 0 ? top * 1.05 : 1);
    axis->applyNiceNumbers();
    axis->setLabelFormat(axis->max() >= 100 ? QStringLiteral("%.0f")
                         : axis->max() >= 1 ? QStringLiteral("%.1f")
                                            : QStringLiteral("%.2f"));
    // The unit of each measure of the chart list, in its order.
    static const char* const units[] = {
        "Trillion Btu",           "Thousand Btu per sq ft", "Million Btu per building",
        "Million Btu per worker", "Million dollars",        "Dollars per sq ft",
        "Dollars per building",   "Dollars per worker"};
    if (m < int(std::size(units)))
        axis->setTitleText(QLatin1String(units[m]));
    chart->addAxis(axis, Qt::AlignLeft);
    series->attachAxis(axis);

    // The view hands back the chart it showed without deleting it.
    QChart* old = m_chartView->chart();
    m_chartView->setChart(chart);
    delete old;
}

void CompareWindow::copy() {
    m_ctx.user.setClipboard(compareCopyText(m_table));
}

} // namespace kesta
