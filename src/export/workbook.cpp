#include "export/workbook.h"

#include "core/numfmt.h"
#include "core/safefile.h"
#include "core/sheet.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStringList>
#include <QTemporaryDir>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <map>
#include <optional>
#include <vector>

#include <xlsxwriter.h>

namespace kesta {
namespace {

constexpr double kMaxWidth = 60.0;     // wider texts run on into the empty cells beside them
constexpr double kHeadingWidth = 16.0; // grid headings wrap, as they do on screen
constexpr double kLineHeight = 15.0;   // points

using Cell = SheetCell;
using Row = SheetRow;

// A line break is a line feed or a carriage return; the pairs "\n\r" and "\r\n" count as one,
// which is how spreadsheets read the export's text file.
QList<QStringList> splitLines(const QString& text) {
    QList<QStringList> lines;
    int start = 0;
    const int n = text.size();
    for (int i = 0; i < n; ++i) {
        const QChar c = text[i];
        if (c != u'\n' && c != u'\r')
            continue;
        lines.append(text.mid(start, i - start).split(u'\t'));
        if (i + 1 < n && (text[i + 1] == u'\n' || text[i + 1] == u'\r') && text[i + 1] != c)
            ++i;
        start = i + 1;
    }
    if (start < n)
        lines.append(text.mid(start).split(u'\t'));
    return lines;
}

// readNumber skips every ",", but a spreadsheet takes a text for a number only when its
// commas group thousands; misplaced commas ("12,34") leave a text.
const QRegularExpression& numberShape() {
    static const QRegularExpression re(
        QStringLiteral(R"(^[+-]?(?:\d{1,3}(?:,\d{3})+|\d*)(?:\.(\d*))?([eE][+-]?\d+)?$)"));
    return re;
}

void readCell(Cell& cell) {
    const QString t = cell.text.trimmed();
    const auto m = numberShape().match(t);
    if (!m.hasMatch())
        return;
    const std::optional<double> v = readNumber(t);
    if (!v)
        return;
    cell.value = v;
    if (m.capturedLength(2) > 0)
        return; // exponent form: general format
    const int decimals = static_cast<int>(m.capturedLength(1));
    const int point = t.indexOf(u'.');
    const QString whole = point < 0 ? t : t.left(point);
    int digits = 0;
    for (QChar c : whole)
        digits += c.isDigit() ? 1 : 0;
    // A long whole part shown without grouping (the survey's building count) keeps no grouping.
    cell.numberFormat =
        whole.contains(u',') || digits <= 3 ? QStringLiteral("#,##0") : QStringLiteral("0");
    if (decimals > 0)
        cell.numberFormat += u'.' + QString(decimals, u'0');
}

// The text a number cell shows under one of the program's own formats (sheetFormat), else its
// own text.
QString shownNumber(const Cell& c) {
    for (Fmt f : {Fmt::Whole, Fmt::One, Fmt::Two})
        if (c.numberFormat.startsWith(sheetFormat(f)) &&
            (c.numberFormat.size() == sheetFormat(f).size() ||
             c.numberFormat.at(sheetFormat(f).size()) == u'"'))
            return format(*c.value, f) +
                   c.numberFormat.mid(sheetFormat(f).size()).remove(QLatin1Char('"'));
    if (c.numberFormat == countFormat())
        return format(*c.value, Fmt::Whole);
    return c.text.trimmed();
}

// Length of the text a cell shows, in characters.
double shownLength(const Cell& c) {
    if (c.value && !c.numberFormat.isEmpty()) {
        const QString t = shownNumber(c);
        qsizetype len = t.size() - (t.startsWith(u'+') ? 1 : 0);
        const qsizetype body = t.startsWith(u'+') || t.startsWith(u'-') ? 1 : 0;
        if (t.mid(body).startsWith(u'.'))
            ++len; // the format shows the zero before the point
        return static_cast<double>(len);
    }
    double longest = 0; // of the lines of a text that keeps its line breaks
    for (const QString& line : c.text.split(u'\n'))
        longest = std::max(longest, static_cast<double>(line.size()));
    return longest * (c.bold ? 1.1 : 1.0);
}

// Number of lines a wrapped text takes in a column `width` characters wide.
int wrappedLines(const QString& text, double width) {
    int lines = 1;
    double used = 0;
    for (const QString& w : text.split(u' ', Qt::SkipEmptyParts)) {
        const double len = static_cast<double>(w.size()) * 1.1;
        if (used > 0 && used + 1 + len > width) {
            ++lines;
            used = len;
        } else {
            used += (used > 0 ? 1 : 0) + len;
        }
    }
    return lines;
}

Sheet layOut(const QString& exportText) {
    const QList<QStringList> lines = splitLines(exportText);
    Sheet sheet;
    std::vector<Row>& rows = sheet.rows;
    rows.reserve(static_cast<size_t>(lines.size()));
    bool afterTitle = false;
    for (qsizetype r = 0; r < lines.size(); ++r) {
        const QStringList& fields = lines[r];
        Row row;
        row.reserve(static_cast<size_t>(fields.size()));
        for (const QString& f : fields) {
            Cell c;
            c.text = f;
            readCell(c);
            row.push_back(std::move(c));
        }
        const bool title = r > 0 && fields.size() == 1 && fields[0].trimmed().endsWith(u':');
        const bool gridHeading = afterTitle && fields.size() >= 2 && fields.last().isEmpty();
        if (title || gridHeading) {
            for (size_t c = 0; c < row.size(); ++c) {
                row[c].bold = true;
                row[c].wrap = gridHeading && c > 0 && !row[c].value;
            }
        } else if (r > 0 && fields.size() >= 2 && fields[0].endsWith(QLatin1String(": "))) {
            row[0].bold = true; // a criteria heading
        }
        afterTitle = title;
        rows.push_back(std::move(row));
    }
    return sheet;
}

class Writer {
public:
    explicit Writer(lxw_workbook* wb) : m_wb{wb} {}

    lxw_format* format(const Cell& c) {
        // A text holding a line break shows it only where it wraps.
        const bool breaks = !c.value && (c.text.contains(u'\n') || c.text.contains(u'\r'));
        if (!c.bold && !c.wrap && !breaks && !c.fill && c.numberFormat.isEmpty())
            return nullptr;
        const QString key = c.numberFormat + u'|' + QChar(c.bold ? u'b' : u'-') +
                            QChar(c.wrap ? u'w' : u'-') + QChar(breaks ? u'n' : u'-') +
                            (c.fill ? QString::number(*c.fill, 16) : QString());
        auto it = m_formats.find(key);
        if (it != m_formats.end())
            return it->second;
        lxw_format* f = workbook_add_format(m_wb);
        if (c.bold)
            format_set_bold(f);
        if (c.wrap) {
            format_set_text_wrap(f);
            format_set_align(f, LXW_ALIGN_CENTER);
            format_set_align(f, LXW_ALIGN_VERTICAL_BOTTOM);
        } else if (breaks) {
            format_set_text_wrap(f);
        }
        if (c.fill)
            format_set_bg_color(f, static_cast<lxw_color_t>(*c.fill));
        if (!c.numberFormat.isEmpty())
            format_set_num_format(f, c.numberFormat.toUtf8().constData());
        m_formats.emplace(key, f);
        return f;
    }

private:
    lxw_workbook* m_wb;
    std::map<QString, lxw_format*> m_formats;
};

lxw_error fillSheet(lxw_workbook* wb, lxw_worksheet* ws, const std::vector<Row>& rows) {
    Writer writer{wb};
    std::vector<double> widths;
    auto widen = [&](size_t col, double w) {
        if (widths.size() <= col)
            widths.resize(col + 1, 0.0);
        widths[col] = std::max(widths[col], w);
    };
    for (size_t r = 0; r < rows.size(); ++r) {
        const Row& row = rows[r];
        size_t last = row.size();
        while (last > 0 && row[last - 1].text.isEmpty())
            --last;
        for (size_t c = 0; c < last; ++c) {
            const Cell& cell = row[c];
            if (cell.text.isEmpty() && !cell.value)
                continue;
            const auto rr = static_cast<lxw_row_t>(r);
            const auto cc = static_cast<lxw_col_t>(c);
            const lxw_error e =
                cell.value ? worksheet_write_number(ws, rr, cc, *cell.value, writer.format(cell))
                           : worksheet_write_string(ws, rr, cc, cell.text.toUtf8().constData(),
                                                    writer.format(cell));
            if (e != LXW_NO_ERROR)
                return e;
            // A text in the last filled cell of its row runs on into the empty cells beside it.
            if (cell.wrap)
                widen(c, std::min(shownLength(cell), kHeadingWidth));
            else if (cell.value || c + 1 < last)
                widen(c, shownLength(cell));
        }
    }
    for (size_t c = 0; c < widths.size(); ++c) {
        widths[c] = std::min(widths[c] + 2.0, kMaxWidth);
        if (widths[c] <= 2.0)
            continue;
        const auto cc = static_cast<lxw_col_t>(c);
        if (const lxw_error e = worksheet_set_column(ws, cc, cc, widths[c], nullptr))
            return e;
    }
    for (size_t r = 0; r < rows.size(); ++r) {
        int lines = 1;
        for (size_t c = 0; c < rows[r].size(); ++c)
            if (rows[r][c].wrap && c < widths.size())
                lines = std::max(lines, wrappedLines(rows[r][c].text, widths[c] - 1.0));
        if (lines > 1)
            if (const lxw_error e =
                    worksheet_set_row(ws, static_cast<lxw_row_t>(r), kLineHeight * lines, nullptr))
                return e;
    }
    return LXW_NO_ERROR;
}

// A finished zip ends with its end-of-central-directory record (the library writes no
// comment after it); a file cut short by the disk has none.
bool completeZip(const QString& file) {
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly) || f.size() < 22 || !f.seek(f.size() - 22))
        return false;
    return f.read(4) == QByteArray("PK\x05\x06", 4);
}

} // namespace

bool workbookName(const QString& path) {
    return QFileInfo(path).suffix().compare(QLatin1String("xlsx"), Qt::CaseInsensitive) == 0;
}

QString buildWorkbook(const QString& file, const QString& exportText) {
    return buildWorkbook(file, layOut(exportText));
}

QString buildWorkbook(const QString& file, const Sheet& sheet) {
    const std::vector<Row>& rows = sheet.rows;

    // The library keeps the parts of the workbook in files of its own until it zips them:
    // those go to a private folder that goes away with them.
    QTemporaryDir scratch;
    if (!scratch.isValid())
        return scratch.errorString();
    const QByteArray scratchDir = QFile::encodeName(scratch.path());
    const QByteArray name = QFile::encodeName(file);
    lxw_workbook_options options{};
    options.tmpdir = const_cast<char*>(scratchDir.constData());
    lxw_workbook* wb = workbook_new_opt(name.constData(), &options);
    if (!wb)
        return QStringLiteral("The workbook could not be created.");
    const QByteArray sheetName = sheet.name.toUtf8();
    lxw_worksheet* ws = workbook_add_worksheet(wb, sheetName.constData());
    if (ws)
        worksheet_fit_to_pages(ws, 1, 0); // printed one page wide, as many pages long as needed
    const lxw_error filled = ws ? fillSheet(wb, ws, rows) : LXW_ERROR_MEMORY_MALLOC_FAILED;
    if (filled != LXW_NO_ERROR) {
        lxw_workbook_free(wb);
        return QString::fromUtf8(lxw_strerror(filled));
    }
    // The library tells a failed file operation only in general words; the system's reason
    // (a full disk, a file size limit) is still in errno.
    errno = 0;
    if (const lxw_error closed = workbook_close(wb)) {
        const int err = errno;
        const bool fileError =
            closed == LXW_ERROR_CREATING_XLSX_FILE || closed == LXW_ERROR_CREATING_TMPFILE ||
            (closed >= LXW_ERROR_ZIP_FILE_OPERATION && closed <= LXW_ERROR_ZIP_CLOSE);
        if (fileError && err != 0)
            return QString::fromLocal8Bit(std::strerror(err));
        return QString::fromUtf8(lxw_strerror(closed));
    }
    if (!completeZip(file))
        return QStringLiteral("the workbook was not completely written");
    return {};
}

bool writeWorkbook(const QString& path, const QString& exportText, QString* error) {
    return writeWorkbook(path, layOut(exportText), error);
}

bool writeWorkbook(const QString& path, const Sheet& sheet, QString* error) {
    const QString why =
        writeFileSafelyBy(path, [&](const QString& temp) { return buildWorkbook(temp, sheet); });
    if (why.isNull())
        return true;
    if (error)
        *error = QDir::toNativeSeparators(path) + QStringLiteral(": ") + why;
    return false;
}

} // namespace kesta
