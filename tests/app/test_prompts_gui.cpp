// The real save dialog as the window shows it: it opens in the folder it is given, offers the
// default name, and a name typed without an extension takes the one of the filter shown.
#include "app/prompts_view.h"
#include "support/gui_fixture.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

using namespace kesta;

namespace {

void ensureApp() {
    QCoreApplication::setAttribute(Qt::AA_DontUseNativeDialogs);
    test::application();
}

User::SaveRequest exportRequest(const QString& folder) {
    User::SaveRequest r;
    r.title = QStringLiteral("Save As");
    r.defaultName = QStringLiteral("KESTADAT.xls");
    r.defaultSuffix = QStringLiteral("xls");
    r.filters =
        QStringList{QStringLiteral("Excel (*.xls)"), QStringLiteral("Lotus (*.wks)"),
                    QStringLiteral("All Files (*.*)"), QStringLiteral("Excel Workbook (*.xlsx)")};
    r.folder = folder;
    return r;
}

struct Seen {
    QString directory, name;
};

// Answers the next file dialog: picks `filter` (-1: leaves it), types `name` (empty: keeps the
// offered one) and accepts; reports what the dialog showed first.
void answerDialog(int filter, const QString& name, Seen* seen) {
    auto* timer = new QTimer;
    timer->setInterval(20);
    QObject::connect(timer, &QTimer::timeout, timer, [=] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        timer->stop();
        timer->deleteLater();
        auto* edit = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        seen->directory = dialog->directory().absolutePath();
        seen->name = edit ? edit->text() : QString();
        if (filter >= 0) {
            const QString f = dialog->nameFilters().at(filter);
            dialog->selectNameFilter(f);
            emit dialog->filterSelected(f); // as the filter box reports a choice
        }
        if (edit && !name.isEmpty())
            edit->setText(name);
        static_cast<QDialog*>(dialog)->accept(); // as the Save button does
    });
    timer->start();
}

struct DialogCase {
    int filter;
    const char* typed; // "" keeps the offered name
    const char* chosen;
    int filterIndex;
};

const DialogCase kDialogCases[] = {
    {-1, "", "KESTADAT.xls", 0},          {3, "report", "report.xlsx", 3},
    {1, "report", "report.wks", 1},       {2, "report", "report.xls", 2},
    {0, "report.xlsx", "report.xlsx", 0},
};

TEST(SaveDialog, OpensInTheFolderGivenAndTheFilterShownGivesTheExtension) {
    ensureApp();
    QTemporaryDir folder;
    DialogUser user;
    for (const DialogCase& c : kDialogCases) {
        SCOPED_TRACE(c.chosen);
        Seen seen;
        answerDialog(c.filter, QLatin1String(c.typed), &seen);
        const auto answer = user.saveFile(exportRequest(folder.path()));
        ASSERT_TRUE(answer);
        EXPECT_EQ(seen.directory.toStdString(), QDir(folder.path()).absolutePath().toStdString());
        EXPECT_EQ(seen.name.toStdString(), "KESTADAT.xls");
        EXPECT_EQ(answer->path.toStdString(),
                  QDir(folder.path()).filePath(QLatin1String(c.chosen)).toStdString());
        EXPECT_EQ(answer->filterIndex, c.filterIndex);
    }
}

} // namespace
