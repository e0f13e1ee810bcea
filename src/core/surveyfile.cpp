/*
 * Tells whether a SQLite file changed on disk, and whether the change reached beyond its `sets`
 * table. A fingerprint of file times, sizes and header fields detects a change cheaply; a digest
 * of the pages that do not belong to `sets` then classifies it. check() and committed() compare
 * fingerprints, and a difference they cannot account for goes to takeIn(), which updates the known
 * state and emits changed(). A missing digest counts as a change of the main data, so takeDigest()
 * prepares one in the background for the next comparison.
 */
#include "core/surveyfile.h"

#include "core/answers.h"
#include "core/database.h"

#include <QFile>
#include <algorithm>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <unordered_set>
#include <vector>

namespace kesta {
namespace {

qint64 nanoseconds(const struct timespec& t) {
    return qint64(t.tv_sec) * 1000000000 + t.tv_nsec;
}

quint32 bigEndian32(const unsigned char* p) {
    return (quint32(p[0]) << 24) | (quint32(p[1]) << 16) | (quint32(p[2]) << 8) | quint32(p[3]);
}

/// Mixes one 64-bit word into a digest (a multiply-rotate hash: a page's digest depends on
/// every byte and on its place).
std::uint64_t mix(std::uint64_t h, std::uint64_t w) {
    // Both multipliers are odd, so each step can be undone and loses nothing: two equally long
    // runs that differ in one word cannot end in the same digest.
    h ^= w * 0x9e3779b97f4a7c15ULL;
    h = (h << 31) | (h >> 33);
    return h * 0xbf58476d1ce4e5b9ULL;
}

} // namespace

FileFingerprint fingerprint(const QString& path) {
    FileFingerprint f;
    const QByteArray name = QFile::encodeName(path);
    struct stat s {};
    if (::stat(name.constData(), &s) != 0 || !S_ISREG(s.st_mode))
        return f;
    f.exists = true;
    f.device = s.st_dev;
    f.inode = s.st_ino;
    f.changedNs = nanoseconds(s.st_ctim);
    f.size = s.st_size;
    f.modifiedNs = nanoseconds(s.st_mtim);
    if (const int fd = ::open(name.constData(), O_RDONLY | O_CLOEXEC); fd >= 0) {
        unsigned char header[28] = {};
        // Bytes 24 to 27 of a SQLite header are the change counter, and a 2 in byte 18 or 19 marks
        // write-ahead logging. A file too short or unreadable leaves both fields unset.
        if (::pread(fd, header, sizeof header, 0) == ssize_t(sizeof header)) {
            f.changeCounter = bigEndian32(header + 24);
            f.wal = header[18] == 2 || header[19] == 2;
        }
        ::close(fd);
    }
    // With write-ahead logging a commit can leave the main file untouched and show in the log
    // alone, so the log's size and time belong to the fingerprint.
    struct stat w {};
    if (::stat(QByteArray(name + "-wal").constData(), &w) == 0) {
        f.walSize = w.st_size;
        f.walModifiedNs = nanoseconds(w.st_mtim);
    }
    return f;
}

std::optional<std::uint64_t> mainDigest(const QString& path) {
    try {
        const Database db = Database::openFile(path);
        // The read transaction keeps writers from committing until the pages are read.
        db.exec(QStringLiteral("BEGIN"));
        struct End {
            const Database& db;
            ~End() {
                try {
                    db.exec(QStringLiteral("COMMIT"));
                } catch (...) {
                }
            }
        } end{db};
        const Snapshot mode = db.snapshot(QStringLiteral("pragma journal_mode"));
        // With a write-ahead log, the newest pages may be in the log, and the bytes read below
        // would not be the current content.
        if (mode.recordCount() == 0 ||
            mode.text(u"journal_mode").compare(QLatin1String("wal"), Qt::CaseInsensitive) == 0)
            return std::nullopt;
        std::uint64_t h = 0x2545f4914f6cdd1dULL;
        // The schema pages are skipped below because a change to `sets` can rewrite them, so the
        // definition of `main` enters the digest as text.
        const Snapshot made = db.snapshot(QStringLiteral(
            "select sql from sqlite_schema where type = 'table' and lower(name) = 'main'"));
        if (made.recordCount() > 0)
            for (const QChar c : made.text(u"sql", true))
                h = mix(h, c.unicode());

        // Page 1 carries the change counter, which moves with a commit to any table.
        std::unordered_set<quint32> skipped{1};
        QStringList trees{QStringLiteral("sqlite_schema")};
        for (Snapshot s = db.snapshot(QStringLiteral(
                 "select name from sqlite_schema where lower(tbl_name) = 'sets' and rootpage > 0"));
             !s.eof(); s.moveNext())
            trees << s.text(u"name");
        for (const QString& tree : trees)
            for (Snapshot s = db.snapshot(
                     QStringLiteral("select pageno from dbstat where name = ?"), {tree});
                 !s.eof(); s.moveNext())
                skipped.insert(static_cast<quint32>(s.number(u"pageno")));

        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return std::nullopt;
        unsigned char header[100] = {};
        if (file.read(reinterpret_cast<char*>(header), sizeof header) != qint64(sizeof header))
            return std::nullopt;
        // The size is stored in two bytes, where 65536 does not fit and is written as 1; bytes
        // 0x10 0x00 give 4096.
        quint32 pageSize = (quint32(header[16]) << 8) | header[17];
        if (pageSize == 1)
            pageSize = 65536;
        if (pageSize < 512)
            return std::nullopt;
        const qint64 pages = file.size() / pageSize;
        const bool pointerMaps = bigEndian32(header + 52) != 0;
        const quint32 usable = pageSize - header[20];
        // The free pages: a chain of trunk pages, each listing leaves.
        std::vector<unsigned char> page(pageSize);
        // Free pages are skipped so that the digest stays the same when `sets` takes pages from
        // the free list or gives them back. The guard ends the walk after as many steps as the
        // file has pages, even if the chain loops.
        for (quint32 trunk = bigEndian32(header + 32), guard = 0; trunk != 0 && guard < pages;
             ++guard) {
            skipped.insert(trunk);
            if (!file.seek(qint64(trunk - 1) * pageSize) ||
                file.read(reinterpret_cast<char*>(page.data()), pageSize) != qint64(pageSize))
                return std::nullopt;
            // The count comes from the file, so it is capped at what fits after the two leading
            // words: 1022 leaves for 4096 usable bytes.
            const quint32 leaves = std::min<quint32>(bigEndian32(page.data() + 4), usable / 4 - 2);
            for (quint32 i = 0; i < leaves; ++i)
                skipped.insert(bigEndian32(page.data() + 8 + 4 * i));
            trunk = bigEndian32(page.data());
        }
        // The page that holds the byte at 1 GiB is never used by SQLite.
        const quint32 lockPage = quint32(1073741824 / pageSize) + 1;
        // Pointer maps also describe pages of `sets`, so they are left out. A map has 5 bytes for
        // each page it covers: 4096 usable bytes give 819 entries and a spacing of 820, with maps
        // at pages 2, 822 and 1642.
        const quint32 perMap = usable / 5 + 1;
        if (!file.seek(0))
            return std::nullopt;
        std::vector<unsigned char> block(std::size_t(pageSize) * 256);
        for (qint64 first = 1; first <= pages; first += 256) {
            const qint64 count = std::min<qint64>(256, pages - first + 1);
            if (file.read(reinterpret_cast<char*>(block.data()), count * pageSize) !=
                count * qint64(pageSize))
                return std::nullopt;
            for (qint64 k = 0; k < count; ++k) {
                const auto no = static_cast<quint32>(first + k);
                if (no == lockPage || skipped.count(no) ||
                    (pointerMaps && no >= 2 && (no - 2) % perMap == 0))
                    continue;
                // The page number goes in first, so the same content at another place gives
                // another digest.
                h = mix(h, no);
                const unsigned char* p = block.data() + std::size_t(k) * pageSize;
                for (quint32 i = 0; i < pageSize; i += 8) {
                    std::uint64_t w = 0;
                    std::memcpy(&w, p + i, 8);
                    h = mix(h, w);
                }
            }
        }
        return h;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

SurveyFile::SurveyFile(QString path, QObject* parent)
    : QObject(parent), m_path(std::move(path)), m_known(fingerprint(m_path)) {}

SurveyFile::~SurveyFile() = default;

void SurveyFile::takeDigest() {
    const FileFingerprint at = m_known;
    m_digestRunner.request(
        [path = m_path](const std::stop_token&) {
            const FileFingerprint before = fingerprint(path);
            std::optional<std::uint64_t> d = mainDigest(path);
            // A digest of a file that changed while it was read is of no state of it.
            if (fingerprint(path) != before)
                d.reset();
            return std::make_pair(before, d);
        },
        [this, at](std::pair<FileFingerprint, std::optional<std::uint64_t>> r) {
            // The result counts only if the file read is the one asked about and still the one
            // known; otherwise it would describe an older state.
            if (r.first == at && m_known == at && r.second)
                m_digest = r.second;
        });
}

SurveyFile::Change SurveyFile::check() {
    const FileFingerprint now = fingerprint(m_path);
    if (now == m_known)
        return Change::None;
    return takeIn(now);
}

void SurveyFile::committed() {
    FileFingerprint now = fingerprint(m_path);
    // The commit's own share: one more on the counter, and new times and sizes. A write-ahead
    // log leaves the counter as it was.
    FileFingerprint own = m_known;
    const bool same =
        now.exists && own.exists && now.device == own.device && now.inode == own.inode;
    // A counter going from 41 to 42 is this commit alone; 43 means someone else wrote too, and
    // takeIn() decides. Accepting the commit leaves digest and generation alone, which suits
    // commits that change nothing outside `sets`.
    if (!own.wal && same && now.changeCounter == own.changeCounter + 1) {
        own.changeCounter = now.changeCounter;
        own.changedNs = now.changedNs;
        own.size = now.size;
        own.modifiedNs = now.modifiedNs;
        own.walSize = now.walSize;
        own.walModifiedNs = now.walModifiedNs;
    } else if (own.wal && now.wal && same) {
        own = now;
    }
    if (own == now) {
        m_known = now;
        return;
    }
    takeIn(now);
}

SurveyFile::Change SurveyFile::takeIn(const FileFingerprint& now) {
    Change change = Change::Main;
    std::optional<std::uint64_t> digest;
    // Digests are compared just for the same file without a write-ahead log. A file replaced under
    // the same path has another inode and stays Change::Main.
    if (now.exists && m_known.exists && now.device == m_known.device &&
        now.inode == m_known.inode && !now.wal && !m_known.wal) {
        m_digestRunner.cancel();
        // The lambda writes a local by reference, so this call must not return before the work is
        // done.
        runOffThread(m_gate, [&] { digest = mainDigest(m_path); });
        ++m_digestsRead;
        if (digest && m_digest && *digest == *m_digest)
            change = Change::Sets;
    }
    m_known = now;
    // The digest read is that of the file as it is now, unless it moved meanwhile.
    m_digest = fingerprint(m_path) == now ? digest : std::nullopt;
    // The generation rises before changed() is emitted, so a slot that compares it already sees
    // the new number.
    if (change == Change::Main) {
        ++m_generation;
        Database::forgetSurveyFile();
        if (!m_digest && now.exists)
            takeDigest();
    }
    emit changed(change);
    return change;
}

} // namespace kesta
