#pragma once
// What the program asks of the survey table `main` beyond its existence: the columns it reads
// as numbers must hold numbers or no value.

#include <QString>
#include <span>

namespace kesta {

class Database;

/// The columns of `main` the program reads as numbers: the weight and the count, the weighted
/// measures, the lighting percentages, the envelope measures, the number codes and the design
/// columns of the sampling errors.
std::span<const char* const> surveyNumberColumns();

/// The refusal of the survey table in `db`: the text that names each number column holding
/// text or binary values and how many it holds, or the empty text for a sound table. Reads the
/// whole table every time, except the columns that a strict table declares as numbers.
QString surveyNumbersRefusal(const Database& db);

/// Throws Error naming the file, each number column of `main` that holds text or binary values
/// and how many it holds. A text in a number column would be summed as 0 without a word. The
/// check reads the whole table, so it runs once per database file in a run: the survey table is
/// never changed by the program, and the stores that change the file's time leave it alone.
void requireSurveyNumbers(const Database& db);

} // namespace kesta
