#pragma once
// The picture of the percentiles window: a horizontal box plot of each set (the box from the
// 25th to the 75th percentile, a line at the median with its 95% interval shaded about it,
// whiskers to the 5th and the 95th percentile, a diamond at the mean) over a weighted histogram
// of both sets, all on one value axis. Painted, so that the saved image is what the window
// shows.

#include "tables/percentilesets.h"

#include <QColor>
#include <QWidget>
#include <memory>

namespace kesta {

class PercentileChartView final : public QWidget {
    Q_OBJECT
public:
    explicit PercentileChartView(QWidget* parent = nullptr);

    /// The figures drawn; null draws `message` instead.
    void setFigures(std::shared_ptr<const PercentileFigures> f, const QString& message = {});
    const PercentileFigures* figures() const { return m_figures.get(); }

    /// The colour of set `i` (0: the set of the criteria, 1: the base).
    static QColor setColour(int i);
    /// Where value `v` lies across the widget now, in its coordinates (for tests).
    double xOf(double v) const;

    QSize sizeHint() const override { return {720, 400}; }
    QSize minimumSizeHint() const override { return {340, 280}; }

protected:
    void paintEvent(QPaintEvent* e) override;

private:
    struct Frame {
        QRect plot;  // the value axis' extent across, both areas down
        QRect boxes; // the box plots
        QRect bars;  // the histogram
        int label = 0;
    };
    Frame frame() const;

    std::shared_ptr<const PercentileFigures> m_figures;
    QString m_message;
};

} // namespace kesta
