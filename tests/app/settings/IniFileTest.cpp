/*
 * Pins how INI text is parsed, looked up, changed and written back, and how the file store
 * replaces a file on disk. The in-memory tests build a TIniFile from raw bytes, look values up or
 * write some, and compare ToBytes with the exact bytes expected; several read the result back to
 * show that nothing is lost at the next load. Tables of named cases feed the parameterized tests,
 * one row per run. The store tests work on real files in a temporary folder and check the folder's
 * contents as well, so that a file left behind by a replacement would show.
 */
#include "app/settings/IniFile.h"

#include "common/StrRes.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <ostream>
#include <random>

#include <unistd.h>

namespace mixalys {
namespace {

namespace fs = std::filesystem;
using test::ReadFileBytes;
using test::TTempDir;
using test::WriteFileBytes;

// Integers

struct IntegerCase {
    // Becomes the last part of the test's name through the lambda given to the suite, so it has to
    // be unique in its table and made of letters, digits and underscores.
    const char* name;
    const char* text;
    // Holds no value where the text has to be refused as a whole, as opposed to being read up to
    // the first odd character.
    std::optional<std::int32_t> expected;
    // GoogleTest prints the parameter of a failing case through this operator; without it the
    // message would show the raw bytes of the struct.
    friend std::ostream& operator<<(std::ostream& os, const IntegerCase& c) { return os << c.name; }
};

// Carries no state. The fixture exists so that TEST_P can reach its row through GetParam.
class IniIntegers : public ::testing::TestWithParam<IntegerCase> {};

TEST_P(IniIntegers, ReadAsDecimalOrHexadecimal) {
    EXPECT_EQ(ParseIniInteger(GetParam().text), GetParam().expected);
}

// Decimal text has to fit the signed 32-bit range: 2147483647 is read, one more is refused and not
// wrapped. Hexadecimal text is taken as a 32-bit pattern instead, so $FFFFFFFF is -1, while
// 0x100000000 needs a 33rd bit and is refused. $FF0000 gives 255 * 65536 = 16711680. A sign is
// accepted before decimal digits but not before a hexadecimal prefix.
INSTANTIATE_TEST_SUITE_P(
    Cases, IniIntegers,
    ::testing::Values(IntegerCase{"Plain", "12", 12}, IntegerCase{"Negative", "-5", -5}, IntegerCase{"Plus", "+7", 7},
                      IntegerCase{"LeadingZeros", "007", 7}, IntegerCase{"Largest", "2147483647", INT32_MAX},
                      IntegerCase{"Smallest", "-2147483648", INT32_MIN},
                      IntegerCase{"TooLarge", "2147483648", std::nullopt},
                      IntegerCase{"FarTooLarge", "99999999999999999999999", std::nullopt},
                      IntegerCase{"HexSmallX", "0x1F", 31}, IntegerCase{"HexCapitalX", "0X1f", 31},
                      IntegerCase{"HexDollar", "$FF0000", 16711680},
                      IntegerCase{"HexAllBitsIsMinusOne", "$FFFFFFFF", -1},
                      IntegerCase{"HexBeyond32Bits", "0x100000000", std::nullopt},
                      IntegerCase{"HexPrefixOnly", "0x", std::nullopt}, IntegerCase{"DollarOnly", "$", std::nullopt},
                      IntegerCase{"SignBeforeHex", "-0x5", std::nullopt}, IntegerCase{"Empty", "", std::nullopt},
                      IntegerCase{"SignOnly", "-", std::nullopt}, IntegerCase{"Word", "abc", std::nullopt},
                      IntegerCase{"TrailingText", "12abc", std::nullopt},
                      IntegerCase{"InnerBlank", "1 2", std::nullopt},
                      IntegerCase{"Fraction", "1.5", std::nullopt}),
    [](const auto& info) { return info.param.name; });

// A plain TEST may share the name with the parameterized suite, because the latter is registered
// with the prefix "Cases/".
TEST(IniIntegers, DecimalOnlyRefusesHexadecimal) {
    EXPECT_EQ(ParseDecimalInteger("-5"), -5);
    EXPECT_EQ(ParseDecimalInteger("0x10"), std::nullopt);
    EXPECT_EQ(ParseDecimalInteger("$10"), std::nullopt);
    // Blanks are not skipped here, so a caller has to trim the text first.
    EXPECT_EQ(ParseDecimalInteger(" 12"), std::nullopt);
}

// Fractional numbers

struct NumberCase {
    const char* name;
    const char* text;
    // Compared exactly, not within a tolerance: the parser has to give the same float as the
    // compiler does for the literal, for example 0.1f for "0.1".
    std::optional<float> expected;
    friend std::ostream& operator<<(std::ostream& os, const NumberCase& c) { return os << c.name; }
};

class SettingsNumbers : public ::testing::TestWithParam<NumberCase> {};

TEST_P(SettingsNumbers, UseAPointAndNoGroupSeparators) {
    EXPECT_EQ(ParseSettingsNumber(GetParam().text), GetParam().expected);
}

// Digits may be missing on one side of the point but not on both, and an exponent needs digits
// before and after its letter. "1e39" lies above the largest float, about 3.4e38, and is refused
// where a plain conversion might give infinity; "inf" and "nan" are refused too. A comma is not
// accepted in either role, so "0,25" does not turn into 0 or 25.
INSTANTIATE_TEST_SUITE_P(
    Cases, SettingsNumbers,
    ::testing::Values(NumberCase{"Fraction", "0.25", 0.25f}, NumberCase{"Integer", "3", 3.0f},
                      NumberCase{"Negative", "-1.5", -1.5f}, NumberCase{"Plus", "+0.5", 0.5f},
                      NumberCase{"Exponent", "-1.5e2", -150.0f}, NumberCase{"NegativeExponent", "25E-2", 0.25f},
                      NumberCase{"NoIntegerPart", ".5", 0.5f}, NumberCase{"NoFractionPart", "5.", 5.0f},
                      NumberCase{"RoundedToFloat", "0.1", 0.1f}, NumberCase{"Comma", "0,25", std::nullopt},
                      NumberCase{"GroupSeparator", "1,000.5", std::nullopt},
                      NumberCase{"PointOnly", ".", std::nullopt}, NumberCase{"ExponentOnly", "e5", std::nullopt},
                      NumberCase{"EmptyExponent", "1e", std::nullopt}, NumberCase{"Infinity", "inf", std::nullopt},
                      NumberCase{"NotANumber", "nan", std::nullopt}, NumberCase{"Hex", "0x10", std::nullopt},
                      NumberCase{"BeyondFloat", "1e39", std::nullopt}, NumberCase{"Empty", "", std::nullopt},
                      NumberCase{"TwoSigns", "+-1", std::nullopt}),
    [](const auto& info) { return info.param.name; });

TEST(IniTokens, SplitAtRunsOfBlanksAndControlCharacters) {
    using V = std::vector<std::string_view>;
    // The bytes 01 and 7F stand within a run of blanks and add no empty tokens; neither do the
    // blanks at both ends.
    EXPECT_EQ(SplitAtBlanks("  5\t0.25 \x01\x7F 0.125  "), (V{"5", "0.25", "0.125"}));
    // An octal escape takes at most three digits, so "\0002" is a NUL followed by the character 2.
    // The length 3 is given because a view made from the bare literal would end at the NUL.
    EXPECT_EQ(SplitAtBlanks(std::string_view("1\0002", 3)), (V{"1", "2"}));
    EXPECT_EQ(SplitAtBlanks(" \t "), V{});
    EXPECT_EQ(SplitAtBlanks(""), V{});
}

// Reading

TEST(IniLookup, NamesIgnoreCaseAndBlanksButKeepTheirSpelling) {
    // Blanks are trimmed inside the brackets, before the key and on both sides of the value, while
    // the blank within "calibration 2" belongs to the name. The first equals sign ends the key, so
    // Path has the value "a=b".
    const TIniFile ini = TIniFile::FromBytes(
        "  [ General ]  \n"
        "\tRescaleImage  =  2 \n"
        "empty=\n"
        "Path=a=b\n"
        "[calibration 2]\n"
        "Name=x\n");
    EXPECT_EQ(ini.FindValue("GENERAL", "rescaleimage"), "2");
    // A key without text is present and gives an empty string; a missing key gives no value.
    // Callers can tell the two apart.
    EXPECT_EQ(ini.FindValue("general", "EMPTY"), "");
    EXPECT_EQ(ini.FindValue("General", "Path"), "a=b");
    EXPECT_EQ(ini.FindValue("General", "Missing"), std::nullopt);
    EXPECT_EQ(ini.FindValue("Calibration 2", "name"), "x");
    EXPECT_EQ(ini.SectionNames(), (std::vector<std::string>{"General", "calibration 2"}));
    // The index is the section's position in the file, counted from 0. Keys come in file order
    // with the spelling of the file, though lookups ignore case.
    EXPECT_EQ(ini.SectionKeys(0),
              (std::vector<TIniKey>{{"RescaleImage", "2"}, {"empty", ""}, {"Path", "a=b"}}));
    EXPECT_EQ(ini.ReadInteger("General", "RescaleImage", 7), 2);
    // An empty value is no integer, so the default is used just as for a missing key.
    EXPECT_EQ(ini.ReadInteger("General", "empty", 7), 7);
    EXPECT_EQ(ini.ReadInteger("General", "Missing", 7), 7);
    EXPECT_EQ(ini.ReadString("General", "Missing", "def"), "def");
    EXPECT_FALSE(ini.ReadBool("General", "Missing", false));
}

TEST(IniLookup, OnlyKeyLinesInsideSectionsAreKeys) {
    // Orphan stands before the first header and belongs to no section. "[broken" has no closing
    // bracket and so opens no section, which is why Real still counts as a key of S. The Data3
    // line has no equals sign and is no key either.
    const TIniFile ini = TIniFile::FromBytes(
        "Orphan=1\n"
        "[S]\n"
        ";Commented=1\n"
        "Data3 5 0.3 0.1\n"
        "[broken\n"
        "Real=1\n");
    EXPECT_EQ(ini.SectionNames(), std::vector<std::string>{"S"});
    EXPECT_EQ(ini.SectionKeys(0), (std::vector<TIniKey>{{"Real", "1"}}));
    EXPECT_EQ(ini.FindValue("S", "Orphan"), std::nullopt);
    EXPECT_EQ(ini.FindValue("S", ";Commented"), std::nullopt);
}

TEST(IniLookup, DuplicatesAreReadFromTheirFirstOccurrenceAndAllListed) {
    // Sections 0 and 2 have the same name apart from case. A lookup by name goes through both in
    // file order: A is found in the first, B only in the last, and the B of [Other] is passed
    // over.
    const TIniFile ini = TIniFile::FromBytes(
        "[General]\nA=first\nA=second\n"
        "[Other]\nB=other\n"
        "[GENERAL]\nA=third\nB=only here\n");
    EXPECT_EQ(ini.FindValue("General", "A"), "first");
    EXPECT_EQ(ini.FindValue("General", "B"), "only here");
    ASSERT_EQ(ini.SectionCount(), 3u);
    EXPECT_EQ(ini.SectionKeys(0), (std::vector<TIniKey>{{"A", "first"}, {"A", "second"}}));
    // A lookup by index stays within that one section, so A is "third" here and B is not found in
    // section 0 even though section 2 has it.
    EXPECT_EQ(ini.FindValueIn(2, "A"), "third");
    EXPECT_EQ(ini.FindValueIn(0, "B"), std::nullopt);
}

TEST(IniLookup, EveryKindOfLineEndSplitsLines) {
    // A lone carriage return counts as a line end too. The doubled end at the close of the text
    // adds an empty line, which has to come back as well.
    for (const std::string eol : {"\n", "\r\n", "\r"}) {
        const std::string text = "[S]" + eol + "A=1" + eol + "B=2" + eol + eol;
        const TIniFile ini = TIniFile::FromBytes(text);
        EXPECT_EQ(ini.FindValue("S", "A"), "1");
        EXPECT_EQ(ini.FindValue("S", "B"), "2");
        EXPECT_EQ(ini.ToBytes(), text) << "the line end found is kept";
    }
    // CR LF has to be taken as one end; read as two it would add an empty line. The last line has
    // no end and gets none on writing.
    const TIniFile mixed = TIniFile::FromBytes("[S]\r\nA=1\rB=2\nC=3");
    EXPECT_EQ(mixed.SectionKeys(0), (std::vector<TIniKey>{{"A", "1"}, {"B", "2"}, {"C", "3"}}));
    EXPECT_EQ(mixed.ToBytes(), "[S]\r\nA=1\rB=2\nC=3") << "each line keeps its own end";
}

TEST(IniLookup, LongLinesAndNulBytesAreReadAsText) {
    // 1 << 20 is 1048576 characters, enough to show up a line buffer of fixed size.
    const std::string longValue(1 << 20, 'x');
    // The lengths are explicit because the literals contain NULs. The 12 takes in the first
    // literal's closing NUL, so the Long line begins with one. NULs at the edges of names and
    // values are trimmed like blanks, giving A the value "1", but the one inside the value of
    // Inner is kept.
    const std::string text = std::string("[S]\n\0A\0=1\0\n", 12) + "Long=" + longValue + "\n" +
                             std::string("Inner=a\0b\n", 10);
    const TIniFile ini = TIniFile::FromBytes(text);
    EXPECT_EQ(ini.FindValue("S", "A"), "1");
    EXPECT_EQ(ini.FindValue("S", "Long"), longValue);
    EXPECT_EQ(ini.FindValue("S", "Inner"), std::string("a\0b", 3));
}

// Writing

TEST(IniRewrite, ChangesOnlyWhatIsWritten) {
    TIniFile ini = TIniFile::FromBytes(
        "; settings of the lab PC\n"
        "\n"
        "[General]\n"
        "  rescaleimage = 2  \n"
        "\n"
        "; calibration measured 2021, see notebook 4\n"
        "[Calibration 1]\n"
        "  Name = Gum A ; first lot\n"
        "Data1 = 5   0.25 0.125\n"
        "stray text\n"
        "\n"
        "\n"
        "\n"
        "[Empty]\n");
    // The key is found whatever its case and keeps the spelling of the file. Its line is written
    // anew without the blanks around name and value.
    ini.WriteString("General", "RescaleImage", "1");
    // A new key goes right after the last key of its section, ahead of the empty line and the
    // comment that precede the next header.
    ini.WriteString("General", "ColourSpace", "HSI");
    // A section that does not exist is added at the end, with an empty line before it.
    ini.WriteString("Extra", "Key", "v");
    EXPECT_EQ(ini.ToBytes(),
              "; settings of the lab PC\n"
              "\n"
              "[General]\n"
              "rescaleimage=1\n"
              "ColourSpace=HSI\n"
              "\n"
              "; calibration measured 2021, see notebook 4\n"
              "[Calibration 1]\n"
              "  Name = Gum A ; first lot\n"
              "Data1 = 5   0.25 0.125\n"
              "stray text\n"
              "\n"
              "\n"
              "\n"
              "[Empty]\n"
              "\n"
              "[Extra]\n"
              "Key=v\n");
}

// A hand-laid file keeps every line that is not written, byte for byte.
struct LayoutCase {
    const char* name;
    std::string before;
    // The change made between before and after; a case can insert a section as well as write a
    // key.
    std::function<void(TIniFile&)> write;
    std::string after;
    friend std::ostream& operator<<(std::ostream& os, const LayoutCase& c) { return os << c.name; }
};

class IniLayout : public ::testing::TestWithParam<LayoutCase> {};

TEST_P(IniLayout, IsKeptWhereNothingIsWritten) {
    TIniFile ini = TIniFile::FromBytes(GetParam().before);
    GetParam().write(ini);
    EXPECT_EQ(ini.ToBytes(), GetParam().after);
}

// Writing the value a key already has leaves its line alone, blanks included. A missing end of the
// last line is preserved: when B is added after "A=1", that line gets an end and B=2 is the one
// without. Sections that stand close together are not moved apart by a change within them, but an
// added section gets an empty line on each side where it has a neighbour. InsertSection returns
// the index that WriteStringIn expects.
INSTANTIATE_TEST_SUITE_P(
    Cases, IniLayout,
    ::testing::Values(
        LayoutCase{"IndentedComment", "[General]\n   ; indented note\nA=1\n",
                   [](TIniFile& i) { i.WriteString("General", "A", "2"); }, "[General]\n   ; indented note\nA=2\n"},
        LayoutCase{"BlanksAroundAnotherKey", "[General]\nkey = value   \n",
                   [](TIniFile& i) { i.WriteString("General", "B", "1"); }, "[General]\nkey = value   \nB=1\n"},
        LayoutCase{"AValueWrittenAsItIs", "[General]\n  A = 1  \n", [](TIniFile& i) { i.WriteString("General", "A", "1"); },
                   "[General]\n  A = 1  \n"},
        LayoutCase{"TabOnlyLine", "[General]\nA=1\n\t\n[S]\nB=2\n", [](TIniFile& i) { i.WriteString("General", "A", "2"); },
                   "[General]\nA=2\n\t\n[S]\nB=2\n"},
        LayoutCase{"NoEmptyLineBeforeSections", "[General]\nA=1\n[S]\nB=2\n",
                   [](TIniFile& i) { i.WriteString("S", "B", "3"); }, "[General]\nA=1\n[S]\nB=3\n"},
        LayoutCase{"NoLineEndAfterTheLastLine", "[General]\nA=1", [](TIniFile& i) { i.WriteString("General", "A", "2"); },
                   "[General]\nA=2"},
        LayoutCase{"NoLineEndAfterAnAddedLastLine", "[General]\nA=1",
                   [](TIniFile& i) { i.WriteString("General", "B", "2"); }, "[General]\nA=1\nB=2"},
        LayoutCase{"EachLineItsOwnEnd", "[General]\r\nA=1\nB=2\r\n", [](TIniFile& i) { i.WriteString("General", "B", "3"); },
                   "[General]\r\nA=1\nB=3\r\n"},
        LayoutCase{"AKeyOfAnEmptySectionBeforeTheGap", "[A]\n\n[B]\n", [](TIniFile& i) { i.WriteString("A", "K", "v"); },
                   "[A]\nK=v\n\n[B]\n"},
        LayoutCase{"AnAddedSectionStandsApart", "[General]\nA=1\n",
                   [](TIniFile& i) { i.WriteString("Extra", "K", "v"); }, "[General]\nA=1\n\n[Extra]\nK=v\n"},
        LayoutCase{"ASectionInsertedBetweenTwo", "[A]\nX=1\n[B]\nY=2\n",
                   [](TIniFile& i) { i.WriteStringIn(i.InsertSection(1, "New"), "K", "v"); },
                   "[A]\nX=1\n\n[New]\nK=v\n\n[B]\nY=2\n"}),
    [](const auto& info) { return info.param.name; });

TEST(IniRewrite, NewKeysGoToTheFirstSectionOfTheName) {
    // The comment above the second header stays with it.
    TIniFile ini = TIniFile::FromBytes("[general]\nX=0\n;second lot\n[General]\nB=1\n");
    // No section of this name has A, so it goes into the first of them.
    ini.WriteString("General", "A", "new");
    // B exists in the second section and is changed there. Added to the first, it would be a
    // duplicate of the old line.
    ini.WriteString("General", "B", "2");
    EXPECT_EQ(ini.ToBytes(), "[general]\nX=0\nA=new\n;second lot\n[General]\nB=2\n");

    // The first section of an empty file gets no empty line before it, and false is stored as 0.
    TIniFile empty;
    empty.WriteInteger("General", "N", -5);
    empty.WriteBool("General", "F", false);
    EXPECT_EQ(empty.ToBytes(), "[General]\nN=-5\nF=0\n");
}

TEST(IniRewrite, RewritingARewrittenFileChangesNothing) {
    // Arbitrary text from the characters that matter to the format,
    // a well-formed UTF-8 letter and a stray byte.
    const std::vector<std::string> pieces = {"[", "]", "=", ";", " ", "\t", std::string(1, '\0'), "\r", "\n",
                                             "\r\n", "A", "b", "Data", "General", "\xC3\xA9", "\xE9", "1", "."};
    // The seed is fixed and the sequence of mt19937 is laid down by the C++ standard, so a failing
    // round can be repeated by its number.
    std::mt19937 random(1234);
    for (int round = 0; round < 300; ++round) {
        std::string text;
        const int length = static_cast<int>(random() % 80);
        for (int i = 0; i < length; ++i) text += pieces[random() % pieces.size()];
        // The random text itself is not compared. Only what has been written once has to come back
        // unchanged from another reading and writing.
        TIniFile ini = TIniFile::FromBytes(text);
        ini.WriteString("General", "Key", "value");
        const std::string once = ini.ToBytes();
        const std::string twice = TIniFile::FromBytes(once).ToBytes();
        ASSERT_EQ(twice, once) << "round " << round;
    }
}

// Text encodings

struct EncodingCase {
    const char* name;
    std::string bytes;  // "[Calibration 1]\nName=Prüfung €\n\n" in the encoding
    TTextEncoding encoding;
    friend std::ostream& operator<<(std::ostream& os, const EncodingCase& c) { return os << c.name; }
};

// Puts the byte order mark first and then splits each unit by shifting, so the result does not
// depend on the byte order of the machine. The euro sign, 20AC, becomes AC 20 in little endian and
// 20 AC in big endian.
std::string Utf16(std::u16string_view text, bool bigEndian) {
    std::string out = bigEndian ? "\xFE\xFF" : "\xFF\xFE";
    for (const char16_t u : text) {
        const char hi = static_cast<char>(u >> 8);
        const char lo = static_cast<char>(u & 0xFF);
        out += bigEndian ? hi : lo;
        out += bigEndian ? lo : hi;
    }
    return out;
}

// The literal is broken after \xBC because a hexadecimal escape takes in every hex digit that
// follows, and the f of "fung" is one.
const std::string kUtf8Text = "[Calibration 1]\nName=Pr\xC3\xBC" "fung \xE2\x82\xAC\n\n";

class IniEncodings : public ::testing::TestWithParam<EncodingCase> {};

TEST_P(IniEncodings, AreDecodedAndKeptOnWriting) {
    const EncodingCase& c = GetParam();
    TIniFile ini = TIniFile::FromBytes(c.bytes);
    EXPECT_EQ(ini.Encoding(), c.encoding);
    // Values are handed out as UTF-8 whatever the encoding of the file, so one expected string
    // serves all the cases.
    EXPECT_EQ(ini.FindValue("Calibration 1", "Name"), "Pr\xC3\xBC" "fung \xE2\x82\xAC");

    // This file has no General section, so the write adds a header and a key, which have to be
    // encoded like the rest of the file.
    ini.WriteString("General", "ColourSpace", "HSI");
    const TIniFile again = TIniFile::FromBytes(ini.ToBytes());
    EXPECT_EQ(again.Encoding(), c.encoding);
    EXPECT_EQ(again.FindValue("Calibration 1", "Name"), "Pr\xC3\xBC" "fung \xE2\x82\xAC");
    EXPECT_EQ(again.FindValue("General", "ColourSpace"), "HSI");
    EXPECT_EQ(TIniFile::FromBytes(c.bytes).ToBytes(), c.bytes) << "unchanged content comes back byte for byte";
    EXPECT_EQ(FirstNonTextLine(c.bytes), std::nullopt);
}

// The Windows-1252 case has no mark to go by. Its byte FC cannot occur in UTF-8, which rules that
// encoding out; 80 is the euro sign in Windows-1252.
INSTANTIATE_TEST_SUITE_P(
    Cases, IniEncodings,
    ::testing::Values(
        EncodingCase{"Utf8", kUtf8Text, TTextEncoding::Utf8},
        EncodingCase{"Utf8Bom", "\xEF\xBB\xBF" + kUtf8Text, TTextEncoding::Utf8Bom},
        EncodingCase{"Utf16LE", Utf16(u"[Calibration 1]\nName=Pr\u00FCfung \u20AC\n\n", false), TTextEncoding::Utf16LE},
        EncodingCase{"Utf16BE", Utf16(u"[Calibration 1]\nName=Pr\u00FCfung \u20AC\n\n", true), TTextEncoding::Utf16BE},
        EncodingCase{"Windows1252", "[Calibration 1]\nName=Pr\xFC" "fung \x80\n\n", TTextEncoding::Windows1252}),
    [](const auto& info) { return info.param.name; });

// A first line "<blanks>ÿþ" in Windows-1252 was trimmed to "ÿþ", so the
// rewritten file began with the bytes FF FE and was read back as UTF-16:
// every setting and gum lost at the next start.
struct MaskedMarkCase {
    const char* name;
    std::string bytes;
    TTextEncoding encoding;
    friend std::ostream& operator<<(std::ostream& os, const MaskedMarkCase& c) { return os << c.name; }
};

class IniMaskedMarks : public ::testing::TestWithParam<MaskedMarkCase> {};

TEST_P(IniMaskedMarks, SurviveRewriting) {
    const MaskedMarkCase& c = GetParam();
    TIniFile ini = TIniFile::FromBytes(c.bytes);
    // Guards the starting point: the mark's bytes stand behind a blank or a NUL here and must not
    // count as a mark on the first reading.
    ASSERT_EQ(ini.Encoding(), c.encoding);
    ini.WriteString("General", "ColourSpace", "HSI");
    const std::string once = ini.ToBytes();
    const TIniFile again = TIniFile::FromBytes(once);
    EXPECT_EQ(again.Encoding(), c.encoding);
    // A file misread in another encoding would lose its headers, so the section names are compared
    // along with the new key.
    EXPECT_EQ(again.SectionNames(), ini.SectionNames());
    EXPECT_EQ(again.FindValue("General", "ColourSpace"), "HSI");
    EXPECT_EQ(again.ToBytes(), once);
}

// Each text starts with a character that trimming removes, followed by the bytes of a mark: FF FE,
// FE FF or EF BB BF. In the third case E9 before the bracket is what makes the text invalid as
// UTF-8 and so Windows-1252.
INSTANTIATE_TEST_SUITE_P(
    Cases, IniMaskedMarks,
    ::testing::Values(
        MaskedMarkCase{"Windows1252AsUtf16LE", std::string("\0\xFF\xFE", 3), TTextEncoding::Windows1252},
        MaskedMarkCase{"Windows1252AsUtf16BE", " \xFE\xFF\n[S]\n", TTextEncoding::Windows1252},
        MaskedMarkCase{"Windows1252AsUtf8Bom", "\t\xEF\xBB\xBF[Calibration \xE9]\n", TTextEncoding::Windows1252},
        // U+FEFF behind a blank, in a file without a mark.
        MaskedMarkCase{"Utf8AsUtf8Bom", " \xEF\xBB\xBF[Calibration 1]\nData1=5\n", TTextEncoding::Utf8}),
    [](const auto& info) { return info.param.name; });

// The only byte of this Windows-1252 file that is not UTF-8 lies in a value
// the program writes over; the rewritten file was then read as UTF-8, and
// the gum's name "Ã©" (bytes C3 A9) became "é".
TEST(IniEncodings, Windows1252TextReadsBackTheSameOnceItsOddBytesAreWrittenOver) {
    // A0 on its own is not valid UTF-8 and decides the encoding for the whole file. C3 A9 is
    // therefore read as two characters, which are C3 83 and C2 A9 in the UTF-8 handed out.
    TIniFile ini = TIniFile::FromBytes("[General]\nColourSpace=HSI\xA0\n\n[Calibration 1]\nName=\xC3\xA9\n\n");
    ASSERT_EQ(ini.Encoding(), TTextEncoding::Windows1252);
    ASSERT_EQ(ini.FindValue("Calibration 1", "Name"), "\xC3\x83\xC2\xA9");
    ini.WriteString("General", "ColourSpace", "HSI");
    const std::string once = ini.ToBytes();
    const TIniFile again = TIniFile::FromBytes(once);
    // The value is checked and not the encoding: what matters is that the name still reads as two
    // characters, however the file is stored.
    EXPECT_EQ(again.FindValue("Calibration 1", "Name"), "\xC3\x83\xC2\xA9");
    EXPECT_EQ(again.ToBytes(), once);

    // Pure ASCII reads back the same in either encoding and stays as it is.
    TIniFile ascii = TIniFile::FromBytes("[General]\nColourSpace=\xA0\n\n");
    ascii.WriteString("General", "ColourSpace", "HSI");
    EXPECT_EQ(ascii.ToBytes(), "[General]\nColourSpace=HSI\n\n");
}

TEST(IniEncodings, ANewFileIsUtf8WithoutBom) {
    TIniFile ini;
    ini.WriteString("General", "Name", "Pr\xC3\xBC" "fung");
    EXPECT_EQ(ini.ToBytes(), "[General]\nName=Pr\xC3\xBC" "fung\n");
}

TEST(IniEncodings, BrokenSequencesDoNotStopTheReading) {
    // Every byte of an 8-bit file survives, the undefined ones included.
    std::string allBytes = "[S]\nV=";
    // 80 cannot start a UTF-8 sequence, so the text is taken as Windows-1252, in which 81, 8D, 8F,
    // 90 and 9D have no character assigned.
    for (int b = 0x80; b <= 0xFF; ++b) allBytes += static_cast<char>(b);
    allBytes += "\n\n";
    EXPECT_EQ(TIniFile::FromBytes(allBytes).ToBytes(), allBytes);

    // A declared UTF-8 file keeps its broken bytes as they are.
    const std::string bom = "\xEF\xBB\xBF[S]\nV=a\xFF\xC3z\n\n";
    // The mark settles the encoding, so broken bytes do not make the reader turn to Windows-1252.
    // The value handed out is then not valid UTF-8 itself.
    EXPECT_EQ(TIniFile::FromBytes(bom).FindValue("S", "V"), "a\xFF\xC3z");
    EXPECT_EQ(TIniFile::FromBytes(bom).ToBytes(), bom);

    // UTF-16: a lone surrogate and an odd last byte read as U+FFFD; a pair is one character.
    std::u16string units = u"[S]\nV=a";
    units += char16_t(0xD800);
    units += u"b";
    units += char16_t(0xD83D);
    units += char16_t(0xDE00);
    units += u"\n";
    // The extra byte makes the length odd. It comes after the last line end and so does not touch
    // the value of V.
    const TIniFile utf16 = TIniFile::FromBytes(Utf16(units, false) + "x");
    EXPECT_EQ(utf16.FindValue("S", "V"), "a\xEF\xBF\xBD" "b\xF0\x9F\x98\x80");
    EXPECT_EQ(TIniFile::FromBytes("\xFF\xFE").SectionCount(), 0u);
}

// Telling text from other bytes

struct NonTextCase {
    const char* name;
    std::string bytes;
    // Counted from 1; no value means that all the bytes pass as text.
    std::optional<std::int32_t> line;
    friend std::ostream& operator<<(std::ostream& os, const NonTextCase& c) { return os << c.name; }
};

class NonText : public ::testing::TestWithParam<NonTextCase> {};

TEST_P(NonText, IsFoundOnItsLine) { EXPECT_EQ(FirstNonTextLine(GetParam().bytes), GetParam().line); }

INSTANTIATE_TEST_SUITE_P(
    Cases, NonText,
    ::testing::Values(
        NonTextCase{"Empty", "", std::nullopt},
        NonTextCase{"BlanksOfText", "[S]\r\n\tA = 1\f\v\r\n", std::nullopt},
        NonTextCase{"NulAfterEveryKindOfLineEnd", std::string("[S]\r\nA=1\rB=2\nC=\0", 16), 4},
        NonTextCase{"Delete", "[S]\nA=\x7F\n", 2},
        NonTextCase{"EscapeInUtf8", "[S]\nName=Pr\xC3\xBC" "fung\x1B\n", 2},
        NonTextCase{"C1ControlInUtf8", "A=\xC2\x85", 1},
        NonTextCase{"UndefinedWindows1252Byte", "[S]\nName=Pr\xFC" "fung\n\x81\n", 3},
        NonTextCase{"BrokenSequenceAfterUtf8Bom", "\xEF\xBB\xBF[S]\nA=\xFF\xC3\n", std::nullopt},
        NonTextCase{"LoneSurrogateInUtf16", Utf16(u"[S]\nA=", false) + std::string("\x00\xD8", 2), 2},
        NonTextCase{"OddLengthUtf16", Utf16(u"[S]\n", true) + "x", 2},
        NonTextCase{"NulInUtf16", Utf16(std::u16string(u"[S]\nA=\0", 7), false), 2}),
    [](const auto& info) { return info.param.name; });

TEST(NonText, RandomBytesAreNeverText) {
    // Random bytes could by chance form text. The fixed seed gives the same 200 files in each run,
    // so the outcome does not vary.
    std::mt19937 random(7);
    for (int file = 0; file < 200; ++file) {
        std::string bytes(100, '\0');
        for (char& b : bytes) b = static_cast<char>(random());
        EXPECT_NE(FirstNonTextLine(bytes), std::nullopt) << "file " << file;
    }
}

// Saving to disk

class FailingRename : public TFileStore {
protected:
    // Fails just the step that puts the new file in place, so that the rest of Replace runs as
    // usual and its tidying up can be seen.
    bool RenameOver(const fs::path&, const fs::path&) override { return false; }
};

TEST(IniFileStore, ReadsAbsentAndUnreadablePaths) {
    TTempDir dir;
    TFileStore store;
    // A marker that shows whether a failed read has written to the output.
    std::string bytes = "untouched";
    std::string reason;
    EXPECT_EQ(store.ReadAll(dir / "missing.INI", bytes, reason), TFileReadResult::Absent);
    EXPECT_EQ(store.ReadAll(dir.Path(), bytes, reason), TFileReadResult::Failed);
    EXPECT_EQ(reason, "it is a folder, not a file");
    EXPECT_EQ(bytes, "untouched");
    WriteFileBytes(dir / "a.INI", std::string("x\0y", 3));
    EXPECT_EQ(store.ReadAll(dir / "a.INI", bytes, reason), TFileReadResult::Read);
    EXPECT_EQ(bytes, std::string("x\0y", 3));
    // Root may read a file whatever its permission bits, so the locked file would not fail there
    // and the check is left out.
    if (geteuid() != 0) {
        WriteFileBytes(dir / "locked.INI", "x");
        fs::permissions(dir / "locked.INI", fs::perms::none);
        EXPECT_EQ(store.ReadAll(dir / "locked.INI", bytes, reason), TFileReadResult::Failed);
        EXPECT_EQ(reason, "Permission denied");
    }
}

TEST(IniFileStore, ReplaceKeepsPermissionsAndWritesThroughLinks) {
    TTempDir dir;
    const fs::path file = dir / "real.INI";
    WriteFileBytes(file, "old");
    fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    fs::create_symlink(file, dir / "link.INI");

    TFileStore store;
    std::string reason;
    // A rename over the link itself would put a plain file in its place and leave real.INI with
    // the old text. The link has to be followed first.
    ASSERT_TRUE(store.Replace(dir / "link.INI", "new", reason));
    EXPECT_TRUE(fs::is_symlink(dir / "link.INI"));
    EXPECT_EQ(ReadFileBytes(file), "new");
    // A replacement file starts with permissions of its own, so those of the old file have to be
    // carried over.
    EXPECT_EQ(fs::status(file).permissions(), fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    // A temporary file left in the folder would appear in this list.
    EXPECT_EQ(test::FilesIn(dir.Path()), (std::vector<std::string>{"link.INI", "real.INI"}));

    FailingRename failing;
    EXPECT_FALSE(failing.Replace(file, "lost", reason));
    // The override gives no cause for its failure, so this text is supplied by Replace.
    EXPECT_EQ(reason, "Input/output error");
    EXPECT_EQ(ReadFileBytes(file), "new");
    EXPECT_EQ(test::FilesIn(dir.Path()), (std::vector<std::string>{"link.INI", "real.INI"}));
}

TEST(IniFileStore, ReplaceRefusesAFileTheUserMadeReadOnly) {
    TTempDir dir;
    const fs::path file = dir / "a.INI";
    WriteFileBytes(file, "old");
    // Renaming over a file needs write permission on the folder, not on the file. The read-only
    // bit is therefore respected only if Replace looks at it on purpose.
    fs::permissions(file, fs::perms::owner_read);
    TFileStore store;
    std::string reason;
    EXPECT_FALSE(store.Replace(file, "new", reason));
    EXPECT_EQ(reason, "Permission denied");
    EXPECT_EQ(ReadFileBytes(file), "old");
    EXPECT_EQ(test::FilesIn(dir.Path()), std::vector<std::string>{"a.INI"});
}

// Replacing one name of a file with several would leave the others with the
// old gums, unseen.
TEST(IniFileStore, ReplaceRefusesAFileOfSeveralNames) {
    TTempDir dir;
    const fs::path file = dir / "mixalys.INI";
    WriteFileBytes(file, "old");
    fs::create_hard_link(file, dir / "shared.INI");
    TFileStore store;
    std::string reason;
    EXPECT_FALSE(store.Replace(file, "new", reason));
    EXPECT_EQ(reason, StrRes::SettingsHardLinked);
    EXPECT_EQ(ReadFileBytes(file), "old");
    // Both names still lead to one and the same file; a rename would have brought the count down
    // to 1.
    EXPECT_EQ(fs::hard_link_count(file), 2u);
    EXPECT_EQ(test::FilesIn(dir.Path()), (std::vector<std::string>{"mixalys.INI", "shared.INI"}));
}

}  // namespace
}  // namespace mixalys
