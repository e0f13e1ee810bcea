#pragma once
// What the program knows of the survey beyond the figures of its statements: how many surveyed
// buildings each criteria box selects, and the sampling errors of the figures of any set. The
// column store of the survey table works them out once per database, away from the window's
// thread; until it has, every answer is "unknown" and the windows show what they can without.

#include "core/catalogue.h"

#include <QObject>
#include <memory>
#include <optional>

namespace kesta {

class Criteria;
struct Reliability; // survey/figures.h

class SurveyFacts : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    /// The surveyed buildings that box selects on its own (an any box: all of them); nullopt
    /// while unknown.
    virtual std::optional<int> boxCount(G group, int index) const;
    /// The sampling errors of the panel and grid figures of a set with these box states; null
    /// while unknown.
    virtual std::shared_ptr<const Reliability> reliability(const Criteria& boxes) const;

signals:
    /// Answers that were unknown may be known now: ask again.
    void changed();
};

} // namespace kesta
