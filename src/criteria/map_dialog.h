#pragma once
#include "core/context.h"

#include <QCheckBox>
#include <QDialog>
#include <array>

namespace kesta {

/// A region (`check2`) or climate-zone (`Check1`) box of the map dialog.
class MapBox final : public QCheckBox {
    Q_OBJECT
public:
    MapBox(Context& ctx, int which, int index, const QString& text, QWidget* parent);
    int which() const { return m_which; }
    int index() const { return m_index; }

protected:
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;

private:
    Context& m_ctx;
    int m_which, m_index;
    bool m_fromMouse = false;
};

/// The map dialog `zonemap`: regions and climate zones picked on a drawn map.
class MapDialog final : public QDialog {
    Q_OBJECT
public:
    MapDialog(Context& ctx, QWidget* parent);
    /// Brings the widgets in line with the state.
    void sync();
    MapBox* box(int which, int index) const;

protected:
    void reject() override; // "Close", Escape and the title bar's close button

private:
    Context& m_ctx;
    std::array<MapBox*, 5> m_regions{};
    std::array<MapBox*, 6> m_zones{};
};

} // namespace kesta
