#pragma once
// The window "Reliability of the Estimates": every figure of the set on screen with its
// standard error, interval, surveyed buildings and design effect. It follows the set on screen.

#include "core/context.h"
#include "core/sheet.h"

#include <QWidget>
#include <functional>

class QLabel;
class QPushButton;
class QTableWidget;

namespace kesta {

class ReliabilityWindow final : public QWidget {
    Q_OBJECT
public:
    /// Writes a sheet into a file the user chooses (export/exportfile.h exportSheet()).
    using Exporter = std::function<void(const Sheet&)>;

    ReliabilityWindow(Context& ctx, QWidget* parent, Exporter exporter = {});
    QTableWidget* table() const { return m_table; }
    /// Brings the table in line with the state.
    void sync();
    /// "Export...": the table, as cells, into a file the user chooses.
    void exportTable();

private:
    void copy();

    Context& m_ctx;
    QTableWidget* m_table = nullptr;
    QLabel* m_note = nullptr;
    QPushButton* m_copy = nullptr;
    QPushButton* m_export = nullptr;
    Exporter m_exporter;
};

} // namespace kesta
