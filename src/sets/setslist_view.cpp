#include "sets/setslist_view.h"

#include "core/names.h"
#include "sets/setslist.h"

#include <QHelpEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTextDocument>
#include <QToolTip>
#include <algorithm>

namespace kesta {

SetsListView::SetsListView(Context& ctx, QWidget* parent) : QListWidget(parent), m_ctx(ctx) {
    setObjectName(QStringLiteral("SetsList"));
    setSelectionMode(QAbstractItemView::SingleSelection);
    // A long name is cut at the list's edge, and its tip shows more of it: a scroll bar across
    // the foot of so short a list would hide one of its few rows.
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setTextElideMode(Qt::ElideRight);
    setUniformItemSizes(true);
    // Whole entries only: the list scrolls by entry, and a height between two entries leaves
    // the rest blank rather than showing half of one.
    setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    setMinimumHeight(heightForRows(3));
    connect(&ctx.st, &MainState::listChanged, this, &SetsListView::syncEntries);
    connect(&ctx.st, &MainState::listSelectionChanged, this, &SetsListView::syncSelection);
    connect(this, &QListWidget::currentRowChanged, this, [this](int row) {
        if (m_syncing || row < 0 || row == m_ctx.st.listSelected())
            return;
        unguarded(m_ctx, [&] { selectSetsEntry(m_ctx, row); });
        // A set that could not be shown leaves the entry on screen selected. The click that
        // made this row current goes on to select it once this returns: the list follows
        // afterwards.
        if (m_ctx.st.listSelected() != row)
            QMetaObject::invokeMethod(this, &SetsListView::syncSelection, Qt::QueuedConnection);
    });
    syncEntries();
}

int SetsListView::rowHeight() const {
    // Every layout pass of the window asks for it, several times: the style measures the first
    // entry again only when its text has changed, or the font or the style (changeEvent).
    const QString first = count() > 0 ? item(0)->text() : QString();
    if (m_rowHeight < 0 || first != m_rowHeightText) {
        const int hint = count() > 0 ? sizeHintForRow(0) : -1;
        m_rowHeight = hint > 0 ? hint : fontMetrics().height() + 2;
        m_rowHeightText = first;
    }
    return m_rowHeight;
}

void SetsListView::changeEvent(QEvent* e) {
    if (e->type() == QEvent::StyleChange || e->type() == QEvent::FontChange)
        m_rowHeight = -1;
    QListWidget::changeEvent(e);
}

int SetsListView::heightForRows(int rows) const {
    return rows * rowHeight() + 2 * frameWidth();
}

int SetsListView::rowsShown() const {
    return viewport()->height() / rowHeight();
}

QSize SetsListView::sizeHint() const {
    return {QListWidget::sizeHint().width(), heightForRows(6)};
}

void SetsListView::resizeEvent(QResizeEvent* e) {
    QListWidget::resizeEvent(e);
    fitRows();
}

void SetsListView::fitRows() {
    const int room = height() - 2 * frameWidth();
    const int spare = std::max(0, room % rowHeight());
    if (viewportMargins().bottom() != spare)
        setViewportMargins(0, 0, 0, spare);
}

void SetsListView::mousePressEvent(QMouseEvent* e) {
    const Qt::MouseButton b = e->button();
    const Qt::KeyboardModifiers m = e->modifiers();
    const Qt::KeyboardModifiers held =
        m & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
    // With Shift the press only opens the stored-set commands: the selection stays as it is,
    // so they act on the set on screen. Other buttons than the left one select nothing, except
    // a plain right-click: as everywhere on the desktop, its commands are for the entry under
    // the pointer, which it selects (and so shows) first.
    if (b == Qt::LeftButton && held != Qt::ShiftModifier)
        QListWidget::mousePressEvent(e);
    else
        e->accept();
    unguarded(m_ctx, [&] {
        setsListMouseDown(m_ctx, b, m);
        if (b != Qt::RightButton || held != Qt::NoModifier)
            return;
        const QListWidgetItem* under = itemAt(e->position().toPoint());
        if (under && row(under) != m_ctx.st.listSelected())
            selectSetsEntry(m_ctx, row(under));
        openSetsPopup(m_ctx);
    });
}

void SetsListView::contextMenuEvent(QContextMenuEvent* e) {
    // The mouse's way is the press above; the keyboard's menu key opens the same commands.
    e->accept();
    if (e->reason() == QContextMenuEvent::Keyboard)
        unguarded(m_ctx, [&] { openSetsPopup(m_ctx); });
}

void SetsListView::keyPressEvent(QKeyEvent* e) {
    if (e->key() == Qt::Key_Delete && e->modifiers() == Qt::NoModifier) {
        e->accept();
        unguarded(m_ctx, [&] { deleteSet(m_ctx); });
        return;
    }
    QListWidget::keyPressEvent(e);
}

QString SetsListView::entryTip(int row) const {
    const QStringList& names = m_ctx.st.listEntries();
    return row >= 0 && row < names.size() ? setsEntryTip(m_ctx, row) : QString();
}

bool SetsListView::viewportEvent(QEvent* e) {
    if (e->type() != QEvent::ToolTip)
        return QListWidget::viewportEvent(e);
    // Read when asked for, so the tip tells what the set holds now.
    const auto* help = static_cast<QHelpEvent*>(e);
    const QListWidgetItem* it = itemAt(help->pos());
    if (!it) {
        QToolTip::hideText();
        e->ignore();
        return true;
    }
    // As rich text the tip breaks its long lines instead of running across the screen.
    QToolTip::showText(help->globalPos(),
                       Qt::convertFromPlainText(entryTip(row(it)), Qt::WhiteSpaceNormal),
                       viewport(), visualItemRect(it));
    return true;
}

void SetsListView::syncEntries() {
    m_syncing = true;
    const QStringList& names = m_ctx.st.listEntries();
    // As many entries as before are renamed where they stand (storing a set again lists the
    // same names): no row comes or goes, and only a changed name is painted again.
    if (count() == names.size()) {
        for (int i = 0; i < count(); ++i)
            if (const QString shown = displayName(names.at(i)); item(i)->text() != shown)
                item(i)->setText(shown);
    } else {
        clear();
        for (const QString& name : names)
            new QListWidgetItem(displayName(name), this);
    }
    m_syncing = false;
    fitRows();
    syncSelection();
}

void SetsListView::syncSelection() {
    m_syncing = true;
    const int sel = m_ctx.st.listSelected();
    setCurrentRow(sel);
    if (sel >= 0)
        scrollToItem(item(sel));
    m_syncing = false;
}

} // namespace kesta
