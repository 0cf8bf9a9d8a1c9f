// A new study from a folder: each file name read with a pattern, the two
// sides of a specimen paired, the folder's photographs listed.
#include "app/study/StudyFromFolder.h"
#include "common/StrRes.h"
#include "image/ImageLoading.h"
#include "support/TestSupport.h"

#include <QString>
#include <QtGlobal>

#include <gtest/gtest.h>

namespace mixalys {
namespace {

using test::TTempDir;
using test::WriteFileBytes;

// ---- File names ------------------------------------------------------------

enum TRead { kNotRead, kInPart, kRead };

// One row of the table below: a file name, the pattern to read it with, and what must come out.
// Cycles are text, so "" stands for a name that gives none. Printing the row writes its name
// alone, which keeps a failing case recognisable, since the suite is instantiated without a name
// generator.
struct NameCase {
    const char* name;
    const char* file;
    const char* pattern;  // nullptr: the default
    TRead read;
    const char* id;
    const char* cycles;
    const char* side;
    friend std::ostream& operator<<(std::ostream& os, const NameCase& c) { return os << c.name; }
};

class FileNames : public ::testing::TestWithParam<NameCase> {};

TEST_P(FileNames, GiveIdentifierCyclesAndSide) {
    const NameCase& c = GetParam();
    const TNameParts parts = ReadFileName(c.file, c.pattern ? c.pattern : kDefaultNamePattern);
    // The two flags together encode the three readings: not read is false and false, in part is
    // true and true, read is true and false. An unread name must therefore not be marked as
    // partial.
    EXPECT_EQ(parts.Recognised, c.read != kNotRead);
    EXPECT_EQ(parts.Partial, c.read == kInPart);
    EXPECT_EQ(parts.Id, c.id);
    EXPECT_EQ(parts.Cycles, c.cycles);
    EXPECT_EQ(parts.Side, c.side);
}

// Side words come out as one value: A, top, s1 and side1 give "1"; B, bottom, S2 and side2 give
// "2"; a word not known stays as written. With the default pattern missing cycles make a reading
// partial, while a missing side does not: P07 is read in full without one. A pattern that has no
// cycles field, such as {id}_{side}, is read in full without them.
INSTANTIATE_TEST_SUITE_P(
    Cases, FileNames,
    ::testing::Values(
        NameCase{"NumberFieldsAndSideWord", "P01_20_side1.jpg", nullptr, kRead, "P01", "20", "1"},
        NameCase{"CyclesWordAndLetterSide", "P01-20cycles-A.png", nullptr, kRead, "P01", "20", "1"},
        NameCase{"SideWithoutCycles", "P01_side2.tif", nullptr, kInPart, "P01", "", "2"},
        NameCase{"ShortCyclesAndLetterB", "P7_15c_B.jpg", nullptr, kRead, "P7", "15", "2"},
        NameCase{"ChewsAndBottom", "P02_30chews_bottom.bmp", nullptr, kRead, "P02", "30", "2"},
        NameCase{"BlanksCycAndTop", "P03 10 cyc top.jpeg", nullptr, kRead, "P03", "10", "1"},
        NameCase{"LetterCaseIgnored", "p04_S2.PNG", nullptr, kInPart, "p04", "", "2"},
        NameCase{"SideWordWithABlank", "P05 40 Side 2.jpg", nullptr, kRead, "P05", "40", "2"},
        NameCase{"FurtherFieldsIgnored", "P06_20_s1_retake.jpg", nullptr, kRead, "P06", "20", "1"},
        NameCase{"DateAfterTheCyclesIgnored", "P07_20_2024-03-01.jpg", nullptr, kRead, "P07", "20", ""},
        NameCase{"IdentifierAlone", "P08.jpg", nullptr, kInPart, "P08", "", ""},
        // Names the pattern reads no field of are their identifier whole.
        NameCase{"NumberGluedToAWordIsNoCycles", "P09_20x.jpg", nullptr, kInPart, "P09_20x", "", ""},
        NameCase{"CameraCounterWithLeadingZeros", "IMG_0042.jpg", nullptr, kInPart, "IMG_0042", "", ""},
        NameCase{"CameraCounterOfFourDigits", "DSC_1234.JPG", nullptr, kInPart, "DSC_1234", "", ""},
        NameCase{"PhoneDateAndTime", "IMG_20240301_153012.jpg", nullptr, kInPart, "IMG_20240301_153012", "", ""},
        NameCase{"Date", "2024-03-01.png", nullptr, kInPart, "2024-03-01", "", ""},
        NameCase{"CyclesWithALeadingZeroNeedTheirWord", "P10_020.jpg", nullptr, kInPart, "P10_020", "", ""},
        // A cycles word wins over a bare number before it.
        NameCase{"CyclesWordAfterANumber", "subject 7 - 15 chews.JPG", nullptr, kRead, "subject 7", "15", ""},
        NameCase{"CyclesWordCycles", "S3 15 cycles.jpg", nullptr, kRead, "S3", "15", ""},
        NameCase{"CyclesWordCycAfterANumber", "P11_2_15cyc_s2.jpg", nullptr, kRead, "P11_2", "15", "2"},
        NameCase{"CyclesWordTakesALeadingZero", "P12-020c.png", nullptr, kRead, "P12", "20", ""},
        NameCase{"SideAfterAnUnreadField", "P13_x_side1.jpg", nullptr, kInPart, "P13_x", "", "1"},
        NameCase{"EditedTemplate", "S12_T1_40.jpg", "{id}_T*_{cycles}", kRead, "S12", "40", ""},
        NameCase{"TemplateThatDoesNotMatch", "P01.jpg", "{id}_{cycles}", kNotRead, "", "", ""},
        NameCase{"TemplateAlternatives", "A_20_P10.jpg", "{id}_{cycles} | {side}_{cycles}_{id}", kRead, "P10", "20",
                 "1"},
        NameCase{"TemplateFieldTwiceTheFirstCounts", "A_20_B.jpg", "{id}_{cycles}_{id}", kRead, "A", "20", ""},
        NameCase{"TemplateWithoutCyclesAsksForNone", "P1_s2.jpg", "{id}_{side}", kRead, "P1", "", "2"},
        NameCase{"RegularExpression", "S3-25.jpg", "regex:(?<id>S\\d+)-(?<cycles>\\d+)", kRead, "S3", "25", ""},
        NameCase{"RegularExpressionAlternativesShareNames", "20_P09.jpg",
                 "regex:(?<id>P\\d+)_(?<cycles>\\d+)|(?<cycles>\\d+)_(?<id>P\\d+)", kRead, "P09", "20", ""},
        NameCase{"RegularExpressionBackReferenceToARepeatedName", "ab_ab.jpg",
                 "regex:(?<id>[a-z]+)_\\k<id>|(?<id>x)", kRead, "ab", "", ""},
        NameCase{"RegularExpressionWithoutItsCycles", "S3-x.jpg", "regex:(?<id>S\\d+)-(?<cycles>\\d*)x", kInPart, "S3",
                 "", ""},
        NameCase{"RegularExpressionSideKeptWhenNoKnownWord", "P1_left.jpg", "regex:(?<id>P\\d)_(?<side>\\w+)", kRead,
                 "P1", "", "left"}));

TEST(FileNamePatterns, BadOnesAreMessagesNotCrashes) {
    // Blank text, braces and brackets left open or closed without opening, an unknown field, an
    // empty alternative after the bar, and two expressions that do not compile.
    for (const char* pattern : {"", "  ", "{id", "{id}_{foo}", "{id}[_{side}", "{id}]", "{id} | ", "regex:(?<id>P\\d+",
                                "regex:*"}) {
        const std::string problem = NamePatternProblem(pattern);
        EXPECT_FALSE(problem.empty()) << pattern;
        EXPECT_THROW(ReadFileName("P01_20.jpg", pattern), ENamePatternError) << pattern;
        // The list of files is empty here, so the pattern has to be checked before any name is
        // read.
        EXPECT_THROW(DraftStudyRows({}, pattern, true), ENamePatternError) << pattern;
    }
    EXPECT_NE(NamePatternProblem("{id}_{foo}").find("{foo}"), std::string::npos);
    EXPECT_EQ(NamePatternProblem(kDefaultNamePattern), "");
    // The place of a fault is counted in the user's own text, after a name
    // given twice as well.
    const std::string misplaced = NamePatternProblem("regex:(?<id>a)|(?<id>b)+*");
    // The count starts after "regex:". From there the second group closes at character 17, the +
    // is the 18th and the * that cannot follow it the 19th, or offset 18 counted from zero.
    EXPECT_NE(misplaced.find("(at character 18)"), std::string::npos) << misplaced;
    // The name xy is as long as id, so the fault lies at the same place in both texts; equal
    // messages show that repeating a name neither shifts the place nor becomes the reported fault.
    EXPECT_EQ(misplaced, NamePatternProblem("regex:(?<id>a)|(?<xy>b)+*"));
}

// Every pattern met while typing one, good or not, is read without a word
// from Qt on standard error.
TEST(FileNamePatterns, TypingOneLeavesQtSilent) {
    // Qt takes a plain function pointer as handler, so the lambda can capture nothing and reaches
    // the list only because it is static. A static list outlives the test, hence the clearing
    // before a repeated run.
    static std::vector<std::string> messages;
    messages.clear();
    // The handler holds for the whole process; the one before is kept so that it can be put back
    // for later tests.
    const QtMessageHandler previous = qInstallMessageHandler(
        [](QtMsgType, const QMessageLogContext&, const QString& text) { messages.push_back(text.toStdString()); });
    const std::vector<std::string> files = {"P01_20_side1.jpg", "IMG_0042.jpg", "20_P09.jpg"};
    for (const std::string& pattern :
         {std::string(kDefaultNamePattern), std::string("{id}_{cycles}_{id} | {side}_{cycles}_{id}"),
          std::string("regex:(?<id>P\\d+)_(?<cycles>\\d+)|(?<cycles>\\d+)_(?<id>P\\d+)")})
        for (std::size_t typed = 1; typed <= pattern.size(); ++typed) {
            const std::string text = pattern.substr(0, typed);
            // Drafting throws on a bad pattern, which would leave the test before the handler is
            // restored, so only prefixes reported as good go on to it.
            if (NamePatternProblem(text).empty()) DraftStudyRows(files, text, true);
        }
    qInstallMessageHandler(previous);
    // The text after << is evaluated only when the check fails, so front() is not called on an
    // empty list.
    EXPECT_TRUE(messages.empty()) << messages.size() << " messages, the first:\n" << messages.front();
}

// ---- The rows of a new study -----------------------------------------------

TEST(NewStudy, PairsTheTwoSidesOfASpecimenOrKeepsThemApart) {
    const std::vector<std::string> files = {"P01_20_side1.jpg", "P01_20_side2.jpg", "P02_20_side2.jpg",
                                            "P02_30_side1.jpg", "P03_10.jpg",       "P03_10.png",
                                            "odd name.png",     "P04_side1.jpg",    "P04_side2.jpg"};
    const std::vector<TStudyDraftRow> paired = DraftStudyRows(files, kDefaultNamePattern, true);
    // Nine files give seven rows, as P01 and P04 each join two. A pair stands where its first file
    // stood, which fixes the indices used below.
    ASSERT_EQ(paired.size(), 7u);
    EXPECT_EQ(paired[0].Image, "P01_20_side1.jpg");
    EXPECT_EQ(paired[0].Image2, "P01_20_side2.jpg");
    EXPECT_EQ(paired[0].Side, "1+2");
    EXPECT_EQ(paired[0].Scribbles, "strokes/P01_20_side1.scribbles.png");
    EXPECT_FALSE(paired[0].Partial);
    // Other cycles: no pair.
    EXPECT_EQ(paired[1].Image, "P02_20_side2.jpg");
    EXPECT_EQ(paired[1].Image2, "");
    EXPECT_EQ(paired[1].Side, "2");
    // One name, two types: each keeps a scribble file of its own.
    EXPECT_EQ(paired[3].Scribbles, "strokes/P03_10.jpg.scribbles.png");
    // The file type enters the scribble name only where two photographs would otherwise share it;
    // P01 above goes without.
    EXPECT_EQ(paired[4].Scribbles, "strokes/P03_10.png.scribbles.png");
    // No field read: the whole name, read in part.
    EXPECT_EQ(paired[5].Id, "odd name");
    EXPECT_TRUE(paired[5].Recognised && paired[5].Partial);
    // Two sides without cycles pair too, and stay marked.
    EXPECT_EQ(paired[6].Image2, "P04_side2.jpg");
    EXPECT_TRUE(paired[6].Partial);
    // A name the pattern does not read keeps its whole name as identifier.
    const std::vector<TStudyDraftRow> strict = DraftStudyRows({"odd name.png"}, "{id}_{cycles}", true);
    ASSERT_EQ(strict.size(), 1u);
    EXPECT_FALSE(strict[0].Recognised);
    EXPECT_EQ(strict[0].Id, "odd name");

    const std::vector<TStudyDraftRow> apart = DraftStudyRows(files, kDefaultNamePattern, false);
    ASSERT_EQ(apart.size(), files.size());
    EXPECT_EQ(apart[1].Image, "P01_20_side2.jpg");
    EXPECT_EQ(apart[1].Side, "2");
    // The header is 39 characters long, line end included. It keeps the image2 column even when no
    // sides are paired.
    EXPECT_EQ(StudyDraftText(apart).substr(0, 39), "id,side,image,image2,scribbles,cycles\r\n");
}

TEST(NewStudy, ListsTheFoldersPhotographsInNaturalOrder) {
    TTempDir dir;
    // Each file holds just "x", so the listing must go by name: letter case is ignored and only
    // the last extension counts, which leaves out P3.bmp.txt.
    for (const char* name : {"P10.jpg", "P2.JPG", "P1.tiff", "notes.txt", "P3.bmp.txt"}) WriteFileBytes(dir / name, "x");
    // A folder named like a photograph must not be listed.
    std::filesystem::create_directory(dir / "P4.png");
    std::vector<std::string> names;
    for (const auto& p : ListPhotographs(dir.Path())) names.push_back(p.filename().string());
    // Numbers compare by value; plain text order would put P10 before P2.
    EXPECT_EQ(names, (std::vector<std::string>{"P1.tiff", "P2.JPG", "P10.jpg"}));
    EXPECT_THROW(ListPhotographs(dir / "absent"), std::runtime_error);
}

// The folder's photographs are those the open dialog offers.
TEST(NewStudy, TakesTheOpenDialogsTypes) {
    std::string listed;
    for (const auto ext : ImageFileExtensions) {
        // An extension on offer that the loader does not know would list files that cannot be
        // opened.
        EXPECT_NE(ImageKindOfFileName("x" + std::string(ext)), TImageFileKind::Unknown) << ext;
        listed += std::string(listed.empty() ? "" : ";") + "*" + std::string(ext);
    }
    const std::string filter = StrRes::OpenFilterAll;
    // The filter is a caption, a bar, then the masks, as in "*.a;*.b". The comparison is exact, so
    // an extension added in one place only, or in another order, fails here.
    EXPECT_EQ(filter.substr(filter.find('|') + 1), listed);
}

}  // namespace
}  // namespace mixalys
