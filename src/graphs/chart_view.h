#pragma once
// The view of one chart model.

#include "graphs/chart.h"

#include <QWidget>

namespace kesta {

class ChartView final : public QWidget {
    Q_OBJECT
public:
    ChartView(ChartModel& model, QWidget* parent);
    ChartModel& model() const { return m_model; }

signals:
    void doubleClicked();

protected:
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void paintEvent(QPaintEvent* e) override;

private:
    void redraw();
    ChartModel& m_model;
};

} // namespace kesta
