// kesta-makedb: builds the survey database kesta.mdb.
#include "samplesets.h"
#include "sets/record.h"

#include <QCoreApplication>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <cstdio>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QString out = QStringLiteral("kesta.mdb");
    const QStringList args = app.arguments();
    for (int i = 1; i + 1 < args.size(); ++i)
        if (args[i] == QLatin1String("--output"))
            out = args[i + 1];
    QFile::remove(out);
    {
        QSqlDatabase db =
            QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("gen"));
        db.setDatabaseName(out);
        if (!db.open())
            return 1;
        QSqlQuery q(db);
        q.exec(QStringLiteral("create table main (n integer)"));
        q.exec(kesta::setsTableSchema());
    }
    QSqlDatabase::removeDatabase(QStringLiteral("gen"));
    try {
        kesta::surveydb::writeStoredSets(out);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "kesta-makedb: %s\n", e.what());
        return 1;
    }
    return 0;
}
