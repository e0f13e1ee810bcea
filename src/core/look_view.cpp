/*
 * Builds the fonts, colours and small painted marks that windows share. The grid font derives from
 * the window font, so a change of face or size there reaches both. The swatches and their key take
 * their colours from the table in core/look.h through shadingColour().
 */
#include "core/look_view.h"

#include <QBoxLayout>
#include <QFontMetrics>
#include <QLabel>
#include <QPainter>
#include <QPalette>
#include <QRect>
#include <QString>

namespace kesta {

QFont headingFont(const QFont& base, const QString& text, const QSize& room) {
    QFont f = base;
    auto fits = [&] {
        // The 10000-pixel height leaves wrapping unbounded, so the true height needed is measured
        // and then compared with the room.
        const QRect need = QFontMetrics(f).boundingRect(QRect(QPoint(), QSize(room.width(), 10000)),
                                                        Qt::TextWordWrap, text);
        return need.width() <= room.width() && need.height() <= room.height();
    };
    // From 8.25 points this takes at most seven steps of 0.25 down to 6.5, where the text may
    // still not fit. A font sized in pixels reports -1 points and is returned unchanged.
    while (!fits() && f.pointSizeF() > 6.5)
        f.setPointSizeF(f.pointSizeF() - 0.25);
    return f;
}

QFont windowFont() {
    QFont f;
    f.setFamilies({QStringLiteral("MS Sans Serif"), QStringLiteral("Liberation Sans"),
                   QStringLiteral("DejaVu Sans")});
    f.setStyleHint(QFont::SansSerif);
    f.setPointSizeF(8.25);
    f.setBold(true);
    return f;
}

QFont gridFont() {
    // The window's sans-serif face in its regular cut; its digits are all of one width, so
    // figures right-aligned in a column line up by place.
    QFont f = windowFont();
    f.setBold(false);
    return f;
}

QColor shadingColour(int flag) {
    // An invalid QColor stands for no shading, and the check also guards the index flag - 1.
    if (flag < 1 || flag > int(kShadingRgb.size()))
        return {};
    return QColor(QRgb(kShadingRgb[std::size_t(flag - 1)]));
}

QLabel* shadingSwatch(int flag, QWidget* parent) {
    auto* s = new QLabel(parent);
    s->setFixedSize(16, 11);
    // Without this the label would not paint the Window colour set below.
    s->setAutoFillBackground(true);
    QPalette pal = s->palette();
    pal.setColor(QPalette::Window, shadingColour(flag));
    s->setPalette(pal);
    s->setFrameShape(QFrame::Box);
    return s;
}

void addShadingKey(QBoxLayout* keys, QWidget* parent, int gap) {
    const char* const words[2] = {"RSE 25-50%", "RSE over 50%: use with caution"};
    for (int flag = 1; flag <= 2; ++flag) {
        if (flag > 1)
            keys->addSpacing(gap);
        QLabel* swatch = shadingSwatch(flag, parent);
        swatch->setObjectName(QStringLiteral("swatch%1").arg(flag));
        keys->addWidget(swatch);
        auto* label = new QLabel(QLatin1String(words[flag - 1]), parent);
        label->setObjectName(QStringLiteral("legend%1").arg(flag));
        keys->addWidget(label);
    }
}

QColor paletteColour(int number) {
    const int n = int(kPaletteRgb.size());
    // The second modulo brings negative numbers into range: -1 gives 15, and 17 gives 1.
    return QColor(QRgb(kPaletteRgb[std::size_t(((number % n) + n) % n)]));
}

void drawFocusFrame(QPainter* painter, const QRect& rect, const QPalette& palette) {
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing, false);
    painter->setBrush(Qt::NoBrush);
    painter->setPen(QPen(palette.color(QPalette::Active, QPalette::Highlight), 2, Qt::SolidLine,
                         Qt::SquareCap, Qt::MiterJoin));
    // The 2-pixel pen is centred on its path, so moving each edge in by 1 keeps the whole stroke
    // inside: a width of 10 is stroked over 0 to 2 and 8 to 10.
    painter->drawRect(QRectF(rect).adjusted(1, 1, -1, -1));
    painter->restore();
}

} // namespace kesta
