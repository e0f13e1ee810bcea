/*
 * Renders a widget into PNG or SVG bytes and writes them to a file, with an optional caption strip
 * below the widget. The save command asks for a path, settles the format from name and filter,
 * then hands the bytes of widgetImage to saveBytes and reports a failure in a message box. Both
 * formats go through one painting routine that works in the widget's own coordinates.
 * captionHeight sizes the canvas as well as the strip, so the two agree.
 */
#include "graphs/chartimage_view.h"

#include "core/names.h"
#include "core/safefile.h"
#include "core/saving.h"

#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QSvgGenerator>
#include <QWidget>
#include <algorithm>

namespace kesta {

namespace {

QFont captionFont(const QWidget& widget) {
    QFont f = widget.font();
    f.setBold(false);
    // A font sized in pixels reports a point size of -1, so the lower bound also gives such a font
    // a usable 8 points.
    f.setPointSizeF(std::max(8.0, f.pointSizeF()));
    return f;
}

const QStringList kImageFilters = {QStringLiteral("PNG Image (*.png)"),
                                   QStringLiteral("SVG Image (*.svg)")};

// The height of the caption line under the widget: none without a caption.
int captionHeight(const QWidget& widget, const QString& caption) {
    return caption.isEmpty() ? 0 : QFontMetrics(captionFont(widget)).height() + 8;
}

// The device must be as tall as the widget plus captionHeight. The painter ends when this returns,
// which leaves the image or SVG complete before the caller reads it.
void paintInto(QWidget& widget, QPaintDevice& device, const QString& caption) {
    QPainter p(&device);
    widget.render(&p, QPoint(), QRegion(), QWidget::DrawWindowBackground | QWidget::DrawChildren);
    if (caption.isEmpty())
        return;
    const QRect line(0, widget.height(), widget.width(), captionHeight(widget, caption));
    p.fillRect(line, Qt::white);
    p.setFont(captionFont(widget));
    p.setPen(QColor(0x40, 0x40, 0x40));
    const QString text =
        QFontMetrics(captionFont(widget)).elidedText(caption, Qt::ElideRight, line.width() - 12);
    p.drawText(line.adjusted(6, 0, -6, -2), Qt::AlignCenter, text);
}

} // namespace

QByteArray widgetImage(QWidget& widget, ImageKind kind, const QString& caption) {
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    const QSize size(widget.width(), widget.height() + captionHeight(widget, caption));
    if (kind == ImageKind::Png) {
        // A 400 by 300 widget with a 24 pixel caption strip gives an 800 by 648 image; the ratio
        // of 2 lets paintInto go on drawing in 400 by 324 coordinates.
        QImage image(size * 2, QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(2);
        image.fill(Qt::white);
        paintInto(widget, image, caption);
        if (!image.save(&buffer, "PNG"))
            throw Error(QStringLiteral("the image could not be encoded"));
    } else {
        // The properties are set before painting, since the generator takes no changes to them
        // while a painter is active on it.
        QSvgGenerator svg;
        svg.setOutputDevice(&buffer);
        svg.setSize(size);
        svg.setViewBox(QRect(QPoint(), size));
        // The physical size follows the screen, so a browser shows the image at its size.
        svg.setResolution(widget.logicalDpiX());
        svg.setTitle(widget.windowTitle().isEmpty() ? kAppTitle : widget.windowTitle());
        svg.setDescription(caption);
        paintInto(widget, svg, caption);
    }
    return buffer.data();
}

void writeWidgetImage(QWidget& widget, const QString& path, ImageKind kind,
                      const QString& caption) {
    const QString why = writeFileSafely(path, widgetImage(widget, kind, caption));
    // A null string means success; an empty but non-null reason still counts as a failure.
    if (!why.isNull())
        throw Error(why);
}

QString chartImageCaption(const MainState& st) {
    const QString name = st.shownName();
    return name.isEmpty() ? QString() : QStringLiteral("Set: ") + displayName(name);
}

void saveChartImage(Context& ctx, QWidget& chart) {
    saveChartImage(ctx, chart, chartImageCaption(ctx.st));
}

void saveChartImage(Context& ctx, QWidget& chart, const QString& caption) {
    const QString dialog = QStringLiteral("chart");
    User::SaveRequest request;
    request.title = QStringLiteral("Save Chart Image");
    request.defaultName = QStringLiteral("chart.png");
    request.defaultSuffix = QStringLiteral("png");
    request.filters = kImageFilters;
    const std::optional<User::SaveAnswer> answer = askSavePath(ctx, dialog, request);
    if (!answer)
        return;

    // The name's own suffix decides when it is one of ours; otherwise the chosen filter does.
    QString path = answer->path;
    // Lower-casing makes chart.SVG an SVG. A suffix that is neither of ours stays in the name:
    // chart.v2 with the PNG filter becomes chart.v2.png.
    const QString suffix = QFileInfo(path).suffix().toLower();
    // Index 1 is the SVG entry of kImageFilters, so the order of that list matters here.
    ImageKind kind = answer->filterIndex == 1 ? ImageKind::Svg : ImageKind::Png;
    if (suffix == QLatin1String("png"))
        kind = ImageKind::Png;
    else if (suffix == QLatin1String("svg"))
        kind = ImageKind::Svg;
    else
        path += kind == ImageKind::Svg ? QStringLiteral(".svg") : QStringLiteral(".png");

    QString why;
    try {
        // widgetImage runs before saveBytes is entered, so an encoding error reaches the handler
        // with no write begun.
        why = saveBytes(ctx, dialog, path, widgetImage(chart, kind, caption));
    } catch (const std::exception& e) {
        why = errorText(e);
    }
    if (!why.isNull())
        ctx.user.message(kAppTitle,
                         QStringLiteral("The chart could not be saved to %1.\r\n\r\n%2")
                             .arg(QDir::toNativeSeparators(path), why),
                         User::Buttons::Ok, User::Icon::Critical);
}

} // namespace kesta
