#pragma once
#include "core/context.h"

#include <QListWidget>

namespace kesta {

/// The sets list `SetsList`.
class SetsListView final : public QListWidget {
    Q_OBJECT
public:
    SetsListView(Context& ctx, QWidget* parent);

protected:
    void mousePressEvent(QMouseEvent* e) override;

private:
    void syncEntries();
    void syncSelection();
    Context& m_ctx;
    bool m_syncing = false;
};

} // namespace kesta
