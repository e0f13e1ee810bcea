#pragma once
// The results panel, the grid tab strip `Tab2` with the three grids, and the warning picture.

#include "core/context.h"
#include "core/look_view.h"

#include <QLabel>
#include <QTabWidget>
#include <QTableWidget>
#include <QWidget>
#include <array>

class QLabel;
class QLineEdit;

namespace kesta {

class GridView final : public QTableWidget {
    Q_OBJECT
public:
    GridView(Context& ctx, int id, QWidget* parent);
    void syncLayout();
    void syncCell(int row, int col);
    void syncSelection();
    /// Shading and tooltips of the value cells from the reliability of the set on screen.
    void syncShading();
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

signals:
    void layoutSynced();

protected:
    void resizeEvent(QResizeEvent* e) override;

private:
    void fitColumns();
    Context& m_ctx;
    int m_id;
    bool m_syncing = false;
};

/// The drawn warning picture shown over the grids when a set has too few surveyed buildings.
class TrashPicture final : public QWidget {
    Q_OBJECT
public:
    explicit TrashPicture(QWidget* parent);

protected:
    void paintEvent(QPaintEvent*) override;
};

class PanelView final : public QWidget {
    Q_OBJECT
public:
    PanelView(Context& ctx, QWidget* parent);

private:
    void syncShading();
    Context& m_ctx;
    std::array<QLineEdit*, kPanelBoxes> m_boxes{};
};

/// The one-line key to the shading under the grids: a light and a darker swatch, and a word
/// when the errors are approximate.
class ShadingLegend final : public QWidget {
    Q_OBJECT
public:
    ShadingLegend(Context& ctx, QWidget* parent);
    QString text() const; // what the line says, swatches aside

private:
    void sync();
    Context& m_ctx;
    QLabel* m_note = nullptr;
};

class GridsView final : public QTabWidget {
    Q_OBJECT
public:
    GridsView(Context& ctx, QWidget* parent);
    /// A grid, made first if need be (a grid is made when its tab is first shown).
    GridView* grid(int i);
    /// Whether grid `i` has been made.
    bool made(int i) const;
    /// The size grid `i` asks for: its prescribed sizes inside its frame.
    QSize gridHint(int i) const;
    TrashPicture* trash() const { return m_trash; }

signals:
    void gridMade(int i);

protected:
    void resizeEvent(QResizeEvent* e) override;
    void showEvent(QShowEvent* e) override;

private:
    void makeGrid(int i);
    void placeTrash();
    Context& m_ctx;
    std::array<QWidget*, 3> m_pages{};
    std::array<GridView*, 3> m_grids{};
    std::array<bool, 3> m_selectionDue{};
    TrashPicture* m_trash = nullptr;
};

} // namespace kesta
