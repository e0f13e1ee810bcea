#include "export/export_dialog.h"

namespace kesta {

ExportDialog::ExportDialog(Context& ctx, QWidget* parent) : QDialog(parent), m_ctx(ctx) {
    setObjectName(QStringLiteral("setupexport"));
    setWindowTitle(QStringLiteral("Export"));
    setModal(false);
}

void ExportDialog::sync() {}

} // namespace kesta
