#pragma once
// The criteria tab strip `tab1`: eight tabs of criteria boxes.

#include "core/context.h"

#include <QCheckBox>
#include <QTabWidget>
#include <map>

namespace kesta {

class SurveyFacts;

/// One criteria box. Reports the mouse release after the click has changed its state, and a
/// keyboard toggle that no mouse release preceded.
class CriteriaBox final : public QCheckBox {
    Q_OBJECT
public:
    CriteriaBox(Context& ctx, G group, int index, QWidget* parent);
    G group() const { return m_group; }
    int index() const { return m_index; }

protected:
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;

private:
    Context& m_ctx;
    G m_group;
    int m_index;
    bool m_fromMouse = false;
};

class CriteriaView final : public QTabWidget {
    Q_OBJECT
public:
    CriteriaView(Context& ctx, QWidget* parent);
    CriteriaBox* box(G g, int index) const;
    /// The picture button on the "Region/Climate" tab that opens the map dialog.
    QWidget* mapButton() const { return m_mapButton; }
    /// Where the boxes' counts of surveyed buildings come from; the tooltips say what each box
    /// selects and, once these facts know it, how many surveyed buildings.
    void setFacts(const SurveyFacts* facts);

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    QWidget* buildPage(int tab);
    void spreadColumns(QWidget* page);
    void refreshTips();
    Context& m_ctx;
    const SurveyFacts* m_facts = nullptr;
    std::map<std::pair<int, int>, CriteriaBox*> m_boxes;
    QWidget* m_mapButton = nullptr;
};

} // namespace kesta
