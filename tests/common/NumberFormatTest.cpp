/*
 * Checks how numbers become text: fixed and scientific notation, NaN and infinities, the decimal
 * separator and the directives of a format string. Two tables of cases drive FormatFixed and
 * FormatScientific through parameterised tests, with the case's name as the test's name. The other
 * tests call the functions directly, because they need a value made at run time, another separator
 * or an expected exception. The expected strings are exact, so a change in rounding or exponent
 * width fails them.
 */
#include "common/NumberFormat.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <ostream>

namespace mixalys {
namespace {

const TFormatSettings kPoint{"."};
const TFormatSettings kComma{","};

// Computed at run time, so the NaN carries the sign bit that the processor
// gives to 0/0, as the statistics produce it.
double RuntimeZeroOverZero() {
    // Volatile makes the compiler read the zero at run time; without it the division could be
    // folded into a constant NaN with another sign.
    volatile double zero = 0.0;
    return zero / zero;
}

struct FixedCase {
    const char* name;
    double value;
    int decimals;
    const char* expected;
    // GoogleTest prints a parameter through this operator, so a failure names the case instead of
    // dumping its bytes.
    friend std::ostream& operator<<(std::ostream& os, const FixedCase& c) { return os << c.name; }
};

class FixedFormat : public ::testing::TestWithParam<FixedCase> {};

TEST_P(FixedFormat, MatchesTheProgramsConvention) {
    EXPECT_EQ(FormatFixed(GetParam().value, GetParam().decimals, kPoint), GetParam().expected);
}

// The ties are values that binary holds exactly, so the rounding rule alone decides: 0.015625 x
// 100000 = 1562.5 goes to 1563, where rounding to even would give 1562. A negative value that
// rounds to zero loses its minus.
INSTANTIATE_TEST_SUITE_P(
    Cases, FixedFormat,
    ::testing::Values(
        FixedCase{"Average", 0.30000001192092896, 5, "0.30000"},                 // 0.3f widened
        FixedCase{"SqrtPoint02", 0.14142136275768280, 5, "0.14142"},            // sqrt(0.02) as float
        FixedCase{"TieAwayFromZero", 0.015625, 5, "0.01563"},
        FixedCase{"NegativeTieAwayFromZero", -0.015625, 5, "-0.01563"},
        FixedCase{"TieThreeDecimals", 2.0625, 3, "2.063"},
        FixedCase{"TieToOddNeighbourStillUp", 0.5, 0, "1"},
        FixedCase{"JustBelowTieGoesDown", 0.0156249999999999, 5, "0.01562"},
        FixedCase{"CarryIntoIntegerPart", 9.999996, 5, "10.00000"},
        FixedCase{"NegativeRoundingToZeroHasNoMinus", -0.000001, 5, "0.00000"},
        FixedCase{"NegativeZero", -0.0, 3, "0.000"},
        FixedCase{"Negative", -1.5, 3, "-1.500"},
        FixedCase{"Large", 123456789.125, 3, "123456789.125"},
        FixedCase{"ZScore", -0.66666666666666663, 3, "-0.667"}),
    [](const auto& info) { return info.param.name; });

struct ScientificCase {
    const char* name;
    double value;
    const char* expected;
    friend std::ostream& operator<<(std::ostream& os, const ScientificCase& c) { return os << c.name; }
};

class ScientificFormat : public ::testing::TestWithParam<ScientificCase> {};

TEST_P(ScientificFormat, MatchesTheProgramsConvention) {
    EXPECT_EQ(FormatScientific(GetParam().value, kPoint), GetParam().expected);
}

// One digit stands before the separator and fourteen after it, and the exponent has a sign and
// three digits. The tie 100000000000000.5 is exact in a double and rounds up, hence the final 1 of
// its mantissa.
INSTANTIATE_TEST_SUITE_P(
    Cases, ScientificFormat,
    ::testing::Values(ScientificCase{"Quarter", 0.25, "2.50000000000000E-001"},
                      ScientificCase{"FloatWidened", 0.30000001192092896, "3.00000011920929E-001"},
                      ScientificCase{"Zero", 0.0, "0.00000000000000E+000"},
                      ScientificCase{"NegativeZero", -0.0, "0.00000000000000E+000"},
                      ScientificCase{"Negative", -1234.5, "-1.23450000000000E+003"},
                      ScientificCase{"RoundsAtFifteenDigits", 123456789012345678.0, "1.23456789012346E+017"},
                      ScientificCase{"TieAwayFromZero", 100000000000000.5, "1.00000000000001E+014"},
                      ScientificCase{"CarryIntoExponent", 9.9999999999999995e-3, "1.00000000000000E-002"},
                      ScientificCase{"ThreeDigitExponent", 1e300, "1.00000000000000E+300"},
                      ScientificCase{"Subnormal", std::numeric_limits<double>::denorm_min(), "4.94065645841247E-324"}),
    [](const auto& info) { return info.param.name; });

TEST(NonFiniteFormat, SpellsNanWithItsSignAndInfinities) {
    const double nanFromDivision = RuntimeZeroOverZero();
    // The sign of 0/0 depends on the processor. Where it is positive, the "-NAN" expected below
    // could not come out, so the test stops here and says why.
    ASSERT_TRUE(std::signbit(nanFromDivision)) << "this processor gives 0/0 a positive sign";
    const double inf = std::numeric_limits<double>::infinity();
    for (auto formatted : {FormatFixed(nanFromDivision, 5, kPoint), FormatScientific(nanFromDivision, kPoint)})
        EXPECT_EQ(formatted, "-NAN");
    EXPECT_EQ(FormatFixed(std::numeric_limits<double>::quiet_NaN(), 3, kPoint), "NAN");
    EXPECT_EQ(FormatFixed(inf, 3, kPoint), "INF");
    EXPECT_EQ(FormatScientific(-inf, kPoint), "-INF");
}

TEST(LocaleFormat, UsesTheDecimalSeparatorGiven) {
    EXPECT_EQ(FormatFixed(0.3, 5, kComma), "0,30000");
    EXPECT_EQ(FormatScientific(0.25, kComma), "2,50000000000000E-001");
    EXPECT_EQ(Format("Ch %d Average\t%.5f", {1, 0.25}, kComma), "Ch 1 Average\t0,25000");
    // The separator may take several bytes. The literal is split because "\xAB500" would be read
    // as a single hexadecimal escape.
    EXPECT_EQ(Format("Z score: %.3f", {0.5}, TFormatSettings{"\xD9\xAB"}), "Z score: 0\xD9\xAB" "500");
}

TEST(FormatDirectives, FillsEveryKindAndRejectsMismatches) {
    EXPECT_EQ(Format("Pixels: %d x %d - %s - %s", {0, 0, "", ""}, kPoint), "Pixels: 0 x 0 -  - ");
    EXPECT_EQ(Format("%e|%d%%", {0.25, -5}, kPoint), "2.50000000000000E-001|-5%");
    // An argument of the wrong kind, one too few and one too many each throw.
    EXPECT_THROW(Format("%d", {"text"}, kPoint), std::invalid_argument);
    EXPECT_THROW(Format("%s %s", {"one"}, kPoint), std::invalid_argument);
    EXPECT_THROW(Format("%s", {"one", "two"}, kPoint), std::invalid_argument);
}

}  // namespace
}  // namespace mixalys
