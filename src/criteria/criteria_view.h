#pragma once
// The criteria tab strip `tab1`: eight tabs of criteria boxes.

#include "core/context.h"

#include <QCheckBox>
#include <QTabWidget>
#include <array>
#include <map>

class QButtonGroup;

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
    /// A box reached by the keyboard on a page that scrolls comes into view.
    void focusInEvent(QFocusEvent* e) override;

private:
    Context& m_ctx;
    G m_group;
    int m_index;
    bool m_fromMouse = false;
};

/// The eight pages of boxes. A page shorter than its boxes scrolls them; the arrow keys move
/// the focus between the boxes of one group (its boxes are a button group that ticks nothing
/// of its own).
class CriteriaView final : public QTabWidget {
    Q_OBJECT
public:
    CriteriaView(Context& ctx, QWidget* parent);
    /// The page of boxes of tab `tab` (inside the area that scrolls it).
    QWidget* page(int tab) const { return m_pages.at(tab); }
    /// A box, its page made first if need be.
    CriteriaBox* box(G g, int index);
    /// The picture button on the "Region/Climate" tab that opens the map dialog.
    QWidget* mapButton();
    /// Makes the boxes of every page not made yet (a page is made when first shown).
    void fillAll();
    /// Where the boxes' counts of surveyed buildings come from; the tooltips say what each box
    /// selects and, once these facts know it, how many surveyed buildings.
    void setFacts(const SurveyFacts* facts);

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void fillPage(int tab);
    void buildPage(int tab, QWidget* page);
    void spreadColumns(QWidget* page);
    void refreshTips();
    void refreshTip(CriteriaBox* b) const;
    Context& m_ctx;
    const SurveyFacts* m_facts = nullptr;
    std::map<std::pair<int, int>, CriteriaBox*> m_boxes;
    QWidget* m_mapButton = nullptr;
    static constexpr int kLargestPage = 6, kMapPage = 2;
    std::array<QWidget*, kCriteriaTabs> m_pages{};
    std::array<bool, kCriteriaTabs> m_filled{};
    std::array<QWidget*, kCriteriaTabs> m_lastFocus{}; // a made page's last widget in Tab order
    std::map<int, QButtonGroup*> m_groups;             // by group
};

} // namespace kesta
