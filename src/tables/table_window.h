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

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QTableWidget;

namespace kesta {

class Follower; // core/follow_view.h

class TableChartWindow;
class TableRunner;

class TableWindow final : public QWidget, public Pending {
    Q_OBJECT
public:
    TableWindow(Context& ctx, QWidget* parent);
    ~TableWindow() override;

    TableChoice choice() const;
    /// Chooses rows, columns and measure as the lists would, and starts the table.
    void setChoice(const TableChoice& c);
    /// What the cells show, chosen in the "Show:" list.
    TableShow showing() const;
    /// Chooses what the cells show; a percentage of a measure that is no total is refused.
    void setShowing(TableShow s);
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
    /// The measures grouped by topic under headings that cannot be chosen: an entry's row is not
    /// its index in tableMeasures(), which its data (Qt::UserRole) holds. Typing in it searches
    /// the measures.
    QComboBox* measureList() const { return m_measure; }
    /// The row of measure `m` in measureList().
    int measureRow(int m) const;
    QComboBox* showList() const { return m_show; }
    /// "Chart": the table drawn as grouped bars in a window of its own, which follows it.
    void showChart();
    /// The chart's window; null before "Chart" was first pressed.
    TableChartWindow* chartWindow() const { return m_chart; }
    QTableWidget* grid() const { return m_grid; }
    QCheckBox* withholdBox() const { return m_withhold; }
    /// Whether "Withhold unreliable figures" is ticked: the cells, Copy and Export show "Q" for
    /// the figures it withholds.
    bool withholding() const;
    TableRunner* runner() const { return m_runner; }

protected:
    void showEvent(QShowEvent* e) override;
    void hideEvent(QHideEvent* e) override;

private:
    void start();
    void shown(std::shared_ptr<const TwoWayTable> t);
    void failed(const QString& text);
    void showTable();
    void setNote(const QString& text);
    /// Makes the copy and the export asked for, once the table of what the window shows it to
    /// be of has landed.
    void writeAsked();
    /// Sizes the window for its first table, as far as the screen allows; later tables keep the
    /// window's size and scroll in it. Whether the table's columns fit it now.
    bool fitSize();
    /// The width the table needs to show every column.
    int tableWidth() const;
    /// Greys in each of the rows and columns lists the characteristic the other shows.
    void greySameCharacteristic();
    /// Greys the percentages where the measure is no total, leaving them for the estimates.
    void syncShowList();
    void drawChart();

    Context& m_ctx;
    TableRunner* m_runner = nullptr;
    std::shared_ptr<const TwoWayTable> m_table;
    QString m_note;
    Follower* m_follow = nullptr;
    bool m_filling = false;
    bool m_copyAsked = false;
    bool m_exportAsked = false;
    QComboBox* m_rows = nullptr;
    QComboBox* m_cols = nullptr;
    QComboBox* m_measure = nullptr;
    QComboBox* m_show = nullptr;
    QPushButton* m_swap = nullptr;
    TableChartWindow* m_chart = nullptr;
    QLabel* m_set = nullptr;
    QLabel* m_status = nullptr;
    QLabel* m_title = nullptr;
    QTableWidget* m_grid = nullptr;
    QLabel* m_design = nullptr;
    QLabel* m_withheldKey = nullptr;
    QCheckBox* m_withhold = nullptr;
    bool m_sized = false; // the window has taken the size of its first table
};

} // namespace kesta
