#include "graphs/chartimage_view.h"

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QSaveFile>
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

void writeWidgetImage(QWidget& widget, const QString& path, ImageKind kind) {
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        throw Error(file.errorString());
    if (kind == ImageKind::Png) {
        QImage image(widget.size() * 2, QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(2);
        image.fill(Qt::white);
        paintInto(widget, image);
        if (!image.save(&file, "PNG")) {
            file.cancelWriting();
            throw Error(file.error() != QFileDevice::NoError
                            ? file.errorString()
                            : QStringLiteral("the image could not be encoded"));
        }
    } else {
        QSvgGenerator svg;
        svg.setOutputDevice(&file);
        svg.setSize(widget.size());
        svg.setViewBox(QRect(QPoint(), widget.size()));
        // The physical size follows the screen, so a browser shows the image at its size.
        svg.setResolution(widget.logicalDpiX());
        svg.setTitle(widget.windowTitle().isEmpty() ? kAppTitle : widget.windowTitle());
        paintInto(widget, svg);
    }
    if (!file.commit())
        throw Error(file.errorString());
}

void saveChartImage(Context& ctx, QWidget& chart) {
    User::SaveRequest request;
    request.title = QStringLiteral("Save Chart Image");
    request.defaultName = QStringLiteral("chart.png");
    request.defaultSuffix = QStringLiteral("png");
    request.filters = kImageFilters;
    const std::optional<User::SaveAnswer> answer = ctx.user.saveFile(request);
    if (!answer || answer->path.isEmpty())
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

    try {
        writeWidgetImage(chart, path, kind);
    } catch (const std::exception& e) {
        ctx.user.message(kAppTitle,
                         QStringLiteral("The chart could not be saved to %1.\r\n\r\n%2")
                             .arg(QDir::toNativeSeparators(path), errorText(e)),
                         User::Buttons::Ok, User::Icon::Critical);
    }
}

} // namespace kesta
