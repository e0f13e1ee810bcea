#include "app/gauge_window.h"

#include "core/look_view.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QPainter>
#include <QScreen>

namespace kesta {
namespace {
constexpr double kTwips = 15.0; // twips per device-independent pixel
}

GaugeWindow::GaugeWindow(MainState& st, QWidget* parent)
    : QWidget(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint), m_st(st) {
    setObjectName(QStringLiteral("gage"));
    setWindowTitle(st.gauge.caption);
    setFont(windowFont()); // the main window's face, as every window of the program
    // Background bar 4035 x 405 twips with a margin around it.
    setFixedSize(static_cast<int>(4035 / kTwips) + 24, static_cast<int>(405 / kTwips) + 24);
    setAttribute(Qt::WA_ShowWithoutActivating);
    connect(&st, &MainState::gaugeChanged, this, &GaugeWindow::sync);
}

void GaugeWindow::sync() {
    const Gauge& g = m_st.gauge;
    if (!g.open) {
        hide();
        return;
    }
    setWindowTitle(g.caption);
    if (!isVisible()) {
        if (QScreen* s = QGuiApplication::primaryScreen())
            move(s->availableGeometry().center() - rect().center());
        show();
        // Nothing paints before the window was first exposed.
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        // Exposing this window marks its parents mapped too. A main window not shown yet (the
        // gauge of the start-up) would then paint as soon as it is shown, at the size it has
        // before the platform gives it its maximised one, and again at that size.
        if (QWidget* w = parentWidget(); w && !w->isVisible())
            w->setAttribute(Qt::WA_Mapped, false);
    }
    repaint();
}

void GaugeWindow::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), palette().window());
    const QRectF back(12, 12, 4035 / kTwips, 405 / kTwips);
    p.fillRect(back, QColor(255, 255, 128));
    p.setPen(Qt::black);
    p.drawRect(back);
    const QRectF bar(back.left() + 105 / kTwips, back.top() + 60 / kTwips,
                     m_st.gauge.barWidth / kTwips, 285 / kTwips);
    p.fillRect(bar, QColor(255, 0, 0));
}

} // namespace kesta
