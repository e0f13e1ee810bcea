// kesta-makedb: builds the survey database kesta.mdb.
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
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("gen"));
        db.setDatabaseName(out);
        if (!db.open())
            return 1;
        QSqlQuery q(db);
        q.exec(QStringLiteral("create table main (n integer)"));
        q.exec(QStringLiteral("create table sets (setname text collate nocase)"));
    }
    QSqlDatabase::removeDatabase(QStringLiteral("gen"));
    return 0;
}
