// End-to-end runs of the built mixalys-cli on small fixtures made here.
#include "app/run/ResultsTable.h"
#include "app/settings/Settings.h"
#include "app/study/Study.h"
#include "cli/CliOptions.h"
#include "cli/Csv.h"
#include "cli/CliRun.h"
#include "common/Text.h"
#include "support/PhotographFiles.h"
#include "support/TestSupport.h"

#include <QImage>
#include <QProcess>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <fstream>
#include <functional>
#include <thread>

#include <sys/stat.h>

namespace mixalys {
namespace {

using test::ReadFileBytes;
using test::RunCli;
using test::RunProgram;
using test::Sha256Sum;
using test::TRun;
using test::TSpecimen;
using test::TTempDir;
using test::WriteFileBytes;

// The tool's JSON without its audit object, the one part that differs
// between two runs of the same analysis (its time) or between two ways of
// giving the same strokes.
std::string WithoutAudit(const std::string& json) {
    // The search for the closing brace starts at the audit and looks for a line break, two spaces
    // and "}". Objects nested deeper are closed at a wider indent, so they cannot match. A failed
    // first search gives npos, and a search from npos fails too, so one test covers both.
    const std::size_t start = json.find(",\n  \"audit\": {");
    const std::size_t end = json.find("\n  }", start);
    if (start == std::string::npos || end == std::string::npos) return json;
    // The cut begins at the comma before the audit and runs past the four characters of the
    // closing match (line break, two spaces, brace). What remains is well-formed whether or not
    // another member follows. Text without an audit comes back unchanged.
    return json.substr(0, start) + json.substr(end + 4);
}

// Splits at line feeds and leaves them out. Text after the last line feed is dropped, so "a\nb"
// gives only "a", and empty text gives no lines; callers that index the result have to check its
// size. A carriage return before the line feed stays in the line.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
        lines.push_back(text.substr(start, end - start));
    return lines;
}

// With `--gum 0` the text ends after the channel figures: no gum lines and no z score, though the
// settings hold a gum. The red half is 20 x 30 = 600 pixels. Its rows of 200 and 100 average
// 150/255, about 0.588, and spread by 50/255, about 0.196. The 20 cycles come from DefaultCycles
// in the settings file.
TEST(CliAnalyse, PrintsTheResultsTextAsTheWindowShowsIt) {
    TSpecimen s;
    const TRun run = RunCli(s.Args({"--gum", "0", s.Image.string()}));
    ASSERT_EQ(run.Exit, 0) << run.Err;
    EXPECT_EQ(Lines(run.Out), (std::vector<std::string>{
                                  "Image Files\tspecimen.png\t", "Colour Space\tRGB", "Number of Pixels\t600",
                                  "Specimen Chewing Cycles\t20", "Ch 0 Average\t0.58823", "Ch 0 St. Dev.\t0.19624",
                                  "Ch 1 Average\t0.00000", "Ch 1 St. Dev.\t0.00000", "Ch 2 Average\t0.00000",
                                  "Ch 2 St. Dev.\t0.00000"}));
    EXPECT_EQ(run.Err, "");
}

TEST(CliAnalyse, JsonCarriesTheFiguresAndTheCalibration) {
    TSpecimen s;
    const TRun run = RunCli(s.Args({"--json", "--cycles", "20", "--constriction", "1", s.Image.string()}));
    ASSERT_EQ(run.Exit, 0) << run.Err;
    for (const char* expected :
         {"\"width\": 40", "\"height\": 30", "\"colour_space\": \"RGB\"", "\"name\": \"Test gum\"", "\"channel\": 0",
          "\"expected\": 0.20000000670552254", "\"background\": 600", "\"constriction\": 1",
          "\"result_numbers\": [", "\"Z score\\t-0.187\""})
        EXPECT_NE(run.Out.find(expected), std::string::npos) << expected << "\n" << run.Out;
    // The constriction of radius 1 takes the specimen's inner rim facing
    // the blue half (30 pixels) out of the statistics.
    EXPECT_NE(run.Out.find("\"n\": 570"), std::string::npos) << run.Out;
    // The lost rim is one column of 30 rows, so 600 - 30 = 570 pixels remain in "n". The count
    // taken out is reported beside it.
    EXPECT_NE(run.Out.find("\"constricted\": 30"), std::string::npos) << run.Out;
}

TEST(CliAnalyse, NonFiniteFiguresAreNullBesideTheirTexts) {
    // One specimen pixel: every standard deviation is 0/0.
    TTempDir dir;
    // The smallest picture that can be analysed here: one red pixel for the specimen and one blue
    // pixel for the background, each with its own stroke.
    QImage image(2, 1, QImage::Format_RGB888);
    image.setPixel(0, 0, qRgb(200, 0, 0));
    image.setPixel(1, 0, qRgb(0, 0, 200));
    ASSERT_TRUE(image.save(QString::fromStdString((dir / "one.png").string()), "PNG"));
    // A new QImage has undefined pixels. Both pixels are set below, so no fill is needed; a larger
    // strokes picture would have to be filled with transparency first, as in WriteStrokes.
    QImage strokes(2, 1, QImage::Format_ARGB32);
    strokes.setPixel(0, 0, qRgba(255, 255, 0, 255));
    strokes.setPixel(1, 0, qRgba(255, 0, 0, 255));
    ASSERT_TRUE(strokes.save(QString::fromStdString((dir / "s.png").string()), "PNG"));
    // Naming an empty settings file keeps the run from looking for one elsewhere. It holds neither
    // a colour space nor a gum, so the colour space comes from the option, written here in lower
    // case, and the calibration below is null.
    test::WriteFileBytes(dir / "empty.INI", "");
    const TRun run = RunCli({"analyse", "--json", "--no-rescale", "--colour-space", "rgb", "--settings",
                             (dir / "empty.INI").string(), "--scribbles", (dir / "s.png").string(),
                             (dir / "one.png").string()});
    ASSERT_EQ(run.Exit, 0) << run.Err;
    // JSON has no way to write a number that is not finite, so the numeric members are null. The
    // text form of the same figures, checked next, still shows "-NAN".
    EXPECT_NE(run.Out.find("\"stdevs\": [\n    null,\n    null,\n    null\n  ]"), std::string::npos) << run.Out;
    EXPECT_NE(run.Out.find("\"-NAN\""), std::string::npos) << run.Out;
    EXPECT_NE(run.Out.find("\"calibration\": null"), std::string::npos) << run.Out;
}

// One run is given every output option at once, so the test also shows that the outputs do not
// disturb each other. The files are then read back one by one and checked at pixels whose value
// follows from the specimen: even rows are 200, odd rows 100, and x from 20 upwards is blue.
TEST(CliAnalyse, WritesEveryOutputFile) {
    TSpecimen s;
    const auto out = s.Dir.Path();
    const TRun run = RunCli(s.Args({"--mask-out", (out / "mask.png").string(), "--thumbnail-out",
                                    (out / "thumb.png").string(), "--graph-out", (out / "graph.png").string(),
                                    "--rgb-out", (out / "rgb.txt").string(), "--masked-png",
                                    (out / "masked.png").string(), "--working-image-out",
                                    (out / "work.png").string(), s.Image.string()}));
    ASSERT_EQ(run.Exit, 0) << run.Err;

    const QImage mask(QString::fromStdString((out / "mask.png").string()));
    ASSERT_EQ(mask.size(), QSize(40, 30));
    EXPECT_EQ(mask.format(), QImage::Format_Grayscale8);
    // The mask stores 1 for specimen and 0 for background, not 255 and 0. In a viewer it therefore
    // looks black all over, and code that reads it has to compare with these values.
    EXPECT_EQ(qGray(mask.pixel(0, 0)), 1);
    EXPECT_EQ(qGray(mask.pixel(39, 29)), 0);

    const std::string rgb = ReadFileBytes(out / "rgb.txt");
    // The values file lists specimen pixels only, row by row, with tabs between the channels and
    // CR LF at the end of each line. Both of the first two lines come from row 0, where red is
    // 200.
    EXPECT_EQ(rgb.substr(0, 18), "200\t0\t0\r\n200\t0\t0\r\n");
    EXPECT_EQ(std::count(rgb.begin(), rgb.end(), '\n'), 600);
    // Each line has 9 bytes: three digits, a tab, "0", a tab, "0", CR and LF. Both 200 and 100
    // have three digits, so 300 lines of each make 5400 bytes. A specimen with other reds, say 50,
    // would need another sum.
    EXPECT_EQ(rgb.size(), 300u * 9 + 300u * 9);

    const QImage masked(QString::fromStdString((out / "masked.png").string()));
    // Row 1 is odd, so its red is 100, and the pixel is opaque. At x = 30 the background is fully
    // transparent in this picture, while the working picture checked below keeps its blue.
    EXPECT_EQ(masked.pixel(1, 1), qRgba(100, 0, 0, 255));
    EXPECT_EQ(qAlpha(masked.pixel(30, 1)), 0);
    EXPECT_EQ(QImage(QString::fromStdString((out / "work.png").string())).pixel(30, 1), qRgb(0, 0, 200));
    EXPECT_EQ(QImage(QString::fromStdString((out / "thumb.png").string())).pixel(0, 0), qRgb(127, 127, 127));
    EXPECT_EQ(QImage(QString::fromStdString((out / "graph.png").string())).size(), QSize(246, 214));
}

// One bad command line and what it must lead to. In the cases below, exit status 1 goes with a
// file or picture that fails the run, and 2 with a request that is refused, such as a bad option
// value or an output that would overwrite an input. A negative DefaultCycles in the settings file
// also gives 2.
struct ErrorCase {
    const char* name;
    // An argument that begins with "DIR/" is replaced too, by a path inside the fixture's folder.
    std::vector<std::string> args;  // "IMG", "SCR", "SET" stand for the fixture's files
    int exit;
    // Every text in this list has to occur somewhere in standard error; their order does not
    // matter.
    std::vector<std::string> mentions;
    // GoogleTest prints a failing parameter through this operator, so a failure shows the name of
    // the case.
    friend std::ostream& operator<<(std::ostream& os, const ErrorCase& c) { return os << c.name; }
};

// Holds no state: each case builds its own specimen in the test body, so cases cannot see each
// other's files and may run in any order.
class CliErrors : public ::testing::TestWithParam<ErrorCase> {};

// Every case gets the whole set of faulty files, whichever one it names; the placeholders in its
// arguments are then replaced by real paths. Besides the status and the message, each case has to
// leave standard output empty and must not have created "never.txt", the name that cases give to
// an output which is not to be written.
TEST_P(CliErrors, ExitWithAClearMessage) {
    TSpecimen s;
    // A quarter-size strokes file, 20 x 15 against the specimen's 40 x 30, so the message can be
    // checked for both sizes.
    TSpecimen::WriteStrokes(s.Dir / "small.png", 20, 15);
    QImage odd(40, 30, QImage::Format_ARGB32);
    // Opaque green is neither the yellow of a gum stroke nor the red of a background stroke. The
    // whole picture is green, so the first pixel, (0, 0), is the one the message names.
    odd.fill(qRgba(0, 255, 0, 255));
    ASSERT_TRUE(odd.save(QString::fromStdString((s.Dir / "green.png").string()), "PNG"));
    QImage strokes(40, 30, QImage::Format_ARGB32);
    // The same picture is saved twice: first fully transparent, as a file without strokes, then
    // with a single yellow pixel, as a file with a gum stroke but no background stroke. The fill
    // has to come first because a new QImage has undefined pixels.
    strokes.fill(qRgba(0, 0, 0, 0));
    ASSERT_TRUE(strokes.save(QString::fromStdString((s.Dir / "blank.png").string()), "PNG"));
    strokes.setPixel(3, 3, qRgba(255, 255, 0, 255));
    ASSERT_TRUE(strokes.save(QString::fromStdString((s.Dir / "gum-only.png").string()), "PNG"));
    // No process writes to this pipe. Opening it for reading would wait for a writer, so the cases
    // that name it pass only if the tool finds out what kind of file it is before opening it in
    // that way.
    ASSERT_EQ(::mkfifo((s.Dir / "pipe.png").c_str(), 0600), 0);
    WriteFileBytes(s.Dir / "list.csv", "image,image2,scribbles,cycles\nspecimen.png,,strokes.png,\n");
    WriteFileBytes(s.Dir / "bad-cycles.INI", "[General]\nDefaultCycles=-5\n");
    WriteFileBytes(s.Dir / "empty.png", "");
    WriteFileBytes(s.Dir / "text.jpg", "not a photograph");
    // One even grey gives the search for a specimen nothing to tell from the background.
    QImage plain(160, 120, QImage::Format_RGB888);
    plain.fill(qRgb(150, 152, 155));
    ASSERT_TRUE(plain.save(QString::fromStdString((s.Dir / "plain.png").string()), "PNG"));
    std::vector<std::string> args;
    // The loop takes a copy of each argument because it rewrites it; the parameter itself is
    // constant. For "DIR/" alone the part after the prefix is empty, so the path is the folder
    // itself, which serves as a settings file that cannot be read. "DIR/./never.txt" keeps its
    // "./", a second spelling of the same file.
    for (std::string a : GetParam().args) {
        if (a == "IMG") a = s.Image.string();
        else if (a == "SCR") a = s.Scribbles.string();
        else if (a == "SET") a = s.Settings.string();
        else if (a.rfind("DIR/", 0) == 0) a = (s.Dir / a.substr(4)).string();
        args.push_back(a);
    }
    const TRun run = RunCli(args);
    EXPECT_EQ(run.Exit, GetParam().exit) << run.Err;
    for (const auto& m : GetParam().mentions) EXPECT_NE(run.Err.find(m), std::string::npos) << m << "\n" << run.Err;
    EXPECT_EQ(run.Out, "");
    // Checked for every case, not only for those that name the file: a run that fails must not
    // leave a partial output behind.
    EXPECT_FALSE(std::filesystem::exists(s.Dir / "never.txt"));
}

// The generator at the end turns each case's name into part of the test's name, so names have to
// be unique and made of letters and digits. Some cases rest on the fixture: the settings hold one
// gum, so `--gum 2` is out of range, and a constriction of 30 pixels is wider than the 20-pixel
// specimen, so nothing is left of it. The folder "no" is never created.
INSTANTIATE_TEST_SUITE_P(
    Cases, CliErrors,
    ::testing::Values(
        ErrorCase{"MissingImage", {"analyse", "--settings", "SET", "--scribbles", "SCR", "DIR/absent.png"}, 1, {"absent.png"}},
        ErrorCase{"UnknownImageType", {"analyse", "--settings", "SET", "--scribbles", "SCR", "DIR/photo.gif"}, 1, {"photo.gif"}},
        ErrorCase{"EmptyImage", {"analyse", "--settings", "SET", "--scribbles", "SCR", "DIR/empty.png"}, 1,
                  {"empty.png\": the file is empty"}},
        // The first photograph opens; the second still fails the run, named with why.
        ErrorCase{"SecondImageUnusable", {"analyse", "--settings", "SET", "--scribbles", "SCR", "IMG", "DIR/text.jpg"}, 1,
                  {"text.jpg\": Not a JPEG file"}},
        ErrorCase{"ScribblesOfAnotherSize",
                  {"analyse", "--settings", "SET", "--scribbles", "DIR/small.png", "IMG"}, 1, {"20 x 15", "40 x 30", "small.png"}},
        ErrorCase{"ScribblesOfAnotherColour",
                  {"analyse", "--settings", "SET", "--scribbles", "DIR/green.png", "IMG"}, 1, {"green.png", "pixel (0, 0)"}},
        ErrorCase{"UnknownColourSpace", {"analyse", "--colour-space", "CMYK", "--scribbles", "SCR", "IMG"}, 2, {"CMYK"}},
        ErrorCase{"UnknownGum", {"analyse", "--settings", "SET", "--gum", "Other", "--scribbles", "SCR", "IMG"}, 2, {"Other"}},
        ErrorCase{"GumIndexOutOfRange", {"analyse", "--settings", "SET", "--gum", "2", "--scribbles", "SCR", "IMG"}, 2, {"2"}},
        ErrorCase{"RadiusNotANumber", {"analyse", "--constriction", "three", "--scribbles", "SCR", "IMG"}, 2, {"three"}},
        ErrorCase{"NoScribbles", {"analyse", "IMG"}, 2, {"--scribbles"}},
        ErrorCase{"ScribblesAndProposedStrokes", {"analyse", "--scribbles", "SCR", "--propose-strokes", "IMG"}, 2,
                  {"--scribbles and --propose-strokes"}},
        // Nothing in the picture to propose strokes for: nothing is written.
        ErrorCase{"NoConfidentSpecimen",
                  {"analyse", "--settings", "SET", "--propose-strokes", "--scribbles-out", "DIR/never.txt",
                   "DIR/plain.png"},
                  1, {"no strokes were proposed: nothing in the picture stands out clearly from the background"}},
        ErrorCase{"UnknownOption", {"analyse", "--colour", "RGB", "--scribbles", "SCR", "IMG"}, 2, {"--colour"}},
        ErrorCase{"ThreeImages", {"analyse", "--scribbles", "SCR", "IMG", "IMG", "IMG"}, 2, {"two"}},
        ErrorCase{"MissingSettings", {"analyse", "--settings", "DIR/none.INI", "--scribbles", "SCR", "IMG"}, 1, {"none.INI"}},
        ErrorCase{"OutputFolderMissing",
                  {"analyse", "--settings", "SET", "--scribbles", "SCR", "--rgb-out", "DIR/no/never.txt", "IMG"}, 1,
                  {"Could not write the data to file", "never.txt"}},
        ErrorCase{"CyclesNotAWholeNumber", {"analyse", "--cycles", "20.5", "--scribbles", "SCR", "IMG"}, 2, {"\"20.5\""}},
        ErrorCase{"CyclesWithABlank", {"analyse", "--cycles", "20 ", "--scribbles", "SCR", "IMG"}, 2, {"\"20 \""}},
        ErrorCase{"NegativeCycles", {"analyse", "--cycles=-1", "--scribbles", "SCR", "IMG"}, 2, {"\"-1\""}},
        ErrorCase{"NegativeDefaultCycles", {"analyse", "--settings", "DIR/bad-cycles.INI", "--scribbles", "SCR", "IMG"}, 2,
                  {"\"-5\"", "DefaultCycles"}},
        ErrorCase{"ConstrictionTakesTheWholeSpecimen",
                  {"analyse", "--settings", "SET", "--constriction", "30", "--scribbles", "SCR", "IMG"}, 1,
                  {"no specimen pixels were found", "constriction of 30 pixels"}},
        ErrorCase{"OutputIsThePhotograph",
                  {"analyse", "--settings", "SET", "--scribbles", "SCR", "--mask-out", "IMG", "IMG"}, 2,
                  {"--mask-out", "is the photograph"}},
        ErrorCase{"ReportIsTheScribbleFile",
                  {"analyse", "--settings", "SET", "--scribbles", "SCR", "--report-out", "SCR", "IMG"}, 2,
                  {"--report-out", "is the scribble file"}},
        ErrorCase{"NoReportWithoutASpecimen",
                  {"analyse", "--settings", "SET", "--constriction", "30", "--scribbles", "SCR", "--report-out",
                   "DIR/never.txt", "IMG"},
                  1, {"no specimen pixels were found"}},
        ErrorCase{"OutputIsTheSettingsFile",
                  {"analyse", "--settings", "SET", "--scribbles", "SCR", "--rgb-out", "DIR/./settings.INI", "IMG"}, 2,
                  {"--rgb-out", "is the settings file"}},
        ErrorCase{"TwoOutputsOneFile",
                  {"analyse", "--settings", "SET", "--scribbles", "SCR", "--rgb-out", "DIR/never.txt", "--mask-out",
                   "DIR/./never.txt", "IMG"},
                  2, {"name the same file"}},
        ErrorCase{"SettingsThatCannotBeRead", {"analyse", "--settings", "DIR/", "--scribbles", "SCR", "IMG"}, 1,
                  {"the settings file cannot be read"}},
        ErrorCase{"ScribblesWithoutStrokes", {"analyse", "--settings", "SET", "--scribbles", "DIR/blank.png", "IMG"}, 1,
                  {"blank.png", "no strokes at all"}},
        ErrorCase{"ScribblesOfOneKind", {"analyse", "--settings", "SET", "--scribbles", "DIR/gum-only.png", "IMG"}, 1,
                  {"gum-only.png", "no background stroke"}},
        ErrorCase{"ScribblesAPipe", {"analyse", "--settings", "SET", "--scribbles", "DIR/pipe.png", "IMG"}, 1,
                  {"pipe.png", "not a regular file"}},
        ErrorCase{"PhotographAPipe", {"analyse", "--settings", "SET", "--scribbles", "SCR", "DIR/pipe.png"}, 1,
                  {"pipe.png", "not a regular file"}},
        ErrorCase{"DoubleDashEndsTheOptions", {"analyse", "--settings", "SET", "--scribbles", "SCR", "--", "DIR/--json"},
                  1, {"--json\": not a picture type"}},
        ErrorCase{"UnknownCommand", {"analyze-all"}, 2, {"analyze-all"}},
        ErrorCase{"BatchWithoutOut", {"batch", "DIR/m.csv"}, 2, {"--out"}},
        ErrorCase{"BatchJobsNotANumber", {"batch", "DIR/m.csv", "--out", "DIR/never.txt", "--jobs", "x"}, 2, {"--jobs"}},
        ErrorCase{"BatchManifestMissing", {"batch", "DIR/m.csv", "--out", "DIR/never.txt"}, 1, {"m.csv"}},
        ErrorCase{"BatchOutIsTheManifest", {"batch", "DIR/list.csv", "--out", "DIR/list.csv"}, 2, {"is the manifest"}},
        ErrorCase{"BatchOutIsARowsPhotograph", {"batch", "DIR/list.csv", "--out", "DIR/specimen.png"}, 2,
                  {"is the photograph of row 2"}},
        ErrorCase{"BatchOutFolderMissing", {"batch", "DIR/list.csv", "--out", "DIR/no/never.txt"}, 1,
                  {"Could not write the data to file", "never.txt"}},
        // Found before the first row: no results are written.
        ErrorCase{"BatchReportFolderMissing",
                  {"batch", "DIR/list.csv", "--settings", "SET", "--out", "DIR/never.txt", "--report-out",
                   "DIR/no/report.pdf"},
                  1, {"Could not write the data to file", "report.pdf"}},
        ErrorCase{"BatchCyclesNotAWholeNumber", {"batch", "DIR/list.csv", "--out", "DIR/never.txt", "--cycles", "x"}, 2,
                  {"\"x\""}}),
    [](const auto& info) { return info.param.name; });

// What writing an output over each kind of path does, end to end.
struct TargetCase {
    const char* name;
    // Prepares the target in the fixture's folder before the run and returns its name relative to
    // that folder.
    std::function<std::string(const std::filesystem::path& dir)> make;  // the name given to --rgb-out
    // Looks at the target after the run. `received` holds what the reading thread got from a pipe
    // and is empty for the other kinds.
    std::function<void(const std::filesystem::path& dir, const std::string& received)> check;
    // Has to be true for a pipe: opening one for writing waits until somebody opens it for
    // reading, so the tool could not finish without a reader.
    bool pipe = false;  // read the target while the tool writes it
    friend std::ostream& operator<<(std::ostream& os, const TargetCase& c) { return os << c.name; }
};

// Each case is a pair of functions, one to prepare the target and one to inspect it; the test body
// does the run between them and is the same for all kinds.
class CliOutputTargets : public ::testing::TestWithParam<TargetCase> {};

TEST_P(CliOutputTargets, AreWrittenWithoutBeingDestroyed) {
    TSpecimen s;
    const TargetCase& c = GetParam();
    const std::string target = c.make(s.Dir.Path());
    std::string received;
    std::thread reader;
    // The reader has to be started before the tool, because RunCli returns only when the tool has
    // ended and the tool cannot get past opening a pipe without a reader. Both threads share
    // `received`, which the main thread does not touch until after the join.
    if (c.pipe) reader = std::thread([&] { received = ReadFileBytes(s.Dir / target); });
    const TRun run = RunCli(s.Args({"--rgb-out", (s.Dir / target).string(), s.Image.string()}));
    // The join makes `received` complete before it is checked. It is also required by the
    // language: destroying a std::thread that is still joinable ends the whole test program.
    if (reader.joinable()) reader.join();
    EXPECT_EQ(run.Exit, 0) << run.Err;
    c.check(s.Dir.Path(), received);
    // ".mixalys-" marks the tool's temporary files. None may remain beside the target once the run
    // is over, whichever way the target was written.
    for (const auto& name : test::FilesIn(s.Dir.Path())) EXPECT_EQ(name.find(".mixalys-"), std::string::npos);
}

constexpr std::size_t kRgbBytes = 300u * 9 + 300u * 9;  // the specimen's 600 lines

INSTANTIATE_TEST_SUITE_P(
    Kinds, CliOutputTargets,
    ::testing::Values(
        TargetCase{"SymbolicLinkIsWrittenThrough",
                   [](const std::filesystem::path& d) {
                       // The link's target does not exist yet, and its name is relative to the
                       // folder of the link. The run has to create "real.txt" through the link.
                       std::filesystem::create_symlink("real.txt", d / "link");
                       return "link";
                   },
                   [](const std::filesystem::path& d, const std::string&) {
                       // A tool that renamed a finished temporary file onto the given name would
                       // replace the link by a plain file. The values would be there, but this
                       // check would fail.
                       EXPECT_TRUE(std::filesystem::is_symlink(d / "link"));
                       EXPECT_EQ(ReadFileBytes(d / "real.txt").size(), kRgbBytes);
                   }},
        TargetCase{"DeviceStaysADevice",
                   [](const std::filesystem::path& d) {
                       // A link inside the fixture's folder stands in for the device, since the
                       // test body joins every target to that folder.
                       std::filesystem::create_symlink("/dev/null", d / "null");
                       return "null";
                   },
                   [](const std::filesystem::path&, const std::string&) {
                       // The status is asked of the device itself, not of the link: it must still
                       // be a character device after the run.
                       EXPECT_EQ(std::filesystem::status("/dev/null").type(), std::filesystem::file_type::character);
                   }},
        TargetCase{"PipeIsWrittenDirectly",
                   [](const std::filesystem::path& d) {
                       EXPECT_EQ(::mkfifo((d / "fifo").c_str(), 0600), 0);
                       return "fifo";
                   },
                   [](const std::filesystem::path& d, const std::string& received) {
                       // All 5400 bytes have to arrive through the pipe, and the name must still
                       // be a pipe afterwards, not a plain file put in its place.
                       EXPECT_EQ(received.size(), kRgbBytes);
                       EXPECT_EQ(std::filesystem::status(d / "fifo").type(), std::filesystem::file_type::fifo);
                   },
                   true},
        TargetCase{"ExistingFileKeepsItsMode",
                   [](const std::filesystem::path& d) {
                       WriteFileBytes(d / "private.txt", "old");
                       // Read and write for the owner only, set explicitly so that the result does
                       // not depend on the umask. A new file created with default permissions and
                       // put in this one's place would usually be readable by others, which the
                       // check below would catch.
                       std::filesystem::permissions(d / "private.txt", std::filesystem::perms::owner_read |
                                                                           std::filesystem::perms::owner_write);
                       return "private.txt";
                   },
                   [](const std::filesystem::path& d, const std::string&) {
                       // The full size shows that the old three bytes were replaced and not added
                       // to.
                       EXPECT_EQ(ReadFileBytes(d / "private.txt").size(), kRgbBytes);
                       EXPECT_EQ(std::filesystem::status(d / "private.txt").permissions(),
                                 std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
                   }}),
    [](const auto& info) { return info.param.name; });

// The tool's own standard output named as an output, whether it is a pipe
// or a file the shell sent it to: the values first, the results text after
// them, nothing lost.
TEST(CliAnalyse, ItsStandardOutputTakesTheValuesThenTheText) {
    TSpecimen s;
    // The results text of an ordinary run is the reference for both parts of the test. If it were
    // empty, the comparisons below would hold without showing anything, hence the assertion that
    // follows.
    const std::string text = RunCli(s.Args({s.Image.string()})).Out;
    ASSERT_FALSE(text.empty());
    const std::vector<std::string> args = s.Args({"--rgb-out", "/dev/stdout", s.Image.string()});
    const TRun piped = RunCli(args);
    EXPECT_EQ(piped.Exit, 0) << piped.Err;
    EXPECT_EQ(piped.Out.size(), kRgbBytes + text.size());
    // The size check above does not stop the test, so the start position is limited to the length
    // of the output: std::string::substr throws if it starts past the end.
    EXPECT_EQ(piped.Out.substr(std::min(kRgbBytes, piped.Out.size())), text);

    // With `sh -c`, the word after the script becomes $0 and the next one $1. The script keeps $1
    // as the output file, shifts it away and runs the rest as the command. The paths are passed as
    // arguments, so they need no quoting inside the script, and `exec` makes the tool's exit
    // status the one that RunProgram sees.
    std::vector<std::string> shell = {"-c", "out=$1; shift; exec \"$@\" > \"$out\"", "sh",
                                      (s.Dir / "out.txt").string(), MIXALYS_CLI_PATH};
    shell.insert(shell.end(), args.begin(), args.end());
    const TRun redirected = RunProgram("/bin/sh", shell);
    EXPECT_EQ(redirected.Exit, 0) << redirected.Err;
    // A file is the harder case. On Linux, opening /dev/stdout when it is a file gives a second
    // position that starts at 0, so values and text written through different openings could
    // overwrite each other. The file has to hold the same bytes as the pipe.
    EXPECT_EQ(ReadFileBytes(s.Dir / "out.txt"), piped.Out);
}

// Interrupted while the outputs are being prepared, the tool leaves neither
// a temporary file nor some outputs without the others.
TEST(CliAnalyse, AnInterruptionLeavesNoTemporaryFile) {
    TSpecimen s;
    // A large picture, analysed at full size, keeps the tool busy for
    // seconds: long enough to be caught working.
    QImage big(4000, 3000, QImage::Format_RGB888);
    big.fill(qRgb(120, 30, 60));
    ASSERT_TRUE(big.save(QString::fromStdString((s.Dir / "big.png").string()), "PNG"));
    // The strokes keep their fixed rows 5 to 24 at any size; here they stand in columns 3 and
    // 3996.
    TSpecimen::WriteStrokes(s.Dir / "big-strokes.png", 4000, 3000);
    QProcess process;
    // RunProgram returns only when the program has ended, so the process is started directly: the
    // test has to act while it is running.
    process.start(QString(MIXALYS_CLI_PATH),
                  {"analyse", "--no-rescale", "--settings", QString::fromStdString(s.Settings.string()), "--scribbles",
                   QString::fromStdString((s.Dir / "big-strokes.png").string()), "--rgb-out",
                   QString::fromStdString((s.Dir / "values.txt").string()), "--mask-out",
                   QString::fromStdString((s.Dir / "mask.png").string()), QString::fromStdString((s.Dir / "big.png").string())});
    ASSERT_TRUE(process.waitForStarted());
    bool caught = false;
    // Looks for a temporary file up to 20000 times with a pause of 200 microseconds, so for at
    // least 4 seconds. The sight of one shows that the tool has begun to prepare its outputs,
    // which is the moment the signal is meant to hit.
    for (int i = 0; i < 20000 && !caught && process.state() == QProcess::Running; ++i) {
        for (const auto& name : test::FilesIn(s.Dir.Path()))
            if (name.find(".mixalys-") != std::string::npos) caught = true;
        if (!caught) std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    // Without this check a tool that was never caught would pass as if it had been interrupted.
    ASSERT_TRUE(caught) << "the tool ended before it could be interrupted";
    ::kill(static_cast<pid_t>(process.processId()), SIGINT);
    ASSERT_TRUE(process.waitForFinished(60000));
    // Qt reports CrashExit for a process ended by a signal. The tool therefore has to tidy up and
    // still die of SIGINT, so that its caller can tell an interruption from an ordinary exit with
    // a status.
    EXPECT_EQ(process.exitStatus(), QProcess::CrashExit);
    // Exactly the five input files are left: no temporary file, and neither "values.txt" nor
    // "mask.png".
    EXPECT_EQ(test::FilesIn(s.Dir.Path()),
              (std::vector<std::string>{"big-strokes.png", "big.png", "settings.INI", "specimen.png", "strokes.png"}));
}

// An analysis without strokes is refused with status 2, as the NoScribbles case shows; a run that
// asks only for the working picture is not an analysis and prints no results. `--no-rescale` keeps
// the size at 40 x 30 whatever the settings in force say.
TEST(CliAnalyse, TheWorkingPictureAloneNeedsNoStrokes) {
    TSpecimen s;
    const TRun run = RunCli({"analyse", "--no-rescale", "--working-image-out", (s.Dir / "work.png").string(),
                             s.Image.string()});
    EXPECT_EQ(run.Exit, 0) << run.Err;
    EXPECT_EQ(run.Out, "");
    EXPECT_EQ(QImage(QString::fromStdString((s.Dir / "work.png").string())).size(), QSize(40, 30));
}

// Qt's GUI library, with the font and graphics libraries it brings, is
// loaded only by runs that read a BMP file or draw the graph: the program
// does not depend on it, its module beside it does.
TEST(CliAnalyse, StartsWithoutQtsGuiLibrary) {
    QProcessEnvironment trace;
    // With this variable set, the dynamic loader of glibc prints the libraries it would load and
    // ends without running the program, as ldd does. The output searched below is that list, not
    // the version.
    trace.insert("LD_TRACE_LOADED_OBJECTS", "1");
    const TRun run = RunProgram(MIXALYS_CLI_PATH, {"--version"}, {}, trace);
    // Shows that the list was really printed. On empty output the check for the missing GUI
    // library would pass for the wrong reason.
    EXPECT_NE(run.Out.find("libQt6Core"), std::string::npos) << run.Out;
    EXPECT_EQ(run.Out.find("libQt6Gui"), std::string::npos) << run.Out;
}

// A program copied without its module still analyses a PNG photograph, and
// names the missing file when a BMP photograph needs it.
TEST(CliAnalyse, WithoutItsModuleOnlyBmpAndTheGraphFail) {
    TSpecimen s;
    const std::filesystem::path program = s.Dir / "mixalys-cli";
    // Only the program is copied, so the folder it runs from has no module beside it.
    std::filesystem::copy_file(MIXALYS_CLI_PATH, program);
    EXPECT_EQ(RunProgram(program, s.Args({s.Image.string()})).Exit, 0);

    const std::filesystem::path bmpFile = s.Dir / "specimen.bmp";
    // The test program writes the BMP file with its own Qt; the copied tool takes no part in that.
    ASSERT_TRUE(QImage(QString::fromStdString(s.Image.string())).save(QString::fromStdString(bmpFile.string()), "BMP"));
    const TRun bmp = RunProgram(program, s.Args({bmpFile.string()}));
    EXPECT_EQ(bmp.Exit, 1);
    EXPECT_NE(bmp.Err.find("mixalys-cli-qtgui.so"), std::string::npos) << bmp.Err;

    const TRun graph = RunProgram(program, s.Args({"--graph-out", (s.Dir / "graph.png").string(), s.Image.string()}));
    EXPECT_EQ(graph.Exit, 1);
    EXPECT_NE(graph.Err.find("mixalys-cli-qtgui.so"), std::string::npos) << graph.Err;
    // The failed graph must not leave an empty or partial file under its name.
    EXPECT_FALSE(std::filesystem::exists(s.Dir / "graph.png"));
}

// Without --settings the tool reads the file the window reads. Each file
// here gives its own chewing cycles, so the results say which was read.
TEST(CliAnalyse, FindsTheWindowsSettingsFile) {
    TSpecimen s;
    // The three places where a settings file is looked for: beside the program, in the user's
    // configuration folder and in the current folder. All of them lie in the fixture, so nothing
    // on the machine that runs the test can change the outcome.
    const std::filesystem::path bin = s.Dir / "bin", work = s.Dir / "work", config = s.Dir / "config";
    for (const auto& folder : {bin, work, config / "mixalys"}) std::filesystem::create_directories(folder);
    const std::filesystem::path program = bin / "mixalys-cli";
    // The program is copied so that a settings file can be put beside it without writing into the
    // build folder.
    std::filesystem::copy_file(MIXALYS_CLI_PATH, program);
    const std::filesystem::path beside = bin / "mixalys.INI", own = config / "mixalys" / "mixalys.INI",
                                current = work / "mixalys.INI";
    QProcessEnvironment environment;
    environment.insert("XDG_CONFIG_HOME", QString::fromStdString(config.string()));
    // Runs the copy in `work` and returns the fourth line of the results, the one with the cycles.
    // If there are fewer lines it returns the whole output, so the failed comparison shows what
    // was printed instead of reading past the end.
    const auto cyclesRead = [&] {
        const TRun run = RunProgram(program, {"analyse", "--no-rescale", "--scribbles", s.Scribbles.string(), s.Image.string()}, work,
                                    environment);
        EXPECT_EQ(run.Exit, 0) << run.Err;
        const std::vector<std::string> lines = Lines(run.Out);
        return lines.size() > 3 ? lines[3] : run.Out;
    };

    // With no file in any of the places the built-in default of 20 applies. The files are then
    // added from the weakest place to the strongest and none is removed, so each new number proves
    // precedence: 22 beats 33, and 11 beats both.
    EXPECT_EQ(cyclesRead(), "Specimen Chewing Cycles\t20");
    WriteFileBytes(current, "[General]\nDefaultCycles=33\n");
    EXPECT_EQ(cyclesRead(), "Specimen Chewing Cycles\t33");
    WriteFileBytes(own, "[General]\nDefaultCycles=22\n");
    EXPECT_EQ(cyclesRead(), "Specimen Chewing Cycles\t22");
    WriteFileBytes(beside, "[General]\nDefaultCycles=11\n");
    EXPECT_EQ(cyclesRead(), "Specimen Chewing Cycles\t11");

    // One that cannot be read stops the run: figures from the defaults would
    // look like any others.
    std::filesystem::remove(beside);
    WriteFileBytes(own, std::string("[General]\nDefaultCycles=22\n\0\x01\xFE", 30));
    const TRun run =
        RunProgram(program, {"analyse", "--no-rescale", "--scribbles", s.Scribbles.string(), s.Image.string()}, work, environment);
    // The readable file in the current folder, with 33 cycles, is still there. The run must fail
    // and not fall back to it.
    EXPECT_EQ(run.Exit, 1);
    EXPECT_EQ(run.Out, "");
    EXPECT_EQ(run.Err, "mixalys-cli analyse: \"" + own.string() +
                           "\": the settings file cannot be read: it is not a text file (line 3 holds a control "
                           "character) (name another with --settings)\n");
}

TEST(CliAnalyse, FullPathFollowsTheSettingsUnlessAnOptionSaysOtherwise) {
    TSpecimen s;
    // The line ends in a tab because the place for a second photograph is empty.
    const std::string named = "Image Files\tspecimen.png\t";
    const std::string full = "Image Files\t" + s.Image.string() + "\t";
    // Returns the first line of the results, or the whole output if there is no complete line, so
    // that a failed run shows up in the comparison.
    const auto firstLine = [&](std::initializer_list<std::string> extra) {
        const TRun run = RunCli(s.Args(extra));
        EXPECT_EQ(run.Exit, 0) << run.Err;
        return Lines(run.Out).empty() ? run.Out : Lines(run.Out)[0];
    };
    EXPECT_EQ(firstLine({s.Image.string()}), named);
    EXPECT_EQ(firstLine({"--full-path", s.Image.string()}), full);
    // The new file replaces the fixture's settings, gum included; only the first line is compared,
    // so that does not matter here. The two checks after it show the setting at work and the
    // option overruling it.
    WriteFileBytes(s.Settings, "[General]\nRescaleImage=0\nExportFullPath=1\n");
    EXPECT_EQ(firstLine({s.Image.string()}), full);
    EXPECT_EQ(firstLine({"--no-full-path", s.Image.string()}), named);
}

// Help has to work without a photograph, strokes or settings, for the program as a whole and for
// each of its two commands, and it goes to standard output with status 0.
TEST(CliHelp, EachCommandExplainsItself) {
    for (const auto& args : {std::vector<std::string>{"--help"}, {"analyse", "--help"}, {"batch", "--help"}}) {
        const TRun run = RunCli(args);
        EXPECT_EQ(run.Exit, 0);
        EXPECT_NE(run.Out.find("Usage: mixalys-cli"), std::string::npos) << run.Out;
    }
}

// Three specimens, the second with its own cycles, the third missing.
std::filesystem::path WriteManifest(const TSpecimen& s) {
    const auto manifest = s.Dir / "manifest.csv";
    // Empty cells for the cycles and the colour space leave the choice to the settings file: 20
    // and RGB with the fixture's. The last name is quoted because it contains a comma.
    WriteFileBytes(manifest,
                   "image,image2,scribbles,cycles,colour_space\n"
                   "specimen.png,,strokes.png,,\n"
                   "specimen.png,,strokes.png,30,HSI\n"
                   "\"absent, with comma.png\",,strokes.png,,\n");
    return manifest;
}

TEST(CliBatch, AnalysesEveryRowAndReportsTheFailedOne) {
    TSpecimen s;
    const auto manifest = WriteManifest(s);
    const auto results = s.Dir / "results.csv";
    const TRun run = RunCli({"batch", manifest.string(), "--out", results.string(), "--settings", s.Settings.string()});
    // One failed row makes the status 1, though the table is written in full with the other rows'
    // results.
    EXPECT_EQ(run.Exit, 1) << run.Err;
    const std::string table = ReadFileBytes(results);
    const auto rows = cli::ParseCsv(table);
    ASSERT_EQ(rows.size(), 4u) << table;
    EXPECT_EQ(rows[0][0], "row");
    // The tests here address columns by number, such as 20 for the status, 21 for the error, 22
    // for the notes and 39 for the strokes. A column inserted before any of these has to be
    // followed through all of them.
    EXPECT_EQ(rows[0].size(), 54u);
    EXPECT_EQ(rows[0][22], "notes");
    EXPECT_EQ(rows[0][23], "hue_mean_deg");
    EXPECT_EQ(rows[0][39], "strokes");
    EXPECT_EQ(table.substr(0, table.find('\n') + 1).back(), '\n');
    EXPECT_EQ(cli::CsvLine(TCsvRecord(rows[1].begin(), rows[1].begin() + 40)),
              "2,specimen.png,,strokes.png,specimen.png,20,RGB,600,5.88232755661011E-001,"
              "1.96242317557335E-001,0.00000000000000E+000,0.00000000000000E+000,0.00000000000000E+000,"
              "0.00000000000000E+000,0,Test gum,0,2.00000006705523E-001,1.99999995529652E-002,"
              "-1.87884461608927E-001,ok,,,0.00000000000000E+000,0.00000000000000E+000,0.00000000000000E+000,"
              "1.69666562515167E+001,,8.48332812575837E-001,,,,,,,,,,,file\r\n");
    // The row asks for HSI, but the gum's values are in RGB: Calculate
    // switches, as in the window, and the row's notes say so.
    EXPECT_EQ(rows[2][5], "30");
    EXPECT_EQ(rows[2][6], "RGB");
    // The note itself contains a line break, so its cell is quoted in the file; ParseCsv has to
    // give it back whole.
    EXPECT_EQ(rows[2][22], "Calibration data uses [RGB] colour space.\r\nSelected Colour Space will be changed to "
                           "match the calibration gum.");
    EXPECT_EQ(rows[3][1], "absent, with comma.png");
    EXPECT_EQ(rows[3][20], "error");
    EXPECT_NE(rows[3][21].find("absent, with comma.png"), std::string::npos) << rows[3][21];
    EXPECT_NE(run.Err.find("[3/3]"), std::string::npos) << run.Err;
}

// A manifest may leave the column image2 out: no row has a second
// photograph, and the results are those of the column left empty.
TEST(CliBatch, TheSecondPhotographsColumnMayBeLeftOut) {
    TSpecimen s;
    // The columns also stand in an unusual order, which shows that they are found by name and not
    // by position.
    WriteFileBytes(s.Dir / "without.csv", "cycles,scribbles,image\n30,strokes.png,specimen.png\n");
    WriteFileBytes(s.Dir / "with.csv", "cycles,scribbles,image,image2\n30,strokes.png,specimen.png,\n");
    std::vector<TCsvRecord> tables[2];
    for (int i = 0; i < 2; ++i) {
        const std::string name = i == 0 ? "without" : "with";
        const TRun run = RunCli({"batch", (s.Dir / (name + ".csv")).string(), "--out",
                                 (s.Dir / (name + "-results.csv")).string(), "--settings", s.Settings.string()});
        EXPECT_EQ(run.Exit, 0) << run.Err;
        tables[i] = cli::ParseCsv(ReadFileBytes(s.Dir / (name + "-results.csv")));
        ASSERT_EQ(tables[i].size(), 2u);
        ASSERT_EQ(tables[i][1].size(), 54u);
    }
    const TCsvRecord& row = tables[0][1];
    EXPECT_EQ(row[1], "specimen.png");
    EXPECT_EQ(row[2], "");
    EXPECT_EQ(row[5], "30");
    EXPECT_EQ(row[20], "ok");
    // Equal but for the time of the analysis.
    const auto analysedAt = std::find(tables[0][0].begin(), tables[0][0].end(), "analysed_at") - tables[0][0].begin();
    // Only the data row is cleared; the header keeps its name. Both tables have to agree in
    // everything else, including a column for the second photograph that the first manifest never
    // mentioned.
    for (auto& table : tables) table[1][analysedAt].clear();
    EXPECT_EQ(tables[0], tables[1]);
}

// A row is named by the line it starts on; a cell the tool cannot take
// fails its row, not the batch.
TEST(CliBatch, RowsAreNamedByTheirLineAndBadCellsFailTheirRow) {
    TSpecimen s;
    WriteFileBytes(s.Dir / "m.csv",
                   "image,image2,scribbles,cycles,notes\n"
                   "specimen.png,,strokes.png,20,\"two\nlines\"\n"
                   "specimen.png,,strokes.png,x,\n");
    const TRun run = RunCli({"batch", (s.Dir / "m.csv").string(), "--out", (s.Dir / "r.csv").string(), "--settings",
                             s.Settings.string()});
    EXPECT_EQ(run.Exit, 1) << run.Err;
    const auto rows = cli::ParseCsv(ReadFileBytes(s.Dir / "r.csv"));
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[1][0], "2");
    EXPECT_EQ(rows[1][20], "ok");
    EXPECT_EQ(rows[2][0], "4");
    EXPECT_EQ(rows[2][20], "error");
    EXPECT_NE(rows[2][21].find("\"x\""), std::string::npos) << rows[2][21];
}

// A gum that cannot give a z score says why, in every form of output.
TEST(CliAnalyse, AGumWithoutAScoreSaysWhy) {
    TSpecimen s;
    // The record can be read, but 9 is not a channel: there are only 0, 1 and 2. The gum is
    // therefore known by name and still gives no score.
    WriteFileBytes(s.Settings, "[General]\nColourSpace=RGB\nRescaleImage=0\n\n[Calibration 1]\nName=Odd\nSpace=RGB\n"
                               "Channel=9\nData1=10 0.1 0.02\nData2=30 0.3 0.02\n");
    const TRun text = RunCli(s.Args({s.Image.string()}));
    // A missing score is a note and not a failure: the other results are valid, so the status
    // stays 0.
    EXPECT_EQ(text.Exit, 0) << text.Err;
    EXPECT_NE(text.Err.find("note: no z score: the calibration gum [Odd] names channel 9"), std::string::npos)
        << text.Err;
    const TRun json = RunCli(s.Args({"--json", s.Image.string()}));
    EXPECT_NE(json.Out.find("\"notes\": [\n    \"no z score: the calibration gum [Odd] names channel 9"),
              std::string::npos)
        << json.Out;
    // The measures say so too, where they are written.
    EXPECT_NE(json.Out.find("\"no equivalent cycles: the calibration gum [Odd] names channel 9"), std::string::npos)
        << json.Out;
    // The plain results text does not contain the measures, so a note about the equivalent cycles
    // would refer to something the user was not shown. With `--measures`, below, it has to appear.
    EXPECT_EQ(text.Err.find("no equivalent cycles"), std::string::npos) << text.Err;
    const TRun measures = RunCli(s.Args({"--measures", s.Image.string()}));
    EXPECT_NE(measures.Err.find("note: no equivalent cycles: the calibration gum [Odd]"), std::string::npos)
        << measures.Err;
}

// The pair: the fixture twice side by side, strokes on the red and blue of each.
std::filesystem::path WritePairStrokes(const TSpecimen& s) {
    // The joined picture is 80 pixels wide. Strokes stand at the same places in each half: yellow
    // at 3 and 3 + 40 = 43, red at 36 and 36 + 40 = 76. Without strokes in both halves, one of the
    // sides would have none of its own.
    const auto file = s.Dir / "pair.png";
    QImage strokes(80, 30, QImage::Format_ARGB32);
    strokes.fill(qRgba(0, 0, 0, 0));
    for (int y = 5; y < 25; ++y) {
        for (const int x : {3, 43}) strokes.setPixel(x, y, qRgba(255, 255, 0, 255));
        for (const int x : {36, 76}) strokes.setPixel(x, y, qRgba(255, 0, 0, 255));
    }
    EXPECT_TRUE(strokes.save(QString::fromStdString(file.string()), "PNG"));
    return file;
}

// The report is one page whose text holds every figure of the results
// text; with two photographs it has each side's measures.
TEST(CliAnalyse, ReportOutIsOnePageWithEveryFigureOfTheResults) {
    MIXALYS_REQUIRE_PDF_TOOLS();
    TSpecimen s;
    const auto report = s.Dir / "report.pdf";
    const TRun run = RunCli(s.Args({"--report-out", report.string(), s.Image.string()}));
    ASSERT_EQ(run.Exit, 0) << run.Err;
    EXPECT_EQ(test::PdfPageCount(report), 1);
    const std::string text = test::PdfText(report);
    int figures = 0;
    for (const std::string& line : Lines(run.Out)) {
        // Takes what follows the last tab. The line with the file name ends in a tab and gives an
        // empty text, and "RGB" contains letters; both are passed over, so only numbers are looked
        // up in the report.
        const std::string figure = line.substr(line.rfind('\t') + 1);
        if (figure.empty() || figure.find_first_not_of("-.0123456789") != std::string::npos) continue;
        EXPECT_NE(text.find(figure), std::string::npos) << figure << "\n" << text;
        ++figures;
    }
    // The count keeps the loop honest: if the results lost a line or changed their layout, fewer
    // figures would be compared and the loop alone would not notice.
    EXPECT_EQ(figures, 11);  // pixels, cycles, six channel figures, the gum's two, the z score
    EXPECT_NE(text.find("Test gum"), std::string::npos) << text;

    // The same photograph is given twice and the report goes to the same file, so the second run
    // also has to replace the first report completely.
    const TRun pair = RunCli({"analyse", "--settings", s.Settings.string(), "--scribbles", WritePairStrokes(s).string(),
                              "--report-out", report.string(), s.Image.string(), s.Image.string()});
    ASSERT_EQ(pair.Exit, 0) << pair.Err;
    EXPECT_EQ(test::PdfPageCount(report), 1);
    for (const char* side : {"Side 1", "Side 2", "Mean of sides"})
        EXPECT_NE(test::PdfText(report).find(side), std::string::npos) << side;
}

// The equivalent cycles follow from a straight line between the gum's points in spread against the
// logarithm of the cycles. The spread lies (0.19624 - 0.10) / 0.20 = 0.481 of the way, so 10 x
// 3^0.481 = 16.97 cycles; a line in the cycles themselves would give 19.62. Divided by the
// specimen's 20 cycles this is the mixing ratio, 0.848.
TEST(CliAnalyse, MeasuresFollowTheResultsTextAfterOneEmptyLine) {
    TSpecimen s;
    const TRun plain = RunCli(s.Args({s.Image.string()}));
    const TRun run = RunCli(s.Args({"--measures", s.Image.string()}));
    ASSERT_EQ(run.Exit, 0) << run.Err;
    // This stops the test if the texts differ, which also guarantees that the output is long
    // enough for the cut below.
    ASSERT_EQ(run.Out.substr(0, plain.Out.size()), plain.Out);
    // Red alone: one hue. The spread 0.19624 lies between the gum's 0.10 at
    // 10 and 0.30 at 30 cycles.
    EXPECT_EQ(run.Out.substr(plain.Out.size()),
              "\nhue_mean_deg\t0.00000000000000E+000\nhue_voh\t0.00000000000000E+000\n"
              "hue_sd_deg\t0.00000000000000E+000\nhue_pixels\t600\nequivalent_cycles\t1.69666562515167E+001\n"
              "equivalent_cycles_bound\t\nmixing_ratio\t8.48332812575837E-001\n"
              // Qt writes the picture at 96 dpi (3780 dots a metre): 600 pixels of 0.2646 mm.
              "area_mm2\t4.19921054841690E+001\n");
}

TEST(CliAnalyse, JsonMeasuresNameEachSide) {
    TSpecimen s;
    const TRun run = RunCli({"analyse", "--json", "--settings", s.Settings.string(), "--cycles", "40", "--scribbles",
                             WritePairStrokes(s).string(), s.Image.string(), s.Image.string()});
    ASSERT_EQ(run.Exit, 0) << run.Err;
    const std::string image = "\"" + s.Image.string() + "\"";
    // Both halves together have 1200 pixels. The spread divides by one less than the count, so it
    // is slightly smaller than for 600 pixels, and the equivalent cycles are 16.959 instead of
    // 16.967. Against 40 cycles the ratio is 0.424. The two sides are the same picture, so their
    // mean equals the figures of either one.
    for (const std::string& expected : std::vector<std::string>{
             "\"measures\": {\n    \"hue_mean_deg\": 0,\n    \"hue_voh\": 0,\n    \"hue_sd_deg\": 0,\n"
          "    \"hue_pixels\": 1200,\n    \"equivalent_cycles\": 16.958958648789114,\n"
          "    \"equivalent_cycles_bound\": null,\n    \"mixing_ratio\": 0.4239739662197278,\n    \"sides\": [",
          "\"image\": " + image + ",\n        \"n\": 600,\n        \"averages\": [\n          0.58823276,",
          "\"mean_of_sides\": {\n      \"n\": 600,", "\"stdevs\": [\n        0.1962423175573349,"})
        EXPECT_NE(run.Out.find(expected), std::string::npos) << expected << "\n" << run.Out;
}

TEST(CliBatch, TheMeasuresFollowTheResultsColumns) {
    TSpecimen s;
    WritePairStrokes(s);
    WriteFileBytes(s.Dir / "m.csv", "image,image2,scribbles,cycles\nspecimen.png,specimen.png,pair.png,40\n");
    const TRun run = RunCli({"batch", (s.Dir / "m.csv").string(), "--out", (s.Dir / "r.csv").string(), "--settings",
                             s.Settings.string()});
    ASSERT_EQ(run.Exit, 0) << run.Err;
    const auto rows = cli::ParseCsv(ReadFileBytes(s.Dir / "r.csv"));
    ASSERT_EQ(rows.size(), 2u);
    // The end of the range is exclusive: columns 23 to 38, sixteen in all, up to the one for the
    // strokes. The values are in the order of the header names checked below, and the empty fifth
    // cell is the bound, which does not apply here.
    const std::vector<std::string> measures(rows[1].begin() + 23, rows[1].begin() + 39);
    EXPECT_EQ(measures, (std::vector<std::string>{
                            "0.00000000000000E+000", "0.00000000000000E+000", "0.00000000000000E+000",
                            "1.69589586487891E+001", "", "4.23973966219728E-001", "600", "1.96242317557335E-001",
                            "0.00000000000000E+000", "0.00000000000000E+000", "0.00000000000000E+000", "600",
                            "1.96242317557335E-001", "0.00000000000000E+000", "0.00000000000000E+000",
                            "0.00000000000000E+000"}));
    EXPECT_EQ(std::vector<std::string>(rows[0].begin() + 23, rows[0].begin() + 30),
              (std::vector<std::string>{"hue_mean_deg", "hue_voh", "hue_sd_deg", "equivalent_cycles",
                                        "equivalent_cycles_bound", "mixing_ratio", "side1_pixels"}));
}

// A results table with its analysed_at cells blanked: the one column that
// may differ between two runs.
std::string WithoutAnalysisTimes(const std::string& table) {
    // The table is parsed and written again, so both sides of a comparison go through the same
    // steps. The header is recognised by its address, which is why the loop has to take
    // references; they also let the cell be cleared in place. A row too short to have the column
    // is left as it is.
    std::vector<TCsvRecord> rows = cli::ParseCsv(table);
    std::string text;
    for (auto& row : rows) {
        if (&row != &rows.front() && row.size() > kAnalysedAtColumn) row[kAnalysedAtColumn].clear();
        text += cli::CsvLine(row);
    }
    return text;
}

TEST(CliBatch, ParallelRowsGiveTheSameTableByteForByte) {
    TSpecimen s;
    // The manifest includes the row whose photograph is missing, so the comparison covers an error
    // row as well. Rows must come out in the manifest's order even if a later one is finished
    // first.
    const auto manifest = WriteManifest(s);
    RunCli({"batch", manifest.string(), "--out", (s.Dir / "serial.csv").string(), "--settings", s.Settings.string()});
    RunCli({"batch", manifest.string(), "--out", (s.Dir / "parallel.csv").string(), "--settings",
            s.Settings.string(), "--jobs", "2"});
    // The two runs may fall in different seconds: the time of the analysis aside.
    EXPECT_EQ(WithoutAnalysisTimes(ReadFileBytes(s.Dir / "serial.csv")),
              WithoutAnalysisTimes(ReadFileBytes(s.Dir / "parallel.csv")));
}

// A blue and pink disc on grey card, 240 x 180: a specimen whose strokes
// can be proposed.
std::filesystem::path WriteDiscPhoto(const TTempDir& dir) {
    QImage photo(240, 180, QImage::Format_RGB888);
    for (int y = 0; y < 180; ++y)
        for (int x = 0; x < 240; ++x) {
            // Compares the squared distance from the centre (120, 90) with 55 squared, so a pixel
            // exactly 55 away still belongs to the disc. Inside it, blue lies left of x = 110 and
            // pink from there on.
            const int dx = x - 120, dy = y - 90;
            photo.setPixel(x, y, dx * dx + dy * dy > 55 * 55 ? qRgb(150, 152, 156)
                                 : x < 110                    ? qRgb(40, 80, 190)
                                                              : qRgb(230, 110, 150));
        }
    EXPECT_TRUE(photo.save(QString::fromStdString((dir / "disc.png").string()), "PNG"));
    return dir / "disc.png";
}

// Proposed strokes, kept as a scribble file, give the same results when
// they come back as the file.
TEST(CliAnalyse, ProposedStrokesSavedAndUsedAgainGiveTheSameResults) {
    TSpecimen s;
    const auto disc = WriteDiscPhoto(s.Dir);
    const auto saved = s.Dir / "proposed.png";
    const TRun proposed = RunCli({"analyse", "--settings", s.Settings.string(), "--json", "--propose-strokes",
                                  "--scribbles-out", saved.string(), disc.string()});
    ASSERT_EQ(proposed.Exit, 0) << proposed.Err;
    EXPECT_NE(proposed.Out.find("\"strokes\": \"proposed\""), std::string::npos) << proposed.Out;
    const QImage strokes(QString::fromStdString(saved.string()));
    ASSERT_EQ(strokes.size(), QSize(240, 180));
    // The centre of the disc carries a gum stroke and the corner of the picture a background
    // stroke, in the same two colours that a scribble file uses. The pixel checked after them,
    // (120, 35), lies exactly on the radius and has to stay free.
    EXPECT_EQ(strokes.pixel(120, 90), qRgba(255, 255, 0, 255));
    EXPECT_EQ(strokes.pixel(5, 5), qRgba(255, 0, 0, 255));
    EXPECT_EQ(qAlpha(strokes.pixel(120, 90 - 55)), 0);  // the edge is left to Calculate

    const TRun again = RunCli({"analyse", "--settings", s.Settings.string(), "--json", "--scribbles", saved.string(),
                               disc.string()});
    ASSERT_EQ(again.Exit, 0) << again.Err;
    // The audit names the proposed strokes by the file they were saved as.
    const std::string strokesHash = "\"scribbles_sha256\": \"" + Sha256Sum(saved) + "\"";
    EXPECT_NE(proposed.Out.find(strokesHash), std::string::npos) << proposed.Out;
    EXPECT_NE(again.Out.find(strokesHash), std::string::npos) << again.Out;
    std::string expected = WithoutAudit(proposed.Out);
    // The word in quotes is 10 characters long. After this change the two outputs must be equal,
    // so the origin of the strokes is the only difference allowed outside the audit. If the word
    // were absent there, replace would throw.
    expected.replace(expected.find("\"proposed\""), 10, "\"file\"");
    EXPECT_EQ(WithoutAudit(again.Out), expected);
}

TEST(CliBatch, RowsWithoutAScribbleFileGetProposedStrokes) {
    TSpecimen s;
    WriteDiscPhoto(s.Dir);
    // The first row leaves its strokes cell empty and the second names a file. With the option
    // given, only the first gets proposed strokes: a file that a row names still takes precedence.
    WriteFileBytes(s.Dir / "m.csv", "image,image2,scribbles,cycles\ndisc.png,,,\nspecimen.png,,strokes.png,\n");
    const TRun run = RunCli({"batch", (s.Dir / "m.csv").string(), "--out", (s.Dir / "r.csv").string(), "--settings",
                             s.Settings.string(), "--propose-strokes"});
    EXPECT_EQ(run.Exit, 0) << run.Err;
    const auto rows = cli::ParseCsv(ReadFileBytes(s.Dir / "r.csv"));
    ASSERT_EQ(rows.size(), 3u);
    ASSERT_EQ(rows[0].size(), 54u);
    EXPECT_EQ(rows[0][39], "strokes");
    EXPECT_EQ(rows[1][20], "ok");
    EXPECT_EQ(rows[1][39], "proposed");
    EXPECT_EQ(rows[2][20], "ok");
    EXPECT_EQ(rows[2][39], "file");

    // Without the option such a row fails as before, and the table keeps
    // its columns.
    RunCli({"batch", (s.Dir / "m.csv").string(), "--out", (s.Dir / "plain.csv").string(), "--settings",
            s.Settings.string()});
    // The exit status is not checked here; the table shows that the row failed and why.
    const auto plain = cli::ParseCsv(ReadFileBytes(s.Dir / "plain.csv"));
    ASSERT_EQ(plain.size(), 3u);
    EXPECT_EQ(plain[0].size(), 54u);
    EXPECT_EQ(plain[1][21], "the scribbles cell is empty");

    // With it, the scribbles column itself may be left out.
    WriteFileBytes(s.Dir / "short.csv", "image,image2,cycles\ndisc.png,,\n");
    const TRun shortRun = RunCli({"batch", (s.Dir / "short.csv").string(), "--out", (s.Dir / "short-r.csv").string(),
                                  "--settings", s.Settings.string(), "--propose-strokes"});
    EXPECT_EQ(shortRun.Exit, 0) << shortRun.Err;
    EXPECT_EQ(cli::ParseCsv(ReadFileBytes(s.Dir / "short-r.csv"))[1][39], "proposed");
}

// The audit names each file by the SHA-256 that sha256sum gives it, the gum
// by its record's text as the settings file has it, and the program and the
// time of the analysis.
TEST(CliAnalyse, JsonAuditNamesTheFilesTheGumRecordTheVersionAndTheTime) {
    TSpecimen s;
    // Has to match the record in the fixture's settings file byte for byte, spaces and last line
    // break included, because its hash is compared with the one the tool takes of that record.
    const std::string record = "[Calibration 1]\nName=Test gum\nSpace=RGB\nChannel=0\nData1=10 0.10 0.02\n"
                               "Data2=30 0.30 0.02\n";
    WriteFileBytes(s.Dir / "record.txt", record);
    const TRun run = RunCli(s.Args({"--json", s.Image.string()}));
    ASSERT_EQ(run.Exit, 0) << run.Err;
    // The version is printed as "mixalys-cli ", which is 12 characters, then the number and a line
    // feed. Taking size - 13 characters from position 12 leaves the number alone.
    const TRun version = RunCli({"--version"});
    for (const std::string& expected : std::vector<std::string>{
             "\"image_sha256\": [\n      \"" + Sha256Sum(s.Image) + "\"\n    ]",
             "\"scribbles_sha256\": \"" + Sha256Sum(s.Scribbles) + "\"", "\"strokes\": \"file\"",
             "\"gum\": \"Test gum\"", "\"gum_record_sha256\": \"" + Sha256Sum(s.Dir / "record.txt") + "\"",
             "\"program_version\": \"" + version.Out.substr(12, version.Out.size() - 13) + "\""})
        EXPECT_NE(run.Out.find(expected), std::string::npos) << expected << "\n" << run.Out;
    // Date and time to the second with a numeric offset from UTC. Only the form is checked, since
    // the value changes with every run.
    EXPECT_TRUE(QRegularExpression("\"analysed_at\": \"\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d[+-]\\d\\d:\\d\\d\"")
                    .match(QString::fromStdString(run.Out))
                    .hasMatch())
        << run.Out;

    // A later edit of the gum's record shows in its hash.
    std::string settings = ReadFileBytes(s.Settings);
    // The same edit is made in the settings file and in the separate copy of the record, so the
    // copy's hash is again the expected one. The 13 characters replaced are "Data2=30 0.30".
    settings.replace(settings.find("Data2=30 0.30"), 13, "Data2=30 0.31");
    WriteFileBytes(s.Settings, settings);
    WriteFileBytes(s.Dir / "record.txt", std::string(record).replace(record.find("0.30"), 4, "0.31"));
    const TRun edited = RunCli(s.Args({"--json", s.Image.string()}));
    EXPECT_NE(edited.Out.find("\"gum_record_sha256\": \"" + Sha256Sum(s.Dir / "record.txt") + "\""),
              std::string::npos)
        << edited.Out;
    // The output of the first run must not contain the new hash. This shows that the hash really
    // follows the content of the record.
    EXPECT_EQ(run.Out.find("\"gum_record_sha256\": \"" + Sha256Sum(s.Dir / "record.txt") + "\""), std::string::npos);
}

// A study of generated specimens, walked by the study functions as the
// window walks it (every row calculated, the results file rewritten), gives
// the results file that `batch` gives for the study file, but for the row
// that failed, which a study's results leave out.
TEST(CliStudy, ResultsFileEqualsTheBatchToolsByteForByte) {
    TSpecimen s;
    WritePairStrokes(s);
    const auto studyFile = s.Dir / "study.csv";
    // The rows cover a single photograph, a pair, a missing photograph and a row with its own
    // cycles. The first remark contains a comma and is therefore quoted.
    WriteFileBytes(studyFile,
                   "id,side,image,image2,scribbles,cycles,remark\n"
                   "P1,1,specimen.png,,strokes.png,,\"first, of two\"\n"
                   "P2,1+2,specimen.png,specimen.png,pair.png,40,\n"
                   "P3,2,absent.png,,strokes.png,,missing\n"
                   "P4,1,specimen.png,,strokes.png,35,cycles override\n");
    const TSettings settings = cli::LoadSettings(s.Settings, MIXALYS_CLI_PATH);
    {
        // The inner block ends the life of the study and its results before anything is compared,
        // so the later checks can rest only on the files that were written.
        TStudy study = ReadStudy(studyFile);
        TStudyResults results(study.Rows.size());
        for (std::size_t r = 0; r < study.Rows.size(); ++r) {
            results[r] = AnalyseManifestRow(study.Rows[r].Manifest, study.File, settings, {});
            // The file is rewritten after every row, as the window does it, so the last of these
            // writes has to leave a complete table whatever the earlier ones contained.
            WriteStudyResults(study, results);
        }
    }
    const TRun run = RunCli({"batch", studyFile.string(), "--out", (s.Dir / "X.csv").string(), "--settings",
                             s.Settings.string()});
    EXPECT_EQ(run.Exit, 1) << run.Err;
    const std::string batch = ReadFileBytes(s.Dir / "X.csv");
    std::vector<TCsvRecord> batchRows = cli::ParseCsv(batch);
    ASSERT_EQ(batchRows.size(), 5u) << batch;
    EXPECT_EQ(batchRows[3][kStatusColumn], "error");
    EXPECT_EQ(batchRows[2][kIdColumn], "P2");
    EXPECT_EQ(batchRows[2][kSideColumn], "1+2");
    EXPECT_EQ(batchRows[2][kImage2Sha256Column], Sha256Sum(s.Image));
    EXPECT_EQ(batchRows[2][kScribblesSha256Column], Sha256Sum(s.Dir / "pair.png"));
    // The second of the figure columns holds the cycles, here the row's own 35 and not the 20 from
    // the settings.
    EXPECT_EQ(batchRows[4][kFirstFigureColumn + 1], "35");
    // Every row walked, the failed one marked as the batch tool marks it.
    const std::string study = ReadFileBytes(StudyResultsFile(studyFile));
    // The comparison covers all four rows, including the failed P3, and leaves out only the times
    // of the analysis.
    EXPECT_EQ(WithoutAnalysisTimes(study), WithoutAnalysisTimes(batch));
    EXPECT_NE(study.find("\r\n2,specimen.png,,strokes.png,"), std::string::npos) << study;

    // Reopened, the study shows what is done from its files.
    const TStudy reopened = ReadStudy(studyFile);
    // The statuses are worked out from the study file and its results file alone. P3 is counted as
    // an error and not as a row still to be done.
    const auto statuses = StudyStatuses(reopened, ReadStudyResults(reopened));
    std::vector<TStudyStatus> kinds;
    for (const auto& st : statuses) kinds.push_back(st.Status);
    EXPECT_EQ(kinds, (std::vector<TStudyStatus>{TStudyStatus::Done, TStudyStatus::Done, TStudyStatus::Error,
                                                 TStudyStatus::Done}));
    EXPECT_EQ(StudyProgressText(statuses), "3 of 4 done, 1 with an error");

    // The study's report: its summary, then a page per row done, each with
    // the hashes of its files.
    MIXALYS_REQUIRE_PDF_TOOLS();
    const auto report = s.Dir / "study.pdf";
    const TRun reported = RunCli({"batch", studyFile.string(), "--out", (s.Dir / "Y.csv").string(), "--settings",
                                  s.Settings.string(), "--report-out", report.string()});
    EXPECT_EQ(reported.Exit, 1) << reported.Err;
    // One page for the summary and one for each of the three rows that were done; the failed row
    // gets none.
    EXPECT_EQ(test::PdfPageCount(report), 4);
    const std::string text = test::PdfText(report);
    // The first 16 characters of the hash are enough to find it in the text of the page.
    for (const std::string& expected :
         {std::string("3 done, 1 with errors"), std::string("P4"), Sha256Sum(s.Image).substr(0, 16)})
        EXPECT_NE(text.find(expected), std::string::npos) << expected << "\n" << text;
}

TEST(CliBatch, AManifestWithoutItsColumnsWritesNothing) {
    // The message has to name both missing columns at once, so that a user can mend the header in
    // one go. The error is found before the results file is created.
    TSpecimen s;
    WriteFileBytes(s.Dir / "bad.csv", "image2,scribbles\nspecimen.png,strokes.png\n");
    const TRun run = RunCli({"batch", (s.Dir / "bad.csv").string(), "--out", (s.Dir / "results.csv").string()});
    EXPECT_EQ(run.Exit, 1);
    EXPECT_NE(run.Err.find("lacks the column(s) image, cycles"), std::string::npos) << run.Err;
    EXPECT_FALSE(std::filesystem::exists(s.Dir / "results.csv"));
}

}  // namespace
}  // namespace mixalys

namespace mixalys {
namespace {

// The example specimen, 1600 x 1200 reduced to 1000 x 750: a full-size run of
// the whole sequence (in the sanitizer build this is also the leak check of
// open, Calculate and the results at that size).
TEST(CliExample, AnalysesTheExampleSpecimen) {
    // The example files are read from the source folder, so the figures below belong to those
    // files: a change to the photograph, the strokes or the settings there changes what this test
    // expects.
    const std::filesystem::path examples = std::filesystem::path(MIXALYS_SOURCE_DIR) / "examples";
    const TRun run = RunCli({"analyse", "--json", "--settings", (examples / "mixalys.INI").string(), "--scribbles",
                             (examples / "gum-scribbles.png").string(), (examples / "gum-photo.jpg").string()});
    ASSERT_EQ(run.Exit, 0) << run.Err;
    for (const char* expected : {"\"width\": 1000", "\"height\": 750", "\"colour_space\": \"HSI\"", "\"constriction\": 3",
                                 "\"Ch 0 St. Dev.\\t0.61071\"", "\"Z score\\t-0.232\""})
        EXPECT_NE(run.Out.find(expected), std::string::npos) << expected;
}

// The window's program tells its help and its version, and refuses a bad
// command line, where there is no display to open a window on.
TEST(WindowProgram, AnswersItsCommandLineWithoutADisplay) {
    // RunProgram can only add variables to the environment, and here some have to be taken away,
    // so the process is set up by hand. QT_QPA_PLATFORM goes too, because it could select a
    // platform that works without a display. The result has the same form as RunProgram's, with -1
    // for an end by a signal.
    auto runWindow = [](const QStringList& args) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const char* variable : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) env.remove(variable);
        QProcess process;
        process.setProcessEnvironment(env);
        process.start(QStringLiteral(MIXALYS_WINDOW_PATH), args);
        EXPECT_TRUE(process.waitForFinished(60000));
        return TRun{process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
                    process.readAllStandardOutput().toStdString(), process.readAllStandardError().toStdString()};
    };
    const TRun help = runWindow({"--help"});
    EXPECT_EQ(help.Exit, 0) << help.Err;
    // The expected paths are worked out in the test itself, from the path of the window's program,
    // and must be the ones its help prints.
    const TSettingsFileLocation settings = LocateSettingsFile(MIXALYS_WINDOW_PATH);
    for (const std::string& expected : {std::string("Usage: "), std::string("--study <FILE.csv>"),
                                        "Settings read from: " + Utf8FromPath(settings.ReadFrom) + "\n",
                                        "Settings saved to: " + Utf8FromPath(settings.WriteTo) + "\n"})
        EXPECT_NE(help.Out.find(expected), std::string::npos) << expected << "\n" << help.Out;

    // The same version as the command-line tool's.
    const TRun version = runWindow({"--version"});
    EXPECT_EQ(version.Exit, 0) << version.Err;
    const std::string cliVersion = RunCli({"--version"}).Out;
    // From its first space on, the tool's line holds the version and the line feed; only the
    // program's name in front of it differs.
    EXPECT_EQ(version.Out, "Mixalys" + cliVersion.substr(cliVersion.find(' ')));

    const TRun three = runWindow({"a.jpg", "b.jpg", "c.jpg"});
    // Too many photographs give status 2, while the unknown option below gives 1. The two refusals
    // are made in different ways, and both have to name their reason.
    EXPECT_EQ(three.Exit, 2);
    EXPECT_NE(three.Err.find("at most two photographs"), std::string::npos) << three.Err;
    const TRun unknown = runWindow({"--no-such-option"});
    EXPECT_EQ(unknown.Exit, 1);
    EXPECT_NE(unknown.Err.find("no-such-option"), std::string::npos) << unknown.Err;
}

// --upright and --no-upright override the settings file; a photograph
// analysed as stored, though stored turned, gets a note on standard error.
TEST(CliUpright, OptionOverridesTheSettingsAndAsStoredIsNoted) {
    TTempDir dir;
    QImage stored(60, 20, QImage::Format_RGB888);
    stored.fill(qRgb(120, 90, 60));
    ASSERT_TRUE(stored.save(QString::fromStdString((dir / "plain.jpg").string()), "JPEG"));
    // Orientation 6 in Exif means that the picture has to be turned by a quarter to stand upright.
    // The stored 60 x 20 pixels become 20 x 60, so the size alone tells whether the turn was made.
    WriteFileBytes(dir / "turned.jpg", test::WithExifOrientation(ReadFileBytes(dir / "plain.jpg"), 6));
    // Writes a settings file with the given lines, runs the tool for the working picture only,
    // which needs no strokes, and returns that picture's size with the text of standard error.
    // RescaleImage=0 keeps the size comparable, and each call overwrites the files of the one
    // before.
    const auto working = [&](const std::string& general, const std::string& option) {
        WriteFileBytes(dir / "s.INI", "[General]\nRescaleImage=0\n" + general);
        std::vector<std::string> args{"analyse", "--settings", (dir / "s.INI").string(), "--working-image-out",
                                      (dir / "work.png").string()};
        if (!option.empty()) args.push_back(option);
        args.push_back((dir / "turned.jpg").string());
        const TRun run = RunCli(args);
        EXPECT_EQ(run.Exit, 0) << run.Err;
        return std::make_pair(QImage(QString::fromStdString((dir / "work.png").string())).size(), run.Err);
    };
    const QSize asStored(60, 20), upright(20, 60);
    // Without a setting or an option the picture stays as stored and a note says so. Once it is
    // turned there is nothing to note, and standard error has to be empty. The last two checks set
    // the option against the setting in both directions.
    EXPECT_EQ(working("", "").first, asStored);
    EXPECT_NE(working("", "").second.find("turned.jpg is stored turned"), std::string::npos);
    EXPECT_EQ(working("TurnUpright=1\n", "").first, upright);
    EXPECT_EQ(working("TurnUpright=1\n", "").second, "");
    EXPECT_EQ(working("TurnUpright=1\n", "--no-upright").first, asStored);
    EXPECT_EQ(working("", "--upright").first, upright);
}

}  // namespace
}  // namespace mixalys
