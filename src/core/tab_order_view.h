#pragma once
// The Tab order of a tab strip whose pages are made when first shown.

#include <QList>

class QTabWidget;
class QWidget;

namespace kesta {

/// Widgets made in a window join the end of its Tab order. Puts `made` (the focusable widgets
/// of a page made late, in the order they were made) where they would stand had every page
/// been made with the strip: after `earlier`, the last widget of the nearest page before that
/// was made, or with none, after the strip's tab bar and its scroll buttons.
void placeInTabOrder(QTabWidget* tabs, QWidget* earlier, const QList<QWidget*>& made);

} // namespace kesta
