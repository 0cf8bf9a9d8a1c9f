#include "app/settings/CohortCalibration.h"

#include "common/ProgramConstants.h"
#include "common/StrRes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <ostream>

namespace mixalys {
namespace {

// A cohort known by hand. Channel 0 falls with the cycles: 0.5, 0.6, 0.7 at
// 10 cycles (mean 0.6, deviation 0.1), 0.3, 0.4, 0.5 at 20 (0.4, 0.1), 0.15,
// 0.25 at 40 (0.2, sqrt(0.005)). Channel 1 has the mean 0.4 at every count;
// channel 2 falls, but its spread within the counts is larger.
// The batch tool's table, its columns in another order with one added, and
// rows that are left out: a failed one, one of RGB, two that are not numbers.
const char* const kBatchResults =
    "row,status,ch2_stdev,ch1_stdev,ch0_stdev,cycles,colour_space,added\n"
    "2,ok,0.2,0.3,0.5,10,HSI,x\n"
    "3,ok,0.6,0.5,0.6,10,HSI,\n"
    "4,ok,0.4,0.4,0.7,10,HSI,\n"
    "5,ok,0.1,0.5,0.3,20,HSI,\n"
    "6,ok,0.5,0.3,0.4,20,HSI,\n"
    "7,ok,0.3,0.4,0.5,20,HSI,\n"
    "8,error,9,9,9,20,HSI,\n"
    "9,ok,0.1,0.1,0.1,20,RGB,\n"
    "10,ok,0.1,0.1,0.1,abc,HSI,\n"
    "11,ok,NAN,NAN,-NAN,20,HSI,\n";
// A study's table written in a German locale.
const char* const kStudyResults =
    "Cycles,Colour_Space,ch0_stdev,ch1_stdev,ch2_stdev\r\n"
    "40,HSI,\"1,50000000000000E-001\",\"3,5E-001\",\"0,0\"\r\n"
    "40,HSI,\"2,50000000000000E-001\",\"0,45\",\"0,4\"\r\n";

TEST(CohortCalibration, GivesMeansAndSampleDeviationsPerCyclesCount) {
    const TCohortBuild build = BuildGumFromResults({{"batch.csv", kBatchResults}, {"study.csv", kStudyResults}},
                                                   {"Cohort", csHSI, std::nullopt});
    ASSERT_EQ(build.Refusal, "");

    // Channel 0 tells the counts apart best and is chosen.
    EXPECT_TRUE(build.ChannelChosen);
    EXPECT_EQ(build.Channel, 0);
    EXPECT_NEAR(build.Channels[0].Between, 0.0975, 1e-12);  // 0.195 / (3 - 1)
    EXPECT_NEAR(build.Channels[0].Within, 0.009, 1e-12);    // 0.045 / (8 - 3)
    EXPECT_NEAR(build.Channels[0].Ratio, 0.0975 / 0.009, 1e-9);
    EXPECT_NEAR(build.Channels[1].Between, 0.0, 1e-12);
    EXPECT_NEAR(build.Channels[2].Ratio, 0.024375 / 0.048, 1e-9);
    EXPECT_EQ(build.Channels[2].Specimens, 8);

    ASSERT_EQ(build.Points.size(), 3u);
    const double expected[3][4] = {{10, 3, 0.6, 0.1}, {20, 3, 0.4, 0.1}, {40, 2, 0.2, std::sqrt(0.005)}};
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(build.Points[i].Cycles, expected[i][0]);
        EXPECT_EQ(build.Points[i].Specimens, expected[i][1]);
        EXPECT_NEAR(build.Points[i].Mean, expected[i][2], 1e-12);
        EXPECT_NEAR(build.Points[i].StDev, expected[i][3], 1e-12);
        EXPECT_EQ(build.Points[i].Few, i == 2);
        EXPECT_EQ(build.Gum.Points[i].Cycles, build.Points[i].Cycles);
        EXPECT_EQ(build.Gum.Points[i].Spread, static_cast<float>(build.Points[i].Mean));
        EXPECT_EQ(build.Gum.Points[i].StDev, static_cast<float>(build.Points[i].StDev));
    }
    EXPECT_EQ(build.Gum.Name, "Cohort");
    EXPECT_EQ(build.Gum.Space, "HSI");
    EXPECT_EQ(build.Gum.Channel, 0);
    EXPECT_FALSE(build.Gum.Section);
    EXPECT_FALSE(HasRefusal(CheckGum(build.Gum)));

    EXPECT_EQ(build.Counts.Rows, 12);
    EXPECT_EQ(build.Counts.Used, 8);
    EXPECT_EQ(build.Notes, (std::vector<std::string>{Format(StrRes::ResultsFailedRowsFormat, {1}),
                                                     Format(StrRes::ResultsOtherSpaceRowsFormat, {"HSI", 1}),
                                                     Format(StrRes::ResultsNotNumericRowsFormat, {0, 2}),
                                                     Format(StrRes::ResultsFewSpecimensFormat, {40, 2})}));
    EXPECT_EQ(PointTableRows(build)[2], (std::vector<std::string>{"40", "2", "0.2", "0.07071068"}));
}

TEST(CohortCalibration, TakesTheChannelGivenAndLeavesOneSpecimenWithoutDeviation) {
    const std::string oneAt60 = std::string(kBatchResults) + "12,ok,0.05,0.1,0.1,60,HSI,\n";
    const TCohortBuild build = BuildGumFromResults({{"batch.csv", oneAt60}}, {"Cohort", csHSI, 2});
    ASSERT_EQ(build.Refusal, "");
    EXPECT_FALSE(build.ChannelChosen);
    EXPECT_EQ(build.Channel, 2);
    EXPECT_EQ(build.Gum.Channel, 2);
    ASSERT_EQ(build.Points.size(), 3u);
    EXPECT_NEAR(build.Points[0].Mean, 0.4, 1e-12);
    EXPECT_NEAR(build.Points[0].StDev, 0.2, 1e-12);
    EXPECT_EQ(build.Points[2].Specimens, 1);
    EXPECT_TRUE(std::isnan(build.Points[2].StDev));
    // Such a gum would give no z score: the checks refuse it.
    EXPECT_TRUE(HasRefusal(CheckGum(build.Gum)));
}

// Specimens of one spread differ from their mean by its rounding only (0.7
// three times: 1.4e-16), which is no deviation. Their point gets 0 and is
// refused, with the reason in the cohort's terms as a single specimen's is;
// a channel of one spread throughout tells no counts apart, however the
// noise of its means would have it (a ratio of 7.5 here, above channel 0's).
TEST(CohortCalibration, SpreadsEqualWithinRoundingDoNotDeviate) {
    const char* const table = "cycles,ch0_stdev,ch1_stdev\n10,0.7,0.4\n10,0.7,0.4\n10,0.7,0.4\n"
                              "20,0.6,0.4\n20,0.3,0.4\n40,0.2,0.4\n";
    const TCohortBuild build = BuildGumFromResults({{"a.csv", table}}, {"G", csHSI, std::nullopt});
    ASSERT_EQ(build.Refusal, "");
    EXPECT_TRUE(std::isnan(build.Channels[1].Ratio));
    EXPECT_EQ(build.Channel, 0);
    ASSERT_EQ(build.Points.size(), 3u);
    EXPECT_EQ(build.Points[0].StDev, 0.0);
    EXPECT_NEAR(build.Points[1].StDev, std::sqrt(0.045), 1e-12);
    EXPECT_EQ(BuiltGumRefusals(build),
              (std::vector<std::string>{
                  Format(StrRes::CohortSameSpreadsFormat, {Format(StrRes::GumBadStDevFormat, {1, "0"}), 3, 10}),
                  Format(StrRes::CohortOneSpecimenFormat, {Format(StrRes::GumBadStDevFormat, {3, "NAN"}), 40})}));
}

struct TRefusalCase {
    const char* Name;
    std::string Text;
    TCohortChoice Choice;
    std::string Refusal;
    friend std::ostream& operator<<(std::ostream& os, const TRefusalCase& c) { return os << c.Name; }
};

class CohortRefusals : public ::testing::TestWithParam<TRefusalCase> {};

TEST_P(CohortRefusals, SayWhyNoGumCanBeBuilt) {
    const TCohortBuild build = BuildGumFromResults({{"a.csv", GetParam().Text}}, GetParam().Choice);
    EXPECT_EQ(build.Refusal, GetParam().Refusal);
    EXPECT_TRUE(build.Gum.Points.empty());
}

const TCohortChoice kAny{"G", std::nullopt, std::nullopt};
const TCohortChoice kHsi{"G", csHSI, std::nullopt};

INSTANTIATE_TEST_SUITE_P(
    Cases, CohortRefusals,
    ::testing::Values(
        TRefusalCase{"Empty", "", kAny, Format(StrRes::ResultsTableEmptyFormat, {"a.csv"})},
        TRefusalCase{"BrokenQuote", "cycles,ch0_stdev\n10,\"0.5\n", kHsi,
                     Format(StrRes::ResultsTableErrorFormat, {"a.csv", "line 2: a quote is never closed"})},
        TRefusalCase{"NoCycles", "ch0_stdev\n0.5\n", kHsi,
                     Format(StrRes::ResultsColumnMissingFormat, {"a.csv", "cycles"})},
        TRefusalCase{"NoSpreads", "cycles,colour_space\n10,HSI\n", kHsi,
                     Format(StrRes::ResultsSpreadColumnsMissingFormat, {"a.csv"})},
        TRefusalCase{"NoSpaceColumnNorChoice", "cycles,ch0_stdev\n10,0.5\n", kAny,
                     Format(StrRes::ResultsNoSpaceColumnFormat, {"a.csv"})},
        TRefusalCase{"SeveralSpaces", "cycles,colour_space,ch0_stdev\n10,HSI,0.5\n20,RGB,0.4\n20,hsi,0.3\n", kAny,
                     Format(StrRes::ResultsSeveralSpacesFormat, {"RGB: 1, HSI: 2"})},
        TRefusalCase{"ChannelWithoutColumn", "cycles,ch0_stdev\n10,0.5\n", TCohortChoice{"G", csHSI, 1},
                     Format(StrRes::ResultsColumnMissingFormat, {"a.csv", "ch1_stdev"})},
        TRefusalCase{"OneCountOnly", "cycles,ch0_stdev,ch1_stdev\n10,0.5,0.2\n10,0.6,0.3\n", kHsi,
                     StrRes::ResultsNoChannel},
        TRefusalCase{"EveryRowFailed", "cycles,ch0_stdev,status\n10,0.5,error\n20,0.4,error\n",
                     TCohortChoice{"G", csRGB, 0}, Format(StrRes::ResultsNoRowsFormat, {"RGB", 0, 2})}),
    [](const auto& info) { return std::string(info.param.Name); });

}  // namespace
}  // namespace mixalys
