#pragma once
// The percentiles window: the distribution of a per-building figure for the set the criteria
// select beside the base set, the percentiles from the 5th to the 95th and the mean with their
// 95% intervals, and a picture of both. It follows the criteria, the set on screen and the base
// while it is open; the figures are worked out off the window's thread.

#include "core/context.h"
#include "core/runner.h"
#include "tables/percentilesets.h"

#include <QWidget>
#include <memory>
#include <stop_token>

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QTableWidget;

namespace kesta {

class Follower; // core/follow_view.h

class PercentileChartView;

class PercentilesWindow final : public QWidget, public Pending {
    Q_OBJECT
public:
    PercentilesWindow(Context& ctx, QWidget* parent);
    ~PercentilesWindow() override;

    /// The choices as the lists and the box show them; usersOnly only where it applies.
    PercentileChoice choice() const;
    /// Chooses as the lists and the box would, and starts the figures.
    void setChoice(const PercentileChoice& c);
    /// The names of the two sets as the window names them now: the set the criteria select
    /// (see criteriaSetName()), then the base.
    QStringList setNames() const;
    /// The figures shown; null before the first have arrived and after a failure.
    const PercentileFigures* figures() const { return m_figures.get(); }
    /// Why there are no figures; empty when all is well.
    QString note() const { return m_note; }
    /// Starts the figures the criteria and the choices call for, if they are not under way, and
    /// waits for them.
    void flush();
    /// "Copy": the figures as tab-separated text on the clipboard; while figures are under way,
    /// made once those of the latest choices and criteria land, without waiting for them here.
    void copy();
    /// "Export...": the figures into a file the user chooses; while figures are under way, as
    /// "Copy" does, once they have landed.
    void exportFigures();
    /// "Save Image...": the picture as PNG or SVG; while figures are under way, as "Copy" does,
    /// once they have landed.
    void saveImage();
    /// Changes to show, or a copy, an export or an image waiting for figures to land.
    bool pending() const override;

    QComboBox* measureList() const { return m_measure; }
    QComboBox* weightList() const { return m_weight; }
    QCheckBox* usersBox() const { return m_users; }
    QTableWidget* grid() const { return m_grid; }
    PercentileChartView* chart() const { return m_chart; }
    Runner& runner() { return m_runner; }

protected:
    void showEvent(QShowEvent* e) override;
    void closeEvent(QCloseEvent* e) override;

private:
    void start();
    void landed(std::shared_ptr<const PercentileFigures> f);
    void failed(const QString& text);
    void showFigures();
    void syncUsersBox();
    void fitGrid();
    void writeAsked();

    Context& m_ctx;
    Runner m_runner;
    std::stop_source m_lifetime; // stops a read of the survey only when the window goes
    std::shared_ptr<const PercentileFigures> m_figures;
    QString m_note;
    Follower* m_follow = nullptr;
    bool m_filling = false;
    bool m_copyAsked = false;
    bool m_exportAsked = false;
    bool m_imageAsked = false;
    bool m_usersWanted = false; // the box's tick while it is greyed
    QComboBox* m_measure = nullptr;
    QComboBox* m_weight = nullptr;
    QCheckBox* m_users = nullptr;
    QLabel* m_sets = nullptr;
    QLabel* m_status = nullptr;
    QLabel* m_unit = nullptr;
    QTableWidget* m_grid = nullptr;
    QLabel* m_design = nullptr;
    PercentileChartView* m_chart = nullptr;
};

} // namespace kesta
