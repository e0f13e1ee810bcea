#pragma once
#include "app/context.h"

#include <QDialog>

namespace kesta {

class ExportDialog final : public QDialog {
    Q_OBJECT
public:
    ExportDialog(Context& ctx, QWidget* parent);
    /// Brings the widgets in line with the state.
    void sync();

private:
    Context& m_ctx;
};

} // namespace kesta
