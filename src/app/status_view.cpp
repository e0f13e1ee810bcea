#include "app/status_view.h"

#include "app/status.h"

#include <QFontMetrics>
#include <QPalette>
#include <QResizeEvent>

namespace kesta {
namespace {

QColor levelColour(StatusLine::Level level, const QPalette& p) {
    switch (level) {
    case StatusLine::Level::Warning:
        return {0xb0, 0x00, 0x00};
    case StatusLine::Level::Caution:
        return {0x9a, 0x5b, 0x00};
    case StatusLine::Level::Normal:
        break;
    }
    return p.color(QPalette::Active, QPalette::WindowText);
}

} // namespace

StatusLineView::StatusLineView(const StatusLine& line, QWidget* parent)
    : QLabel(parent), m_line(line) {
    setObjectName(QStringLiteral("livecount"));
    setContentsMargins(6, 0, 6, 0);
    connect(&line, &StatusLine::changed, this, &StatusLineView::sync);
    sync();
}

void StatusLineView::sync() {
    setText(m_line.text());
    QPalette p = palette();
    p.setColor(
        QPalette::WindowText,
        levelColour(m_line.level(), parentWidget() ? parentWidget()->palette() : QPalette()));
    setPalette(p);
}

DescribedLine::DescribedLine(const StatusLine& line, QWidget* parent)
    : QLabel(parent), m_line(line) {
    setObjectName(QStringLiteral("described"));
    setTextFormat(Qt::PlainText);
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    setContentsMargins(2, 0, 2, 0);
    connect(&line, &StatusLine::changed, this, &DescribedLine::sync);
    sync();
}

void DescribedLine::sync() {
    const QString full = m_line.described();
    if (full == m_full)
        return;
    m_full = full;
    setToolTip(m_full);
    fit();
}

QSize DescribedLine::minimumSizeHint() const {
    // One line, however long the text: what does not fit is cut short.
    return {0, QLabel::minimumSizeHint().height()};
}

void DescribedLine::resizeEvent(QResizeEvent* e) {
    QLabel::resizeEvent(e);
    fit();
}

void DescribedLine::fit() {
    const int room = contentsRect().width();
    const QString shown =
        room > 0 ? fontMetrics().elidedText(m_full, Qt::ElideRight, room) : m_full;
    if (text() != shown)
        setText(shown);
}

StaleBar::StaleBar(const StatusLine& line, QWidget* parent) : QLabel(parent), m_line(line) {
    setObjectName(QStringLiteral("stalebar"));
    setText(QStringLiteral("Criteria changed: press Show New Set"));
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, QColor(0xff, 0xf4, 0xb8));
    p.setColor(QPalette::WindowText, QColor(0x5a, 0x45, 0x00));
    setPalette(p);
    setFrameShape(QFrame::Box);
    setContentsMargins(6, 2, 6, 2);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    connect(&line, &StatusLine::changed, this, &StaleBar::sync);
    sync();
}

void StaleBar::sync() {
    setVisible(m_line.stale());
}

} // namespace kesta
