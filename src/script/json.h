#pragma once
// A small JSON writer that keeps keys in the order they are added, for one-line dumps.

#include <QString>
#include <QStringList>
#include <initializer_list>
#include <vector>

namespace kesta::script {

/// One encoded JSON value.
class Json {
public:
    static Json text(const QString& s);
    /// A finite number; NaN and the infinities give null. Whole numbers below 2^53 in magnitude
    /// print as integers, every other number as the shortest text that reads back the same.
    static Json number(double v);
    static Json integer(long long v);
    static Json boolean(bool b);
    static Json null();
    static Json array(const std::vector<Json>& items);
    static Json texts(const QStringList& items);
    template <class Range> static Json integers(const Range& r) {
        std::vector<Json> v;
        for (auto x : r)
            v.push_back(integer(x));
        return array(v);
    }
    const QString& encoded() const { return m_text; }

private:
    friend class JsonObject;
    explicit Json(QString t) : m_text(std::move(t)) {}
    QString m_text;
};

/// An object whose members come out in insertion order.
class JsonObject {
public:
    JsonObject& add(const QString& key, const Json& value);
    JsonObject& add(const char* key, const Json& value) {
        return add(QString::fromUtf8(key), value);
    }
    QString encoded() const {
        return QLatin1Char('{') + m_members.join(QLatin1Char(',')) + QLatin1Char('}');
    }
    operator Json() const;

private:
    QStringList m_members;
};

QString quoted(const QString& s);

} // namespace kesta::script
