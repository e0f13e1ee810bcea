#include "tools/envelope_window.h"

namespace kesta {

EnvelopeWindow::EnvelopeWindow(Context& ctx, QWidget* parent) : QDialog(parent), m_ctx(ctx) {
    setObjectName(QStringLiteral("envelope"));
    setWindowTitle(QStringLiteral("KESTA Envelope Tool"));
    setModal(false);
}

void EnvelopeWindow::sync() {}

} // namespace kesta
