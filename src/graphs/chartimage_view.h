#pragma once
// Saving a chart on screen as an image: PNG at twice the screen resolution, or SVG.

#include "core/context.h"

class QWidget;

namespace kesta {

enum class ImageKind { Png, Svg };

/// The widget, with everything drawn inside it, encoded as an image file's bytes; a non-empty
/// `caption` stands on a line of its own under it.
QByteArray widgetImage(QWidget& widget, ImageKind kind, const QString& caption = {});
/// Writes the widget, with everything drawn inside it, to `path`, captioned as widgetImage. The
/// file appears only when complete; a failure throws Error with the reason and leaves an
/// existing file as it was.
void writeWidgetImage(QWidget& widget, const QString& path, ImageKind kind,
                      const QString& caption = {});

/// The caption of a saved chart: the name of the set shown, or nothing before any is shown.
QString chartImageCaption(const MainState& st);

/// "Save Chart Image...": asks where to save `chart` and writes it there, captioned with the
/// set shown; a failed write is told in a message box naming the file.
void saveChartImage(Context& ctx, QWidget& chart);
/// The same with a caption of the caller's (a window's chart of sets other than the one shown).
void saveChartImage(Context& ctx, QWidget& chart, const QString& caption);

} // namespace kesta
