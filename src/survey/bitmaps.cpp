/*
 * Turns the conditions behind the boxes of each group into bitmaps over the records of `main`, and
 * combines those bitmaps to select the records that given criteria describe. BitmapBuilder splits
 * predicates into OR terms, stores equal terms once, and prepares each against the database to
 * learn which columns it reads. A term on a single column is evaluated once per distinct value in
 * a range; other terms are evaluated for each record by the scan's own statement. collectTerms(),
 * analyse(), the scan and assemble() must run in that order, as each uses lists or bitmaps the
 * step before it filled. Afterwards box(), boxCount() and select() reach the finished sets through
 * find().
 */
#include "survey/bitmaps.h"

#include "core/catalogue.h"
#include "core/surveyschema.h"
#include "survey/scan.h"
#include "survey/values.h"

#include <QHash>
#include <atomic>
#include <sqlite3.h>

namespace kesta {
namespace {

using detail::KeyIndex;
using detail::ValueKey;

constexpr int kTermsPerColumn = 64; // one mask word of truth values per distinct value
// Records that make another reading thread worth its connection; a range of fewer records
// would evaluate its distinct values once more for little.
constexpr std::size_t kRecordsPerRange = 50000;

bool identifierChar(QChar c) {
    return c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('$');
}

// Matches a whole word only: "or" is not found in "for", where a letter precedes it, nor in
// "order", where one follows. Near the end of the text mid() returns fewer characters, so the
// comparison fails without a range check.
bool wordAt(const QString& s, qsizetype i, QLatin1String word) {
    if (i > 0 && identifierChar(s.at(i - 1)))
        return false;
    if (s.mid(i, word.size()).compare(word, Qt::CaseInsensitive) != 0)
        return false;
    const qsizetype end = i + word.size();
    return end >= s.size() || !identifierChar(s.at(end));
}

// The scan writes such a name between square brackets without escaping, so a name holding "]" must
// not pass. Terms on other names are evaluated record by record instead.
bool simpleName(const QString& name) {
    return !name.isEmpty() && std::all_of(name.begin(), name.end(), identifierChar);
}

/// The columns of `main` a statement reads, as SQLite's authorizer reports them while it
/// prepares the statement.
struct Reads {
    QStringList columns;
    bool other = false; // something else than a column of main (a rowid, another table)
};

// Only collects: it returns SQLITE_OK for every action, so it never makes a statement fail to
// prepare. SQLite passes an empty column name when a statement names a table but takes no value
// from it, and that sets `other`.
int authorize(void* data, int action, const char* table, const char* column, const char*,
              const char*) {
    if (action != SQLITE_READ)
        return SQLITE_OK;
    auto* r = static_cast<Reads*>(data);
    const QString t = QString::fromUtf8(table ? table : "");
    const QString c = QString::fromUtf8(column ? column : "");
    if (t.compare(QLatin1String("main"), Qt::CaseInsensitive) != 0 || c.isEmpty())
        r->other = true;
    else if (!r->columns.contains(c, Qt::CaseInsensitive))
        r->columns << c;
    return SQLITE_OK;
}

// The CASE gives a plain 1 or 0 that sqlite3_column_int can read. A Null condition becomes 0, as
// WHERE would drop the record, and a true value such as 0.5 becomes 1 where reading it as an
// integer would give 0.
QString truthColumn(const QString& term) {
    return QStringLiteral("case when (") + translateSql(term) +
           QStringLiteral(") then 1 else 0 end");
}

} // namespace

// Splits a condition at the ORs outside quotes and parentheses. "a=1 or b=2" has its OR at 4 and
// gives "a=1 " and " b=2", while "(a=1 or b=2)" stays whole. Text without such an OR comes back as
// a single term, and the spaces around terms are kept.
QStringList orTerms(const QString& s) {
    QStringList out;
    int depth = 0;
    QChar quote;
    qsizetype start = 0;
    for (qsizetype i = 0; i < s.size(); ++i) {
        const QChar c = s.at(i);
        if (!quote.isNull()) {
            if (c == quote) {
                // In 'x'' or y' the doubled quote is stepped over, so the "or" stays inside the
                // literal. A name in square brackets has no doubled form and ends at the first
                // "]".
                if (quote != QLatin1Char(']') && i + 1 < s.size() && s.at(i + 1) == quote)
                    ++i; // a doubled quote stands for itself
                else
                    quote = QChar();
            }
            continue;
        }
        if (c == QLatin1Char('"') || c == QLatin1Char('\'') || c == QLatin1Char('`'))
            quote = c;
        else if (c == QLatin1Char('['))
            quote = QLatin1Char(']');
        else if (c == QLatin1Char('('))
            ++depth;
        else if (c == QLatin1Char(')'))
            --depth;
        else if (depth == 0 && wordAt(s, i, QLatin1String("case")))
            return {s}; // its WHEN conditions may hold ORs of their own
        else if (depth == 0 && wordAt(s, i, QLatin1String("or"))) {
            out << s.mid(start, i - start);
            // Both letters are skipped: the next term starts at i + 2, and ++i together with the
            // loop's own step brings i there too.
            start = i + 2;
            ++i;
        }
    }
    out << s.mid(start);
    return out;
}

// Serves one run(). Boxes and columns refer to terms by index, not by pointer, because m_terms may
// move its elements while it grows. The store is held by reference and must outlive the builder.
class BitmapBuilder {
public:
    BitmapBuilder(const SurveyStore& store, const WorkOptions& options)
        : m_store(store), m_options(options) {
        m_out.reset(new BoxBitmaps);
    }

    std::shared_ptr<const BoxBitmaps> run();

private:
    class Sink;

    struct Term {
        QString text;
        bool available = false;
        RecordSet records;
        // Reads still to come in assemble(), one per occurrence in a box and one for the envelope;
        // it tells when the bitmap may be moved instead of copied.
        int uses = 0;
    };
    struct BoxTerms {
        G group;
        int index;
        std::vector<int> terms; // empty for an any box
        bool any = false;
    };
    /// A column of main whose terms are evaluated once per distinct value.
    struct ValueColumn {
        QString column;
        std::vector<int> terms; // at most kTermsPerColumn
        // Its result columns follow the order of `terms`, so column j becomes bit j of the mask.
        QString truth;          // the statement giving their truth for one record
    };

    // Texts are compared exactly, so "a=1" and "a=1 " are two terms. Each call counts as one use,
    // which assemble() counts down again.
    int termOf(const QString& text) {
        const auto it = m_termIndex.constFind(text);
        if (it != m_termIndex.constEnd()) {
            ++m_terms[*it].uses;
            return *it;
        }
        m_terms.push_back({text, false, {}, 1});
        m_termIndex.insert(text, static_cast<int>(m_terms.size()) - 1);
        return static_cast<int>(m_terms.size()) - 1;
    }

    // A code box without a comparison, or another box without a predicate, puts no condition on
    // the records and is marked `any` instead of getting a term.
    void collectTerms() {
        m_envelopeTerm = termOf(kEnvelopeCondition);
        for (const GroupDef& d : allGroups())
            for (const BoxDef& b : d.boxes) {
                BoxTerms bt{d.id, b.index, {}, false};
                if (d.kind == GroupKind::Code) {
                    const QString cmp = codeComparison(d.id, b.index);
                    if (cmp.isEmpty())
                        bt.any = true;
                    else
                        bt.terms.push_back(termOf(cmp));
                } else if (b.predicate) {
                    for (const QString& t : orTerms(QString::fromUtf16(b.predicate)))
                        bt.terms.push_back(termOf(t));
                } else {
                    bt.any = true;
                }
                m_boxTerms.push_back(std::move(bt));
            }
    }

    /// Finds which column each term reads; a term the table cannot evaluate stays unavailable.
    void analyse(const Database& db) {
        QStringList columns;
        for (Snapshot s = db.snapshot(QStringLiteral("select name from pragma_table_info('main')"));
             !s.eof(); s.moveNext())
            columns << s.text(u"name");
        QHash<QString, int> byColumn; // lower-case name -> its last ValueColumn
        for (size_t t = 0; t < m_terms.size(); ++t) {
            Reads reads;
            // The statement is only prepared, never stepped, since preparing already reports the
            // columns. The authorizer holds the address of the local `reads`, so it has to be
            // removed before this pass of the loop ends.
            sqlite3_set_authorizer(db.sqlite(), authorize, &reads);
            const QByteArray sql = (QStringLiteral("select (") + translateSql(m_terms[t].text) +
                                    QStringLiteral(") from main"))
                                       .toUtf8();
            sqlite3_stmt* st = nullptr;
            const int rc = sqlite3_prepare_v2(db.sqlite(), sql.constData(),
                                              static_cast<int>(sql.size()), &st, nullptr);
            sqlite3_finalize(st);
            sqlite3_set_authorizer(db.sqlite(), nullptr, nullptr);
            // A term that does not prepare does not fail the build; it only makes the boxes that
            // use it unavailable.
            if (rc != SQLITE_OK)
                continue;
            m_terms[t].available = true;
            // The value of one column decides such a term, so records with equal values share its
            // truth. Checking against the table's own columns also keeps out a rowid reported as
            // ROWID, which differs in every record and would gain nothing.
            const bool single = !reads.other && reads.columns.size() == 1 &&
                                simpleName(reads.columns.front()) &&
                                columns.contains(reads.columns.front(), Qt::CaseInsensitive);
            if (!single) {
                m_recordTerms.push_back(static_cast<int>(t));
                continue;
            }
            const QString key = reads.columns.front().toLower();
            auto it = byColumn.find(key);
            // A full column gets a second entry, as a mask has 64 bits: 70 terms on one column
            // make entries of 64 and 6, and the scan then selects that column twice.
            if (it == byColumn.end() ||
                m_valueColumns[static_cast<size_t>(*it)].terms.size() >= kTermsPerColumn) {
                m_valueColumns.push_back({reads.columns.front(), {}, {}});
                it = byColumn.insert(key, static_cast<int>(m_valueColumns.size()) - 1);
            }
            m_valueColumns[static_cast<size_t>(*it)].terms.push_back(static_cast<int>(t));
        }
        for (ValueColumn& c : m_valueColumns) {
            QStringList list;
            for (int t : c.terms)
                list << truthColumn(m_terms[static_cast<size_t>(t)].text);
            c.truth = QStringLiteral("select ") + list.join(QStringLiteral(", ")) +
                      QStringLiteral(" from main where rowid = ?");
        }
        m_out->m_shape = {static_cast<int>(m_terms.size()), static_cast<int>(m_valueColumns.size()),
                          static_cast<int>(m_recordTerms.size())};
    }

    // Adds up column n over the set, so the result is not the number of records: two records with
    // n of 3 and 5 give 8.
    double surveyed(const RecordSet& r) const {
        const double* n = m_store.column(Var::n).data();
        double sum = 0;
        r.forEach([&](std::size_t i) { sum += n[i]; });
        return sum;
    }

    // Runs once, after the scan: it counts down the uses of the terms and may move their bitmaps
    // away.
    void assemble() {
        BoxBitmaps& out = *m_out;
        const std::size_t n = m_store.records();
        out.m_records = n;
        out.m_all = RecordSet(n, true);
        out.m_allSurveyed = surveyed(out.m_all);
        // The envelope is copied, not moved, because a box may share its term; its use is taken
        // off so that the last box can still move the bitmap.
        if (Term& e = m_terms[static_cast<size_t>(m_envelopeTerm)]; e.available) {
            out.m_envelope = e.records;
            --e.uses;
        }
        for (const GroupDef& d : allGroups())
            out.m_boxes[static_cast<size_t>(gi(d.id))].resize(d.boxes.size());
        for (const BoxTerms& bt : m_boxTerms) {
            const GroupDef& d = groupDef(bt.group);
            BoxBitmaps::Box& box = out.m_boxes[static_cast<size_t>(gi(bt.group))]
                                              [static_cast<size_t>(bt.index - d.first)];
            if (bt.any) {
                box.available = box.any = true;
                box.surveyed = out.m_allSurveyed;
                continue; // find() gives the set of all records
            }
            // One unavailable term rules out the whole box, since a union without it could miss
            // records.
            box.available = std::all_of(bt.terms.begin(), bt.terms.end(), [&](int t) {
                return m_terms[static_cast<size_t>(t)].available;
            });
            if (!box.available)
                continue;
            // joinedWithAnd() needs the separate terms of a fuel box. With a single term,
            // `records` already is that term, so no second copy is kept.
            const bool keepTerms = d.kind == GroupKind::FuelUse && bt.terms.size() > 1;
            for (size_t j = 0; j < bt.terms.size(); ++j) {
                Term& term = m_terms[static_cast<size_t>(bt.terms[j])];
                // For a term with two uses, the first read leaves 1 and copies, and the second
                // leaves 0 and may move the bitmap.
                const bool lastUse = --term.uses == 0; // no box reads the term after this one
                if (keepTerms)
                    box.terms.push_back(term.records);
                if (j > 0)
                    box.records |= term.records;
                else if (lastUse && !keepTerms)
                    box.records = std::move(term.records);
                else
                    box.records = term.records;
            }
            box.surveyed = surveyed(box.records);
        }
    }

    const SurveyStore& m_store;
    WorkOptions m_options;
    std::shared_ptr<BoxBitmaps> m_out;
    std::vector<Term> m_terms;
    QHash<QString, int> m_termIndex;
    std::vector<BoxTerms> m_boxTerms;
    std::vector<ValueColumn> m_valueColumns;
    // Indices into m_terms, in the order in which their truth columns follow the value columns in
    // the scan's select list.
    std::vector<int> m_recordTerms;
    int m_envelopeTerm = -1;
};

/// Reads one range of records: each value column's distinct values get their truth from
/// SQLite on the first record that holds them; bits gather in one word a term and go to the
/// bitmaps when the range moves past that word.
class BitmapBuilder::Sink final : public detail::RowSink {
public:
    // Takes raw pointers into the term bitmaps, so scan.allocate must have sized them first.
    // Records 100 to 199 span words 1 to 3; an empty range is handled apart because first + count
    // - 1 could wrap below zero.
    Sink(BitmapBuilder& b, const Database& db, std::size_t first, std::size_t count)
        : m_b(b), m_db(db), m_columns(b.m_valueColumns.size()), m_local(b.m_terms.size(), 0),
          m_firstWord(first / 64), m_lastWord(count ? (first + count - 1) / 64 : first / 64),
          m_word(first / 64) {
        for (size_t t = 0; t < b.m_terms.size(); ++t)
            if (b.m_terms[t].available)
                m_words.push_back(b.m_terms[t].records.words().data());
            else
                m_words.push_back(nullptr);
    }
    ~Sink() override {
        for (Column& c : m_columns)
            sqlite3_finalize(c.truth);
    }

    // `pos` is the record's bit number: 130 is bit 2 of word 2. Moving to another word first
    // writes out the bits gathered for the old one.
    void row(sqlite3_stmt* st, std::size_t pos) override {
        if (pos / 64 != m_word) {
            flush();
            m_word = pos / 64;
        }
        const std::uint64_t bit = std::uint64_t{1} << (pos & 63);
        const qint64 rowid = sqlite3_column_int64(st, 0);
        for (size_t c = 0; c < m_columns.size(); ++c) {
            Column& col = m_columns[c];
            bool added = false;
            const std::uint32_t k =
                col.keys.find(detail::readKey(st, static_cast<int>(c) + 1, false), added);
            // The mask is appended exactly when a key is new, which keeps `masks` parallel to the
            // key numbers; masks[k] below relies on it.
            if (added)
                col.masks.push_back(truth(c, rowid));
            const std::vector<int>& terms = m_b.m_valueColumns[c].terms;
            // m &= m - 1 clears the lowest set bit, so a mask of binary 101 visits terms 0 and 2
            // and then ends.
            for (std::uint64_t m = col.masks[k]; m; m &= m - 1)
                m_local[static_cast<size_t>(terms[static_cast<size_t>(std::countr_zero(m))])] |=
                    bit;
        }
        // Column 0 is the rowid and the value columns follow, so with three of them the record
        // terms start at column 4.
        const int base = static_cast<int>(m_columns.size()) + 1;
        for (size_t r = 0; r < m_b.m_recordTerms.size(); ++r)
            if (sqlite3_column_int(st, base + static_cast<int>(r)))
                m_local[static_cast<size_t>(m_b.m_recordTerms[r])] |= bit;
    }

    // No later record pushes out the last word gathered, so it is written here.
    void done() override { flush(); }

private:
    struct Column {
        KeyIndex keys;
        std::vector<std::uint64_t> masks; // by key: bit j set when term j holds
        // Prepared on this sink's own connection at the first new value; the destructor finalizes
        // it, and a null one does no harm there.
        sqlite3_stmt* truth = nullptr;
    };

    /// The truth of column c's terms for the record `rowid`.
    std::uint64_t truth(size_t c, qint64 rowid) {
        Column& col = m_columns[c];
        if (!col.truth) {
            const QByteArray sql = m_b.m_valueColumns[c].truth.toUtf8();
            if (sqlite3_prepare_v2(m_db.sqlite(), sql.constData(), static_cast<int>(sql.size()),
                                   &col.truth, nullptr) != SQLITE_OK)
                m_db.raiseLast();
        }
        // SQLite refuses to bind to a statement that has been stepped and not reset. The reset
        // after reading also ends the statement's hold on the table between calls.
        sqlite3_reset(col.truth);
        sqlite3_bind_int64(col.truth, 1, rowid);
        if (sqlite3_step(col.truth) != SQLITE_ROW)
            m_db.raiseLast();
        std::uint64_t mask = 0;
        for (int j = 0; j < sqlite3_column_count(col.truth); ++j)
            if (sqlite3_column_int(col.truth, j))
                mask |= std::uint64_t{1} << j;
        sqlite3_reset(col.truth);
        return mask;
    }

    void flush() {
        // The first and last words of the range may hold records of the neighbouring ranges.
        const bool shared = m_word == m_firstWord || m_word == m_lastWord;
        for (size_t t = 0; t < m_local.size(); ++t) {
            if (!m_local[t])
                continue;
            std::uint64_t& w = m_words[t][m_word];
            // With ranges 0 to 99 and 100 to 199, word 1 holds records of both, and a plain |= on
            // two threads could lose bits. Relaxed order is enough because only the merged bits
            // matter here, not their order.
            if (shared)
                std::atomic_ref<std::uint64_t>(w).fetch_or(m_local[t], std::memory_order_relaxed);
            else
                w |= m_local[t];
            m_local[t] = 0;
        }
    }

    BitmapBuilder& m_b;
    const Database& m_db;
    std::vector<Column> m_columns;
    std::vector<std::uint64_t> m_local;
    // Null for an unavailable term. flush() never follows such a pointer, as no column or record
    // list names the term and its gathered bits stay 0.
    std::vector<std::uint64_t*> m_words;
    std::size_t m_firstWord, m_lastWord, m_word;
};

std::shared_ptr<const BoxBitmaps> BitmapBuilder::run() {
    collectTerms();
    const Database db = Database::openFile(m_store.path());
    db.requireTable(QStringLiteral("main"));
    analyse(db);

    // Sink::row() reads by position, so the order rowid, value columns, record terms must match on
    // both sides.
    QStringList list{QStringLiteral("rowid")};
    for (const ValueColumn& c : m_valueColumns)
        list << QLatin1Char('[') + c.column + QLatin1Char(']');
    for (int t : m_recordTerms)
        list << truthColumn(m_terms[t].text);

    detail::Scan scan;
    scan.path = m_store.path();
    scan.columns = list.join(QStringLiteral(", "));
    scan.ranges = blocksFor(m_options, m_store.records(), kRecordsPerRange);
    scan.threads = threadsFor(m_options, m_store.records(), kRecordsPerRange);
    scan.stop = m_options.stop;
    scan.allocate = [this](std::size_t n) {
        // Bit positions must agree with the store's arrays, which surveyed() indexes by the same
        // numbers; with another record count they would not.
        if (n != m_store.records())
            throw Error(
                QStringLiteral("The database %1 changed since it was read.").arg(m_store.path()));
        for (Term& t : m_terms)
            if (t.available)
                t.records = RecordSet(n);
    };
    scan.sink = [this](int, const Database& conn, std::size_t first, std::size_t count) {
        return std::unique_ptr<detail::RowSink>(new Sink(*this, conn, first, count));
    };
    detail::scanMain(scan, db);
    checkStop(m_options);
    assemble();
    return m_out;
}

// Running out of memory anywhere in the build is reported as OutOfMemory with the store's record
// count; other errors pass through unchanged.
std::shared_ptr<const BoxBitmaps> BoxBitmaps::build(const SurveyStore& store,
                                                    const WorkOptions& options) {
    checkStop(options);
    try {
        return BitmapBuilder(store, options).run();
    } catch (const std::bad_alloc&) {
        throw OutOfMemory(store.records());
    }
}

// Null means that the group has no such box or that one of its terms could not be evaluated, not
// that the box holds no records.
const BoxBitmaps::Box* BoxBitmaps::find(G g, int index) const {
    const GroupDef& d = groupDef(g);
    if (!d.has(index))
        return nullptr;
    const Box& b = m_boxes[static_cast<size_t>(gi(g))][static_cast<size_t>(index - d.first)];
    return b.available ? &b : nullptr;
}

const RecordSet* BoxBitmaps::box(G g, int index) const {
    const Box* b = find(g, index);
    if (!b)
        return nullptr;
    // An `any` box keeps no bitmap of its own, so the shared set of all records stands in. The
    // pointer is valid as long as this object.
    return b->any ? &m_all : &b->records;
}

std::optional<double> BoxBitmaps::boxCount(G g, int index) const {
    const Box* b = find(g, index);
    if (!b)
        return std::nullopt;
    return b->surveyed;
}

// Every box must be available, as find() is dereferenced unchecked; select() tests this first. For
// "a or b" and "c or d" the result is a, or b and c, or d. No boxes give the empty set.
RecordSet BoxBitmaps::joinedWithAnd(G g, const std::vector<int>& boxes) const {
    // "(P1 AND P2 ...)" with each P an OR of terms reads as an OR of AND-runs: the last term of
    // one predicate joins the first term of the next.
    RecordSet any(m_records);
    std::optional<RecordSet> run;
    for (int i : boxes) {
        const Box& b = *find(g, i);
        // A box without separate terms counts as one term, its whole record set.
        const size_t n = b.terms.empty() ? 1 : b.terms.size();
        for (size_t j = 0; j < n; ++j) {
            const RecordSet& term = b.terms.empty() ? b.records : b.terms[j];
            if (j == 0 && run) {
                *run &= term;
            } else {
                // A further term of the same predicate comes after an OR, so the run so far is
                // complete and joins the result before a new one starts.
                if (run)
                    any |= *run;
                run = term;
            }
        }
    }
    if (run)
        any |= *run;
    return any;
}

std::optional<RecordSet> BoxBitmaps::select(const Criteria& boxes) const {
    return select(composition(boxes)->parts);
}

// Boxes of one group are joined with OR and the groups with AND. The fuel groups are joined with
// OR among themselves, and their union then narrows the result. Without any condition all records
// remain; invalid parts or an unavailable box give nullopt rather than a partial answer.
std::optional<RecordSet> BoxBitmaps::select(const ClauseParts& parts) const {
    if (!parts.valid())
        return std::nullopt;
    auto usable = [this](const GroupCondition& c) {
        return std::all_of(c.boxes.begin(), c.boxes.end(),
                           [&](int i) { return find(c.group, i) != nullptr; });
    };
    RecordSet out = m_all;
    for (const GroupCondition& c : parts.groups) {
        if (!usable(c))
            return std::nullopt;
        if (c.boxes.size() == 1) {
            out &= *box(c.group, c.boxes.front());
            continue;
        }
        RecordSet group(m_records);
        for (int i : c.boxes)
            group |= *box(c.group, i);
        out &= group;
    }
    // Without this test, criteria with no fuel condition would be narrowed by an empty union and
    // select nothing.
    if (!parts.fuels.empty()) {
        RecordSet fuels(m_records);
        for (const GroupCondition& c : parts.fuels) {
            if (!usable(c))
                return std::nullopt;
            fuels |= joinedWithAnd(c.group, c.boxes);
        }
        out &= fuels;
    }
    return out;
}

} // namespace kesta
