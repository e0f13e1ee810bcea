#pragma once
// A label of one line that cuts its text short where its room ends.

#include <QLabel>

namespace kesta {

/// Shows its text on one line, ending in "..." where the room ends, the whole text in its
/// tooltip while it is cut. Its width is what the layout gives it, never its text's.
class ElidedLabel : public QLabel {
    Q_OBJECT
public:
    explicit ElidedLabel(QWidget* parent = nullptr);
    /// The whole text.
    QString fullText() const { return m_full; }
    void setFullText(const QString& text);
    QSize minimumSizeHint() const override;
    QSize sizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* e) override;

private:
    void fit();
    QString m_full;
};

} // namespace kesta
