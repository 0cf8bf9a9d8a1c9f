/*
 * Checks that calibration gums survive the whole way from settings text to editable drafts and
 * back, and that wrong ones are named before they are saved. ReadGumDrafts turns a TIniFile into
 * TGumDraft values, CheckGum and CheckGums judge them, and WriteGumDrafts takes the drafts from
 * before and after an edit to change only what differs. The same sections are also read with
 * ReadCalibrationGums, so that the checks and the calculations can be held to one rule.
 * ReadGumFile and SaveGumFile put this on disk, where a save needs the content that the earlier
 * read returned.
 */
#include "app/settings/CalibrationGums.h"

#include "analysis/Measures.h"
#include "analysis/Statistics.h"

#include "common/StrRes.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <ostream>
#include <random>

namespace mixalys {

// Stands in the namespace of TGumProblem, not in the unnamed one below, because GoogleTest finds
// PrintTo by argument-dependent lookup. Without it a failed comparison would show the problem as
// raw bytes.
void PrintTo(const TGumProblem& p, std::ostream* os) {
    *os << "{check " << static_cast<int>(p.Check) << (p.Refusal ? ", refusal" : ", warning") << ", point " << p.Point
        << ", \"" << p.Text << "\"}";
}

namespace {

namespace fs = std::filesystem;
using test::ReadFileBytes;
using test::TTempDir;
using test::WriteFileBytes;

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

// The sound starting point for the table: cycles rise, spreads fall, and spreads and deviations
// are positive, so CheckGum finds nothing and whatever a case reports comes from its own change.
// The last member, Section, stays empty because this gum comes from no file.
TGumDraft GoodGum() { return {"Blue/pink", "HSI", 0, {{5, 0.76f, 0.05f}, {10, 0.7f, 0.05f}, {20, 0.62f, 0.04f}}, {}}; }

// What a problem is, without its words.
struct TShape {
    TGumCheck Check;
    bool Refusal;
    // Index of the point counted from 0, or -1 when the problem belongs to the gum as a whole. The
    // words shown to the user count from 1, so a Point of 1 goes with a 2 in the text.
    std::int32_t Point;
    friend bool operator==(const TShape&, const TShape&) = default;
    friend std::ostream& operator<<(std::ostream& os, const TShape& s) {
        return os << "{" << static_cast<int>(s.Check) << (s.Refusal ? " refusal" : " warning") << " @" << s.Point
                  << "}";
    }
};

// One row of the table: a change to a good gum and what CheckGum must then say.
struct TBadGum {
    const char* Name;
    // A plain function pointer, so the lambdas in the table can capture nothing and must do their
    // work through the draft they are given.
    void (*Spoil)(TGumDraft&);
    // Compared as a whole vector: the order of the problems counts, and an extra problem fails the
    // case as much as a missing one.
    std::vector<TShape> Expected;
    std::string Text;  // the first problem's words, where they matter
    // GoogleTest prints the parameter through this, so a failing case shows its name.
    friend std::ostream& operator<<(std::ostream& os, const TBadGum& c) { return os << c.Name; }
};

class GumChecks : public ::testing::TestWithParam<TBadGum> {};

// Each run spoils a fresh gum, reduces the problems to their shapes and compares those, so a
// change of wording breaks only the rows that state a text.
TEST_P(GumChecks, NameWhatTheSettingsFileWouldReadWrongly) {
    TGumDraft gum = GoodGum();
    GetParam().Spoil(gum);
    const std::vector<TGumProblem> problems = CheckGum(gum);
    std::vector<TShape> shapes;
    for (const TGumProblem& p : problems) shapes.push_back({p.Check, p.Refusal, p.Point});
    EXPECT_EQ(shapes, GetParam().Expected);
    if (!GetParam().Text.empty()) {
        ASSERT_FALSE(problems.empty());
        EXPECT_EQ(problems.front().Text, GetParam().Text);
    }
    // HasRefusal must agree with the individual flags: warnings alone, as in SpreadRises, give
    // false, and an empty list gives false too.
    EXPECT_EQ(HasRefusal(problems),
              std::any_of(shapes.begin(), shapes.end(), [](const TShape& s) { return s.Refusal; }));
}

using C = TGumCheck;
INSTANTIATE_TEST_SUITE_P(
    Cases, GumChecks,
    ::testing::Values(
        TBadGum{"Fine", [](TGumDraft&) {}, {}, ""},
        TBadGum{"SpaceInAnyLetterCase", [](TGumDraft& g) { g.Space = "ycbcr"; }, {}, ""},
        TBadGum{"NoName", [](TGumDraft& g) { g.Name = ""; }, {{C::Name, true, -1}}, StrRes::GumNoName},
        TBadGum{"NameWithLeadingBlank", [](TGumDraft& g) { g.Name = " Gum"; }, {{C::Name, true, -1}}, ""},
        TBadGum{"NameWithLineBreak", [](TGumDraft& g) { g.Name = "Gum\nB"; }, {{C::Name, true, -1}}, ""},
        TBadGum{"NoSpace", [](TGumDraft& g) { g.Space = ""; }, {{C::Space, true, -1}}, StrRes::GumNoSpace},
        TBadGum{"UnknownSpace",
                [](TGumDraft& g) { g.Space = "Lab"; },
                {{C::Space, true, -1}},
                Format(StrRes::GumUnknownSpaceFormat, {"Lab"})},
        TBadGum{"ChannelThree",
                [](TGumDraft& g) { g.Channel = 3; },
                {{C::Channel, true, -1}},
                Format(StrRes::GumBadChannelFormat, {3})},
        TBadGum{"ChannelNegative", [](TGumDraft& g) { g.Channel = -1; }, {{C::Channel, true, -1}}, ""},
        TBadGum{"OnePoint",
                [](TGumDraft& g) { g.Points.resize(1); },
                {{C::TooFewPoints, true, -1}},
                Format(StrRes::GumTooFewPointsFormat, {1})},
        TBadGum{"NoPoints", [](TGumDraft& g) { g.Points.clear(); }, {{C::TooFewPoints, true, -1}}, ""},
        // 5 after 10: the scan for the interval would skip it.
        TBadGum{"OutOfOrder",
                [](TGumDraft& g) { std::swap(g.Points[0], g.Points[1]); },
                {{C::OutOfOrder, true, 1}},
                Format(StrRes::GumOutOfOrderFormat, {2, 5, 10})},
        TBadGum{"RepeatedCycles",
                [](TGumDraft& g) { g.Points[2].Cycles = 10; },
                {{C::RepeatedCycles, true, 2}},
                Format(StrRes::GumRepeatedCyclesFormat, {10, 2})},
        TBadGum{"RepeatedAndOutOfOrder",
                [](TGumDraft& g) { g.Points[2].Cycles = 5; },
                {{C::OutOfOrder, true, 2}, {C::RepeatedCycles, true, 2}, {C::SpreadsRise, false, 1}},
                ""},
        TBadGum{"ZeroSpread",
                [](TGumDraft& g) { g.Points[1].Spread = 0; },
                {{C::Spread, true, 1}},
                Format(StrRes::GumBadSpreadFormat, {2, "0"})},
        TBadGum{"InfiniteSpread", [](TGumDraft& g) { g.Points[0].Spread = kInf; }, {{C::Spread, true, 0}}, ""},
        TBadGum{"NegativeStDev",
                [](TGumDraft& g) { g.Points[2].StDev = -0.04f; },
                {{C::StDev, true, 2}},
                Format(StrRes::GumBadStDevFormat, {3, "-0.04"})},
        // A count of one specimen: no standard deviation.
        TBadGum{"StDevNotANumber",
                [](TGumDraft& g) { g.Points[0].StDev = kNaN; },
                {{C::StDev, true, 0}},
                Format(StrRes::GumBadStDevFormat, {1, "NAN"})},
        TBadGum{"ZeroStDev", [](TGumDraft& g) { g.Points[1].StDev = 0; }, {{C::StDev, true, 1}}, ""},
        // Warnings only: judged in order of cycles.
        TBadGum{"SpreadRises",
                [](TGumDraft& g) { g.Points[2].Spread = 0.8f; },
                {{C::SpreadsRise, false, 2}},
                Format(StrRes::GumSpreadsRiseFormat, {10, 20, "0.7", "0.8"})},
        TBadGum{"SpreadStays", [](TGumDraft& g) { g.Points[1].Spread = 0.76f; }, {{C::SpreadsRise, false, 1}}, ""},
        TBadGum{"OutOfOrderButFalling",
                [](TGumDraft& g) { std::swap(g.Points[1], g.Points[2]); },
                {{C::OutOfOrder, true, 2}},
                ""}),
    [](const auto& info) { return std::string(info.param.Name); });

// A hand-edited point that is not three numbers with a positive spread and
// deviation: the editor refuses it, and the z score and the equivalent
// cycles take the gum for unusable, naming the line, by the same rule.
struct UnusableLineCase {
    const char* Name;
    // The value after the equals sign of Data2, just as a user might have typed it.
    const char* Line;
    friend std::ostream& operator<<(std::ostream& os, const UnusableLineCase& c) { return os << c.Name; }
};

class UnusableGumLines : public ::testing::TestWithParam<UnusableLineCase> {};

// The bad line sits between two good ones, so the gum as a whole has to be rejected; dropping the
// line and going on with the points for 5 and 40 cycles would fail here.
TEST_P(UnusableGumLines, MakeTheGumUnusableWhereverItIsUsed) {
    const std::string line = std::string("Data2=") + GetParam().Line;
    const TIniFile ini = TIniFile::FromBytes("[Calibration 1]\nName=Lot 7\nSpace=HSI\nChannel=0\nData1=5 0.76 0.05\n" +
                                             line + "\nData3=40 0.43 0.04\n");
    // The tests read the gum twice from the same ini: here in the form used for calculating, and
    // at the end as a draft for the editor.
    const TGumCalibrationData gum = ReadCalibrationGums(ini, csHSI).at(0);
    const std::array<float, 3> specimen{0.5f, 0.5f, 0.5f};
    // The message quotes the key together with the value as typed, for example Data2=20 0,6 0.05,
    // so that the user can find the line in the file.
    const std::string told = Format(StrRes::CalibrationUnusablePointFormat, {"Lot 7", line});
    EXPECT_EQ(CalibrationProblem(gum, 10), told);
    // The comparison has to come back empty even if its caller has not asked CalibrationProblem
    // first.
    EXPECT_FALSE(CompareWithCalibration(gum, 10, specimen));
    EXPECT_EQ(EquivalentCycles(gum, specimen).Problem, TEquivalentProblem::UnusablePoint);
    EXPECT_TRUE(HasRefusal(CheckGum(ReadGumDrafts(ini).at(0))));
}

// The file takes a decimal point whatever the user's own format, so 0,6 is no number here. 20x
// shows that a number followed by other characters is refused instead of being cut to 20.
INSTANTIATE_TEST_SUITE_P(Cases, UnusableGumLines,
                         ::testing::Values(UnusableLineCase{"NegativeDeviation", "20 0.6 -0.05"},
                                           UnusableLineCase{"NotANumber", "20 nan 0.05"},
                                           UnusableLineCase{"DecimalComma", "20 0,6 0.05"},
                                           UnusableLineCase{"TwoNumbers", "20 0.6"},
                                           UnusableLineCase{"ZeroDeviation", "20 0.6 0"},
                                           UnusableLineCase{"CyclesNotANumber", "20x 0.6 0.05"}),
                         [](const auto& info) { return std::string(info.param.Name); });

// The counterpart to the cases above: the same gum with a sound second line is accepted, which
// shows that the line alone made the others unusable.
TEST(UnusableGumLines, AGumOfUsableLinesGivesItsZScore) {
    const TIniFile ini = TIniFile::FromBytes(
        "[Calibration 1]\nName=Lot 7\nSpace=HSI\nChannel=0\nData1=5 0.76 0.05\nData2=20 0.6 0.05\nData3=40 0.43 0.04\n");
    const TGumCalibrationData gum = ReadCalibrationGums(ini, csHSI).at(0);
    EXPECT_EQ(CalibrationProblem(gum, 10), "");
    ASSERT_TRUE(CompareWithCalibration(gum, 20, {0.65f, 0.5f, 0.5f}));
    // At 20 cycles the gum has spread 0.6 and deviation 0.05. The specimen's value in channel 0 is
    // 0.65, so the score is (0.65 - 0.6) / 0.05 = 1; the tolerance absorbs float rounding.
    EXPECT_NEAR(CompareWithCalibration(gum, 20, {0.65f, 0.5f, 0.5f})->ZScore, 1.0, 1e-5);
    // A gum built in code names its point by number.
    TGumCalibrationData built = gum;
    // With no lines kept there is no text to quote, so the message falls back to the point's
    // number, counted from 1: stdevs[1] is point 2.
    built.lines.clear();
    built.stdevs[1] = -0.05f;
    EXPECT_EQ(CalibrationProblem(built, 10), Format(StrRes::CalibrationUnusablePointNumberFormat, {"Lot 7", 2}));
}

// Names are compared without regard to letter case, so Blue/pink and BLUE/PINK clash. Both gums
// get the warning, not just the later one, and the result has one list for each gum in the order
// given, empty where there is nothing to say.
TEST(GumListChecks, WarnOfANameThatAnotherGumHasToo) {
    TGumDraft a = GoodGum(), b = GoodGum(), c = GoodGum();
    b.Name = "BLUE/PINK";
    c.Name = "Other";
    const auto problems = CheckGums({a, b, c});
    ASSERT_EQ(problems.size(), 3u);
    for (int i : {0, 1}) {
        ASSERT_EQ(problems[i].size(), 1u);
        EXPECT_EQ(problems[i][0].Check, TGumCheck::SameName);
        EXPECT_FALSE(problems[i][0].Refusal);
    }
    EXPECT_TRUE(problems[2].empty());
}

// The spreads 1 and 3 tell the two points of 20 cycles apart: the one typed first has to stay
// first, which only a stable sort guarantees.
TEST(GumPoints, SortByCyclesKeepingTheOrderOfEqualOnes) {
    TGumDraft gum = GoodGum();
    gum.Points = {{20, 1, 1}, {5, 2, 2}, {20, 3, 3}, {10, 4, 4}};
    SortPointsByCycles(gum);
    EXPECT_EQ(gum.Points, (std::vector<TGumPoint>{{5, 2, 2}, {10, 4, 4}, {20, 1, 1}, {20, 3, 3}}));
}

// Two kinds of text are kept apart here. What goes into the file uses a point at all times, while
// what the user sees and types follows the format settings.
TEST(GumNumbers, ReadBackAsTheSameFloatWithAPointWhateverTheLocale) {
    // These settings are shared by the whole program, so the order of the lines matters: the
    // expectations up to the next call hold for a decimal comma, those after it for a point.
    SetUserFormatSettings({","});
    EXPECT_EQ(DataValueText({5, 0.25f, 0.125f}), "5 0.25 0.125");
    EXPECT_EQ(DataValueText({-3, 1e-7f, 123456.79f}), "-3 1e-07 123456.79");
    EXPECT_EQ(GumNumberText(0.25f), "0,25");
    EXPECT_EQ(ReadGumNumber("0,25"), 0.25f);
    // With a comma as the user's separator a point is still taken, but not the reverse: once the
    // separator is a point, 0,25 is refused. Grouped thousands are refused as well.
    EXPECT_EQ(ReadGumNumber("0.25"), 0.25f);
    EXPECT_EQ(ReadGumNumber("1.000,5"), std::nullopt);
    EXPECT_EQ(ReadGumNumber("abc"), std::nullopt);
    SetUserFormatSettings({"."});
    EXPECT_EQ(ReadGumNumber("0,25"), std::nullopt);

    // Every float that a gum may hold comes back bit for bit.
    std::mt19937 random(7);
    // 0x7F7FFFFF is the bit pattern of the largest finite float, so the range leaves out
    // infinities, NaNs and negative values but takes in zero and the subnormal numbers. The fixed
    // seed makes a failure repeatable.
    std::uniform_int_distribution<std::uint32_t> bits(0, 0x7F7FFFFF);  // positive, finite
    for (int i = 0; i < 20000; ++i) {
        const std::uint32_t pattern = bits(random);
        float value;
        // Copying the bytes is the defined way to view the integer as a float; a pointer cast
        // would break the aliasing rules.
        std::memcpy(&value, &pattern, sizeof value);
        const auto back = ParseSettingsNumber(SettingsNumberText(value));
        ASSERT_TRUE(back) << SettingsNumberText(value);
        ASSERT_EQ(std::memcmp(&*back, &value, sizeof value), 0) << SettingsNumberText(value);
    }
}

// A settings file as the window writes it: comments, options, a gum with a
// key the program does not know and values written by hand, another
// section between and after the gums.
const char* const kSettings =
    "; Settings of the lab\n"
    "[General]\n"
    "ColourSpace=HSI\n"
    "DefaultCycles=20\n"
    "\n"
    "; lot 7, measured in 2023\n"
    "[Calibration Lot 7]\n"
    "Name=Lot 7\n"
    "Space=hsi\n"
    "Channel=0\n"
    "Operator=AB\n"
    "; cycles spread deviation\n"
    "Data1=5 0.760 0.05\n"
    "Data2=10 0.70 0.05\n"
    "Data3=20 0.62 0.04\n"
    "\n"
    "[Notes]\n"
    "Text=keep me\n"
    "\n"
    "[Calibration Old]\n"
    "Name=Old\n"
    "Space=RGB\n"
    "Channel=1\n"
    "Data1=10 0.3 0.02\n"
    "Data2=30 0.2 0.02\n"
    "\n"
    "; trailing\n"
    "[Printer]\n"
    "Port=3\n"
    "\n";

// Handing the same list over as before and after must write nothing at all. The value 0.760 would
// show a needless rewrite, since the program's own text for it is 0.76.
TEST(GumSections, AnUnchangedListLeavesEveryByte) {
    TIniFile ini = TIniFile::FromBytes(kSettings);
    const std::vector<TGumDraft> gums = ReadGumDrafts(ini);
    ASSERT_EQ(gums.size(), 2u);
    // The draft keeps the letter case of the file, so that saving does not turn hsi into HSI.
    EXPECT_EQ(gums[0].Space, "hsi");
    EXPECT_EQ(gums[0].Points[0], (TGumPoint{5, 0.76f, 0.05f}));
    // Sections are counted from 0 over the whole file, other sections included: General,
    // Calibration Lot 7, Notes, Calibration Old.
    EXPECT_EQ(gums[1].Section, 3u);
    WriteGumDrafts(ini, gums, gums);
    EXPECT_EQ(ini.ToBytes(), kSettings);
}

TEST(GumSections, ChangeOnlyWhatWasEditedAndKeepEverythingElse) {
    TIniFile ini = TIniFile::FromBytes(kSettings);
    const std::vector<TGumDraft> before = ReadGumDrafts(ini);
    std::vector<TGumDraft> after = before;
    // Lot 7: one point edited, one added; its other lines stay.
    after[0].Points[1].Spread = 0.69f;
    after[0].Points.push_back({40, 0.5f, 0.04f});
    // A copy placed right below it, a new gum first; "Old" deleted.
    TGumDraft copy = after[0];
    // Section ties a draft to the place it came from. The copy must give it up, or two drafts
    // would claim the section of Lot 7; without one it is written as a new section.
    copy.Section.reset();
    copy.Name = "Lot 7 copy";
    after.insert(after.begin() + 1, copy);
    after.insert(after.begin(), TGumDraft{"First", "RGB", 2, {{0, 0.5f, 0.1f}, {60, 0.25f, 0.05f}}, {}});
    // The list is now First, Lot 7, its copy and Old, so this removes Old.
    after.pop_back();
    WriteGumDrafts(ini, before, after);

    // Only the edited Data2 of Lot 7 is rewritten, and Data1 keeps its 0.760. The copy is written
    // afresh from its draft, so it has 0.76 and neither the Operator key nor the comment. New
    // sections take the numbers 1 and 2, and comments stay with the section they precede: the one
    // on lot 7 below the inserted gum, the trailing one above Printer.
    EXPECT_EQ(ini.ToBytes(),
              "; Settings of the lab\n"
              "[General]\n"
              "ColourSpace=HSI\n"
              "DefaultCycles=20\n"
              "\n"
              "[Calibration 1]\n"
              "Name=First\n"
              "Space=RGB\n"
              "Channel=2\n"
              "Data1=0 0.5 0.1\n"
              "Data2=60 0.25 0.05\n"
              "\n"
              "; lot 7, measured in 2023\n"
              "[Calibration Lot 7]\n"
              "Name=Lot 7\n"
              "Space=hsi\n"
              "Channel=0\n"
              "Operator=AB\n"
              "; cycles spread deviation\n"
              "Data1=5 0.760 0.05\n"
              "Data2=10 0.69 0.05\n"
              "Data3=20 0.62 0.04\n"
              "Data4=40 0.5 0.04\n"
              "\n"
              "[Calibration 2]\n"
              "Name=Lot 7 copy\n"
              "Space=hsi\n"
              "Channel=0\n"
              "Data1=5 0.76 0.05\n"
              "Data2=10 0.69 0.05\n"
              "Data3=20 0.62 0.04\n"
              "Data4=40 0.5 0.04\n"
              "\n"
              "[Notes]\n"
              "Text=keep me\n"
              "\n"
              "; trailing\n"
              "[Printer]\n"
              "Port=3\n"
              "\n");

    // What the program reads back is what was edited.
    TSettings settings;
    ReadSettings(ini, settings);
    ASSERT_EQ(settings.CalibrationGums.size(), 3u);
    // Space names are still as typed in the drafts, so GumOfDraft converts each one the way the
    // program would hold it before the two are compared.
    for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(settings.CalibrationGums[i], GumOfDraft(after[i], csHSI)) << i;
    std::vector<TGumDraft> reread = ReadGumDrafts(ini);
    // The places are cleared on both sides because they rightly differ: new drafts had none, and
    // Lot 7 has moved down by one section.
    for (std::size_t i = 0; i < 3; ++i) reread[i].Section.reset(), after[i].Section.reset();
    EXPECT_EQ(reread, after);
}

// Points are numbered anew from Data1: the one point left takes that line, Data2 and Data3 go, and
// the unknown key X keeps its place. Space, which the section lacked, is added after its last key
// and before the blank line.
TEST(GumSections, FewerPointsAndNewKeysStayInTheSection) {
    TIniFile ini =
        TIniFile::FromBytes("[Calibration A]\nName=A\nData1=5 1 1\nX=1\nData2=9 1 1\nData3=12 1 1\n\n[B]\nK=V\n\n");
    const std::vector<TGumDraft> before = ReadGumDrafts(ini);
    std::vector<TGumDraft> after = before;
    after[0].Points = {{9, 1, 1}};
    after[0].Space = "RGB";
    WriteGumDrafts(ini, before, after);
    EXPECT_EQ(ini.ToBytes(), "[Calibration A]\nName=A\nData1=9 1 1\nX=1\nSpace=RGB\n\n[B]\nK=V\n\n");

    // A file without gums takes the first at its end.
    TIniFile plain = TIniFile::FromBytes("[General]\nColourSpace=RGB\n\n");
    // With an empty list before, everything is new; having no gum to stand next to, the section
    // goes to the end of the file.
    WriteGumDrafts(plain, {}, {TGumDraft{"N", "RGB", 0, {{1, 2, 3}}, {}}});
    EXPECT_EQ(plain.ToBytes(),
              "[General]\nColourSpace=RGB\n\n[Calibration 1]\nName=N\nSpace=RGB\nChannel=0\nData1=1 2 3\n");
}

class FailingRename : public TFileStore {
protected:
    // Reports failure without touching either file, which imitates a disk or permission error at
    // the moment the new file should replace the old one.
    bool RenameOver(const fs::path&, const fs::path&) override { return false; }
};

// The steps build on one another: they share the file, the last content read and the list of gums,
// so a step moved elsewhere would start from another state.
TEST(GumFile, SavesWholeOrNotAtAllAndOnlyWhatReadsBackAsShown) {
    TTempDir dir;
    const fs::path file = dir / "mixalys.INI";
    WriteFileBytes(file, kSettings);
    TFileStore store;
    const TSettingsFileLocation location{file, file};
    TGumFileRead read = ReadGumFile(location, store);
    ASSERT_FALSE(read.Failure);

    // A changed gum that would read wrongly is refused; nothing is written.
    std::vector<TGumDraft> gums = read.Content.Gums;
    std::swap(gums[0].Points[0], gums[0].Points[1]);
    // The check comes before any writing. The swap gives cycles 10, 5, 20, and the message puts
    // the gum's name around the words of the problem: point 2 has 5 after 10.
    TGumFileSave save = SaveGumFile(location, read.Content, gums, store);
    ASSERT_TRUE(save.Failure);
    EXPECT_EQ(save.Failure->Text,
              Format(StrRes::GumRefusedFormat, {"Lot 7", Format(StrRes::GumOutOfOrderFormat, {2, 5, 10})}));
    EXPECT_EQ(ReadFileBytes(file), kSettings);

    // A failed write leaves the file as it was and says why.
    SortPointsByCycles(gums[0]);
    // Sorting undoes the swap, so this deviation is the only change and the gum passes the checks;
    // the failure that follows can then come only from the rename.
    gums[0].Points[0].StDev = 0.06f;
    FailingRename failing;
    save = SaveGumFile(location, read.Content, gums, failing);
    ASSERT_TRUE(save.Failure);
    // rfind from position 0 tests for a prefix: the message starts with the fixed words, and what
    // follows them is left open.
    EXPECT_EQ(save.Failure->Text.rfind(StrRes::GumsNotSaved, 0), 0u) << save.Failure->Text;
    EXPECT_EQ(ReadFileBytes(file), kSettings);

    // An untouched gum that reads wrongly does not stop the others.
    std::string bad = kSettings;
    // Only the gum Old spells its space as RGB in capitals, so the replacement hits that one; Lab
    // is a space that the checks refuse.
    bad.replace(bad.find("Space=RGB"), 9, "Space=Lab");
    WriteFileBytes(file, bad);
    // The file was just replaced, so it has to be read again; a save with the earlier content
    // would be turned down as a changed file.
    read = ReadGumFile(location, store);
    gums = read.Content.Gums;
    gums[0].Points[0].StDev = 0.06f;
    save = SaveGumFile(location, read.Content, gums, store);
    ASSERT_FALSE(save.Failure) << save.Failure->Text;
    // The edited line is written in the short form, 0.76, while its neighbour keeps the 0.70 typed
    // by hand.
    EXPECT_NE(ReadFileBytes(file).find("Data1=5 0.76 0.06\nData2=10 0.70 0.05\n"), std::string::npos);
    // Saved describes the file as it now stands, so an editor can go on from it without reading
    // again.
    EXPECT_EQ(save.Saved.Gums, ReadGumDrafts(TIniFile::FromBytes(ReadFileBytes(file))));

    // The file changed since it was read: nothing is written over that.
    WriteFileBytes(file, std::string(kSettings) + "[Added]\nBy=hand\n\n");
    gums[0].Points[0].StDev = 0.07f;
    save = SaveGumFile(location, read.Content, gums, store);
    ASSERT_TRUE(save.Failure);
    EXPECT_EQ(save.Failure->Text, Format(StrRes::GumsFileChangedFormat, {Utf8FromPath(file)}));
    EXPECT_EQ(ReadFileBytes(file), std::string(kSettings) + "[Added]\nBy=hand\n\n");
}

// ReadFrom and WriteTo differ here, and only the old directory is created, so the save has to make
// the missing directories of the new place itself.
TEST(GumFile, SettingsKeptInTheOldPlaceAreCarriedOverToTheUsersOwn) {
    TTempDir dir;
    const TSettingsFileLocation location{dir / "old" / "mixalys.INI", dir / "config" / "mixalys" / "mixalys.INI"};
    fs::create_directories(dir / "old");
    WriteFileBytes(location.ReadFrom, kSettings);
    TFileStore store;
    const TGumFileRead read = ReadGumFile(location, store);
    ASSERT_FALSE(read.Failure);
    // The content remembers the file it was really read from, not the one it will be written to.
    EXPECT_EQ(read.Content.File, location.ReadFrom);
    std::vector<TGumDraft> gums = read.Content.Gums;
    gums.erase(gums.begin());
    const TGumFileSave save = SaveGumFile(location, read.Content, gums, store);
    ASSERT_FALSE(save.Failure) << save.Failure->Text;
    // The old file is left exactly as it was; the edit appears in the new one alone, which also
    // receives the sections that have nothing to do with gums.
    EXPECT_EQ(ReadFileBytes(location.ReadFrom), kSettings);
    const std::string written = ReadFileBytes(location.WriteTo);
    EXPECT_EQ(written.find("Lot 7"), std::string::npos);
    EXPECT_NE(written.find("[Calibration Old]\nName=Old\n"), std::string::npos);
    EXPECT_NE(written.find("[Printer]\nPort=3\n"), std::string::npos);
}

// Position 0 of the box is no gum, so position 2 means before[1], which is B. A gum whose name is
// gone gives 0, not whatever gum now has its position: New stands where A was and is not selected.
TEST(CalibrationBox, KeepsTheSelectedGumByName) {
    const std::vector<TGumCalibrationData> before = {{"A", 0, 0, 0, {}, {}, {}}, {"B", 0, 0, 0, {}, {}, {}}};
    const std::vector<TGumCalibrationData> after = {{"New", 0, 0, 0, {}, {}, {}}, {"B", 0, 0, 0, {}, {}, {}}};
    EXPECT_EQ(CalibrationIndexAfterChange(before, 2, after), 2);
    EXPECT_EQ(CalibrationIndexAfterChange(before, 1, after), 0);  // A is gone
    EXPECT_EQ(CalibrationIndexAfterChange(before, 0, after), 0);
}

}  // namespace
}  // namespace mixalys
