#include "criteria/map_dialog.h"

namespace kesta {

MapDialog::MapDialog(Context& ctx, QWidget* parent) : QDialog(parent), m_ctx(ctx) {
    setObjectName(QStringLiteral("zonemap"));
    setWindowTitle(QStringLiteral("Census Region and Climate Zone Selection Map"));
    setModal(false);
}

void MapDialog::sync() {}

} // namespace kesta
