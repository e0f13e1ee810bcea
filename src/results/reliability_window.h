#pragma once
// The window "Reliability of the Estimates": every figure of the set on screen with its
// standard error, interval, surveyed buildings and design effect. It follows the set on screen.

#include "core/context.h"

#include <QWidget>

class QLabel;
class QPushButton;
class QTableWidget;

namespace kesta {

class ReliabilityWindow final : public QWidget {
    Q_OBJECT
public:
    ReliabilityWindow(Context& ctx, QWidget* parent);
    QTableWidget* table() const { return m_table; }
    /// Brings the table in line with the state.
    void sync();

private:
    void copy();

    Context& m_ctx;
    QTableWidget* m_table = nullptr;
    QLabel* m_note = nullptr;
    QPushButton* m_copy = nullptr;
};

} // namespace kesta
