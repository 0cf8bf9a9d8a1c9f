/*
 * Checks how settings travel between the INI file, the structs in memory and the program's state.
 * General values and calibration gums are read from bytes with their fallbacks. Whole files are
 * then read and written through a temporary folder and a recording user interface, so that both
 * the bytes on disk and the messages to the user can be compared. A substitute file store breaks
 * one step of a save at a time to show that the old file survives. The last tests cover start-up
 * choices: which settings path is taken and which box entries are selected.
 */
#include "app/Settings.h"

#include "common/StrRes.h"
#include "support/TestSupport.h"

#include <QIODevice>

#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>

namespace mixalys {

// GoogleTest finds this by argument-dependent lookup, so it must stay in namespace mixalys,
// outside the unnamed namespace below. The border bytes are cast to int because a stream would
// print 8-bit values as characters.
void PrintTo(const TGeneralSettings& g, std::ostream* os) {
    *os << "{Rescale " << g.RescaleImage << ", Erode " << g.ErodeForeground << ", Threshold " << g.ThresholdThumbnail
        << ", Space " << g.ColourSpace << ", Cycles \"" << g.ChewCyclesText << "\", Border " << int(g.BorderColour[0])
        << "," << int(g.BorderColour[1]) << "," << int(g.BorderColour[2]) << "}";
}

namespace {

namespace fs = std::filesystem;
using test::ReadFileBytes;
using test::TMessageRecord;
using test::TRecordingUserInterface;
using test::TTempDir;
using test::WriteFileBytes;

// In a colour value red is the lowest byte and blue the third, while the stored triple runs blue,
// green, red. Thus 255, which is 0x0000FF, ends up in the last element.
TEST(BorderColourValues, ConvertBetweenColourValueAndStoredBytes) {
    using Triple = std::array<std::uint8_t, 3>;
    EXPECT_EQ(ColorToBGRTriple(255), (Triple{0, 0, 255}));  // red
    EXPECT_EQ(ColorToBGRTriple(0xFF0000), (Triple{255, 0, 0}));  // blue
    // 0x7F is dropped; 0x12 is blue, 0x34 green and 0x56 red, so the triple reads like the
    // hexadecimal digits.
    EXPECT_EQ(ColorToBGRTriple(0x7F123456), (Triple{0x12, 0x34, 0x56}));  // top byte ignored
    // All bits of -1 are set, so each of the three bytes is 255 and the sign plays no part.
    EXPECT_EQ(ColorToBGRTriple(-1), (Triple{255, 255, 255}));
    // The top byte 0x12 is cleared and the outer two of the remaining bytes change places: 34 56
    // 78 becomes 78 56 34.
    EXPECT_EQ(SwapRedBlue(0x12345678), 0x00785634);
    // The input is negative as a signed 32-bit number. The result must still be positive, with no
    // sign bits carried into the top byte.
    EXPECT_EQ(SwapRedBlue(static_cast<std::int32_t>(0xFF0000FFu)), 0x00FF0000);
    // 255 in the blue byte is 255 * 65536 = 16711680, the decimal form that the file tests below
    // expect.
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
    return g;
}

// Builds the outcome expected when keys are missing. Three fields go to fixed defaults, whereas
// ErodeForeground, ColourSpace and BorderColour stay as Present set them, because their fallback
// is the value already in the settings. The change is applied last, so it wins over both. A plain
// function pointer is enough as the lambdas capture nothing.
TGeneralSettings With(void (*change)(TGeneralSettings&)) {
    TGeneralSettings g = Present();
    g.RescaleImage = true;  // the fixed defaults
    g.ThresholdThumbnail = true;
    g.ChewCyclesText = "20";
    change(g);
    return g;
}

// One file text and the complete settings it must give. Since the whole struct is compared, a case
// also catches a key that disturbs another field. The stream operator makes GoogleTest print the
// case's name.
struct GeneralCase {
    const char* name;
    const char* file;
    TGeneralSettings expected;
    friend std::ostream& operator<<(std::ostream& os, const GeneralCase& c) { return os << c.name; }
};

class GeneralSection : public ::testing::TestWithParam<GeneralCase> {};

// The settings are filled before the read, because some fallbacks are the values found there.
// Starting from a fresh TSettings would hide the difference between a kept value and a fixed
// default.
TEST_P(GeneralSection, IsReadWithItsDefaults) {
    TSettings settings;
    settings.General = Present();
    ReadSettings(TIniFile::FromBytes(GetParam().file), settings);
    EXPECT_EQ(settings.General, GetParam().expected);
}

// An empty lambda means that the file gives nothing beyond the fallbacks: Lab is no known colour
// space, 99999999999 does not fit in 32 bits, and 2 and -1 both count as true, which is the
// default already. The last argument turns the case's name into part of the test's name, so it may
// hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, GeneralSection,
    ::testing::Values(
        GeneralCase{"NoFile", "", With([](TGeneralSettings&) {})},
        GeneralCase{"AllKeys",
                    "[General]\nRescaleImage=0\nErodeForeground=11\nThresholdThumbnail=0\nColourSpace=Normalised RGB\n"
                    "DefaultCycles=15\nBorderColour=65280\n",
                    [] {
                        // The values follow the member order of the struct. 65280 is 0x00FF00, so
                        // green, the middle byte, is 255 and the others are 0.
                        TGeneralSettings g{false, 11, false, csNormalisedRGB, "15", {0, 255, 0}};
                        return g;
                    }()},
        GeneralCase{"NamesInAnyCase", "[general]\nRESCALEIMAGE=0\ncolourspace=ycbcr\n",
                    With([](TGeneralSettings& g) {
                        // Section, key and colour space name are all matched without regard to
                        // case here.
                        g.RescaleImage = false;
                        g.ColourSpace = csYCbCr;
                    })},
        GeneralCase{"UnknownColourSpaceKeepsThePresentOne", "[General]\nColourSpace=Lab\n",
                    With([](TGeneralSettings&) {})},
        GeneralCase{"AnyNonZeroIsTrue", "[General]\nRescaleImage=2\nThresholdThumbnail=-1\n",
                    With([](TGeneralSettings&) {})},
        GeneralCase{"NegativeCycles", "[General]\nDefaultCycles=-5\n",
                    With([](TGeneralSettings& g) { g.ChewCyclesText = "-5"; })},
        GeneralCase{"HexadecimalIntegers", "[General]\nErodeForeground=0x0F\nDefaultCycles=$14\nBorderColour=0xFF0000\n",
                    With([](TGeneralSettings& g) {
                        // Both 0x and $ introduce hexadecimal: 0x0F is 15, and $14 is 20, the text
                        // that With has already set. 0xFF0000 is blue, hence 255 in the first
                        // byte.
                        g.ErodeForeground = 15;
                        g.BorderColour = {255, 0, 0};
                    })},
        GeneralCase{"BorderColourRed", "[General]\nBorderColour=255\n",
                    With([](TGeneralSettings& g) { g.BorderColour = {0, 0, 255}; })},
        GeneralCase{"RadiusOutsideTheList", "[General]\nErodeForeground=4\n",
                    With([](TGeneralSettings& g) { g.ErodeForeground = 4; })},
        GeneralCase{"UnreadableValuesTakeTheirDefaults",
                    "[General]\nRescaleImage=no\nErodeForeground=3 px\nThresholdThumbnail=\nColourSpace=\n"
                    "DefaultCycles=twenty\nBorderColour=99999999999\n",
                    With([](TGeneralSettings&) {})},
        GeneralCase{"FirstOfDuplicateKeys", "[General]\nErodeForeground=5\n[General]\nErodeForeground=7\n",
                    With([](TGeneralSettings& g) { g.ErodeForeground = 5; })},
        GeneralCase{"KeysOutsideGeneralDoNotCount", "ErodeForeground=5\n[Other]\nErodeForeground=7\n",
                    With([](TGeneralSettings&) {})}),
    [](const auto& info) { return info.param.name; });

// Calibration gums

TGumCalibrationData Gum(std::string name, std::int32_t space, std::int32_t channel, std::vector<std::int32_t> cycles,
                        std::vector<float> means, std::vector<float> stdevs) {
    // The three vectors run in parallel: element i of each describes one calibration point. The
    // fourth member is 0 in every gum built here.
    return {std::move(name), space, channel, 0, std::move(cycles), std::move(means), std::move(stdevs)};
}

TEST(CalibrationGums, AreReadFromEverySectionNamedCalibrationInFileOrder) {
    // The first section shows that the value of Space ignores case, while the lower-case key data3
    // and the lower-case section name are passed over. In Lot 7 each Data key gives a point, even
    // DataX or an empty one. A number that cannot be read becomes 0, as do those after it: "7 x 1"
    // gives 7, 0, 0 and "10 0,25 0.125" gives 10, 0, 0. A fourth number is ignored, so "1 2 3 4"
    // gives 1, 2, 3.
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
    // This gum must be gone afterwards: reading replaces the list and does not append to it.
    settings.CalibrationGums.push_back(Gum("stale", 0, 0, {}, {}, {}));
    ReadSettings(TIniFile::FromBytes(file), settings);

    // The fractions are sums of powers of two, so they are exact as floats and can be compared for
    // equality. Gum B has Space=Lab and Channel=x, neither readable, and so gets the space from
    // General and channel 0.
    const std::vector<TGumCalibrationData> expected = {
        Gum("Gum A", csRGB, 2, {5, 10}, {0.25f, 0.5f}, {0.125f, 0.0625f}),
        // Defaults: the name "Generic" and the colour space read from General.
        Gum(StrRes::GenericGumName, csYCbCr, 0, {0, 12, 10, 0, 7, 1, 3}, {0, 0, 0, 0, 0, 2, 0.5f},
            {0, 0, 0, 0, 0, 3, 0.25f}),
        // A second section of the same name is a gum of its own, with no points.
        Gum("Gum B", csYCbCr, 0, {}, {}, {}),
    };
    // The sizes must agree before the loop, which indexes both lists by the length of the expected
    // one.
    ASSERT_EQ(settings.CalibrationGums.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(settings.CalibrationGums[i], expected[i]) << "gum " << i;
}

// Reading and writing the file

class SettingsFile : public ::testing::Test {
protected:
    std::string Path() const { return (dir / "Mixalys.INI").string(); }
    std::string Contents() const { return ReadFileBytes(dir / "Mixalys.INI"); }
    std::vector<std::string> Listing() const { return test::FilesIn(dir.Path()); }
    // Expects no message and one busy period, switched on and then off. The whole recorded list is
    // compared, so call it after a single read or write.
    void ExpectSavedQuietly() {
        EXPECT_TRUE(ui.Messages.empty());
        EXPECT_EQ(ui.BusyChanges, (std::vector<bool>{true, false}));
    }
    // Expects exactly one error message with a Close button. The busy state must end on failure
    // too, otherwise the window would stay marked as busy.
    void ExpectFailureReported() {
        EXPECT_EQ(ui.Messages, (std::vector<TMessageRecord>{
                                   {TMessageKind::Error, TMessageButton::Close, StrRes::CouldNotSaveSettings}}));
        EXPECT_EQ(ui.BusyChanges, (std::vector<bool>{true, false}));
    }

    // GoogleTest builds a new fixture for each test, so every test starts with its own folder.
    // Listing relies on this when it looks for leftover files.
    TTempDir dir;
    TRecordingUserInterface ui;
};

// Neither a missing file nor one that cannot be read is an error for the user; the settings go
// back to a default TSettings.
TEST_F(SettingsFile, MissingOrUnreadableFileGivesTheDefaults) {
    TSettings settings;
    settings.CalibrationGums.push_back(Gum("stale", 0, 0, {}, {}, {}));
    ReadIniSettings(Path(), settings, ui);
    EXPECT_EQ(settings, TSettings{});
    ExpectSavedQuietly();

    // A folder under the file's name exists but cannot be read as a file. The stale gum is added
    // again so that the comparison proves a second reset.
    fs::create_directory(dir / "Mixalys.INI");
    settings.CalibrationGums.push_back(Gum("stale", 0, 0, {}, {}, {}));
    ReadIniSettings(Path(), settings, ui);
    EXPECT_EQ(settings, TSettings{});
}

TEST_F(SettingsFile, NewFileHoldsSectionGeneral) {
    TGeneralSettings g;
    g.ErodeForeground = 4;
    g.ThresholdThumbnail = false;
    g.ColourSpace = csYCbCr;
    g.ChewCyclesText = "-5";
    g.BorderColour = {255, 0, 0};
    ASSERT_TRUE(WriteIniSettings(Path(), g, ui));
    // Without an old file the keys come in the writer's own order, followed by a blank line. Blue
    // 255 is written as 16711680.
    EXPECT_EQ(Contents(),
              "[General]\nRescaleImage=1\nErodeForeground=4\nThresholdThumbnail=0\nColourSpace=YCbCr\n"
              "DefaultCycles=-5\nBorderColour=16711680\n\n");
    ExpectSavedQuietly();
    // The finished file must be alone in the folder, with no temporary file beside it.
    EXPECT_EQ(Listing(), std::vector<std::string>{"Mixalys.INI"});
}

TEST_F(SettingsFile, StartAndCloseKeepsGumsCommentsAndOddValues) {
    // The odd values are deliberate: 2 for a flag, a lower-case colour space, a radius outside the
    // list, negative cycles, and spaces around the equals sign. ThresholdThumbnail and
    // BorderColour are absent.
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
    ReadIniSettings(Path(), settings, ui);
    ProgramState state;
    ApplyGeneralSettings(settings.General, state);
    state.CalibrationGums = settings.CalibrationGums;
    EXPECT_EQ(state.ColourSpace, csYCbCr);
    EXPECT_EQ(state.ChewCyclesText, "-5");
    // Radius 4 has no entry, so the box shows item 0 while the state keeps 4. Writing from the
    // state, and not from the box, is what preserves ErodeForeground=4.
    EXPECT_EQ(ConstrictionItemIndex(state.ErodeForeground), 0);
    EXPECT_EQ(state.ErodeForeground, 4);
    EXPECT_EQ(InitialCalibrationIndex(state.CalibrationGums.size()), 1);
    ASSERT_TRUE(WriteIniSettings(Path(), GeneralSettingsOf(state), ui));

    // Existing keys keep their place and spelling and take the new value, so 2 becomes 1 and ycbcr
    // becomes YCbCr. The two absent keys are added at the end of General. Line ends and comments
    // stay, the spaces around keys and values go, and each section ends with a blank line.
    const std::string expected =
        "; Lab settings - do not delete the gums\r\n"
        "[General]\r\n"
        "rescaleimage=1\r\n"
        "ColourSpace=YCbCr\r\n"
        "ErodeForeground=4\r\n"
        "DefaultCycles=-5\r\n"
        "ThresholdThumbnail=1\r\n"
        "BorderColour=0\r\n"
        "\r\n"
        "; gums measured in 2021, see lab book 4\r\n"
        "[Calibration 1]\r\n"
        "Name=Gum A\r\n"
        "Data1=5 0.25 0.125\r\n"
        "\r\n";
    EXPECT_EQ(Contents(), expected);

    // A second start and close changes nothing.
    TSettings again;
    // The first save settled the layout. From here on, reading must give equal settings and
    // writing must give the same bytes, or the file would drift with each run.
    ReadIniSettings(Path(), again, ui);
    EXPECT_EQ(again, settings);
    ASSERT_TRUE(WriteIniSettings(Path(), again.General, ui));
    EXPECT_EQ(Contents(), expected);
    EXPECT_TRUE(ui.Messages.empty());
}

// The file starts with a gum and no General, so each write must also carry the foreign section
// through unchanged.
TEST_F(SettingsFile, WrittenSettingsReadBackUnchanged) {
    WriteFileBytes(dir / "Mixalys.INI", "[Calibration 1]\nName=Gum A\nData1=5 0.25 0.125\n");
    for (std::int32_t space = csRGB; space <= csYCbCr; ++space) {
        // Every field varies with the colour space. For space 1 this is false, radius 2, true,
        // cycles "-1" and border 1, 128, 255; the two flags are opposites, so swapping them would
        // show.
        TGeneralSettings g{space % 2 == 0, space * 5 - 3, space % 2 == 1, space, std::to_string(space - 2),
                           {static_cast<std::uint8_t>(space), 128, 255}};
        ASSERT_TRUE(WriteIniSettings(Path(), g, ui));
        TSettings read;
        ReadIniSettings(Path(), read, ui);
        EXPECT_EQ(read.General, g) << "colour space " << space;
        ASSERT_EQ(read.CalibrationGums.size(), 1u);
        // The gum names no space of its own, so it takes the one just written to General.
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

// Works on an INI file in memory, with no disk or user interface involved. All fields but the
// cycles keep their defaults, which is why the other five lines have the same values in each
// expected text.
TEST_P(CyclesOnClose, AreWrittenOnlyWhenTheyAreADecimalInteger) {
    TGeneralSettings g;
    g.ChewCyclesText = GetParam().text;
    TIniFile ini = TIniFile::FromBytes(GetParam().oldGeneral);
    WriteGeneralSettings(ini, g);
    EXPECT_EQ(ini.ToBytes(), GetParam().expectedGeneral);
}

// A key that exists is rewritten in place and the missing ones follow it, so DefaultCycles comes
// first where the old text had it. Text that is no decimal integer leaves the key alone: "abc"
// keeps the earlier 3, and with no earlier key none is created. 0x10 is refused here although the
// reader accepts hexadecimal.
INSTANTIATE_TEST_SUITE_P(
    Cases, CyclesOnClose,
    ::testing::Values(
        CyclesCase{"Integer", "15", "[General]\nDefaultCycles=3\n",
                   "[General]\nDefaultCycles=15\nRescaleImage=1\nErodeForeground=0\nThresholdThumbnail=1\n"
                   "ColourSpace=HSI\nBorderColour=0\n\n"},
        CyclesCase{"Negative", "-5", "",
                   "[General]\nRescaleImage=1\nErodeForeground=0\nThresholdThumbnail=1\nColourSpace=HSI\n"
                   "DefaultCycles=-5\nBorderColour=0\n\n"},
        CyclesCase{"TextKeepsTheEarlierValue", "abc", "[General]\nDefaultCycles=3\n",
                   "[General]\nDefaultCycles=3\nRescaleImage=1\nErodeForeground=0\nThresholdThumbnail=1\n"
                   "ColourSpace=HSI\nBorderColour=0\n\n"},
        CyclesCase{"EmptyStaysAbsent", "", "",
                   "[General]\nRescaleImage=1\nErodeForeground=0\nThresholdThumbnail=1\nColourSpace=HSI\n"
                   "BorderColour=0\n\n"},
        CyclesCase{"HexadecimalIsNotDecimal", "0x10", "",
                   "[General]\nRescaleImage=1\nErodeForeground=0\nThresholdThumbnail=1\nColourSpace=HSI\n"
                   "BorderColour=0\n\n"}),
    [](const auto& info) { return info.param.name; });

// Failures on close

class FailingStore : public TFileStore {
public:
    // The one step of a save that is to fail; the other steps go to the real TFileStore.
    enum TStep { Read, Write, Rename };
    explicit FailingStore(TStep step) : m_step(step) {}

    // Failed has to stop the save. If the writer went on as though there were no old file, the
    // gums in it would be lost.
    TFileReadResult ReadAll(const fs::path& path, std::string& bytes) override {
        // As when another program holds the file locked.
        return m_step == Read ? TFileReadResult::Failed : TFileStore::ReadAll(path, bytes);
    }

protected:
    bool WriteBytes(TAtomicFile& out, std::string_view bytes) override {
        if (m_step != Write) return TFileStore::WriteBytes(out, bytes);
        // Part of the data reaches the disk, then the disk is full.
        TFileStore::WriteBytes(out, bytes.substr(0, bytes.size() / 2));
        return false;
    }
    // With Rename chosen the base class is not called, so the complete temporary file is still
    // there for the save to clean up.
    bool RenameOver(const fs::path& from, const fs::path& to) override {
        return m_step != Rename && TFileStore::RenameOver(from, to);
    }

private:
    TStep m_step;
};

struct FailureCase {
    const char* name;
    FailingStore::TStep step;
    friend std::ostream& operator<<(std::ostream& os, const FailureCase& c) { return os << c.name; }
};

// Takes the parameter through WithParamInterface, as SettingsFile already derives from
// ::testing::Test and TestWithParam would bring in a second copy of that base.
class FailedClose : public SettingsFile, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(FailedClose, LeavesTheOldFileByteForByte) {
    // RescaleImage=0 differs from the default that is being saved, so a save that went through
    // would show in the bytes.
    const std::string original = "[General]\nRescaleImage=0\n\n[Calibration 1]\nName=Gum A\nData1=5 0.25 0.125\n";
    WriteFileBytes(dir / "Mixalys.INI", original);
    FailingStore store(GetParam().step);
    EXPECT_FALSE(WriteIniSettings(Path(), TGeneralSettings{}, ui, store));
    EXPECT_EQ(Contents(), original);
    EXPECT_EQ(Listing(), std::vector<std::string>{"Mixalys.INI"}) << "no temporary file is left behind";
    ExpectFailureReported();
}

INSTANTIATE_TEST_SUITE_P(Cases, FailedClose,
                         ::testing::Values(FailureCase{"OldFileUnreadable", FailingStore::Read},
                                           FailureCase{"WriteInterrupted", FailingStore::Write},
                                           FailureCase{"RenameFails", FailingStore::Rename}),
                         [](const auto& info) { return info.param.name; });

TEST_F(SettingsFile, FolderThatTakesNoFileIsReported) {
    // A plain file where the folder should be stops even the superuser.
    WriteFileBytes(dir / "folder", "not a folder");
    EXPECT_FALSE(WriteIniSettings((dir / "folder" / "Mixalys.INI").string(), TGeneralSettings{}, ui));
    ExpectFailureReported();
    EXPECT_EQ(ReadFileBytes(dir / "folder"), "not a folder");
    EXPECT_EQ(Listing(), std::vector<std::string>{"folder"});
}

// The save must fail without removing the folder or leaving a temporary file next to it.
TEST_F(SettingsFile, FolderAtTheFilePathIsNotReplaced) {
    fs::create_directory(dir / "Mixalys.INI");
    WriteFileBytes(dir / "Mixalys.INI" / "inside", "x");
    EXPECT_FALSE(WriteIniSettings(Path(), TGeneralSettings{}, ui));
    ExpectFailureReported();
    EXPECT_TRUE(fs::is_directory(dir / "Mixalys.INI"));
    EXPECT_EQ(Listing(), std::vector<std::string>{"Mixalys.INI"});
}

// Start-up rules

struct PathCase {
    // The paths need not exist on the test machine, because existsBesideIt is the answer given in
    // place of a look at the disk.
    const char* name;
    const char* executable;
    bool existsBesideIt;
    const char* expected;
    friend std::ostream& operator<<(std::ostream& os, const PathCase& c) { return os << c.name; }
};

class SettingsPath : public ::testing::TestWithParam<PathCase> {};

// The lambda records each path it is asked about. One question is allowed, and it must concern the
// executable's own folder.
TEST_P(SettingsPath, IsBesideTheExecutableOrInTheCurrentFolder) {
    const PathCase& c = GetParam();
    std::vector<fs::path> asked;
    const std::string got = SettingsFilePath(c.executable, [&](const fs::path& p) {
        asked.push_back(p);
        return c.existsBesideIt;
    });
    EXPECT_EQ(got, c.expected);
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].parent_path(), fs::path(c.executable).parent_path());
}

// The part after the last dot of the file name is replaced, so mixalys.v2.bin becomes
// mixalys.v2.INI; a dot in the folder's name does not count. If no such file exists, the result is
// the bare name, which is relative to the current folder.
INSTANTIATE_TEST_SUITE_P(
    Cases, SettingsPath,
    ::testing::Values(PathCase{"NoExtensionExists", "/opt/mixalys/mixalys", true, "/opt/mixalys/mixalys.INI"},
                      PathCase{"ExtensionReplaced", "/opt/mixalys/Mixalys.exe", true, "/opt/mixalys/Mixalys.INI"},
                      PathCase{"OnlyTheLastExtension", "/opt/m.v2/mixalys.v2.bin", true, "/opt/m.v2/mixalys.v2.INI"},
                      PathCase{"DotInTheFolderOnly", "/opt/m.v2/mixalys", true, "/opt/m.v2/mixalys.INI"},
                      PathCase{"AbsentGivesTheBareName", "/opt/mixalys/Mixalys.exe", false, "Mixalys.INI"}),
    [](const auto& info) { return info.param.name; });

TEST(SettingsPath, UsesTheRealFileSystemByDefault) {
    TTempDir dir;
    const fs::path exe = dir / "prog";
    EXPECT_EQ(SettingsFilePath(exe), "prog.INI");
    // An empty file is enough, since existence alone decides.
    WriteFileBytes(dir / "prog.INI", "");
    EXPECT_EQ(SettingsFilePath(exe), (dir / "prog.INI").string());
}

// The index counts from 1, with 0 for no gum, so any non-empty list selects 1.
TEST(StartSelection, CalibrationBoxSelectsTheFirstGum) {
    EXPECT_EQ(InitialCalibrationIndex(0), 0);
    EXPECT_EQ(InitialCalibrationIndex(1), 1);
    EXPECT_EQ(InitialCalibrationIndex(5), 1);
}

// Item 0 is the answer for the first listed radius and also for any radius not listed. The index
// alone therefore cannot give the radius back.
TEST(StartSelection, ConstrictionBoxSelectsTheRadiusOrNone) {
    for (std::size_t i = 0; i < ConstrictionRadii.size(); ++i)
        EXPECT_EQ(ConstrictionItemIndex(ConstrictionRadii[i]), static_cast<std::int32_t>(i));
    for (const std::int32_t other : {4, -1, 16, INT32_MIN}) EXPECT_EQ(ConstrictionItemIndex(other), 0) << other;
}

}  // namespace
}  // namespace mixalys
