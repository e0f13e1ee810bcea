#pragma once
// The progress gauge window `gage`, redrawn synchronously at each call of the gauge routine.

#include "core/state.h"

#include <QWidget>

namespace kesta {

class GaugeWindow final : public QWidget {
    Q_OBJECT
public:
    explicit GaugeWindow(MainState& st, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent*) override;

private:
    void sync();
    MainState& m_st;
};

} // namespace kesta
