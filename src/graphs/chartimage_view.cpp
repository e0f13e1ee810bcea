#include "graphs/chartimage_view.h"

#include "core/safefile.h"
#include "core/saving.h"

#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QSvgGenerator>
#include <QWidget>

namespace kesta {

namespace {

const QStringList kImageFilters = {QStringLiteral("PNG Image (*.png)"),
                                   QStringLiteral("SVG Image (*.svg)")};

void paintInto(QWidget& widget, QPaintDevice& device) {
    QPainter p(&device);
    widget.render(&p, QPoint(), QRegion(), QWidget::DrawWindowBackground | QWidget::DrawChildren);
}

} // namespace

QByteArray widgetImage(QWidget& widget, ImageKind kind) {
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    if (kind == ImageKind::Png) {
        QImage image(widget.size() * 2, QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(2);
        image.fill(Qt::white);
        paintInto(widget, image);
        if (!image.save(&buffer, "PNG"))
            throw Error(QStringLiteral("the image could not be encoded"));
    } else {
        QSvgGenerator svg;
        svg.setOutputDevice(&buffer);
        svg.setSize(widget.size());
        svg.setViewBox(QRect(QPoint(), widget.size()));
        // The physical size follows the screen, so a browser shows the image at its size.
        svg.setResolution(widget.logicalDpiX());
        svg.setTitle(widget.windowTitle().isEmpty() ? kAppTitle : widget.windowTitle());
        paintInto(widget, svg);
    }
    return buffer.data();
}

void writeWidgetImage(QWidget& widget, const QString& path, ImageKind kind) {
    const QString why = writeFileSafely(path, widgetImage(widget, kind));
    if (!why.isNull())
        throw Error(why);
}

void saveChartImage(Context& ctx, QWidget& chart) {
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
    const QString suffix = QFileInfo(path).suffix().toLower();
    ImageKind kind = answer->filterIndex == 1 ? ImageKind::Svg : ImageKind::Png;
    if (suffix == QLatin1String("png"))
        kind = ImageKind::Png;
    else if (suffix == QLatin1String("svg"))
        kind = ImageKind::Svg;
    else
        path += kind == ImageKind::Svg ? QStringLiteral(".svg") : QStringLiteral(".png");

    QString why;
    try {
        why = saveBytes(ctx, dialog, path, widgetImage(chart, kind));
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
