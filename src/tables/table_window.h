#pragma once
// The two-way table window: any figure of the panel and the grids for the set the criteria
// select, by one characteristic in the rows and another in the columns, with margins, shading
// by sampling error and a mark on cells of few surveyed buildings. It follows the criteria and
// the set on screen while it is open.

#include "core/context.h"
#include "core/runner.h"
#include "tables/tables.h"

#include <QWidget>
#include <memory>

class QComboBox;
class QLabel;
class QPushButton;
class QTableWidget;

namespace kesta {

class TableRunner;

class TableWindow final : public QWidget, public Pending {
    Q_OBJECT
public:
    TableWindow(Context& ctx, QWidget* parent);
    ~TableWindow() override;

    TableChoice choice() const;
    /// Chooses rows, columns and measure as the lists would, and starts the table.
    void setChoice(const TableChoice& c);
    /// "Swap": rows become columns and columns rows.
    void swap();
    /// Starts the table the criteria and the lists call for, if it is not under way, and waits
    /// for it: afterwards table() is the table of what the window shows it to be of.
    void flush();
    /// The table shown; null before the first has arrived and after a failure.
    const TwoWayTable* table() const { return m_table.get(); }
    /// Which set the criteria are, in words: the set on screen's name while the criteria are
    /// those it was shown with, else "current criteria (not yet shown)".
    QString setName() const;
    /// What the line over the table says beyond the set (no buildings, a failure); empty when
    /// all is well.
    QString note() const;
    /// "Copy": the table as tab-separated text on the clipboard. While a table is under way
    /// (or a change of the choices or criteria waits to start one) the copy is made when the
    /// table of the window's latest choices and criteria lands, without waiting for it here.
    void copy();
    /// "Export...": the table into a file the user chooses; while a table is under way, as
    /// "Copy" does, once it has landed.
    void exportTable();
    /// Whether a copy or an export waits for a table to land.
    bool pending() const override { return m_copyAsked || m_exportAsked; }

    QComboBox* rowList() const { return m_rows; }
    QComboBox* colList() const { return m_cols; }
    QComboBox* measureList() const { return m_measure; }
    QTableWidget* grid() const { return m_grid; }
    TableRunner* runner() const { return m_runner; }

protected:
    void showEvent(QShowEvent* e) override;

private:
    void schedule();
    void start();
    void shown(std::shared_ptr<const TwoWayTable> t);
    void failed(const QString& text);
    void showTable();
    void setNote(const QString& text);
    /// Makes the copy and the export asked for, once the table of what the window shows it to
    /// be of has landed.
    void writeAsked();
    /// Sizes the window for the table; whether the table's columns fit it now.
    bool fitSize();
    /// The width the table needs to show every column.
    int tableWidth() const;

    Context& m_ctx;
    TableRunner* m_runner = nullptr;
    std::shared_ptr<const TwoWayTable> m_table;
    QString m_note;
    bool m_dirty = true;
    bool m_queued = false;
    bool m_filling = false;
    bool m_copyAsked = false;
    bool m_exportAsked = false;
    QComboBox* m_rows = nullptr;
    QComboBox* m_cols = nullptr;
    QComboBox* m_measure = nullptr;
    QPushButton* m_swap = nullptr;
    QLabel* m_set = nullptr;
    QLabel* m_status = nullptr;
    QLabel* m_title = nullptr;
    QTableWidget* m_grid = nullptr;
    QLabel* m_design = nullptr;
    QSize m_ownSize; // the size the window last gave itself
};

} // namespace kesta
