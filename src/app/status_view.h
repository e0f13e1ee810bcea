#pragma once
// The status line in the main window's status bar, and the bar over the grids that says the
// results on screen are not those of the criteria ticked.

#include "core/elided_view.h"

#include <QLabel>

namespace kesta {

class StatusLine;

/// Shows the status line's text, in a warning colour when no building meets the criteria and a
/// caution colour when too few do. A permanent widget of the status bar, so that the bar's
/// passing messages show beside it.
class StatusLineView final : public QLabel {
    Q_OBJECT
public:
    StatusLineView(const StatusLine& line, QWidget* parent);
    void sync();

private:
    const StatusLine& m_line;
};

/// The line over the grids that names the criteria of the set shown (StatusLine::described()),
/// cut short with "..." where the room ends, the whole line in its tooltip.
class DescribedLine final : public ElidedLabel {
    Q_OBJECT
public:
    DescribedLine(const StatusLine& line, QWidget* parent);
    void sync();

private:
    const StatusLine& m_line;
};

/// "Criteria changed: press Show New Set", over the grids beside the described line while the
/// criteria on screen are not those of the set shown.
class StaleBar final : public QLabel {
    Q_OBJECT
public:
    StaleBar(const StatusLine& line, QWidget* parent);
    void sync();

private:
    const StatusLine& m_line;
};

} // namespace kesta
