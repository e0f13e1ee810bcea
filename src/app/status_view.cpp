/*
 * Three labels mirror one StatusLine. Each connects the line's changed signal to its own sync, and
 * calls sync once in its constructor so that the first state shows before any signal. The line is
 * held by reference and not owned, so it must outlive every sync.
 */
#include "app/status_view.h"

#include "app/status.h"

#include <QPalette>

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
    // Normal leaves the switch for here and takes the ordinary text colour of the palette passed
    // in.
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
    // The base is the parent's palette because this label's own holds the colour of the last sync:
    // after a Warning, Normal would find the red again.
    p.setColor(
        QPalette::WindowText,
        levelColour(m_line.level(), parentWidget() ? parentWidget()->palette() : QPalette()));
    setPalette(p);
}

DescribedLine::DescribedLine(const StatusLine& line, QWidget* parent)
    : ElidedLabel(parent), m_line(line) {
    setObjectName(QStringLiteral("described"));
    setContentsMargins(2, 0, 2, 0);
    connect(&line, &StatusLine::changed, this, &DescribedLine::sync);
    sync();
}

void DescribedLine::sync() {
    setFullText(m_line.described());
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

// Wording and colours are set once in the constructor; only visibility follows the line.
void StaleBar::sync() {
    setVisible(m_line.stale());
}

} // namespace kesta
