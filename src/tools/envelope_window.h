#pragma once
#include "core/context.h"

#include <QDialog>

class QLabel;
class QLineEdit;

namespace kesta {

/// The window `envelope`: the average building of the current criteria, drawn as a box.
class EnvelopeWindow final : public QDialog {
    Q_OBJECT
public:
    EnvelopeWindow(Context& ctx, QWidget* parent);
    /// Brings the widgets in line with the state.
    void sync();

protected:
    void paintEvent(QPaintEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    void reject() override;

private:
    QLineEdit* field(const char* name, const char* label, QRect labelRect, QRect boxRect,
                     Qt::Alignment align);
    Context& m_ctx;
    QLabel* m_heading = nullptr;
    QLineEdit *m_stories = nullptr, *m_length = nullptr, *m_wideness = nullptr;
    QLineEdit *m_wall = nullptr, *m_glass = nullptr, *m_roof = nullptr, *m_volume = nullptr,
              *m_ratio = nullptr;
};

} // namespace kesta
