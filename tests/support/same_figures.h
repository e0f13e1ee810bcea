/*
 * Compares reliability results for gtest, from the whole down to single numbers. The panel and the
 * three grids are walked cell by cell; within a cell the floating-point fields go through one
 * relative comparison, while ids, counts and flags must match exactly. The `what` text grows on
 * the way down, so a failure names the cell and the field.
 */
#pragma once
// Figures compared to 1e-12 relative: what the column store's estimates must give against the
// SQL estimator's.

#include "survey/figures.h"

#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <string>

namespace kesta::test {

inline void expectCloseFigure(double got, double want, const std::string& what) {
    // NaN is unequal even to itself, so it is settled before the subtraction: two NaNs agree, one
    // alone fails.
    if (std::isnan(want) || std::isnan(got)) {
        EXPECT_EQ(std::isnan(got), std::isnan(want))
            << what << ": got " << got << ", want " << want;
        return;
    }
    // The limit scales with the larger magnitude: at 200 it is 2e-10, so a difference of 1e-10
    // passes and 3e-10 fails. Two zeros pass because the test is <=.
    EXPECT_LE(std::abs(got - want), 1e-12 * std::max(std::abs(got), std::abs(want)))
        << what << ": got " << got << ", want " << want;
}

inline void expectSameFigure(const Figure& got, const Figure& want, const std::string& what) {
    EXPECT_EQ(got.id, want.id) << what;
    expectCloseFigure(got.estimate, want.estimate, what + " estimate");
    expectCloseFigure(got.se, want.se, what + " se");
    expectCloseFigure(got.rse, want.rse, what + " rse");
    expectCloseFigure(got.low, want.low, what + " low");
    expectCloseFigure(got.high, want.high, what + " high");
    expectCloseFigure(got.deff, want.deff, what + " deff");
    EXPECT_EQ(got.n, want.n) << what;
    EXPECT_EQ(got.df, want.df) << what;
    EXPECT_EQ(got.flag, want.flag) << what;
}

inline void expectSameReliability(const Reliability& got, const Reliability& want,
                                  const std::string& what) {
    EXPECT_EQ(got.design.approximateDesign, want.design.approximateDesign) << what;
    EXPECT_EQ(got.design.singleUnitStrata, want.design.singleUnitStrata) << what;
    // Asserted because the loop below indexes `got` by the size of `want`. A mismatch ends this
    // helper, not the test that called it.
    ASSERT_EQ(got.panel.size(), want.panel.size()) << what;
    for (size_t i = 0; i < want.panel.size(); ++i)
        expectSameFigure(got.panel[i], want.panel[i], what + " " + want.panel[i].id.toStdString());
    for (size_t g = 0; g < 3; ++g) {
        ASSERT_EQ(got.grids[g].size(), want.grids[g].size()) << what;
        for (size_t r = 0; r < want.grids[g].size(); ++r) {
            ASSERT_EQ(got.grids[g][r].size(), want.grids[g][r].size()) << what;
            for (size_t c = 0; c < want.grids[g][r].size(); ++c)
                expectSameFigure(got.grids[g][r][c], want.grids[g][r][c],
                                 what + " " + want.grids[g][r][c].id.toStdString());
        }
    }
}

} // namespace kesta::test
