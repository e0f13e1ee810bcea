/*
 * Threads the widgets of a late-made page into the Tab order as one chain.
 */
#include "core/tab_order_view.h"

#include <QTabBar>
#include <QTabWidget>

namespace kesta {

void placeInTabOrder(QTabWidget* tabs, QWidget* earlier, const QList<QWidget*>& made) {
    QWidget* after = earlier;
    if (!after) {
        after = tabs->tabBar();
        // Steps past the tab bar's own focusable children, so `after` ends on the last of them.
        for (QWidget* w = after->nextInFocusChain(); tabs->tabBar()->isAncestorOf(w);
             w = w->nextInFocusChain())
            if (w->focusPolicy() != Qt::NoFocus)
                after = w;
    }
    for (QWidget* w : made) {
        QWidget::setTabOrder(after, w);
        after = w;
    }
}

} // namespace kesta
