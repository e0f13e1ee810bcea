#pragma once
// The columns of the survey database's tables, with the SQLite types the program's statements
// rely on: text codes compare with quoted codes, number codes with numbers (and, through
// SQLite's numeric affinity, with quoted digits too), weighted measures are REAL so that
// quotients of sums are never integer divisions.

#include <array>
#include <string_view>

namespace kesta::surveydb {

enum class Type { Text, Integer, Real };

struct Column {
    std::string_view name;
    Type type;
    bool required = true; // the CSV import insists on it
};

inline constexpr Column kMain[] = {
    {"n", Type::Integer},           {"adjwt5", Type::Real},     {"stratum5", Type::Integer, false},
    {"psu5", Type::Integer, false}, {"PBA5", Type::Text},       {"owner5", Type::Text},
    {"yrconc5", Type::Integer},     {"region5", Type::Integer}, {"climate5", Type::Integer},
    {"sqftc5", Type::Integer},      {"sqft5", Type::Real},      {"nwker5", Type::Real},
    {"WLCNS5", Type::Text},         {"RFCNS5", Type::Text},     {"glsspc5", Type::Real},
    {"nfloor5", Type::Real},        {"bldlen5", Type::Real},    {"bldwid5", Type::Real},
    {"HTPMPH5", Type::Text},        {"FURNAC5", Type::Text},    {"SLFCON5", Type::Text},
    {"STHW5", Type::Text},          {"BOILER5", Type::Text},    {"PKGHT5", Type::Text},
    {"OTHTEQ5", Type::Text},        {"RCAC5", Type::Text},      {"HTPMPC5", Type::Text},
    {"ACWNWL5", Type::Text},        {"CHWT5", Type::Text},      {"CHILLR5", Type::Text},
    {"PKGCL5", Type::Text},         {"EVAPCL5", Type::Text},    {"OTCLEQ5", Type::Text},
    {"elht15", Type::Text},         {"elht25", Type::Text},     {"elcool5", Type::Text},
    {"elwatr5", Type::Text},        {"nght15", Type::Text},     {"nght25", Type::Text},
    {"ngcool5", Type::Text},        {"ngwatr5", Type::Text},    {"fkht15", Type::Text},
    {"fkht25", Type::Text},         {"fkcool5", Type::Text},    {"fkwatr5", Type::Text},
    {"elbtu5", Type::Real},         {"ngbtu5", Type::Real},     {"fkbtu5", Type::Real},
    {"stbtu5", Type::Real},         {"hwbtu5", Type::Real},     {"mfbtu5", Type::Real},
    {"elexp", Type::Real},          {"ngexp", Type::Real},      {"fkexp", Type::Real},
    {"stexp", Type::Real},          {"hwexp", Type::Real},      {"bulbp5", Type::Integer},
    {"fluorp5", Type::Integer},     {"cflrp5", Type::Integer},  {"hidp5", Type::Integer},
    {"otltp5", Type::Integer},      {"bulbs", Type::Real},      {"fluors", Type::Real},
    {"cflrs", Type::Real},          {"hids", Type::Real},       {"otlts", Type::Real},
    {"bulbsf", Type::Real},         {"fluorsf", Type::Real},    {"cflrsf", Type::Real},
    {"hidsf", Type::Real},          {"otltsf", Type::Real},     {"OLCN15", Type::Text},
    {"OTLT15", Type::Text},         {"OCSN5", Type::Text},      {"TMCK5", Type::Text},
    {"VAV5", Type::Text},           {"ECN5", Type::Text},       {"RIN5", Type::Text},
    {"WIN5", Type::Text},           {"STW5", Type::Text},       {"TRG5", Type::Text},
    {"AWN5", Type::Text},           {"BLDDSM5", Type::Text},    {"RDHTNF5", Type::Text},
    {"RDCLNF5", Type::Text},        {"RDHWNF5", Type::Text},    {"RDLTNF5", Type::Text},
};
inline constexpr int kMainCount = static_cast<int>(std::size(kMain));

/// Index of a column of `main` by its exact name; -1 when there is none.
constexpr int mainIndex(std::string_view name) {
    for (int i = 0; i < kMainCount; ++i)
        if (kMain[i].name == name)
            return i;
    return -1;
}

} // namespace kesta::surveydb
