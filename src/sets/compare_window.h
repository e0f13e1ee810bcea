#pragma once
// The compare window: stored sets ticked side by side in a table and a grouped bar chart.

#include "core/context.h"
#include "sets/compare.h"

#include <QWidget>

class QChartView;
class QComboBox;
class QLabel;
class QListWidget;
class QListWidgetItem;
class QPushButton;
class QTableWidget;

namespace kesta {

class CompareWindow final : public QWidget {
    Q_OBJECT
public:
    CompareWindow(Context& ctx, QWidget* parent);
    ~CompareWindow() override;

    /// The ticked sets, in the order of the list.
    QStringList tickedSets() const;
    /// Ticks exactly these sets (those that are listed, up to the limit) and rebuilds.
    void setTicked(const QStringList& names);
    /// The table shown: row heading, then a text per ticked set.
    QList<QStringList> tableRows() const { return m_table.rows; }
    const CompareTable& table() const { return m_table; }
    /// The note under the list (the refused tick, a failed read); empty when all is well.
    QString note() const;
    /// Puts the table on the clipboard as tab-separated text.
    void copy();
    /// Reads the list of stored sets again, keeping the ticks of names still there.
    void reload();

    QListWidget* setsList() const { return m_list; }
    QTableWidget* tableView() const { return m_grid; }
    QComboBox* measureList() const { return m_measure; }
    QChartView* chartView() const { return m_chartView; }
    QPushButton* copyButton() const { return m_copy; }

private:
    void itemChanged(QListWidgetItem* item);
    void fill(const QStringList& names, const QStringList& ticked);
    void rebuild();
    void showTable();
    void showChart();
    void setNote(const QString& text);

    Context& m_ctx;
    CompareTable m_table;
    QListWidget* m_list = nullptr;
    QLabel* m_note = nullptr;
    QTableWidget* m_grid = nullptr;
    QComboBox* m_measure = nullptr;
    QChartView* m_chartView = nullptr;
    QPushButton* m_copy = nullptr;
    bool m_filling = false;
};

} // namespace kesta
