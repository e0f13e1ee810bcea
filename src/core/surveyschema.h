#pragma once
// What the program asks of the survey table `main` beyond its existence: the columns it reads
// as numbers must hold numbers or no value, and the weight no infinity and nothing negative.

#include <QString>

namespace kesta {

class Database;

/// The envelope tool's condition on the buildings it averages: those with a length and with
/// fewer than 1,000,000 floors.
inline const QString kEnvelopeCondition = QStringLiteral("([bldlen5] > 0 AND [nfloor5] < 1000000)");

/// The refusal of the survey table in `db`: the text that names each number column holding
/// text or binary values and how many it holds, and the weight column with the count of its
/// infinite or negative values, or the empty text for a sound table. Reads the whole table
/// every time, in one pass (a second one counts the text values of a table found to hold them).
QString surveyNumbersRefusal(const Database& db);

/// Throws Error naming the file, each number column of `main` that holds text or binary values
/// and how many it holds, and the weights no estimate can use (surveyNumbersRefusal()). A text
/// in a number column would be summed as 0 without a word, an infinite weight would leave the
/// count of buildings without a number, and a negative one would be summed silently. The
/// check reads the whole table, so it runs once per database file in a run: the survey table is
/// never changed by the program, and the stores that change the file's time leave it alone.
void requireSurveyNumbers(const Database& db);

} // namespace kesta
