#include "export/exportfile.h"

#include "core/fields.h"
#include "core/saving.h"
#include "export/text.h"
#include "export/workbook.h"
#include "results/shading.h"

namespace kesta {
namespace {

const QString kDialog = QStringLiteral("export");

void showWindow(Context& ctx, bool visible) {
    ctx.st.exportWin.visible = visible;
    ctx.st.windowsUpdated();
}

} // namespace

QString saveExport(Context& ctx, const QString& dialog, const QString& path, const QString& text) {
    if (!workbookName(path))
        return saveBytes(ctx, dialog, path, text.toUtf8());
    return saveBy(ctx, dialog, path,
                  [&](const QString& temp) { return buildWorkbook(temp, text); });
}

QString saveSheet(Context& ctx, const QString& dialog, const QString& path, const Sheet& sheet,
                  const QString& lineBreak) {
    if (!workbookName(path))
        return saveBytes(ctx, dialog, path, sheetText(sheet, lineBreak).toUtf8());
    return saveBy(ctx, dialog, path,
                  [&](const QString& temp) { return buildWorkbook(temp, sheet); });
}

QString exportSheet(Context& ctx, const QString& dialog, const User::SaveRequest& request,
                    const Sheet& sheet, const QString& lineBreak) {
    const std::optional<User::SaveAnswer> chosen = askSavePath(ctx, dialog, request);
    if (!chosen)
        return {};
    const QString why = saveSheet(ctx, dialog, chosen->path, sheet, lineBreak);
    if (!why.isNull()) {
        reportUnwritten(ctx, chosen->path, why);
        return {};
    }
    return chosen->path;
}

void reportUnwritten(Context& ctx, const QString& path, const QString& why) {
    ctx.user.message(kAppTitle, couldNotBeWritten(path, why));
}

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
    // A name ending in ".xlsx" is written as a real workbook, every other name as the
    // tab-separated text; the fourth choice proposes such a name.
    r.filters =
        QStringList{QStringLiteral("Excel (*.xls)"), QStringLiteral("Lotus (*.wks)"),
                    QStringLiteral("All Files (*.*)"), QStringLiteral("Excel Workbook (*.xlsx)")};
    r.filterIndex = 0;
    return r;
}

QString exportText(Context& ctx, bool withCriteria) {
    const ExportState& w = ctx.st.exportWin;
    QString text = QStringLiteral("Export Note: ") + asField(w.note) + kNL + kNL;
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
                    reliabilityText(*r, kNL) + kNL;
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
    // A bare name lies in the folder the dialog proposed: the program's folder, which is the
    // program's current folder, unless it is not writable or the user saved elsewhere before.
    const std::optional<User::SaveAnswer> chosen = askSavePath(ctx, kDialog, exportSaveRequest());
    if (!chosen)
        return;
    const QString& path = chosen->path;
    // The name decides the format, whatever filter the dialog showed. The text file ends its
    // last line; the workbook takes the lines as they are.
    const QString why =
        saveExport(ctx, kDialog, path, workbookName(path) ? text : text + QStringLiteral("\r\n"));
    if (!why.isNull()) {
        reportUnwritten(ctx, path, why);
        return;
    }
    ctx.user.setClipboard(text);
    showWindow(ctx, false);
}

} // namespace kesta
