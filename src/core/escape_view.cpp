/*
 * Gives the window a shortcut that it owns and that works whichever child has the focus; close()
 * still goes through closeEvent.
 */
#include "core/escape_view.h"

#include <QKeySequence>
#include <QShortcut>
#include <QWidget>

namespace kesta {

QShortcut* closeOnEscape(QWidget* window) {
    auto* esc = new QShortcut(QKeySequence(Qt::Key_Escape), window);
    esc->setObjectName(QStringLiteral("escape"));
    esc->setContext(Qt::WindowShortcut);
    QObject::connect(esc, &QShortcut::activated, window, &QWidget::close);
    return esc;
}

} // namespace kesta
