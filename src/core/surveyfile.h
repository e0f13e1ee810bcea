#pragma once
// The one owner of the open survey file. It knows the path, tells the program's own commits
// from changes made outside (another program storing sets, a file renamed or copied over the
// database), and when the file has changed outside it says so once, with what changed: the
// table `sets` alone, or `main` (or the file as a whole). Everything kept from `main` (the
// engine layer's results and connections, the column store and its bitmaps) is kept against
// generation(), which a change of `main` moves on.
//
//     ctx.file->check();      // before Show New Set, a set's display, each background run,
//                             // and when the window is activated
//     ctx.file->committed();  // after each of the program's own commits

#include "core/runner.h"

#include <QObject>
#include <QString>
#include <cstdint>
#include <optional>

namespace kesta {

class WaitGate; // core/answers.h

/// What the program knows of the file at one moment: who it is (its device and inode, and the
/// time its inode last changed, which a file put in the place of another brings along), its
/// size and modification time, and the change counter SQLite keeps in its header (one more with
/// every commit in a rollback-journal database). A write-ahead log beside it counts with its
/// own size and time, as its commits leave the file itself alone.
struct FileFingerprint {
    bool exists = false;
    quint64 device = 0, inode = 0;
    qint64 changedNs = 0;
    qint64 size = -1;
    qint64 modifiedNs = 0;
    quint32 changeCounter = 0;
    bool wal = false; // the header says write-ahead logging
    qint64 walSize = -1, walModifiedNs = 0;
    bool operator==(const FileFingerprint&) const = default;
};

/// The fingerprint of the file at `path` now; a file that is not there has exists false.
FileFingerprint fingerprint(const QString& path);

/// A digest of everything in the database file but the table `sets`: the pages of every other
/// b-tree with their numbers, and the statement that made `main`. The pages of `sets` (and its
/// indexes), the schema's own, page 1 with its header, the free pages and the pointer maps are
/// left out, so that storing, renaming and deleting sets leave it as it was. Read under a read
/// transaction, so no writer commits meanwhile. nullopt where it cannot be had: the file cannot
/// be read, or it uses write-ahead logging (whose pages are not in the file yet).
std::optional<std::uint64_t> mainDigest(const QString& path);

class SurveyFile final : public QObject, public Pending {
    Q_OBJECT
public:
    enum class Change { None, Sets, Main };

    /// Owns the database file at `path`, as it is now. Its digest of `main` is taken off the
    /// window's thread by takeDigest(); until it has landed, any change is one of `main`.
    explicit SurveyFile(QString path, QObject* parent = nullptr);
    ~SurveyFile() override;

    const QString& path() const { return m_path; }
    /// One more with every change of `main` taken in (0 at first).
    std::uint64_t generation() const { return m_generation; }
    const FileFingerprint& known() const { return m_known; }

    /// Compares the file with what the program last knew of it. A change found is taken in
    /// at once: a change of `main` moves generation() on and drops the engine layer's caches
    /// (Database::forgetSurveyFile()); then changed() tells the rest, and the change is
    /// returned. Changes explained by the program's own commits are none.
    Change check();
    /// The program has just committed a change of `sets` (a store, a rename, a delete). A
    /// commit that moved the change counter by more than its own one was not alone: the change
    /// beside it is taken in as check() would.
    void committed();

    /// Starts taking the digest of `main` off the window's thread.
    void takeDigest();
    /// How check() waits for the digest of a file changed in place (read off the window's
    /// thread behind the gate); none by default, and then it is read where check() runs.
    void setGate(WaitGate* gate) { m_gate = gate; }
    bool pending() const override { return m_digestRunner.pending(); }

    /// For tests: how many digests were read on the window's thread.
    int digestsRead() const { return m_digestsRead; }

signals:
    /// The file changed outside the program: `sets` alone, or `main` too.
    void changed(kesta::SurveyFile::Change change);

private:
    Change takeIn(const FileFingerprint& now);

    QString m_path;
    FileFingerprint m_known;
    std::optional<std::uint64_t> m_digest;
    std::uint64_t m_generation = 0;
    int m_digestsRead = 0;
    Runner m_digestRunner;
    WaitGate* m_gate = nullptr;
};

} // namespace kesta
