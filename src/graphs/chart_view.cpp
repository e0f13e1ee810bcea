#include "graphs/chart_view.h"

#include <QMouseEvent>
#include <QPainter>

namespace kesta {

ChartView::ChartView(ChartModel& model, QWidget* parent) : QWidget(parent), m_model(model) {
    setObjectName(model.name());
    connect(&model, &ChartModel::drawn, this, &ChartView::redraw);
}

void ChartView::mouseDoubleClickEvent(QMouseEvent* e) {
    e->accept();
    emit doubleClicked();
}

void ChartView::redraw() { update(); }

void ChartView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), Qt::white);
    p.drawText(rect(), Qt::AlignCenter, m_model.title());
}

} // namespace kesta
