/*
 * Checks how the settings file is located, read at start and written back at close. Parsing is
 * tried on text held in memory, through TIniFile::FromBytes and ReadSettings, while
 * ReadIniSettings and WriteIniSettings work on real files in a temporary folder; both return
 * nullopt on success and otherwise the message for the user. Present and With build the settings
 * that a read should give, and tables of cases feed the parameterised tests. A recurring rule is
 * that a close touches just the lines whose values differ and leaves gums, comments and line
 * endings as they were.
 */
#include "app/settings/Settings.h"

#include "common/StrRes.h"
#include "support/TestSupport.h"

#include <QIODevice>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <ostream>
#include <random>

namespace mixalys {

// GoogleTest finds PrintTo by argument-dependent lookup, so these overloads stand in mixalys
// itself, with the types they print, and not in the unnamed namespace below. Only the text is
// shown here: two messages that differ just in kind or button print alike.
void PrintTo(const TMessage& m, std::ostream* os) { *os << "\"" << m.Text << "\""; }

void PrintTo(const TSettingsFileLocation& l, std::ostream* os) {
    *os << "{read " << l.ReadFrom << ", write " << l.WriteTo << "}";
}

// The colour bytes are cast to int because a uint8_t would go to the stream as a character.
void PrintTo(const TGeneralSettings& g, std::ostream* os) {
    *os << "{Rescale " << g.RescaleImage << ", Erode " << g.ErodeForeground << ", Threshold " << g.ThresholdThumbnail
        << ", Space " << g.ColourSpace << ", Cycles \"" << g.ChewCyclesText << "\", Border " << int(g.BorderColour[0])
        << "," << int(g.BorderColour[1]) << "," << int(g.BorderColour[2]) << ", FullPath " << g.ExportFullPath << "}";
}

namespace {

namespace fs = std::filesystem;
using test::ReadFileBytes;
using test::TTempDir;
using test::WriteFileBytes;

TEST(BorderColourValues, ConvertBetweenColourValueAndStoredBytes) {
    using Triple = std::array<std::uint8_t, 3>;
    // A colour value has red in its lowest byte, then green, then blue, while the triple is stored
    // blue first. So 255, which is 0x0000FF, gives {0, 0, 255}.
    EXPECT_EQ(ColorToBGRTriple(255), (Triple{0, 0, 255}));  // red
    EXPECT_EQ(ColorToBGRTriple(0xFF0000), (Triple{255, 0, 0}));  // blue
    EXPECT_EQ(ColorToBGRTriple(0x7F123456), (Triple{0x12, 0x34, 0x56}));  // top byte ignored
    EXPECT_EQ(ColorToBGRTriple(-1), (Triple{255, 255, 255}));
    // The top byte 0x12 is dropped and the other three are reversed: 34 56 78 becomes 78 56 34.
    EXPECT_EQ(SwapRedBlue(0x12345678), 0x00785634);
    // The set top bit makes the argument negative; the result must still have a zero top byte,
    // with no sign carried down.
    EXPECT_EQ(SwapRedBlue(static_cast<std::int32_t>(0xFF0000FFu)), 0x00FF0000);
    EXPECT_EQ(BGRTripleToColor({255, 0, 0}), 16711680);  // pure blue as written to the file
    EXPECT_EQ(BGRTripleToColor({0x12, 0x34, 0x56}), 0x123456);
}

// Section General

// Present values that differ from every fixed default, so that a test sees
// which default a key falls back to.
TGeneralSettings Present() {
    TGeneralSettings g;
    g.RescaleImage = false;
    g.ErodeForeground = 3;
    g.ThresholdThumbnail = false;
    g.ColourSpace = csRGB;
    g.ChewCyclesText = "7";
    g.BorderColour = {1, 2, 3};
    g.ExportFullPath = true;
    return g;
}

// Builds what ReadSettings should give when it starts from Present. Four keys fall back to fixed
// defaults when they are missing or unusable, so they are reset here; the constriction, colour
// space and border colour keep the present 3, RGB and {1, 2, 3}. The change runs last and can
// override either kind. It is a plain function pointer, so the lambdas passed in cannot capture.
TGeneralSettings With(void (*change)(TGeneralSettings&)) {
    TGeneralSettings g = Present();
    g.RescaleImage = true;  // the fixed defaults
    g.ThresholdThumbnail = true;
    g.ChewCyclesText = "20";
    g.ExportFullPath = false;
    change(g);
    return g;
}

// The stream operator makes GoogleTest report a case by its name in place of a dump of its bytes.
struct GeneralCase {
    const char* name;
    const char* file;
    TGeneralSettings expected;
    friend std::ostream& operator<<(std::ostream& os, const GeneralCase& c) { return os << c.name; }
};

class GeneralSection : public ::testing::TestWithParam<GeneralCase> {};

TEST_P(GeneralSection, IsReadWithItsDefaults) {
    TSettings settings;
    settings.General = Present();
    ReadSettings(TIniFile::FromBytes(GetParam().file), settings);
    EXPECT_EQ(settings.General, GetParam().expected);
}

// Bad input is as much the subject here as good. A brush radius of 200 is cut to 60, and a panel
// width of -5 counts as 0. The border colour 99999999999 does not fit 32 bits and so leaves the
// present colour. Of two [General] sections the first ErodeForeground wins, 5 and not 7, and a key
// above the first section heading is not read at all.
INSTANTIATE_TEST_SUITE_P(
    Cases, GeneralSection,
    ::testing::Values(
        GeneralCase{"NoFile", "", With([](TGeneralSettings&) {})},
        GeneralCase{"AllKeys",
                    "[General]\nRescaleImage=0\nErodeForeground=11\nThresholdThumbnail=0\nColourSpace=Normalised RGB\n"
                    "DefaultCycles=15\nBorderColour=65280\nExportFullPath=1\nBrushRadius=12\nScaleBrush=1\n"
                    "ResultsPanelWidth=400\nProposeStrokes=1\nRecentStudy1=/s/b.csv\nRecentStudy2=/s/a.csv\n"
                    "TurnUpright=1\n",
                    [] {
                        // 65280 is 0xFF00, green at 255 with red and blue at 0, hence {0, 255, 0}.
                        // The members are given in the order of their declaration, so a field
                        // added in the middle of TGeneralSettings would shift the values behind
                        // it.
                        TGeneralSettings g{false, 11, false, csNormalisedRGB, "15", {0, 255, 0}, true, 12, true, 400, true,
                                           {"/s/b.csv", "/s/a.csv"}};
                        g.TurnUpright = true;
                        return g;
                    }()},
        GeneralCase{"BrushRadiusWithinItsRange", "[General]\nBrushRadius=200\nResultsPanelWidth=-5\n",
                    With([](TGeneralSettings& g) { g.BrushRadius = 60; })},
        GeneralCase{"NamesInAnyCase", "[general]\nRESCALEIMAGE=0\ncolourspace=ycbcr\n",
                    With([](TGeneralSettings& g) {
                        g.RescaleImage = false;
                        g.ColourSpace = csYCbCr;
                    })},
        GeneralCase{"UnknownColourSpaceKeepsThePresentOne", "[General]\nColourSpace=Lab\n",
                    With([](TGeneralSettings&) {})},
        GeneralCase{"AnyNonZeroIsTrue", "[General]\nRescaleImage=2\nThresholdThumbnail=-1\nExportFullPath=2\n",
                    With([](TGeneralSettings& g) { g.ExportFullPath = true; })},
        GeneralCase{"NegativeCycles", "[General]\nDefaultCycles=-5\n",
                    With([](TGeneralSettings& g) { g.ChewCyclesText = "-5"; })},
        GeneralCase{"HexadecimalIntegers", "[General]\nErodeForeground=0x0F\nDefaultCycles=$14\nBorderColour=0xFF0000\n",
                    With([](TGeneralSettings& g) {
                        // Both 0x and $ mark hexadecimal: 0x0F is 15, and $14 is 20, the text With
                        // already expects, so the cycles need no line of their own here.
                        g.ErodeForeground = 15;
                        g.BorderColour = {255, 0, 0};
                    })},
        GeneralCase{"BorderColourRed", "[General]\nBorderColour=255\n",
                    With([](TGeneralSettings& g) { g.BorderColour = {0, 0, 255}; })},
        GeneralCase{"RadiusOutsideTheList", "[General]\nErodeForeground=4\n",
                    With([](TGeneralSettings& g) { g.ErodeForeground = 4; })},
        GeneralCase{"UnreadableValuesTakeTheirDefaults",
                    "[General]\nRescaleImage=no\nErodeForeground=3 px\nThresholdThumbnail=\nColourSpace=\n"
                    "DefaultCycles=twenty\nBorderColour=99999999999\nExportFullPath=yes\n",
                    With([](TGeneralSettings&) {})},
        GeneralCase{"FirstOfDuplicateKeys", "[General]\nErodeForeground=5\n[General]\nErodeForeground=7\n",
                    With([](TGeneralSettings& g) { g.ErodeForeground = 5; })},
        GeneralCase{"KeysOutsideGeneralDoNotCount", "ErodeForeground=5\n[Other]\nErodeForeground=7\n",
                    With([](TGeneralSettings&) {})}),
    [](const auto& info) { return info.param.name; });

// Calibration gums

TGumCalibrationData Gum(std::string name, std::int32_t space, std::int32_t channel, std::vector<std::int32_t> cycles,
                        std::vector<float> means, std::vector<float> stdevs) {
    return {std::move(name), space, channel, 0, std::move(cycles), std::move(means), std::move(stdevs)};
}

TEST(CalibrationGums, AreReadFromEverySectionNamedCalibrationInFileOrder) {
    // The section and point prefixes are matched by case, unlike the names in General:
    // [calibration 2] is no gum and data3 is no point, so Gum A ends with two points. Spaces
    // before the equals sign and tabs between the numbers do no harm, and the value rgb is taken
    // in any case.
    const char* file =
        "[General]\n"
        "ColourSpace=YCbCr\n"
        "[Calibration 1]\n"
        "Name=Gum A\n"
        "Space=rgb\n"
        "Channel=2\n"
        "Data1=5 0.25 0.125\n"
        "Data2 =  10\t0.5   0.0625\n"
        "data3=99 9 9\n"
        "[calibration 2]\n"
        "Name=not a gum\n"
        "[Other]\n"
        "Data1=1 1 1\n"
        "[Calibration Lot 7]\n"
        "Data1=\n"
        "Data2=12\n"
        "Data3=10 0,25 0.125\n"
        "Data4=abc 1 1\n"
        "Data5=7 x 1\n"
        "Data6=1 2 3 4\n"
        "DataX=3 0.5 0.25\n"
        "[Calibration 1]\n"
        "Name=Gum B\n"
        "Space=Lab\n"
        "Channel=x\n";
    TSettings settings;
    // ReadSettings has to replace the list; if it appended, the stale gum would come first and the
    // count would be 4.
    settings.CalibrationGums.push_back(Gum("stale", 0, 0, {}, {}, {}));
    ReadSettings(TIniFile::FromBytes(file), settings);

    // A point is read as cycles, mean and deviation, and from the first number that cannot be read
    // the rest are 0. So "10 0,25 0.125" gives 10, 0, 0, losing even the readable 0.125, and "abc
    // 1 1" gives three zeros. "1 2 3 4" gives 1, 2, 3 with the surplus number dropped. Such points
    // are kept, and what follows Data need not be a number, so the second gum has seven.
    const std::vector<TGumCalibrationData> expected = {
        Gum("Gum A", csRGB, 2, {5, 10}, {0.25f, 0.5f}, {0.125f, 0.0625f}),
        // Defaults: the name "Generic" and the colour space read from General.
        Gum(StrRes::GenericGumName, csYCbCr, 0, {0, 12, 10, 0, 7, 1, 3}, {0, 0, 0, 0, 0, 2, 0.5f},
            {0, 0, 0, 0, 0, 3, 0.25f}),
        // A second section of the same name is a gum of its own, with no points.
        Gum("Gum B", csYCbCr, 0, {}, {}, {}),
    };
    // A wrong count ends the test here, before the loop can index past the end of the shorter
    // list.
    ASSERT_EQ(settings.CalibrationGums.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(settings.CalibrationGums[i], expected[i]) << "gum " << i;
}

// Reading and writing the file

class SettingsFile : public ::testing::Test {
protected:
    std::string Path() const { return (dir / "Mixalys.INI").string(); }
    std::string Contents() const { return ReadFileBytes(dir / "Mixalys.INI"); }
    std::vector<std::string> Listing() const { return test::FilesIn(dir.Path()); }
    // What the user is told when the file cannot be written, and why.
    std::optional<TMessage> NotSaved(const std::string& file, const std::string& reason) const {
        // Kind, button and full text are built together, so one comparison with the result of
        // WriteIniSettings covers them all.
        return TMessage{TMessageKind::Error, TMessageButton::Close,
                        std::string(StrRes::CouldNotSaveSettings) + "\n\"" + file + "\": " + reason};
    }

    TTempDir dir;
};

TEST_F(SettingsFile, MissingFileGivesTheDefaultsQuietly) {
    TSettings settings;
    settings.CalibrationGums.push_back(Gum("stale", 0, 0, {}, {}, {}));
    EXPECT_EQ(ReadIniSettings(Path(), settings), std::nullopt);
    // A missing file is an ordinary first start: there is no message, and whatever the settings
    // held before the call is wiped, the stale gum included.
    EXPECT_EQ(settings, TSettings{});
}

struct UnreadableCase {
    const char* name;
    void (*make)(const fs::path& file);
    const char* reason;
    friend std::ostream& operator<<(std::ostream& os, const UnreadableCase& c) { return os << c.name; }
};

// Joins the temporary folder of SettingsFile with a parameter. WithParamInterface adds the
// parameter alone; TestWithParam would bring in a second ::testing::Test base.
class UnreadableFile : public SettingsFile, public ::testing::WithParamInterface<UnreadableCase> {};

TEST_P(UnreadableFile, IsNamedWithItsReasonAndNeverWrittenOver) {
    GetParam().make(dir / "Mixalys.INI");
    // The folder case has no bytes to read, so before stays empty for it and the later comparison
    // is skipped.
    const std::string before = fs::is_regular_file(dir / "Mixalys.INI") ? Contents() : "";
    TSettings settings;
    settings.General = Present();
    settings.CalibrationGums.push_back(Gum("stale", 0, 0, {}, {}, {}));
    const std::string why = "The settings file \"" + Path() + "\" cannot be read: " + GetParam().reason +
                            ".\n\nThe default settings are used instead. The file is left as it is: nothing will "
                            "be written over it when Mixalys closes.";
    EXPECT_EQ(ReadIniSettings(Path(), settings), (TMessage{TMessageKind::Error, TMessageButton::Close, why}));
    // This is the result of reading an empty file over Present: an unreadable file falls back key
    // by key, not to a fresh TGeneralSettings.
    EXPECT_EQ(settings.General, With([](TGeneralSettings&) {}));
    EXPECT_TRUE(settings.CalibrationGums.empty());

    // Even a close that writes it regardless leaves it alone and says why.
    EXPECT_EQ(WriteIniSettings(Path(), TGeneralSettings{}), NotSaved(Path(), GetParam().reason));
    if (!before.empty()) {
        EXPECT_EQ(Contents(), before);
    }
    EXPECT_EQ(Listing(), std::vector<std::string>{"Mixalys.INI"});
}

INSTANTIATE_TEST_SUITE_P(
    Cases, UnreadableFile,
    ::testing::Values(
        UnreadableCase{"RandomBytes",
                       [](const fs::path& file) {
                           // The fixed seed gives the same bytes on each run, so the outcome does
                           // not hang on chance. Each 32-bit number is cut to its low byte.
                           std::mt19937 random(11);
                           std::string bytes(4096, '\0');
                           for (char& b : bytes) b = static_cast<char>(random());
                           // On one line, whose number is then known, below lines
                           // that read as settings.
                           std::replace(bytes.begin(), bytes.end(), '\n', ' ');
                           std::replace(bytes.begin(), bytes.end(), '\r', ' ');
                           WriteFileBytes(file, "[General]\nColourSpace=RGB\n" + bytes);
                       },
                       "it is not a text file (line 3 holds a control character)"},
        UnreadableCase{"NulByte",
                       [](const fs::path& file) {
                           // The explicit length is needed, as a string made from the plain
                           // literal would end at the NUL. It adds up as 16 bytes for the heading
                           // line, 8 for Name=Gum, then the NUL and the line break, 26 in all.
                           WriteFileBytes(file, std::string("[Calibration 1]\nName=Gum\0\n", 26));
                       },
                       "it is not a text file (line 2 holds a control character)"},
        UnreadableCase{"Folder", [](const fs::path& file) { fs::create_directory(file); }, "it is a folder, not a file"}),
    [](const auto& info) { return info.param.name; });

TEST_F(SettingsFile, NewFileHoldsSectionGeneral) {
    TGeneralSettings g;
    g.ErodeForeground = 4;
    g.ThresholdThumbnail = false;
    g.ColourSpace = csYCbCr;
    g.ChewCyclesText = "-5";
    g.BorderColour = {255, 0, 0};
    g.ExportFullPath = true;
    ASSERT_EQ(WriteIniSettings(Path(), g), std::nullopt);
    // A new file gets its keys in a fixed order. Blue at 255 is 255 * 65536 = 16711680, and the
    // radius 4 is written although the constriction box does not offer it. With no recent studies
    // set, no RecentStudy line appears.
    EXPECT_EQ(Contents(),
              "[General]\nRescaleImage=1\nErodeForeground=4\nThresholdThumbnail=0\nColourSpace=YCbCr\n"
              "DefaultCycles=-5\nBorderColour=16711680\nExportFullPath=1\nBrushRadius=7\nScaleBrush=0\nResultsPanelWidth=0\nProposeStrokes=0\nTurnUpright=0\n");
    EXPECT_EQ(Listing(), std::vector<std::string>{"Mixalys.INI"});
}

// Settings an earlier version kept in the current folder: the first close
// writes them, gums and all, as the user's own, in folders made for it; the
// old file stays as it was, and is no longer consulted.
TEST_F(SettingsFile, FirstCloseOfTheUsersOwnFileCarriesOverTheOneReadAtStart) {
    const fs::path old = dir / "work" / "mixalys.INI";
    const fs::path own = dir / "config" / "mixalys" / "mixalys.INI";
    const std::string oldBytes = "; lab PC\n[General]\nDefaultCycles=35\n\n[Calibration 1]\nName=Lab gum\nData1=10 0.3 0.02\n";
    fs::create_directories(old.parent_path());
    WriteFileBytes(old, oldBytes);
    TSettings settings;
    ASSERT_EQ(ReadIniSettings(old.string(), settings), std::nullopt);
    settings.General.ColourSpace = csRGB;
    // The settings go to own but are merged into the text of old, as own does not exist yet.
    // DefaultCycles keeps its place at the top, the missing keys follow it in their usual order,
    // and the blank line still separates the gum's section.
    ASSERT_EQ(WriteIniSettings({old, own}, settings.General), std::nullopt);
    EXPECT_EQ(ReadFileBytes(own),
              "; lab PC\n[General]\nDefaultCycles=35\nRescaleImage=1\nErodeForeground=0\nThresholdThumbnail=1\n"
              "ColourSpace=RGB\nBorderColour=0\nExportFullPath=0\nBrushRadius=7\nScaleBrush=0\nResultsPanelWidth=0\nProposeStrokes=0\nTurnUpright=0\n\n"
              "[Calibration 1]\nName=Lab gum\nData1=10 0.3 0.02\n");
    EXPECT_EQ(ReadFileBytes(old), oldBytes);

    // Own exists now, so it is the base of the second close. The gum put into old must not turn
    // up, which is why just Lab gum is expected below.
    WriteFileBytes(old, "[Calibration 2]\nName=Added later\n");
    settings.General.ColourSpace = csHSI;
    ASSERT_EQ(WriteIniSettings({old, own}, settings.General), std::nullopt);
    TSettings again;
    ASSERT_EQ(ReadIniSettings(own.string(), again), std::nullopt);
    EXPECT_EQ(again.General, settings.General);
    ASSERT_EQ(again.CalibrationGums.size(), 1u);
    EXPECT_EQ(again.CalibrationGums[0].name, "Lab gum");

    // An old file that became unreadable meanwhile is named, and nothing is written.
    fs::remove(own);
    WriteFileBytes(old, std::string("[General]\n\0", 11));
    EXPECT_EQ(WriteIniSettings({old, own}, settings.General),
              NotSaved(old.string(), "it is not a text file (line 2 holds a control character)"));
    EXPECT_FALSE(fs::exists(own));
}

TEST_F(SettingsFile, StartAndCloseKeepsGumsCommentsAndOddValues) {
    const std::string original =
        "; Lab settings - do not delete the gums\r\n"
        "[General]\r\n"
        "rescaleimage = 2\r\n"
        "ColourSpace=ycbcr\r\n"
        "ErodeForeground=4\r\n"
        "DefaultCycles=-5\r\n"
        "; gums measured in 2021, see lab book 4\r\n"
        "[Calibration 1]\r\n"
        "Name=Gum A\r\n"
        "  Data1 = 5 0.25 0.125  \r\n";
    WriteFileBytes(dir / "Mixalys.INI", original);

    // What the window does at start and at close.
    TSettings settings;
    ASSERT_EQ(ReadIniSettings(Path(), settings), std::nullopt);
    ProgramState state;
    ApplyGeneralSettings(settings.General, state);
    state.CalibrationGums = settings.CalibrationGums;
    EXPECT_EQ(state.ColourSpace, csYCbCr);
    EXPECT_EQ(state.ChewCyclesText, "-5");
    // 4 is not among the offered radii, so the box shows item 0, yet the state must keep 4. A
    // close that took the radius from the box would write another one over the user's.
    EXPECT_EQ(ConstrictionItemIndex(state.ErodeForeground), 0);
    EXPECT_EQ(state.ErodeForeground, 4);
    EXPECT_EQ(InitialCalibrationIndex(state.CalibrationGums.size()), 1);
    ASSERT_EQ(WriteIniSettings(Path(), GeneralSettingsOf(state)), std::nullopt);

    // Lines whose values read as what is written stay as the user wrote them.
    const std::string expected =
        "; Lab settings - do not delete the gums\r\n"
        "[General]\r\n"
        "rescaleimage = 2\r\n"
        "ColourSpace=ycbcr\r\n"
        "ErodeForeground=4\r\n"
        "DefaultCycles=-5\r\n"
        "ThresholdThumbnail=1\r\n"
        "BorderColour=0\r\n"
        "ExportFullPath=0\r\n"
        "BrushRadius=7\r\n"
        "ScaleBrush=0\r\n"
        "ResultsPanelWidth=0\r\n"
        "ProposeStrokes=0\r\nTurnUpright=0\r\n"
        "; gums measured in 2021, see lab book 4\r\n"
        "[Calibration 1]\r\n"
        "Name=Gum A\r\n"
        "  Data1 = 5 0.25 0.125  \r\n";
    // The line "rescaleimage = 2" stays because it reads as true, which is the value to be
    // written. New keys go after DefaultCycles, the last key of the section, and before the
    // comment that introduces the gums, and they take the CRLF endings of the rest of the file.
    EXPECT_EQ(Contents(), expected);

    // A second start and close changes nothing.
    TSettings again;
    ASSERT_EQ(ReadIniSettings(Path(), again), std::nullopt);
    EXPECT_EQ(again, settings);
    ASSERT_EQ(WriteIniSettings(Path(), again.General), std::nullopt);
    EXPECT_EQ(Contents(), expected);
}

TEST_F(SettingsFile, WrittenSettingsReadBackUnchanged) {
    WriteFileBytes(dir / "Mixalys.INI", "[Calibration 1]\nName=Gum A\nData1=5 0.25 0.125\n");
    for (std::int32_t space = csRGB; space <= csYCbCr; ++space) {
        // Each colour space brings another mix of values; for 1 they are false, 5, true, 1, "-1",
        // {1, 128, 255} and false. The file is written over on each pass, so every value also has
        // to replace an earlier one.
        TGeneralSettings g{space % 2 == 0, space * 5, space % 2 == 1, space, std::to_string(space - 2),
                           {static_cast<std::uint8_t>(space), 128, 255}, space % 2 == 0};
        ASSERT_EQ(WriteIniSettings(Path(), g), std::nullopt);
        TSettings read;
        ASSERT_EQ(ReadIniSettings(Path(), read), std::nullopt);
        EXPECT_EQ(read.General, g) << "colour space " << space;
        ASSERT_EQ(read.CalibrationGums.size(), 1u);
        // The gum has no Space key, so it follows the space just written to General. The
        // comparison relies on csRGB being 0, as csRGB + space then equals space.
        EXPECT_EQ(read.CalibrationGums[0], Gum("Gum A", csRGB + space, 0, {5}, {0.25f}, {0.125f}));
    }
}

struct CyclesCase {
    const char* name;
    const char* text;
    const char* oldGeneral;
    const char* expectedGeneral;
    friend std::ostream& operator<<(std::ostream& os, const CyclesCase& c) { return os << c.name; }
};

class CyclesOnClose : public ::testing::TestWithParam<CyclesCase> {};

// WriteGeneralSettings edits the parsed text. A usable number replaces an existing line in place,
// as 15 does for 3 at the top of the section, or is inserted in key order, as -5 is between
// ColourSpace and BorderColour. Other text leaves things alone: 3 survives "abc", and without an
// earlier line no DefaultCycles is written. That holds for 0x10 too, even though hexadecimal is
// accepted when reading.
TEST_P(CyclesOnClose, AreWrittenOnlyWhenTheyAreADecimalInteger) {
    TGeneralSettings g;
    g.ChewCyclesText = GetParam().text;
    TIniFile ini = TIniFile::FromBytes(GetParam().oldGeneral);
    WriteGeneralSettings(ini, g);
    EXPECT_EQ(ini.ToBytes(), GetParam().expectedGeneral);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CyclesOnClose,
    ::testing::Values(
        CyclesCase{"Integer", "15", "[General]\nDefaultCycles=3\n",
                   "[General]\nDefaultCycles=15\nRescaleImage=1\nErodeForeground=0\nThresholdThumbnail=1\n"
                   "ColourSpace=HSI\nBorderColour=0\nExportFullPath=0\nBrushRadius=7\nScaleBrush=0\nResultsPanelWidth=0\nProposeStrokes=0\nTurnUpright=0\n"},
        CyclesCase{"Negative", "-5", "",
                   "[General]\nRescaleImage=1\nErodeForeground=0\nThresholdThumbnail=1\nColourSpace=HSI\n"
                   "DefaultCycles=-5\nBorderColour=0\nExportFullPath=0\nBrushRadius=7\nScaleBrush=0\nResultsPanelWidth=0\nProposeStrokes=0\nTurnUpright=0\n"},
        CyclesCase{"TextKeepsTheEarlierValue", "abc", "[General]\nDefaultCycles=3\n",
                   "[General]\nDefaultCycles=3\nRescaleImage=1\nErodeForeground=0\nThresholdThumbnail=1\n"
                   "ColourSpace=HSI\nBorderColour=0\nExportFullPath=0\nBrushRadius=7\nScaleBrush=0\nResultsPanelWidth=0\nProposeStrokes=0\nTurnUpright=0\n"},
        CyclesCase{"EmptyStaysAbsent", "", "",
                   "[General]\nRescaleImage=1\nErodeForeground=0\nThresholdThumbnail=1\nColourSpace=HSI\n"
                   "BorderColour=0\nExportFullPath=0\nBrushRadius=7\nScaleBrush=0\nResultsPanelWidth=0\nProposeStrokes=0\nTurnUpright=0\n"},
        CyclesCase{"HexadecimalIsNotDecimal", "0x10", "",
                   "[General]\nRescaleImage=1\nErodeForeground=0\nThresholdThumbnail=1\nColourSpace=HSI\n"
                   "BorderColour=0\nExportFullPath=0\nBrushRadius=7\nScaleBrush=0\nResultsPanelWidth=0\nProposeStrokes=0\nTurnUpright=0\n"}),
    [](const auto& info) { return info.param.name; });

// Failures on close

class FailingStore : public TFileStore {
public:
    // One chosen step of a save fails while the others run through the real TFileStore, so the
    // code under test meets the failure with actual files on disk.
    enum TStep { Read, Write, Rename };
    explicit FailingStore(TStep step) : m_step(step) {}

    TFileReadResult ReadAll(const fs::path& path, std::string& bytes, std::string& reason) override {
        if (m_step != Read) return TFileStore::ReadAll(path, bytes, reason);
        // As when another program holds the file locked.
        reason = "Resource temporarily unavailable";
        return TFileReadResult::Failed;
    }

protected:
    void WriteBytes(TAtomicFile& out, std::string_view bytes) override {
        // The throw is how this step reports failure, unlike the other two, which do it through
        // their return value. Having half the bytes written first means there is a partly filled
        // file to be cleaned up.
        if (m_step != Write) return TFileStore::WriteBytes(out, bytes);
        // Part of the data reaches the disk, then the disk is full.
        TFileStore::WriteBytes(out, bytes.substr(0, bytes.size() / 2));
        throw EFileError(out.Target(), "No space left on device");
    }
    bool RenameOver(const fs::path& from, const fs::path& to) override {
        // For the Rename step the && stops before the base call, so the complete new file is not
        // moved into place and the old one must survive under its name.
        return m_step != Rename && TFileStore::RenameOver(from, to);
    }

private:
    TStep m_step;
};

struct FailureCase {
    const char* name;
    FailingStore::TStep step;
    const char* reason;
    friend std::ostream& operator<<(std::ostream& os, const FailureCase& c) { return os << c.name; }
};

class FailedClose : public SettingsFile, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(FailedClose, LeavesTheOldFileByteForByteAndSaysWhy) {
    const std::string original = "[General]\nRescaleImage=0\n\n[Calibration 1]\nName=Gum A\nData1=5 0.25 0.125\n";
    WriteFileBytes(dir / "Mixalys.INI", original);
    FailingStore store(GetParam().step);
    // This overload takes the store. Both paths are the same, so the file read for merging is also
    // the one to be replaced.
    EXPECT_EQ(WriteIniSettings(TSettingsFileLocation{Path(), Path()}, TGeneralSettings{}, store),
              NotSaved(Path(), GetParam().reason));
    EXPECT_EQ(Contents(), original);
    EXPECT_EQ(Listing(), std::vector<std::string>{"Mixalys.INI"}) << "no temporary file is left behind";
}

// An unreadable old file has to stop the close just as a failed write does: going on without its
// text would drop the gum section it holds.
INSTANTIATE_TEST_SUITE_P(
    Cases, FailedClose,
    ::testing::Values(FailureCase{"OldFileUnreadable", FailingStore::Read, "Resource temporarily unavailable"},
                      FailureCase{"WriteInterrupted", FailingStore::Write, "No space left on device"},
                      FailureCase{"RenameFails", FailingStore::Rename, "Input/output error"}),
    [](const auto& info) { return info.param.name; });

TEST_F(SettingsFile, FolderThatTakesNoFileIsReported) {
    // A plain file where the folder should be stops even the superuser.
    WriteFileBytes(dir / "folder", "not a folder");
    const std::string path = (dir / "folder" / "Mixalys.INI").string();
    const std::optional<TMessage> message = WriteIniSettings(path, TGeneralSettings{});
    ASSERT_TRUE(message.has_value());
    // rfind with position 0 tests just the start of the text. The reason after the path is not
    // pinned here, but the whole message is printed if the check fails.
    EXPECT_EQ(message->Text.rfind(std::string(StrRes::CouldNotSaveSettings) + "\n\"" + path + "\": ", 0), 0u)
        << message->Text;
    EXPECT_EQ(ReadFileBytes(dir / "folder"), "not a folder");
    EXPECT_EQ(Listing(), std::vector<std::string>{"folder"});
}

TEST_F(SettingsFile, FolderAtTheFilePathIsNotReplaced) {
    fs::create_directory(dir / "Mixalys.INI");
    WriteFileBytes(dir / "Mixalys.INI" / "inside", "x");
    EXPECT_EQ(WriteIniSettings(Path(), TGeneralSettings{}), NotSaved(Path(), StrRes::IsAFolder));
    EXPECT_TRUE(fs::is_directory(dir / "Mixalys.INI"));
    EXPECT_EQ(Listing(), std::vector<std::string>{"Mixalys.INI"});
}

// Values that cannot be used are told, key and value, with what is used
// instead; the file keeps them until the option is changed.
struct NotUsedCase {
    const char* name;
    const char* file;
    std::vector<std::string> told;
    friend std::ostream& operator<<(std::ostream& os, const NotUsedCase& c) { return os << c.name; }
};

class GeneralValuesNotUsed : public ::testing::TestWithParam<NotUsedCase> {};

TEST_P(GeneralValuesNotUsed, AreToldWithTheValueUsedInstead) {
    TSettings settings;
    EXPECT_EQ(ReadSettings(TIniFile::FromBytes(GetParam().file), settings), GetParam().told);
    // The read starts from the defaults, and each case holds either unusable values or ones equal
    // to their defaults, such as $14 for 20, so the settings must come out unchanged.
    EXPECT_EQ(settings.General, TGeneralSettings{});
}

// A value runs to the end of its line: "33 ; comment" is taken whole and is therefore no number,
// and quotes count as part of a colour space's name. A radius of -3 is a whole number and yet
// refused, so it is told with a reason of its own. The last case expects an empty list.
INSTANTIATE_TEST_SUITE_P(
    Cases, GeneralValuesNotUsed,
    ::testing::Values(
        NotUsedCase{"CommentAfterTheValue", "[General]\nDefaultCycles=33 ; comment\n",
                    {"[General] DefaultCycles=33 ; comment is not a whole number; 20 is used instead"}},
        NotUsedCase{"LettersForCycles", "[General]\nDefaultCycles=abc\n",
                    {"[General] DefaultCycles=abc is not a whole number; 20 is used instead"}},
        NotUsedCase{"QuotedColourSpace", "[General]\nColourSpace=\"RGB\"\n",
                    {"[General] ColourSpace=\"RGB\" is not RGB, Normalised RGB, HSI or YCbCr; HSI is used instead"}},
        NotUsedCase{"UnknownColourSpace", "[General]\nColourSpace=Lab\n",
                    {"[General] ColourSpace=Lab is not RGB, Normalised RGB, HSI or YCbCr; HSI is used instead"}},
        NotUsedCase{"NegativeConstriction", "[General]\nErodeForeground=-3\n",
                    {"[General] ErodeForeground=-3 is a negative radius; 0 is used instead"}},
        NotUsedCase{"EveryOneInTheOrderOfTheKeys", "[General]\nRescaleImage=yes\nBorderColour=red\nProposeStrokes=on\n",
                    {"[General] RescaleImage=yes is not a whole number; 1 is used instead",
                     "[General] BorderColour=red is not a whole number; 0 is used instead",
                     "[General] ProposeStrokes=on is not a whole number; 0 is used instead"}},
        NotUsedCase{"UsableValuesAreQuiet",
                    "[General]\nRescaleImage=1\nErodeForeground=0\nColourSpace=hsi\nDefaultCycles=$14\nBrushRadius=7\n",
                    {}}),
    [](const auto& info) { return info.param.name; });

TEST_F(SettingsFile, TheWindowIsToldOnceOfEveryValueNotUsed) {
    WriteFileBytes(dir / "Mixalys.INI", "[General]\nDefaultCycles=abc\nColourSpace=Lab\n");
    TSettings settings;
    std::vector<std::string> notUsed;
    ASSERT_EQ(ReadIniSettings(Path(), settings, &notUsed), std::nullopt);
    const auto message = SettingsNotUsedMessage(Path(), notUsed);
    ASSERT_TRUE(message);
    // The lines follow the order of the keys, not that of the file: ColourSpace is told first
    // although DefaultCycles stands above it.
    EXPECT_EQ(message->Text, "Some values of the settings file \"" + Path() +
                                 "\" cannot be used; others are used instead:\n"
                                 "[General] ColourSpace=Lab is not RGB, Normalised RGB, HSI or YCbCr; HSI is used "
                                 "instead\n"
                                 "[General] DefaultCycles=abc is not a whole number; 20 is used instead");
    // An empty list must give no message at all, not a heading with nothing under it.
    EXPECT_EQ(SettingsNotUsedMessage(Path(), {}), std::nullopt);
}

TEST_F(SettingsFile, CloseKeepsAValueNotUsedUntilItsOptionChanges) {
    const std::string original = "[General]\nDefaultCycles=33 ; comment\nColourSpace = Lab   \n";
    WriteFileBytes(dir / "Mixalys.INI", original);
    TSettings settings;
    ASSERT_EQ(ReadIniSettings(Path(), settings), std::nullopt);
    ASSERT_EQ(WriteIniSettings(Path(), settings.General), std::nullopt);
    // The settings now hold 20 and HSI, the values used instead. Reading these two lines gives the
    // same, so the close sees no change and leaves them. Just the first part is compared, since
    // the missing keys are added behind it.
    EXPECT_EQ(Contents().substr(0, original.size()), original);

    settings.General.ChewCyclesText = "25";
    ASSERT_EQ(WriteIniSettings(Path(), settings.General), std::nullopt);
    // 48 is the length of the three lines, 10 + 17 + 21. DefaultCycles has changed and so loses
    // its comment, while the ColourSpace line keeps even its trailing spaces.
    EXPECT_EQ(Contents().substr(0, 48), "[General]\nDefaultCycles=25\nColourSpace = Lab   \n");
}

// Where the file is

struct LocationCase {
    const char* name;
    const char* executable;
    std::vector<const char*> existing;
    const char* userFolder;  // "" when the system names none
    const char* readFrom;
    const char* writeTo;
    friend std::ostream& operator<<(std::ostream& os, const LocationCase& c) { return os << c.name; }
};

class SettingsLocation : public ::testing::TestWithParam<LocationCase> {};

TEST_P(SettingsLocation, FollowsTheProgramThenTheUserThenTheCurrentFolder) {
    const LocationCase& c = GetParam();
    // The lambda stands in for the disk: a path exists if the case lists it. Passing the folders
    // in as well keeps the result independent of the machine the test runs on.
    const TSettingsFileLocation got =
        LocateSettingsFile({c.executable, "/home/u/work", c.userFolder}, [&](const fs::path& p) {
            return std::find(c.existing.begin(), c.existing.end(), p.string()) != c.existing.end();
        });
    EXPECT_EQ(got.ReadFrom, fs::path(c.readFrom));
    EXPECT_EQ(got.WriteTo, fs::path(c.writeTo));
}

// kOwn has to remain kUser with mixalys.INI added, as the cases hand in the folder and expect the
// file.
constexpr const char* kUser = "/home/u/.config/mixalys";
constexpr const char* kOwn = "/home/u/.config/mixalys/mixalys.INI";

// Reading and writing part ways in one situation: a file found in the current folder is read, but
// the close writes to the user's own, which then comes first at the next start. When nothing
// exists both are the user's own, or the current folder's file if the system names no user folder.
// The name beside the program swaps just its last extension: mixalys.v2.bin gives mixalys.v2.INI,
// while the dot in /opt/m.v2 is left alone.
INSTANTIATE_TEST_SUITE_P(
    Cases, SettingsLocation,
    ::testing::Values(
        LocationCase{"BesideTheProgram", "/opt/mixalys/mixalys",
                     {"/opt/mixalys/mixalys.INI", kOwn, "/home/u/work/mixalys.INI"}, kUser,
                     "/opt/mixalys/mixalys.INI", "/opt/mixalys/mixalys.INI"},
        LocationCase{"TheUsersOwn", "/usr/bin/mixalys", {kOwn, "/home/u/work/mixalys.INI"}, kUser, kOwn, kOwn},
        LocationCase{"NoneAtAll", "/usr/bin/mixalys", {}, kUser, kOwn, kOwn},
        LocationCase{"OnlyInTheCurrentFolder", "/usr/bin/mixalys", {"/home/u/work/mixalys.INI"}, kUser,
                     "/home/u/work/mixalys.INI", kOwn},
        LocationCase{"NoUserFolder", "/usr/bin/mixalys", {}, "", "/home/u/work/mixalys.INI",
                     "/home/u/work/mixalys.INI"},
        // The name beside the program follows the program's.
        LocationCase{"ExtensionReplaced", "/opt/mixalys/Mixalys.exe", {"/opt/mixalys/Mixalys.INI"}, kUser,
                     "/opt/mixalys/Mixalys.INI", "/opt/mixalys/Mixalys.INI"},
        LocationCase{"OnlyTheLastExtension", "/opt/m.v2/mixalys.v2.bin", {"/opt/m.v2/mixalys.v2.INI"}, kUser,
                     "/opt/m.v2/mixalys.v2.INI", "/opt/m.v2/mixalys.v2.INI"},
        LocationCase{"DotInTheFolderOnly", "/opt/m.v2/mixalys", {"/opt/m.v2/mixalys.INI"}, kUser,
                     "/opt/m.v2/mixalys.INI", "/opt/m.v2/mixalys.INI"},
        LocationCase{"CurrentFolderFileNamedAsTheProgram", "/opt/mixalys/Mixalys.exe",
                     {"/home/u/work/Mixalys.INI"}, kUser, "/home/u/work/Mixalys.INI", kOwn}),
    [](const auto& info) { return info.param.name; });

TEST(SettingsLocation, AsksTheSystem) {
    TTempDir dir;
    fs::create_directories(dir / "bin");
    fs::create_directories(dir / "work");
    const fs::path previous = fs::current_path();
    const char* home = std::getenv("XDG_CONFIG_HOME");
    // The value is copied into a string because the pointer from getenv may no longer be valid
    // after setenv. nullopt records that the variable was not set at all, so that it can be unset
    // again at the end.
    const std::optional<std::string> previousHome = home ? std::optional<std::string>(home) : std::nullopt;
    // The current folder and the environment belong to the whole process, so both are put back
    // below; otherwise later tests would run with this test's folders.
    fs::current_path(dir / "work");
    setenv("XDG_CONFIG_HOME", (dir / "config").c_str(), 1);

    const fs::path exe = dir / "bin" / "prog";
    const fs::path own = dir / "config" / "mixalys" / "mixalys.INI";
    EXPECT_EQ(UserSettingsFolder(), dir / "config" / "mixalys");
    EXPECT_EQ(LocateSettingsFile(exe), (TSettingsFileLocation{own, own}));
    // An empty file is enough, since its existence alone counts here. The order of creation
    // matters: each new file outranks what was found before, first the one in the current folder,
    // for reading only, then the one beside the program, for both.
    WriteFileBytes(dir / "work" / "prog.INI", "");
    EXPECT_EQ(LocateSettingsFile(exe), (TSettingsFileLocation{dir / "work" / "prog.INI", own}));
    WriteFileBytes(dir / "bin" / "prog.INI", "");
    EXPECT_EQ(LocateSettingsFile(exe), (TSettingsFileLocation{dir / "bin" / "prog.INI", dir / "bin" / "prog.INI"}));

    fs::current_path(previous);
    if (previousHome) setenv("XDG_CONFIG_HOME", previousHome->c_str(), 1);
    else unsetenv("XDG_CONFIG_HOME");
}

TEST(StartSelection, CalibrationBoxSelectsTheFirstGum) {
    // The index is 0 without gums and otherwise 1, however many there are, so the gums in the box
    // count from 1.
    EXPECT_EQ(InitialCalibrationIndex(0), 0);
    EXPECT_EQ(InitialCalibrationIndex(1), 1);
    EXPECT_EQ(InitialCalibrationIndex(5), 1);
}

TEST(StartSelection, ConstrictionBoxSelectsTheRadiusOrNone) {
    for (std::size_t i = 0; i < ConstrictionRadii.size(); ++i)
        EXPECT_EQ(ConstrictionItemIndex(ConstrictionRadii[i]), static_cast<std::int32_t>(i));
    // A radius the box does not offer selects item 0, which is also the index of the first radius.
    // The index alone cannot tell the two apart, so the radius itself has to be kept in the state.
    for (const std::int32_t other : {4, -1, 16, INT32_MIN}) EXPECT_EQ(ConstrictionItemIndex(other), 0) << other;
}

}  // namespace
}  // namespace mixalys
