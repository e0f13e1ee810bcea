#pragma once
// The compare window: stored sets ticked side by side in a table, each with its differences
// from a reference set, and a grouped bar chart.

#include "core/context.h"
#include "core/runner.h"
#include "sets/compare.h"

#include <QWidget>

class QChartView;
class QCheckBox;
class QComboBox;
class QLabel;
class QListWidget;
class QListWidgetItem;
class QPushButton;
class QSplitter;
class QTableWidget;

namespace kesta {

class ColumnSharer;
class SurveyFacts;

class CompareWindow final : public QWidget {
    Q_OBJECT
public:
    CompareWindow(Context& ctx, QWidget* parent);
    ~CompareWindow() override;

    /// The ticked sets, in the order of the list.
    QStringList tickedSets() const;
    /// The names of every entry of the list, whole, in its order.
    QStringList listedSets() const;
    /// Ticks exactly these sets (those that are listed, up to the limit) and rebuilds.
    void setTicked(const QStringList& names);
    /// What the window opens with: the set on screen and the base set ticked, the first of
    /// them the reference.
    void start();
    /// The set the differences are taken from; empty when no set is ticked.
    QString reference() const { return m_sheet.reference; }
    /// Takes the differences from this ticked set (another name changes nothing).
    void setReference(const QString& name);
    /// The whole table, every topic's rows: row heading, then a text per column.
    QList<QStringList> tableRows() const { return m_sheet.rows; }
    /// The entry of compareTopics() the "Show:" list has chosen.
    int topic() const;
    /// Chooses the entry of compareTopics(), as the list would.
    void setTopic(int topic);
    /// What the table shows, Copy copies and Export writes: the rows of the topic chosen.
    CompareSheet shownSheet() const { return compareTopicSheet(m_sheet, topic()); }
    /// The figures shown, by row and set: the estimates where they are known, else as stored.
    const CompareTable& table() const { return m_table; }
    const CompareSheet& sheet() const { return m_sheet; }
    /// By set, its tests against the reference; null for the reference and while not known.
    const std::vector<std::shared_ptr<const Differences>>& tests() const { return m_tests; }
    /// The note under the list (the refused tick, a failed read); empty when all is well.
    QString note() const;
    /// The note under the table naming the sets shown with their stored figures; empty when
    /// there are none.
    QString storedNote() const;
    /// Whether "Withhold unreliable figures" is ticked.
    bool withholding() const;
    /// Puts the table on the clipboard as tab-separated text.
    void copy();
    /// "Export...": writes the table to a file the user chooses.
    void exportTable();
    /// Reads the list of stored sets again, keeping the ticks of names still there.
    void reload();
    /// Where the sampling errors that shade the figures come from (none: no shading).
    void setFacts(const SurveyFacts* facts);

    QListWidget* setsList() const { return m_list; }
    QTableWidget* tableView() const { return m_grid; }
    QComboBox* measureList() const { return m_measure; }
    QComboBox* topicList() const { return m_topic; }
    QComboBox* referenceList() const { return m_reference; }
    /// The shading's key, shown while the sampling errors of a ticked set are known.
    QWidget* legend() const { return m_legend; }
    /// The chart's view, its chart drawn for the sets ticked now.
    QChartView* chartView();
    QPushButton* copyButton() const { return m_copy; }
    QPushButton* exportButton() const { return m_export; }
    QCheckBox* withholdBox() const { return m_withhold; }
    /// The line under the table that explains the bold differences, shown once there are tests.
    QLabel* boldNote() const { return m_boldNote; }
    /// The tests of the differences are worked out here, away from the window's thread.
    Runner& testRunner() { return m_testRunner; }

protected:
    void showEvent(QShowEvent* e) override;

private:
    void itemChanged(QListWidgetItem* item);
    /// The sets listed (or only those ticked), with their rows.
    std::vector<ListedSet> listed(bool tickedOnly = false) const;
    std::vector<ListedSet> ticked() const { return listed(true); }
    /// Lists `sets`, ticking those `ticked` names (up to the limit).
    void fill(const std::vector<ListedSet>& sets, const std::vector<ListedSet>& ticked);
    QWidget* makeChartBox(QWidget* parent);
    void rebuild();
    /// Starts the tests of the ticked sets against the reference, once the survey has loaded;
    /// the tests of other sets or another reference are dropped.
    void startTests();
    void factsChanged();
    void makeSheet();
    void showReferences();
    void showTable();
    void showChart();
    void setNote(const QString& text);
    /// Sizes the window to its list, its table and its chart, as far as the screen allows,
    /// while it has the size it gave itself.
    void fitToContent();
    /// The width the table needs to show every column without scrolling.
    int tableWidth() const;

    Context& m_ctx;
    const SurveyFacts* m_facts = nullptr;
    CompareTable m_stored; // the ticked sets as stored
    CompareTable m_table;  // as shown: the estimates where known
    std::vector<std::shared_ptr<const Differences>> m_tests;
    const SurveyStore* m_testsStore = nullptr; // what the tests asked for rest on
    bool m_testsWanted = false;                // asked for before the survey had loaded
    Runner m_testRunner;
    CompareSheet m_sheet;
    QString m_chosenReference; // the user's choice, while it stays ticked
    QListWidget* m_list = nullptr;
    QLabel* m_note = nullptr;
    QComboBox* m_reference = nullptr;
    QWidget* m_legend = nullptr;
    QTableWidget* m_grid = nullptr;
    ColumnSharer* m_columns = nullptr;
    QComboBox* m_measure = nullptr;
    QComboBox* m_topic = nullptr;
    QWidget* m_left = nullptr;
    QSplitter* m_split = nullptr;
    QSplitter* m_right = nullptr;
    QSize m_ownSize;       // the size the window last gave itself
    bool m_fitted = false; // it has given itself one since it was made
    QChartView* m_chartView = nullptr;
    QPushButton* m_copy = nullptr;
    QPushButton* m_export = nullptr;
    QCheckBox* m_withhold = nullptr;
    QLabel* m_boldNote = nullptr;
    QLabel* m_storedNote = nullptr;
    bool m_filling = false;
    bool m_chartDue = false; // the ticks changed while the window was off screen
};

} // namespace kesta
