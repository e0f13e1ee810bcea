#pragma once
#include "core/context.h"

#include <QDialog>

class QListWidget;

namespace kesta {

/// The export window `setupexport`: the list of sections, the note and the export itself.
class ExportDialog final : public QDialog {
    Q_OBJECT
public:
    ExportDialog(Context& ctx, QWidget* parent);
    /// Brings the widgets in line with the state.
    void sync();

protected:
    void reject() override; // Escape: the same as "Cancel"

private:
    void run(void (*routine)(Context&));
    Context& m_ctx;
    QListWidget* m_list = nullptr;
    bool m_syncing = false;
};

} // namespace kesta
