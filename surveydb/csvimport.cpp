#include "csvimport.h"

#include "core/numfmt.h"

#include <QFile>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <stdexcept>

namespace kesta::surveydb {

namespace {

std::string lower(std::string s) {
    for (char& c : s)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

std::string trim(const std::string& s) {
    const auto b = s.find_first_not_of(" \t");
    if (b == std::string::npos)
        return {};
    return s.substr(b, s.find_last_not_of(" \t") - b + 1);
}

/// A value as a message quotes it: at most 60 characters, so that a runaway field of a
/// broken file does not fill the terminal. The cut never splits a UTF-8 sequence.
std::string quote(const std::string& v) {
    constexpr int kMost = 60;
    size_t end = 0;
    int chars = 0;
    while (end < v.size() && chars < kMost) {
        ++end;
        while (end < v.size() && (static_cast<unsigned char>(v[end]) & 0xC0) == 0x80)
            ++end;
        ++chars;
    }
    return "\"" + v.substr(0, end) + (end < v.size() ? "...\"" : "\"");
}

class Reader {
public:
    explicit Reader(const QString& path) : m_path(path), m_file(path) {
        if (!m_file.open(QIODevice::ReadOnly))
            throw std::runtime_error("cannot read " + path.toStdString() + ": " +
                                     m_file.errorString().toStdString());
        // A byte-order mark, as spreadsheets write it before UTF-8 text, is no part of the
        // first column's name.
        fill();
        if (m_buf.startsWith("\xEF\xBB\xBF"))
            m_pos = 3;
    }

    /// The fields of the next record; false at the end of the file. A quoted field may span
    /// lines.
    bool next(std::vector<std::string>& fields) {
        fields.clear();
        std::string line;
        if (!readLine(line))
            return false;
        m_line = ++m_lines;
        std::string field;
        bool quoted = false, wasQuoted = false;
        for (;;) {
            for (size_t i = 0; i < line.size(); ++i) {
                const char c = line[i];
                if (quoted) {
                    if (c == '"') {
                        if (i + 1 < line.size() && line[i + 1] == '"') {
                            field += '"';
                            ++i;
                        } else {
                            quoted = false;
                        }
                    } else {
                        field += c;
                    }
                } else if (c == '"' && trim(field).empty()) {
                    quoted = wasQuoted = true;
                    field.clear();
                } else if (c == ',') {
                    fields.push_back(wasQuoted ? field : trim(field));
                    field.clear();
                    wasQuoted = false;
                } else if (c == '\r' || c == '\n') {
                    break;
                } else {
                    field += c;
                }
            }
            if (!quoted)
                break;
            if (!readLine(line))
                error(static_cast<int>(fields.size()) + 1, "a quoted field has no closing quote");
            ++m_lines;
        }
        fields.push_back(wasQuoted ? field : trim(field));
        return true;
    }

    [[noreturn]] void error(int column, const std::string& what) const {
        errorAt(m_line, column, what);
    }
    [[noreturn]] void errorAt(int line, int column, const std::string& what) const {
        throw std::runtime_error(m_path.toStdString() + ", line " + std::to_string(line) +
                                 ", column " + std::to_string(column) + ": " + what);
    }
    [[noreturn]] void errorInFile(const std::string& what) const {
        throw std::runtime_error(m_path.toStdString() + ": " + what);
    }

private:
    bool fill() {
        m_buf = m_file.read(64 << 10);
        m_pos = 0;
        return !m_buf.isEmpty();
    }

    /// The next line with its end, which is a line feed, a carriage return and a line feed, or
    /// a carriage return alone (as older spreadsheets write); false at the end of the file.
    bool readLine(std::string& line) {
        line.clear();
        for (;;) {
            if (m_pos >= m_buf.size() && !fill())
                return !line.empty();
            const char* b = m_buf.constData() + m_pos;
            const qsizetype n = m_buf.size() - m_pos;
            qsizetype i = 0;
            while (i < n && b[i] != '\n' && b[i] != '\r')
                ++i;
            line.append(b, static_cast<size_t>(i));
            m_pos += i;
            if (i == n)
                continue;
            const char end = m_buf[m_pos++];
            line += end;
            if (end == '\r' && (m_pos < m_buf.size() || fill()) && m_buf[m_pos] == '\n') {
                line += '\n';
                ++m_pos;
            }
            return true;
        }
    }

    QString m_path;
    QFile m_file;
    QByteArray m_buf;
    qsizetype m_pos = 0;
    int m_lines = 0, m_line = 0;
};

bool number(const std::string& s, double& v) {
    if (s.empty())
        return false;
    char* end = nullptr;
    v = std::strtod(s.c_str(), &end);
    return end == s.c_str() + s.size() && std::isfinite(v);
}

/// A whole number that fits a 64-bit integer: digits are read exactly, other spellings of a
/// whole number ("3.0", "1e3") through their value. A larger one would not survive the cast.
bool wholeNumber(const std::string& s, long long& v) {
    if (s.empty())
        return false;
    char* end = nullptr;
    errno = 0;
    const long long exact = std::strtoll(s.c_str(), &end, 10);
    if (end == s.c_str() + s.size() && errno == 0) {
        v = exact;
        return true;
    }
    double d = 0;
    if (!number(s, d) || d != std::floor(d))
        return false;
    const auto t = truncated<long long>(d);
    if (!t)
        return false;
    v = *t;
    return true;
}

} // namespace

void readCsv(const QString& path, const std::function<void(const Row&)>& out) {
    Reader in(path);
    std::vector<std::string> fields;
    if (!in.next(fields))
        in.errorInFile("the file is empty; its first line must name the columns");
    // Where each column of main comes from in the file.
    std::vector<int> source(kMainCount, -1);
    for (size_t f = 0; f < fields.size(); ++f) {
        const std::string name = lower(fields[f]);
        for (int c = 0; c < kMainCount; ++c)
            if (lower(std::string(kMain[c].name)) == name) {
                if (source[c] >= 0)
                    in.error(static_cast<int>(f) + 1,
                             "the column " + fields[f] + " is named twice");
                source[c] = static_cast<int>(f);
            }
    }
    for (int c = 0; c < kMainCount; ++c)
        if (source[c] < 0 && kMain[c].required)
            in.error(static_cast<int>(fields.size()) + 1,
                     "the header lacks the column " + std::string(kMain[c].name));
    const size_t width = fields.size();

    Row row(kMainCount);
    int records = 0;
    while (in.next(fields)) {
        if (fields.size() == 1 && fields[0].empty())
            continue; // an empty line
        if (fields.size() != width)
            in.error(static_cast<int>(std::min(fields.size(), width)) + 1,
                     "the line has " + std::to_string(fields.size()) + " fields, the header " +
                         std::to_string(width));
        for (int c = 0; c < kMainCount; ++c) {
            if (source[c] < 0) {
                row[c] = std::monostate{};
                continue;
            }
            const std::string& v = fields[static_cast<size_t>(source[c])];
            const int col = source[c] + 1;
            if (v.empty()) {
                row[c] = std::monostate{}; // no value: left out of the sums
                continue;
            }
            double d = 0;
            switch (kMain[c].type) {
            case Type::Text:
                // Two-digit codes that a spreadsheet stripped of their leading zero.
                if (v.size() == 1 && std::isdigit(static_cast<unsigned char>(v[0])) &&
                    (kMain[c].name == "PBA5" || kMain[c].name == "WLCNS5" ||
                     kMain[c].name == "RFCNS5" || kMain[c].name == "OLCN15" ||
                     kMain[c].name == "OTLT15"))
                    row[c] = "0" + v;
                else
                    row[c] = v;
                break;
            case Type::Integer: {
                long long whole = 0;
                if (!wholeNumber(v, whole))
                    in.error(col,
                             std::string(kMain[c].name) + " takes a whole number, not " + quote(v));
                row[c] = whole;
                break;
            }
            case Type::Real:
                if (!number(v, d))
                    in.error(col, std::string(kMain[c].name) + " takes a number, not " + quote(v));
                row[c] = d;
                break;
            }
        }
        out(row);
        ++records;
    }
    if (records == 0)
        in.errorAt(2, 1, "the file holds no records");
}

} // namespace kesta::surveydb
