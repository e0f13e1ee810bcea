#pragma once
#include "core/context.h"

#include <QListWidget>

namespace kesta {

/// The sets list `SetsList`.
class SetsListView final : public QListWidget {
    Q_OBJECT
public:
    SetsListView(Context& ctx, QWidget* parent);
    /// The height of one entry, and of the list showing `rows` whole entries.
    int rowHeight() const;
    int heightForRows(int rows) const;
    /// How many entries the list shows whole at its present height.
    int rowsShown() const;
    QSize sizeHint() const override;
    /// The tooltip of entry `row`: the set's name, surveyed buildings and criteria in words.
    QString entryTip(int row) const;

protected:
    void mousePressEvent(QMouseEvent* e) override;
    void contextMenuEvent(QContextMenuEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    bool viewportEvent(QEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void changeEvent(QEvent* e) override;

private:
    void syncEntries();
    void syncSelection();
    void fitRows();
    Context& m_ctx;
    bool m_syncing = false;
    mutable int m_rowHeight = -1; // measured for this first entry's text; -1: to measure
    mutable QString m_rowHeightText;
};

} // namespace kesta
