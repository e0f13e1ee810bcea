/*
 * Answers a statement on `main` from columns and bitmaps held in memory, keeping SQLite's rules
 * for integers, reals and Null. Planning cuts the statement into tokens, reads them by recursive
 * descent into expression trees and ties the columns named there to stored sums or grouped
 * classifications; the records come from the criteria's bitmaps, not from the WHERE text. A
 * statement outside this small grammar yields no plan, so a caller must be ready for nullopt.
 * Running a plan adds up the columns in parallel parts, then evaluates the trees once per group to
 * make the rows. The plan holds pointers into the store, which must therefore outlive it.
 */
#include "survey/answers.h"

#include "criteria/composer.h"
#include "survey/parallel.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <numeric>

namespace kesta {
namespace {

// Records a thread sums at the least; below it the sums are worked out on one.
constexpr std::size_t kPerThread = 1u << 20;
// The count starts at word 0, so a scan also checks before its first record.
constexpr std::size_t kWordsBetweenChecks = 1024; // 65,536 records

/// A value of SQL's arithmetic.
struct Value {
    enum class Kind { Null, Integer, Real };
    // Null by default, so that `return {}` throughout this code means Null.
    Kind kind = Kind::Null;
    std::int64_t i = 0;
    double r = 0;

    static Value integer(std::int64_t v) { return {Kind::Integer, v, 0}; }
    // SQLite has no NaN: a result such as infinity minus infinity becomes Null here, before it can
    // spread into later arithmetic.
    static Value real(double v) {
        if (std::isnan(v))
            return {};
        return {Kind::Real, 0, v};
    }
    // Not for Null, which would read as 0; apply() sorts Null out first. Integers beyond 2^53 may
    // be rounded.
    double asReal() const { return kind == Kind::Integer ? static_cast<double>(i) : r; }
    QVariant variant() const {
        switch (kind) {
        case Kind::Integer:
            return QVariant(static_cast<qlonglong>(i));
        case Kind::Real:
            return QVariant(r);
        case Kind::Null:
            break;
        }
        // Null becomes an invalid QVariant.
        return {};
    }
};

// The first three are the leaves of an expression; the other four have both a left and a right
// operand.
enum class Op { Sum, Column, Number, Add, Sub, Mul, Div };

/// SQLite's arithmetic on two values: Null when either is, integers stay integers unless the
/// result overflows, and a division by zero is Null.
Value apply(Op op, const Value& a, const Value& b) {
    if (a.kind == Value::Kind::Null || b.kind == Value::Kind::Null)
        return {};
    // Two integers give an integer, so 7 / 2 is 3 and -7 / 2 is -3. Where the result does not fit
    // in 64 bits the case breaks out of the switch, and the same operation is done on reals below.
    if (a.kind == Value::Kind::Integer && b.kind == Value::Kind::Integer) {
        std::int64_t out = 0;
        switch (op) {
        case Op::Add:
            if (!__builtin_add_overflow(a.i, b.i, &out))
                return Value::integer(out);
            break;
        case Op::Sub:
            if (!__builtin_sub_overflow(a.i, b.i, &out))
                return Value::integer(out);
            break;
        case Op::Mul:
            if (!__builtin_mul_overflow(a.i, b.i, &out))
                return Value::integer(out);
            break;
        case Op::Div:
            if (b.i == 0)
                return {};
            // The lowest integer divided by -1 is the one quotient that does not fit, and in C++
            // it is undefined: it goes to the real division instead.
            if (!(b.i == -1 && a.i == std::numeric_limits<std::int64_t>::min()))
                return Value::integer(a.i / b.i);
            break;
        default:
            return {};
        }
    }
    // Reached with at least one real operand, or after an integer overflow: 7 / 2.0 gives 3.5.
    const double x = a.asReal(), y = b.asReal();
    switch (op) {
    case Op::Add:
        return Value::real(x + y);
    case Op::Sub:
        return Value::real(x - y);
    case Op::Mul:
        return Value::real(x * y);
    case Op::Div:
        if (y == 0)
            return {};
        return Value::real(x / y);
    default:
        return {};
    }
}

// A piece of the statement. A Name has lost its brackets while a Text keeps its quotes; `to` is
// one past the last character, so `to - from` is the length in the statement.
struct Token {
    enum class Kind { Word, Name, Number, Text, Symbol, End };
    Kind kind = Kind::End;
    QString text;
    qsizetype from = 0, to = 0; // where it stands in the statement
    // The kind must match as well as the text: a column written [from] is a Name and cannot be
    // taken for the keyword.
    bool is(Kind k, QLatin1String t) const {
        return kind == k && text.compare(t, Qt::CaseInsensitive) == 0;
    }
    bool word(const char* w) const { return is(Kind::Word, QLatin1String(w)); }
    bool symbol(char c) const { return kind == Kind::Symbol && text == QLatin1Char(c); }
};

/// Where the run of characters from `i` that `in` takes ends.
template <class In> qsizetype runEnd(const QString& s, qsizetype i, In in) {
    while (i < s.size() && in(s.at(i)))
        ++i;
    return i;
}

/// The statement's tokens; nullopt for one that does not end its quotes and brackets.
std::optional<std::vector<Token>> tokens(const QString& s) {
    std::vector<Token> out;
    const qsizetype n = s.size();
    for (qsizetype i = 0; i < n;) {
        const QChar c = s.at(i);
        if (c.isSpace()) {
            ++i;
            continue;
        }
        Token t;
        t.from = i;
        if (c.isLetter() || c == QLatin1Char('_')) {
            const qsizetype j =
                runEnd(s, i, [](QChar x) { return x.isLetterOrNumber() || x == QLatin1Char('_'); });
            t.kind = Token::Kind::Word;
            t.text = s.mid(i, j - i);
            i = j;
        } else if (c == QLatin1Char('[')) {
            // The first closing bracket ends the name, as there is no escape for one inside it; [a
            // b] gives the text "a b".
            const qsizetype close = s.indexOf(QLatin1Char(']'), i);
            if (close < 0)
                return std::nullopt;
            t.kind = Token::Kind::Name;
            t.text = s.mid(i + 1, close - i - 1);
            i = close + 1;
        } else if (c.isDigit() || (c == QLatin1Char('.') && i + 1 < n && s.at(i + 1).isDigit())) {
            // The run takes digits and points without judging them: 1.2.3 is one token, refused
            // when factor() converts it. An exponent is not part of it, so 1e5 falls into the
            // number 1 and the word e5.
            const qsizetype j =
                runEnd(s, i, [](QChar x) { return x.isDigit() || x == QLatin1Char('.'); });
            t.kind = Token::Kind::Number;
            t.text = s.mid(i, j - i);
            i = j;
        } else if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            qsizetype j = i + 1;
            for (;; ++j) {
                if (j >= n)
                    return std::nullopt;
                if (s.at(j) == c) {
                    // A doubled quote stands for one quote inside the text: 'it''s' is a single
                    // token. Stepping over the second one keeps it from ending the text early.
                    if (j + 1 < n && s.at(j + 1) == c) {
                        ++j;
                        continue;
                    }
                    break;
                }
            }
            t.kind = Token::Kind::Text;
            // The quotes stay on. The reader accepts no Text in the parts it interprets, so such a
            // token gets through only inside the WHERE clause, which is skipped.
            t.text = s.mid(i, j + 1 - i);
            i = j + 1;
        } else {
            // One character at a time: <= becomes two symbols, which does no harm in a clause that
            // is passed over.
            t.kind = Token::Kind::Symbol;
            t.text = QString(c);
            ++i;
        }
        t.to = i;
        out.push_back(std::move(t));
    }
    // The End token closes the list even for an empty statement. The reader relies on it to look
    // at the current token without checking a bound.
    Token end;
    end.from = end.to = n;
    out.push_back(end);
    return out;
}

/// Tells a statement the store does not read.
struct Unread {};

/// The sums of N columns of real values without Null over the records of a set, each in rowid
/// order, kept in registers: the common case, and the one most records go through.
template <int N>
void sumPlain(const double* const* cols, std::span<const std::uint64_t> words, double* out,
              const WorkOptions& options) {
    // The sums start from zero in a local array, apart from `out`, so that the compiler need not
    // write them to memory for each record.
    double a[N] = {};
    for (std::size_t w = 0; w < words.size(); ++w) {
        if (w % kWordsBetweenChecks == 0)
            checkStop(options);
        // Clearing the lowest set bit each time visits the records in ascending order. With w = 2
        // and bits 1010 the records are 129 and then 131. The order matters, since adding doubles
        // in another order can change the last digits.
        for (std::uint64_t bits = words[w]; bits; bits &= bits - 1) {
            const std::size_t i = w * 64 + static_cast<std::size_t>(std::countr_zero(bits));
            for (int k = 0; k < N; ++k)
                a[k] += cols[k][i];
        }
    }
    // Added to what `out` holds, so the caller must hand it over zeroed.
    for (int k = 0; k < N; ++k)
        out[k] += a[k];
}

} // namespace

// A node of an expression tree. `left` and `right` are set for the four arithmetic operations
// only; `index` stays -1 until resolve() has found the column.
struct StoreAnswer::Expr {
    Op op = Op::Number;
    int index = -1; // Sum: into m_sums; Column: into m_groupBy (set once GROUP BY is read)
    QString column; // Sum, Column: as the statement names it
    Value number;
    std::shared_ptr<const Expr> left, right;
};

namespace {

/// Reads the statements the program's routines run on `main`.
class Reader {
public:
    // The statement is kept by reference and must outlive the reader. The tokens must end with
    // End, as tokens() leaves them.
    Reader(const QString& statement, std::vector<Token> tokens)
        : m_text(statement), m_t(std::move(tokens)) {}

    // What a statement says, before its columns are looked up: `alias` is empty when there is no
    // AS, and `text` is the expression exactly as written.
    struct Parsed {
        struct Item {
            QString alias, text;
            std::shared_ptr<StoreAnswer::Expr> expr;
        };
        std::vector<Item> items;
        QStringList groupBy, orderBy;
    };

    Parsed read() {
        Parsed p;
        expectWord("select");
        do {
            Parsed::Item item;
            const qsizetype from = peek().from;
            item.expr = expr();
            // From the first token of the expression to the end of the last one consumed. In
            // "select sum(x)/2 as y" that is 7 to 15, which gives "sum(x)/2". It must be taken
            // before AS is read, as that moves m_at on.
            item.text = m_text.mid(from, m_t[m_at - 1].to - from);
            if (peek().word("as")) {
                ++m_at;
                const Token& a = take();
                if (a.kind != Token::Kind::Word && a.kind != Token::Kind::Name)
                    throw Unread{};
                item.alias = a.text;
            }
            p.items.push_back(std::move(item));
        } while (takeSymbol(','));
        expectWord("from");
        const Token& table = take();
        if ((table.kind != Token::Kind::Word && table.kind != Token::Kind::Name) ||
            table.text.compare(QLatin1String("main"), Qt::CaseInsensitive) != 0)
            throw Unread{};
        if (peek().word("where")) {
            // The clause is the criteria's, which the bitmaps give: it is passed over.
            int depth = 0;
            // Only a GROUP BY or ORDER BY outside parentheses ends the clause; one in a nested
            // query is part of it. Looking one token ahead is within bounds, because the current
            // token is not End and End still follows.
            for (++m_at; peek().kind != Token::Kind::End; ++m_at) {
                const Token& t = peek();
                if (t.symbol('('))
                    ++depth;
                else if (t.symbol(')'))
                    --depth;
                else if (depth == 0 && (t.word("group") || t.word("order")) &&
                         m_t[m_at + 1].word("by"))
                    break;
            }
        }
        if (peek().word("group")) {
            m_at += 2;
            p.groupBy = names(false);
        }
        if (peek().word("order")) {
            m_at += 2;
            p.orderBy = names(true);
        }
        // Anything left over, such as a HAVING after the grouped columns, would change the answer,
        // so the statement is refused rather than half read.
        if (peek().kind != Token::Kind::End)
            throw Unread{};
        return p;
    }

private:
    const Token& peek() const { return m_t[m_at]; }
    const Token& take() {
        const Token& t = m_t[m_at];
        // End is handed out again and again without moving on, so reading past the last token
        // fails on its kind and not on its position.
        if (t.kind != Token::Kind::End)
            ++m_at;
        return t;
    }
    void expectWord(const char* w) {
        if (!take().word(w))
            throw Unread{};
    }
    bool takeSymbol(char c) {
        if (!peek().symbol(c))
            return false;
        ++m_at;
        return true;
    }

    QStringList names(bool ordering) {
        QStringList out;
        do {
            const Token& t = take();
            if (t.kind != Token::Kind::Name && t.kind != Token::Kind::Word)
                throw Unread{};
            out << t.text;
            // ASC is the order run() sorts in and can be dropped; DESC it cannot do, so that is
            // refused. In a GROUP BY list neither word is taken here, and read() then stops at it.
            if (ordering && peek().word("asc"))
                ++m_at;
            else if (ordering && peek().word("desc"))
                throw Unread{};
        } while (takeSymbol(','));
        return out;
    }

    std::shared_ptr<StoreAnswer::Expr> binary(Op op, std::shared_ptr<StoreAnswer::Expr> l,
                                              std::shared_ptr<StoreAnswer::Expr> r) {
        auto e = std::make_shared<StoreAnswer::Expr>();
        e->op = op;
        e->left = std::move(l);
        e->right = std::move(r);
        return e;
    }

    /// Terms joined by the operators of `level` and those binding tighter: 0 the sums and
    /// differences, 1 the products and quotients.
    std::shared_ptr<StoreAnswer::Expr> expr(int level = 0) {
        static constexpr std::pair<char, Op> kLevels[2][2] = {{{'+', Op::Add}, {'-', Op::Sub}},
                                                              {{'*', Op::Mul}, {'/', Op::Div}}};
        // At level 0 an operand is a whole level 1 expression, which makes products bind tighter:
        // 2 + 3 * 4 becomes 2 + (3 * 4).
        auto operand = [&] { return level == 1 ? factor() : expr(level + 1); };
        auto e = operand();
        for (bool more = true; more;) {
            more = false;
            for (const auto& [symbol, op] : kLevels[level])
                if (takeSymbol(symbol)) {
                    // What has been read so far becomes the left operand, so equal operators group
                    // from the left: 10 - 4 - 3 is (10 - 4) - 3 = 3. With integers this also
                    // decides 7 / 2 * 2, which is 6.
                    e = binary(op, e, operand());
                    more = true;
                    break;
                }
        }
        return e;
    }

    std::shared_ptr<StoreAnswer::Expr> factor() {
        // Parentheses start again at level 0. There is no sign before an operand: a leading minus
        // is a Symbol and ends in Unread.
        if (takeSymbol('(')) {
            auto e = expr();
            if (!takeSymbol(')'))
                throw Unread{};
            return e;
        }
        const Token& t = take();
        auto e = std::make_shared<StoreAnswer::Expr>();
        if (t.kind == Token::Kind::Number) {
            bool ok = false;
            // The decimal point alone decides the kind, and with it whether a division truncates:
            // 2 is an integer, 2.0 a real.
            if (!t.text.contains(QLatin1Char('.'))) {
                const qlonglong v = t.text.toLongLong(&ok);
                e->number = Value::integer(v);
            } else {
                e->number = Value::real(t.text.toDouble(&ok));
            }
            // An integer too large for 64 bits fails here, as does a number with two points.
            if (!ok)
                throw Unread{};
            e->op = Op::Number;
            return e;
        }
        // The argument must be a single column: sum(a + b) is refused. The word sum without a
        // parenthesis falls through to keyword(), which refuses it as well.
        if (t.word("sum") && takeSymbol('(')) {
            const Token& c = take();
            if ((c.kind != Token::Kind::Name && c.kind != Token::Kind::Word) || !takeSymbol(')'))
                throw Unread{};
            e->op = Op::Sum;
            e->column = c.text;
            return e;
        }
        // Without the keyword test, "select from main" would read `from` as a column. In brackets
        // any of these words may name one.
        if (t.kind == Token::Kind::Name || (t.kind == Token::Kind::Word && !keyword(t))) {
            e->op = Op::Column;
            e->column = t.text;
            return e;
        }
        throw Unread{};
    }

    static bool keyword(const Token& t) {
        for (const char* k : {"select", "from", "where", "group", "order", "by", "as", "sum"})
            if (t.word(k))
                return true;
        return false;
    }

    const QString& m_text;
    std::vector<Token> m_t;
    std::size_t m_at = 0;
};

/// Gives every Sum its column's index in `sums` and every Column its grouped column's;
/// false for a column the store does not hold or a bare column that is not grouped.
bool resolve(StoreAnswer::Expr& e, const SurveyStore& store, std::vector<QString>& sums,
             const std::vector<const Classification*>& groupBy) {
    switch (e.op) {
    case Op::Sum: {
        // Only columns the store holds as numbers can be summed.
        if (!store.numberColumn(e.column))
            return false;
        // A column summed twice is added up once: in sum(a) / sum(A) both nodes get the same
        // index.
        const auto it = std::find_if(sums.begin(), sums.end(), [&](const QString& s) {
            return s.compare(e.column, Qt::CaseInsensitive) == 0;
        });
        // Taken before push_back, which may invalidate the iterator. For a new column it equals
        // the old size, the very place the column is then put in.
        e.index = static_cast<int>(it - sums.begin());
        if (it == sums.end())
            sums.push_back(e.column);
        return true;
    }
    case Op::Column: {
        const Classification* c = store.classification(e.column);
        // Compared by the classification found, not by name, so the spelling in the select list
        // need not be that of GROUP BY.
        const auto it = std::find(groupBy.begin(), groupBy.end(), c);
        if (!c || it == groupBy.end())
            return false;
        e.index = static_cast<int>(it - groupBy.begin());
        return true;
    }
    case Op::Number:
        return true;
    default:
        // The operands are const only through the pointer type; the reader made the nodes as plain
        // objects, so writing their indexes is allowed.
        return resolve(const_cast<StoreAnswer::Expr&>(*e.left), store, sums, groupBy) &&
               resolve(const_cast<StoreAnswer::Expr&>(*e.right), store, sums, groupBy);
    }
}

/// What one column's sums come to in each group, as SQLite's sum() keeps them: the double sum
/// of every value, the integer sum until a real value comes (or an integer sum overflows), and
/// how many values were summed.
struct ColumnSums {
    // One element per group, and only what the column needs: an all-real column leaves `integer`,
    // `approx` and `overflow` empty. `approx` marks a group whose integer sum no longer counts.
    std::vector<double> real;
    std::vector<std::int64_t> integer;
    std::vector<std::uint8_t> approx, overflow;
    std::vector<std::uint32_t> values; // values that are not Null; empty: every record's
};

} // namespace

std::optional<StoreAnswer> StoreAnswer::plan(const SurveyStore& store, const BoxBitmaps& bitmaps,
                                             const SurveyQuestion& q) {
    // Bit i of a bitmap must mean record i of the store; different record counts rule that out.
    if (bitmaps.records() != store.records())
        return std::nullopt;
    // The statement must be that of the criteria: the criteria give its records.
    const std::shared_ptr<const Composition> c = composition(q.boxes);
    // An aggregate must match the composed statement to the letter. For the other kinds the clause
    // has to appear somewhere in the statement, and a clause shorter than 10 characters is not
    // looked for.
    if (q.kind == SurveyQuestion::Kind::Aggregate
            ? q.statement != c->statement
            : c->clause.size() >= 10 && !q.statement.contains(c->clause))
        return std::nullopt;
    std::optional<RecordSet> domain = bitmaps.select(c->parts);
    if (!domain)
        return std::nullopt;
    // An envelope is taken only over records that are in the envelope bitmap too; without that
    // bitmap there is no plan.
    if (q.kind == SurveyQuestion::Kind::Envelope) {
        const RecordSet* measured = bitmaps.envelopeRecords();
        if (!measured)
            return std::nullopt;
        *domain &= *measured;
    }
    const std::optional<std::vector<Token>> t = tokens(q.statement);
    if (!t)
        return std::nullopt;
    StoreAnswer a;
    a.m_store = &store;
    try {
        Reader::Parsed p = Reader(q.statement, *t).read();
        for (const QString& g : p.groupBy) {
            const Classification* cl = store.classification(g);
            if (!cl || cl->column.isEmpty())
                return std::nullopt;
            a.m_groupBy.push_back(cl);
        }
        // Ordering is possible only by a grouped column, and what is kept is its position in GROUP
        // BY.
        for (const QString& o : p.orderBy) {
            const Classification* cl = store.classification(o);
            const auto it = std::find(a.m_groupBy.begin(), a.m_groupBy.end(), cl);
            if (!cl || it == a.m_groupBy.end())
                return std::nullopt;
            a.m_orderBy.push_back(static_cast<int>(it - a.m_groupBy.begin()));
        }
        for (Reader::Parsed::Item& item : p.items) {
            // Must come before the naming below, which uses the index of a Column.
            if (!resolve(*item.expr, store, a.m_sums, a.m_groupBy))
                return std::nullopt;
            QString name = item.alias;
            if (name.isEmpty())
                name =
                    item.expr->op == Op::Column ? a.m_groupBy[item.expr->index]->column : item.text;
            a.m_items.push_back({name, item.expr});
        }
    } catch (const Unread&) {
        return std::nullopt;
    }
    // Counted first: the next line moves the set away.
    a.m_records = domain->count();
    a.m_domain = std::make_shared<const RecordSet>(std::move(*domain));
    return a;
}

Snapshot StoreAnswer::run(const WorkOptions& options) const {
    const SurveyStore& store = *m_store;
    // Groups numbered by their codes, the first grouped column the most significant: the
    // order GROUP BY gives them.
    std::size_t groups = 1;
    // A group's number is a mixed-radix figure of its codes. With 3 values in the first column and
    // 4 in the second, the strides are 4 and 1 and there are 12 groups; codes 2 and 1 make group
    // 9. Without GROUP BY there is a single group, 0.
    std::vector<std::size_t> strides(m_groupBy.size());
    for (std::size_t k = m_groupBy.size(); k-- > 0;) {
        strides[k] = groups;
        groups *= m_groupBy[k]->values.size();
    }
    std::vector<const std::uint8_t*> codes;
    for (const Classification* c : m_groupBy)
        codes.push_back(c->codes.data());
    auto groupOf = [&](std::size_t i) {
        std::size_t g = 0;
        for (std::size_t k = 0; k < codes.size(); ++k)
            g += codes[k][i] * strides[k];
        return g;
    };

    std::vector<NumberColumn> columns;
    for (const QString& s : m_sums)
        columns.push_back(*store.numberColumn(s));
    std::vector<ColumnSums> sums(columns.size());
    std::vector<std::uint32_t> counts(groups, 0);
    const auto words = m_domain->words();

    // A part sums some columns over every record of the set, in rowid order; part 0 also
    // counts the records of each group.
    const std::size_t parts = std::max<std::size_t>(columns.size(), 1);
    const int threads = threadsFor(options, m_records * parts, kPerThread);
    const std::size_t work = std::min<std::size_t>(parts, static_cast<std::size_t>(threads));
    // With one group its count is known already, which saves part 0 the counting.
    if (groups == 1)
        counts[0] = static_cast<std::uint32_t>(m_records);
    detail::runParts(work, threads, [&](std::size_t part) {
        std::vector<std::size_t> mine, plain;
        // The columns are dealt out in turn: with 5 columns and 2 parts, part 0 has 0, 2 and 4 and
        // part 1 has 1 and 3. Each entry of `sums` is thus written by one part only, and needs no
        // lock.
        for (std::size_t c = part; c < columns.size(); c += work) {
            const ColumnFacts& f = *columns[c].facts;
            const bool simple = f.values == ColumnFacts::Values::Real && f.nulls.words().empty();
            (groups == 1 && simple ? plain : mine).push_back(c);
        }
        for (std::size_t c : plain)
            sums[c].real.assign(1, 0.0);
        for (std::size_t at = 0; at < plain.size();) {
            // Up to four columns share a pass over the records: six take one pass of four and one
            // of two.
            const std::size_t n = std::min<std::size_t>(4, plain.size() - at);
            const double* cols[4] = {};
            double out[4] = {};
            for (std::size_t k = 0; k < n; ++k)
                cols[k] = columns[plain[at + k]].values.data();
            switch (n) {
            case 4:
                sumPlain<4>(cols, words, out, options);
                break;
            case 3:
                sumPlain<3>(cols, words, out, options);
                break;
            case 2:
                sumPlain<2>(cols, words, out, options);
                break;
            default:
                sumPlain<1>(cols, words, out, options);
            }
            for (std::size_t k = 0; k < n; ++k)
                sums[plain[at + k]].real[0] = out[k];
            at += n;
        }
        // A part whose columns were all plain is done, unless it is part 0 and still has groups to
        // count.
        if (mine.empty() && !(part == 0 && groups > 1))
            return;
        for (std::size_t c : mine) {
            ColumnSums& s = sums[c];
            const ColumnFacts& f = *columns[c].facts;
            s.real.assign(groups, 0.0);
            if (f.values != ColumnFacts::Values::Real) {
                s.integer.assign(groups, 0);
                s.approx.assign(groups, 0);
                s.overflow.assign(groups, 0);
            }
            // Values are counted only where the column has Nulls. Left empty, `values` makes
            // sumOf() use the group's record count instead.
            if (!f.nulls.words().empty())
                s.values.assign(groups, 0);
        }
        const bool counting = part == 0 && groups > 1;
        for (std::size_t w = 0; w < words.size(); ++w) {
            if (w % kWordsBetweenChecks == 0)
                checkStop(options);
            for (std::uint64_t bits = words[w]; bits; bits &= bits - 1) {
                const std::size_t i = w * 64 + static_cast<std::size_t>(std::countr_zero(bits));
                const std::size_t g = groupOf(i);
                if (counting)
                    ++counts[g];
                for (std::size_t c : mine) {
                    ColumnSums& s = sums[c];
                    const ColumnFacts& f = *columns[c].facts;
                    const double x = columns[c].values[i];
                    // A Null adds nothing and is not counted, so it has to be skipped before the
                    // sums.
                    if (!s.values.empty()) {
                        if (f.nulls.test(i))
                            continue;
                        ++s.values[g];
                    }
                    s.real[g] += x;
                    if (f.values == ColumnFacts::Values::Real)
                        continue;
                    // The first real value in a mixed column makes the group's result real. The
                    // real sum above has taken in every value so far, so nothing needs to be
                    // carried over.
                    if (f.values == ColumnFacts::Values::Mixed && !f.integers.test(i)) {
                        s.approx[g] = 1;
                        continue;
                    }
                    // Integers are added exactly until a real value or an overflow comes. Since
                    // both flags are set on overflow, the wrapped integer is not added to again.
                    if (!s.approx[g] && !s.overflow[g] &&
                        __builtin_add_overflow(s.integer[g], static_cast<std::int64_t>(x),
                                               &s.integer[g]))
                        s.overflow[g] = s.approx[g] = 1;
                }
            }
        }
    });

    auto sumOf = [&](int c, std::size_t g) -> Value {
        const ColumnSums& s = sums[static_cast<size_t>(c)];
        const std::uint32_t n = s.values.empty() ? counts[g] : s.values[g];
        // A sum over no values is Null, not 0, so arithmetic on it is Null too.
        if (n == 0)
            return {};
        if (columns[static_cast<size_t>(c)].facts->values == ColumnFacts::Values::Real)
            return Value::real(s.real[g]);
        // Tested before `approx`, which an overflow also sets; otherwise the error would pass as a
        // real sum. If a real value came first, the integers are no longer added and no overflow
        // arises.
        if (s.overflow[g])
            throw Error(QStringLiteral("integer overflow"));
        return s.approx[g] ? Value::real(s.real[g]) : Value::integer(s.integer[g]);
    };
    std::function<Value(const Expr&, std::size_t)> eval = [&](const Expr& e, std::size_t g) {
        switch (e.op) {
        case Op::Sum:
            return sumOf(e.index, g);
        case Op::Number:
            return e.number;
        case Op::Column:
            return Value{}; // a grouped column is read as its value, below
        default:
            return apply(e.op, eval(*e.left, g), eval(*e.right, g));
        }
    };

    // Groups without records give no row. Without GROUP BY there is one row even for an empty set,
    // as SQL has it for aggregates, with Null for its sums.
    std::vector<std::size_t> shown;
    for (std::size_t g = 0; g < groups; ++g)
        if (counts[g] > 0 || m_groupBy.empty())
            shown.push_back(g);
    // The reverse of groupOf(): with strides 4 and 1 and sizes 3 and 4, group 9 gives 9 / 4 % 3 =
    // 2 and 9 / 1 % 4 = 1.
    auto codeOf = [&](std::size_t g, int k) {
        return (g / strides[static_cast<size_t>(k)]) %
               m_groupBy[static_cast<size_t>(k)]->values.size();
    };
    if (!m_orderBy.empty())
        std::stable_sort(shown.begin(), shown.end(), [&](std::size_t a, std::size_t b) {
            // Codes are compared, not values, so the order is the one in which the classification
            // lists its values. Groups equal in all these columns keep the order of their numbers,
            // as the sort is stable.
            for (int k : m_orderBy)
                if (codeOf(a, k) != codeOf(b, k))
                    return codeOf(a, k) < codeOf(b, k);
            return false;
        });

    QStringList names;
    for (const Item& item : m_items)
        names << item.name;
    std::vector<std::vector<QVariant>> rows;
    rows.reserve(shown.size());
    for (std::size_t g : shown) {
        std::vector<QVariant> row;
        row.reserve(m_items.size());
        for (const Item& item : m_items) {
            // A column standing alone is looked up by its code; other expressions are worked out
            // for the group.
            if (item.expr->op == Op::Column)
                row.push_back(m_groupBy[static_cast<size_t>(item.expr->index)]
                                  ->values[codeOf(g, item.expr->index)]);
            else
                row.push_back(eval(*item.expr, g).variant());
        }
        rows.push_back(std::move(row));
    }
    return Snapshot(std::move(names), std::move(rows));
}

} // namespace kesta
