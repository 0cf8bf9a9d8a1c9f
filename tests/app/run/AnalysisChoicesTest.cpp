#include "app/run/AnalysisChoices.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace mixalys {
namespace {

// A radius below 0 constricts nothing a user could mean: refused wherever it
// is typed, an option or a manifest's cell, and never recorded.
TEST(ConstrictionChoice, IsAWholeNumberOfZeroOrMore) {
    EXPECT_EQ(ConstrictionOf("0"), 0);
    EXPECT_EQ(ConstrictionOf("12"), 12);
    try {
        ConstrictionOf("-100");
        ADD_FAILURE() << "a negative radius was taken";
    } catch (const std::invalid_argument& e) {
        EXPECT_STREQ(e.what(), "the constriction radius must be 0 or more pixels, not \"-100\"");
    }
    TSpecimenChoices choices;
    TSpecimenOptions cell;
    cell.Constriction = "-3";
    EXPECT_THROW(ApplySpecimenOptions(choices, cell, {}), std::invalid_argument);
    EXPECT_EQ(choices.ErodeForeground, 0);
}

}  // namespace
}  // namespace mixalys
