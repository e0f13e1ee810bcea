#pragma once
// The figure details pane under the grids: the figure of the grid cell or panel box the user
// points at, or else the one last selected, in words, with its estimate, standard error, RSE,
// 95% interval, degrees of freedom, surveyed buildings and design effect.

#include "core/context.h"
#include "results/details.h"

#include <QWidget>
#include <map>
#include <optional>

class QFrame;
class QGridLayout;
class QLabel;
class QLineEdit;

namespace kesta {

class ElidedLabel;
class GridsView;
class ColumnPicture;
class IntervalPicture;
class PanelView;

/// Takes the room the results area leaves under the grids and shows the pane in it as far as
/// the room allows: with much room, one value a line, a picture of the interval and the RSEs of
/// the figures of the same column; with less, the same without the column; with less again,
/// two columns of values over the picture of the interval, then without it, then three columns
/// of values, then one line (the figure, its estimate and its interval, the figure's name cut
/// short where it must be); with too little, nothing at all. The room each form needs is the
/// same whatever figure it shows, so pointing at other cells never makes the pane come and go.
class DetailsView final : public QWidget {
    Q_OBJECT
public:
    enum class Form { Hidden, Line, Brief, Compact, Pictured, Full, Column };

    DetailsView(Context& ctx, PanelView* panel, GridsView* grids, QWidget* parent);

    /// The form shown now.
    Form form() const { return m_form; }
    /// The framed pane itself: shown in the two forms, hidden when there is no room for it.
    QFrame* pane() const { return m_pane; }
    /// The place whose figure the pane is about: the one pointed at, else the one selected.
    FigurePlace place() const { return m_hover ? *m_hover : m_selected; }
    /// The figure shown; nothing while the pane shows a hint instead.
    const std::optional<FigureDetails>& details() const { return m_details; }
    /// The text of a value of the form shown ("estimate", "se", "rse", "low", "high", "df",
    /// "n", "deff"); empty when the pane is hidden or shows no figure.
    QString value(const QString& name) const;
    /// The one-line form's line: the figure (or the hint) and its values, as shown whole.
    QString line() const;
    /// The two heading lines and the hint, as shown.
    QString heading() const;
    QString hint() const;
    /// The figures of the column shown in the widest form.
    const std::vector<ColumnFigure>& column() const;
    /// A sync asked for and not yet run runs now.
    void settle() {
        if (m_syncQueued)
            sync();
    }
    /// The room each form needs at the present width.
    QSize need(Form f);

    QSize sizeHint() const override { return {0, 0}; }
    QSize minimumSizeHint() const override { return {0, 0}; }

protected:
    void resizeEvent(QResizeEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    struct Values {
        QWidget* widget = nullptr;
        std::map<QString, QLabel*> labels; // by value name
        QLabel* swatch = nullptr;
        QLabel* reliability = nullptr;
    };
    Values makeValues(Form form);
    void selectFrontGrid();
    void pointAt(std::optional<FigurePlace> p);
    void sync();
    /// sync() once control is back in the event loop, however often it is asked for meanwhile.
    void syncSoon();
    /// The row headings of the panel's figures and the grids, as they are now.
    QStringList rowHeadings() const;
    void arrange();
    void apply(Form f);

    Context& m_ctx;
    GridsView* m_grids;
    FigurePlace m_selected;
    std::optional<FigurePlace> m_hover;
    std::optional<FigureDetails> m_details;
    Form m_form = Form::Hidden;
    QFrame* m_pane = nullptr;
    QLabel* m_title = nullptr;
    QLabel* m_subtitle = nullptr;
    QLabel* m_words = nullptr;
    QLabel* m_hint = nullptr;
    QLabel* m_footnote = nullptr;
    Values m_brief, m_compact, m_full;
    QWidget* m_line = nullptr;
    ElidedLabel* m_lineName = nullptr; // the figure's name, or the hint
    QLabel* m_lineValues = nullptr;    // its estimate and interval
    IntervalPicture* m_picture = nullptr;
    QLabel* m_columnTitle = nullptr;
    ColumnPicture* m_column = nullptr;
    std::map<QObject*, PanelBox> m_panelBoxes;
    bool m_arranging = false;
    /// What the forms' rooms depend on when the form shown was chosen (see roomKey()).
    QString m_arrangedFor;
    QString roomKey() const;
    bool m_syncQueued = false;
};

} // namespace kesta
