/*
 * Chooses an entry of a drop-down list by opening it and pressing Enter on the entry, after checks
 * that fail the script before the list is touched.
 */
#include "script/choose.h"

#include "script/args.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QTest>

namespace kesta::script {

void chooseEntry(QComboBox* combo, int n) {
    if (n < 0 || n >= combo->count())
        fail(QStringLiteral("%1 has no entry %2").arg(combo->objectName()).arg(n));
    const QModelIndex entry =
        combo->model()->index(n, combo->modelColumn(), combo->rootModelIndex());
    if (!(combo->model()->flags(entry) & Qt::ItemIsEnabled))
        fail(QStringLiteral("entry %1 of %2 is greyed").arg(n).arg(combo->objectName()));
    combo->showPopup();
    QAbstractItemView* view = combo->view();
    view->setCurrentIndex(entry);
    QTest::keyClick(view, Qt::Key_Return);
    // A list still open after Enter would stay in the way of the next command.
    if (view->isVisible())
        combo->hidePopup();
}

} // namespace kesta::script
