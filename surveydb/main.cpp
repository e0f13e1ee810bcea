// kesta-makedb: builds the survey database kesta.mdb, either the synthetic sample or the
// records of a CSV file.
#include "csvimport.h"
#include "sample.h"
#include "samplesets.h"
#include "writer.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QLockFile>
#include <QTemporaryDir>
#include <cstdio>
#include <exception>

namespace {

const char kUsage[] =
    "usage: kesta-makedb [--output FILE] [--records N] [--seed S] [--from-csv FILE]\n"
    "  --output FILE    the database to write (default kesta.mdb); replaced only when done\n"
    "  --records N      records of the synthetic sample (default 6751)\n"
    "  --seed S         seed of the synthetic sample (default 1992)\n"
    "  --from-csv FILE  take the records of main from a CSV file instead of drawing them\n";

int fail(const QString& text) {
    std::fprintf(stderr, "kesta-makedb: %s\n", text.toLocal8Bit().constData());
    return 1;
}

const QString kLockName = QStringLiteral("lock");

/// Removes the working folders that killed runs left beside the output. A folder in use holds
/// the lock of a running process; a folder without a lock is taken as stale only when it is a
/// minute old, so that a run that has just made its folder keeps it.
void removeStaleWorkFolders(const QDir& dir) {
    const QFileInfoList folders =
        dir.entryInfoList({QStringLiteral(".kesta-makedb-*")},
                          QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot | QDir::NoSymLinks);
    for (const QFileInfo& f : folders) {
        const QDir folder(f.absoluteFilePath());
        const QString lockPath = folder.filePath(kLockName);
        if (!QFileInfo::exists(lockPath) &&
            f.lastModified().secsTo(QDateTime::currentDateTime()) < 60)
            continue;
        QLockFile lock(lockPath);
        lock.setStaleLockTime(0); // stale only when its process is gone, however long it ran
        if (lock.tryLock(0)) {
            QDir(folder).removeRecursively();
            std::fprintf(stderr,
                         "kesta-makedb: removed %s, left behind by a run that ended early\n",
                         QFile::encodeName(folder.path()).constData());
        }
    }
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QString out = QStringLiteral("kesta.mdb"), csv;
    int records = kesta::surveydb::kDefaultRecords;
    quint64 seed = kesta::surveydb::kDefaultSeed;
    const QStringList args = app.arguments();
    for (int i = 1; i < args.size(); ++i) {
        const QString& a = args[i];
        if (a == QLatin1String("--help") || a == QLatin1String("-h")) {
            std::fputs(kUsage, stdout);
            return 0;
        }
        if (i + 1 >= args.size()) {
            std::fputs(kUsage, stderr);
            return fail(QStringLiteral("%1 needs a value").arg(a));
        }
        const QString v = args[++i];
        bool ok = true;
        if (a == QLatin1String("--output"))
            out = v;
        else if (a == QLatin1String("--from-csv"))
            csv = v;
        else if (a == QLatin1String("--records"))
            records = v.toInt(&ok);
        else if (a == QLatin1String("--seed"))
            seed = v.toULongLong(&ok);
        else {
            std::fputs(kUsage, stderr);
            return fail(QStringLiteral("unknown option %1").arg(a));
        }
        if (!ok || (a == QLatin1String("--records") && records < 100))
            return fail(QStringLiteral("%1 takes a whole number%2, not \"%3\"")
                            .arg(a,
                                 a == QLatin1String("--records")
                                     ? QStringLiteral(" of at least 100")
                                     : QString(),
                                 v));
    }

    // The database is made in a folder of its own beside the output and moved into place at
    // the end, so that a failure leaves no half-written file behind.
    const QFileInfo target(out);
    if (!target.absoluteDir().exists())
        return fail(QStringLiteral("the folder of %1 does not exist").arg(out));
    removeStaleWorkFolders(target.absoluteDir());
    QTemporaryDir work(target.absoluteDir().filePath(QStringLiteral(".kesta-makedb-XXXXXX")));
    if (!work.isValid())
        return fail(QStringLiteral("cannot make a working folder beside %1: %2")
                        .arg(out, work.errorString()));
    // Held while the run works, so that another run knows the folder is in use; a killed run's
    // lock names a process that is gone. Released before the folder is removed.
    QLockFile lock(work.filePath(kLockName));
    lock.setStaleLockTime(0);
    if (!lock.tryLock(0))
        return fail(QStringLiteral("cannot lock the working folder %1").arg(work.path()));
    const QString temp = work.filePath(QStringLiteral("kesta.mdb"));
    try {
        kesta::surveydb::Writer writer(temp);
        const auto add = [&writer](const kesta::surveydb::Row& row) { writer.add(row); };
        if (csv.isEmpty())
            kesta::surveydb::generate(records, seed, add);
        else
            kesta::surveydb::readCsv(csv, add);
        writer.finish();
        kesta::surveydb::writeStoredSets(temp);
    } catch (const std::exception& e) {
        return fail(QString::fromUtf8(e.what()));
    }
    if (std::rename(QFile::encodeName(temp).constData(),
                    QFile::encodeName(target.absoluteFilePath()).constData()) != 0)
        return fail(QStringLiteral("cannot move the new database to %1").arg(out));
    return 0;
}
