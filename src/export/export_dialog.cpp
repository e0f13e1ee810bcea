/*
 * Shows the export window's state as a list and four buttons, and turns user actions into calls of
 * the routines in exportfile.h. The state in `ctx.st.exportWin` is the master copy: a selection
 * made by hand is written to it at once, and sync() copies it back into the list. Row i of the
 * list stands for `selected[i]`, so exportEntries() and that array must keep the same order.
 */
#include "export/export_dialog.h"

#include "core/look_view.h"
#include "export/exportfile.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace kesta {

ExportDialog::ExportDialog(Context& ctx, QWidget* parent) : QDialog(parent), m_ctx(ctx) {
    setObjectName(QStringLiteral("setupexport"));
    setWindowTitle(QStringLiteral("Export"));
    setModal(false);
    // A title bar without minimise, maximise or window menu.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setFont(windowFont()); // the main window's face; a window of its own does not inherit it

    auto* label = new QLabel(QStringLiteral("Select Data to Export:"), this);
    label->setObjectName(QStringLiteral("Label1(1)"));
    m_list = new QListWidget(this);
    m_list->setObjectName(QStringLiteral("List2"));
    m_list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_list->addItems(exportEntries());
    // The size hints measure the entries, so they are read after addItems(). The height is that of
    // row 0 times the count, which leaves nothing to scroll.
    m_list->setMinimumWidth(m_list->sizeHintForColumn(0) + 2 * m_list->frameWidth() + 8);
    m_list->setFixedHeight(m_list->sizeHintForRow(0) * m_list->count() + 2 * m_list->frameWidth() +
                           4);

    auto* selectAll = new QPushButton(QStringLiteral("Select All"), this);
    selectAll->setObjectName(QStringLiteral("Command1"));
    auto* addNote = new QPushButton(QStringLiteral("Add Note"), this);
    addNote->setObjectName(QStringLiteral("AddNote"));
    auto* exportButton = new QPushButton(QStringLiteral("&Export"), this);
    exportButton->setObjectName(QStringLiteral("export"));
    exportButton->setDefault(true);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    cancel->setObjectName(QStringLiteral("cancel"));
    // An auto-default button takes Enter while it has the focus; with that off, Enter runs the
    // export even from Cancel.
    for (QPushButton* b : {selectAll, addNote, cancel})
        b->setAutoDefault(false);

    auto* left = new QVBoxLayout;
    left->addWidget(label);
    left->addWidget(m_list);
    left->addStretch(1);
    auto* right = new QVBoxLayout;
    right->addSpacing(label->sizeHint().height() + left->spacing());
    for (QPushButton* b : {exportButton, cancel, selectAll, addNote})
        right->addWidget(b);
    right->addStretch(1);
    auto* outer = new QHBoxLayout(this);
    outer->addLayout(left, 1);
    outer->addLayout(right);
    layout()->setSizeConstraint(QLayout::SetFixedSize);

    connect(m_list, &QListWidget::itemSelectionChanged, this, [this] {
        // sync() selects row by row while reading the state by reference. If its signals got
        // through with entries 0 and 1 set in the state and an empty list, selecting row 0 would
        // store entry 1 as false before it was read.
        if (m_syncing)
            return;
        std::array<bool, kExportEntries> sel{};
        for (int i = 0; i < m_list->count() && i < kExportEntries; ++i)
            sel[i] = m_list->item(i)->isSelected();
        unguarded(m_ctx, [&] { exportSelectionChanged(m_ctx, sel); });
    });
    connect(selectAll, &QPushButton::clicked, this, [this] { run(&exportSelectAll); });
    connect(addNote, &QPushButton::clicked, this, [this] { run(&exportAddNote); });
    connect(exportButton, &QPushButton::clicked, this, [this] { run(&exportRun); });
    connect(cancel, &QPushButton::clicked, this, [this] { run(&exportCancel); });
    sync();
}

void ExportDialog::run(void (*routine)(Context&)) {
    unguarded(m_ctx, [&] { routine(m_ctx); });
}

// QDialog::reject() is not called, so the dialog does not hide itself here: exportCancel() clears
// `visible` in the state and announces the change.
void ExportDialog::reject() {
    run(&exportCancel);
}

void ExportDialog::sync() {
    m_syncing = true;
    const ExportState& w = m_ctx.st.exportWin;
    for (int i = 0; i < m_list->count() && i < kExportEntries; ++i)
        m_list->item(i)->setSelected(w.selected[i]);
    m_syncing = false;
}

} // namespace kesta
