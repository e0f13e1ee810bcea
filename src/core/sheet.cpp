/*
 * Builds rows of cells and writes them out as tab-separated text. A numeric cell carries both its
 * shown text and the unrounded value with a number format; the text output uses only the former.
 * addText goes the other way, splitting such text into plain text cells.
 */
#include "core/sheet.h"

#include "core/fields.h"

#include <cmath>

namespace kesta {

SheetRow& Sheet::addRow(SheetRow row) {
    rows.push_back(std::move(row));
    return rows.back();
}

void Sheet::addText(const QString& text, const QString& lineBreak) {
    QStringList lines = text.split(lineBreak);
    // Only one trailing break is dropped, so blank lines before it stay as rows; an empty text
    // adds no row.
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast(); // the break that ends the last line
    for (const QString& line : lines) {
        SheetRow row;
        const QStringList fields = line.split(QLatin1Char('\t'));
        for (const QString& f : fields)
            row.push_back(textCell(f));
        // A label is bold only when another field follows it on the line.
        if (fields.size() > 1 && fields.first().endsWith(QLatin1String(": ")))
            row.front().bold = true;
        addRow(std::move(row));
    }
}

SheetCell textCell(const QString& text) {
    SheetCell c;
    c.text = text;
    return c;
}

SheetCell headingCell(const QString& text) {
    SheetCell c = textCell(text);
    c.bold = true;
    return c;
}

SheetCell figureCell(double v, Fmt f) {
    if (!std::isfinite(v))
        return {};
    return numberCell(format(v, f), v, sheetFormat(f));
}

SheetCell numberCell(const QString& text, double v, const QString& numberFormat) {
    SheetCell c;
    c.text = text;
    // A non-finite value leaves the cell with its text alone.
    if (std::isfinite(v)) {
        c.value = v;
        c.numberFormat = numberFormat;
    }
    return c;
}

SheetCell countCell(qint64 n, const QString& text) {
    // A null text asks for the plain digits; an empty, non-null one is kept as given.
    return numberCell(text.isNull() ? QString::number(n) : text, static_cast<double>(n),
                      countFormat());
}

QString countFormat() {
    // The final 0 makes a zero count visible, unlike the "#,###" of Fmt::Whole.
    return QStringLiteral("#,##0");
}

QString markedFormat(const QString& format, const QString& mark) {
    QString quoted = mark;
    quoted.replace(QLatin1Char('"'), QLatin1String("\"\""));
    // Quoting makes the mark literal: a bare "%" would make the spreadsheet multiply the value by
    // 100.
    return format + QLatin1Char('"') + quoted + QLatin1Char('"');
}

QString sheetText(const Sheet& sheet, const QString& lineBreak) {
    QString out;
    for (const SheetRow& row : sheet.rows) {
        for (size_t c = 0; c < row.size(); ++c) {
            if (c > 0)
                out += QLatin1Char('\t');
            out += asField(row[c].text);
        }
        out += lineBreak;
    }
    return out;
}

} // namespace kesta
