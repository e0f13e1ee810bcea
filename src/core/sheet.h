#pragma once
// A table of figures as cells: the one model from which a window's Copy and text Export write
// their tab-separated text and its workbook export writes its cells (export/workbook.h), so that
// both hold what the window shows. A cell has the field the text writes and, where it is a
// number, the number at full precision with the spreadsheet format that shows it as the window
// does ("229.7" shown, 229.6834 kept), the window's shading as its fill, and its weight.
//
//     Sheet s;
//     s.addRow({headingCell(QStringLiteral("Estimates:"))});
//     s.addRow({textCell(name), figureCell(229.6834, Fmt::One)});
//     sheetText(s, kNL);                  // "Estimates:\n\rName\t229.7\n\r"

#include "core/look.h"
#include "core/numfmt.h"

#include <QString>
#include <optional>
#include <vector>

namespace kesta {

struct SheetCell {
    QString text;                // the field of the text form; a tab or line break in it is the
                                 // workbook's, and a space in the text (core/fields.h)
    std::optional<double> value; // a number cell's value, unrounded; none: a text cell
    QString numberFormat;        // how the workbook shows `value`; empty: its general format
    std::optional<Rgb> fill;     // the cell's background
    bool bold = false;
    bool wrap = false; // a heading over a column of figures: centred and wrapped
};

using SheetRow = std::vector<SheetCell>;

struct Sheet {
    QString name = QStringLiteral("Export"); // the worksheet's name
    std::vector<SheetRow> rows;

    /// Appends a row (an empty one is an empty line) and returns it.
    SheetRow& addRow(SheetRow row = {});
    /// Appends the lines of a tab-separated text whose lines end with `lineBreak` (such as the
    /// criteria text), every field a text cell; a field ending in ": " that starts a line of
    /// more fields, a heading, is bold.
    void addText(const QString& text, const QString& lineBreak);
};

/// A text cell.
SheetCell textCell(const QString& text);
/// A bold text cell.
SheetCell headingCell(const QString& text);
/// A figure as the window writes it under `f`: the empty text (and no number) where `v` is no
/// number.
SheetCell figureCell(double v, Fmt f);
/// A number written as `text`, shown by the workbook under `numberFormat`.
SheetCell numberCell(const QString& text, double v, const QString& numberFormat);
/// A count, written `text` (its plain digits unless given) and shown grouped ("6,751").
SheetCell countCell(qint64 n, const QString& text = {});

/// The spreadsheet format of a count: grouped, "0" for none.
QString countFormat();
/// `format` with a mark after the number it shows ("#,###.00\"*\"").
QString markedFormat(const QString& format, const QString& mark);

/// The text of the sheet: each row's fields joined by tabs, each row ended by `lineBreak`.
QString sheetText(const Sheet& sheet, const QString& lineBreak);

} // namespace kesta
