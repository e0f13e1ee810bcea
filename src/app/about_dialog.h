#pragma once
#include <QDialog>

class QTimer;

namespace kesta {

/// The About box: closes on "Continue" or by itself when its timer first fires.
class AboutDialog final : public QDialog {
    Q_OBJECT
public:
    explicit AboutDialog(QWidget* parent, const QString& dataNote = QString());
    static constexpr int kTimeoutMs = 4920;

private:
    QTimer* m_timer;
};

} // namespace kesta
