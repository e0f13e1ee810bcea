#include "app/style_view.h"

#include "core/look_view.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QIconEngine>
#include <QPainter>
#include <QPixmap>
#include <QPointer>
#include <QProxyStyle>
#include <QStyleOption>
#include <memory>

namespace kesta {
namespace {

/// An icon of the style read when something first asks for its pixels or sizes.
///
/// Every menu bar asks the style for its overflow arrow as it is made, and the style reads the
/// arrow's picture on the spot; reading a picture makes Qt load and ask every image format
/// plug-in whether it is theirs (four libraries here). The arrow is seen only when the menus
/// do not fit the window's width, so the picture waits until then.
class DeferredIconEngine final : public QIconEngine {
public:
    /// `style` is the style that reads the picture itself.
    DeferredIconEngine(const QStyle* style, QStyle::StandardPixmap which)
        : m_style(const_cast<QStyle*>(style)), m_which(which) {}

    void paint(QPainter* p, const QRect& rect, QIcon::Mode mode, QIcon::State state) override {
        icon().paint(p, rect, Qt::AlignCenter, mode, state);
    }
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        return icon().pixmap(size, mode, state);
    }
    QPixmap scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State state,
                         qreal scale) override {
        return icon().pixmap(size, scale, mode, state);
    }
    QSize actualSize(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        return icon().actualSize(size, mode, state);
    }
    QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override {
        return icon().availableSizes(mode, state);
    }
    bool isNull() override { return icon().isNull(); }
    QString key() const override { return QStringLiteral("kesta-deferred"); }
    QIconEngine* clone() const override {
        auto* e = new DeferredIconEngine(m_style, m_which);
        e->m_icon = m_icon;
        return e;
    }

private:
    const QIcon& icon() {
        if (!m_icon) {
            m_icon = std::make_shared<QIcon>();
            if (m_style)
                *m_icon = m_style->standardIcon(m_which);
        }
        return *m_icon;
    }
    QPointer<QStyle> m_style;
    QStyle::StandardPixmap m_which;
    std::shared_ptr<QIcon> m_icon; // shared by clones: read once
};

class ShellStyle final : public QProxyStyle {
public:
    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget) const override {
        QProxyStyle::drawControl(element, option, painter, widget);
        // A list, grid, table or page that has the keyboard focus says so by its frame, as a
        // text field does: the platform's style marks the focus of buttons, boxes, lists to
        // drop down and tabs only.
        if (element == CE_ShapedFrame && (option->state & State_HasFocus) &&
            qobject_cast<const QAbstractScrollArea*>(widget) &&
            widget->focusPolicy() != Qt::NoFocus)
            drawFocusFrame(painter, option->rect, option->palette);
    }

    QIcon standardIcon(StandardPixmap which, const QStyleOption* option,
                       const QWidget* widget) const override {
        if ((which == SP_ToolBarHorizontalExtensionButton ||
             which == SP_ToolBarVerticalExtensionButton) &&
            !option)
            return QIcon(new DeferredIconEngine(baseStyle(), which));
        return QProxyStyle::standardIcon(which, option, widget);
    }
};

} // namespace

void installShellStyle() {
    QApplication::setStyle(new ShellStyle);
}

} // namespace kesta
