#include "csvimport.h"

#include <QFile>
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

class Reader {
public:
    explicit Reader(const QString& path) : m_path(path), m_file(path) {
        if (!m_file.open(QIODevice::ReadOnly))
            throw std::runtime_error("cannot read " + path.toStdString() + ": " +
                                     m_file.errorString().toStdString());
    }

    /// The fields of the next record; false at the end of the file. A quoted field may span
    /// lines.
    bool next(std::vector<std::string>& fields) {
        fields.clear();
        QByteArray line = m_file.readLine();
        if (line.isEmpty())
            return false;
        m_line = ++m_lines;
        std::string field;
        bool quoted = false, wasQuoted = false;
        for (;;) {
            for (qsizetype i = 0; i < line.size(); ++i) {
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
            line = m_file.readLine();
            if (line.isEmpty())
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

private:
    QString m_path;
    QFile m_file;
    int m_lines = 0, m_line = 0;
};

bool number(const std::string& s, double& v) {
    if (s.empty())
        return false;
    char* end = nullptr;
    v = std::strtod(s.c_str(), &end);
    return end == s.c_str() + s.size() && std::isfinite(v);
}

} // namespace

void readCsv(const QString& path, const std::function<void(const Row&)>& out) {
    Reader in(path);
    std::vector<std::string> fields;
    if (!in.next(fields))
        in.error(1, "the file is empty; the first line must name the columns");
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
            case Type::Integer:
                if (!number(v, d) || d != std::floor(d))
                    in.error(col, std::string(kMain[c].name) + " takes a whole number, not \"" + v +
                                      "\"");
                row[c] = static_cast<long long>(d);
                break;
            case Type::Real:
                if (!number(v, d))
                    in.error(col,
                             std::string(kMain[c].name) + " takes a number, not \"" + v + "\"");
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
