#include "export/exportfile.h"

#include "export/text.h"
#include "export/workbook.h"
#include "results/shading.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

namespace kesta {
namespace {

constexpr int kWorkbookFilter = 3;

void showWindow(Context& ctx, bool visible) {
    ctx.st.exportWin.visible = visible;
    ctx.st.windowsUpdated();
}

// Writes the whole file or nothing: an existing file is replaced only once the new one is
// complete. Returns the reason of a failure, or a null string.
QString writeFile(const QString& path, const QString& text) {
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return f.errorString();
    const QByteArray bytes = (text + QStringLiteral("\r\n")).toUtf8();
    if (f.write(bytes) != bytes.size()) {
        const QString why = f.errorString();
        f.cancelWriting();
        return why;
    }
    if (!f.commit())
        return f.errorString();
    return {};
}

} // namespace

QStringList exportEntries() {
    return {QStringLiteral("Criteria (Activity, Owner, Vintage, etc.)"),
            QStringLiteral("General Building Data (SqFt, Floorspace, etc.)"),
            QStringLiteral("Fuels (Energy Consumption)"),
            QStringLiteral("Energy Expenditures"),
            QStringLiteral("Lighting"),
            QStringLiteral("Reliability (Standard Errors)")};
}

User::SaveRequest exportSaveRequest() {
    User::SaveRequest r;
    r.title = QStringLiteral("Save As");
    r.defaultName = QStringLiteral("KESTADAT.xls");
    r.defaultSuffix = QStringLiteral("xls");
    // The fourth choice writes a real workbook; the other three the tab-separated text.
    r.filters =
        QStringList{QStringLiteral("Excel (*.xls)"), QStringLiteral("Lotus (*.wks)"),
                    QStringLiteral("All Files (*.*)"), QStringLiteral("Excel Workbook (*.xlsx)")};
    r.filterIndex = 0;
    return r;
}

QString exportText(Context& ctx, bool withCriteria) {
    const ExportState& w = ctx.st.exportWin;
    QString text = QStringLiteral("Export Note: ") + w.note + kNL + kNL;
    // A criteria text that cannot be built is left out of the file.
    if (withCriteria)
        silent([&] { text += criteriaText(ctx.st); });
    for (int entry = 1; entry < 5; ++entry)
        if (w.selected[entry])
            text += resultsSection(ctx, entry - 1);
    // The sampling errors of the set on screen, when they are known.
    if (w.selected[5])
        if (const Reliability* r = ctx.st.reliability())
            text += QStringLiteral("Reliability of the Estimates") + kNL +
                    reliabilityText(ctx.st, *r, kNL) + kNL;
    return text;
}

void showExport(Context& ctx) {
    ExportState& w = ctx.st.exportWin;
    if (!w.loaded) {
        w.loaded = true;
        w.note.clear();
        w.selected = {true, false, false, false, false};
    }
    showWindow(ctx, true);
}

void exportSelectionChanged(Context& ctx, const std::array<bool, kExportEntries>& selected) {
    ctx.st.exportWin.selected = selected;
}

void exportSelectAll(Context& ctx) {
    ctx.st.exportWin.selected.fill(true);
    ctx.st.windowsUpdated();
}

void exportAddNote(Context& ctx) {
    const QString prompt =
        QStringLiteral("Enter a brief (25 chars) note to describe the set of fields you are "
                       "going to export.") +
        kNL + kNL +
        QStringLiteral("The note will be exported to the first cell of the spreadsheet.") + kNL +
        kNL;
    ctx.st.exportWin.note =
        ctx.user.input(QStringLiteral("Notation"), prompt, ctx.st.exportWin.note);
}

void exportCancel(Context& ctx) {
    showWindow(ctx, false);
}

void exportRun(Context& ctx) {
    ExportState& w = ctx.st.exportWin;
    if (!w.selected[0]) {
        const QString text = QStringLiteral("You should always include the Selection Criteria as "
                                            "part of the exported data set.") +
                             kNL + kNL + QStringLiteral("Cancel export?");
        const User::Reply r =
            ctx.user.message(QStringLiteral("Selection Criteria Not Included"), text,
                             User::Buttons::YesNoCancel, User::Icon::Warning, User::Reply::Yes);
        if (r == User::Reply::Yes)
            return;
    }
    const QString text = exportText(ctx, w.selected[0]);
    if (text.size() < 20)
        return;
    const std::optional<User::SaveAnswer> chosen = ctx.user.saveFile(exportSaveRequest());
    if (!chosen || chosen->path.isEmpty())
        return;
    // A bare name is taken in the program's folder, which is the current folder of the program.
    const QString path = QDir(ctx.folder).absoluteFilePath(chosen->path);
    QString why;
    // A workbook by its name as well as by its filter: text in a file named .xlsx is a file no
    // spreadsheet program opens.
    if (chosen->filterIndex == kWorkbookFilter ||
        QFileInfo(path).suffix().compare(QLatin1String("xlsx"), Qt::CaseInsensitive) == 0) {
        QString error;
        if (!writeWorkbook(path, text, &error))
            why = error.isEmpty() ? QStringLiteral("unknown error") : error;
    } else {
        why = writeFile(path, text);
    }
    if (!why.isNull()) {
        ctx.user.message(kAppTitle, QStringLiteral("The file %1 could not be written: %2")
                                        .arg(QDir::toNativeSeparators(path), why));
        return;
    }
    ctx.user.setClipboard(text);
    showWindow(ctx, false);
}

} // namespace kesta
