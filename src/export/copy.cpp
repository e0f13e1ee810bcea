/*
 * Builds text from the criteria and results, or from the front grid's selection, and puts it on
 * the clipboard; an unknown index leaves the clipboard as it was.
 */
#include "export/copy.h"

#include "core/fields.h"
#include "export/text.h"

namespace kesta {

QString selectionText(const MainState& st) {
    const Grid& g = st.grid(st.tab2Front());
    const Grid::Range r = g.selection();
    const QString crlf = QStringLiteral("\r\n");
    const QChar tab = QLatin1Char('\t');
    auto line = [&](int row) -> QString {
        // Columns 0 and 1 lead each line whatever is selected, so selecting columns 4 to 5 gives
        // four fields per row.
        QString s = tab + asField(g.cell(row, 0)) + tab + asField(g.cell(row, 1));
        for (int c = r.col1; c <= r.col2; ++c)
            s += tab + asField(g.cell(row, c));
        return s + crlf;
    };
    QString out = crlf + line(0);
    for (int row = r.row1; row <= r.row2; ++row)
        out += line(row);
    return out;
}

void copyCommand(Context& ctx, int index) {
    QString text;
    switch (index) {
    case 0:
        text = criteriaText(ctx.st);
        for (int s = 0; s < 4; ++s)
            text += resultsSection(ctx, s);
        break;
    case 1:
        // Section numbers run one ahead of the tabs: front tab 0 adds section 1 after section 0.
        text = criteriaText(ctx.st) + resultsSection(ctx, 0) +
               resultsSection(ctx, ctx.st.tab2Front() + 1);
        break;
    case 2:
        text = selectionText(ctx.st);
        break;
    default:
        return;
    }
    ctx.user.setClipboard(text);
}

} // namespace kesta
