// What the programs make of files that are not plain files: pipes and
// devices named by a manifest's rows, a standard output that takes nothing,
// a manifest of very many columns.
#include "app/run/ResultsTable.h"
#include "cli/CliRun.h"
#include "cli/Csv.h"

#include <QProcess>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace mixalys {
namespace {

using test::ReadFileBytes;
using test::RunCli;
using test::Sha256Sum;
using test::TRun;
using test::TSpecimen;
using test::WriteFileBytes;

// Long enough for any of these runs on a loaded machine; a run that reads
// a device to its end, or waits for a pipe's writer, never finishes.
constexpr int kNoHang = 60000;

// A row that names a pipe or a device, also through a link, fails as
// analyse fails on it, and at once: such a file is not read for its
// SHA-256. The files the row names that are plain keep theirs.
TEST(CliBatch, RowsNamingAPipeOrADeviceFailWithoutReadingThem) {
    TSpecimen s;
    ASSERT_EQ(::mkfifo((s.Dir / "pipe.png").c_str(), 0600), 0);
    std::filesystem::create_symlink("/dev/zero", s.Dir / "zero.png");
    struct TRow {
        std::string Image, Image2, Scribbles;
        std::size_t Unread;  // the audit column of the file that is none
        const std::string& Named() const {
            return Unread == kImageSha256Column ? Image : Unread == kImage2Sha256Column ? Image2 : Scribbles;
        }
    };
    const std::vector<TRow> cases = {
        {"pipe.png", "", "strokes.png", kImageSha256Column},
        {"/dev/zero", "", "strokes.png", kImageSha256Column},
        {"zero.png", "", "strokes.png", kImageSha256Column},
        {"specimen.png", "zero.png", "strokes.png", kImage2Sha256Column},
        {"specimen.png", "", "pipe.png", kScribblesSha256Column},
        {"specimen.png", "", "/dev/zero", kScribblesSha256Column},
        {"specimen.png", "", "zero.png", kScribblesSha256Column},
    };
    std::string manifest = "image,image2,scribbles,cycles\n";
    for (const TRow& row : cases) manifest += row.Image + "," + row.Image2 + "," + row.Scribbles + ",20\n";
    WriteFileBytes(s.Dir / "m.csv", manifest);

    const TRun run = RunCli({"batch", (s.Dir / "m.csv").string(), "--settings", s.Settings.string(), "--out",
                             (s.Dir / "r.csv").string()},
                            {}, kNoHang);
    EXPECT_EQ(run.Exit, 1) << run.Err;
    const auto rows = cli::ParseCsv(ReadFileBytes(s.Dir / "r.csv"));
    ASSERT_EQ(rows.size(), cases.size() + 1);
    const std::string image = Sha256Sum(s.Image), strokes = Sha256Sum(s.Scribbles);
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const TCsvRecord& row = rows[i + 1];
        SCOPED_TRACE(cases[i].Image + "," + cases[i].Image2 + "," + cases[i].Scribbles);
        EXPECT_EQ(row[kStatusColumn], "error");
        EXPECT_NE(row[kErrorColumn].find(cases[i].Named()), std::string::npos) << row[kErrorColumn];
        EXPECT_EQ(row[cases[i].Unread], "");
        if (cases[i].Image == "specimen.png") {
            EXPECT_EQ(row[kImageSha256Column], image);
        }
        if (cases[i].Scribbles == "strokes.png") {
            EXPECT_EQ(row[kScribblesSha256Column], strokes);
        }
    }
}

// Standard output on a full disk: whatever a program printed there (help,
// its version, results, a gum), the failure is its exit status, with the
// reason on standard error.
struct TFullOutputCase {
    const char* Name;
    bool Window;  // the window's program, without a display
    std::vector<std::string> Args;  // "IMG", "SCR", "SET", "COHORT" stand for the files made here
    friend std::ostream& operator<<(std::ostream& os, const TFullOutputCase& c) { return os << c.Name; }
};

class StandardOutputFull : public ::testing::TestWithParam<TFullOutputCase> {};

TEST_P(StandardOutputFull, FailsTheProgram) {
    ASSERT_TRUE(std::filesystem::exists("/dev/full"));
    TSpecimen s;
    WriteFileBytes(s.Dir / "cohort.csv", "cycles,colour_space,ch0_stdev\n10,HSI,0.5\n10,HSI,0.7\n"
                                         "20,HSI,0.3\n20,HSI,0.4\n");
    QStringList args;
    for (const std::string& a : GetParam().Args)
        args << QString::fromStdString(a == "IMG"      ? s.Image.string()
                                       : a == "SCR"    ? s.Scribbles.string()
                                       : a == "SET"    ? s.Settings.string()
                                       : a == "COHORT" ? (s.Dir / "cohort.csv").string()
                                                       : a);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("LC_ALL", "C.UTF-8");
    if (GetParam().Window)
        for (const char* variable : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) env.remove(variable);
    QProcess process;
    process.setProcessEnvironment(env);
    process.setStandardOutputFile(QStringLiteral("/dev/full"));
    process.start(QString::fromUtf8(GetParam().Window ? MIXALYS_WINDOW_PATH : MIXALYS_CLI_PATH), args);
    ASSERT_TRUE(process.waitForFinished(kNoHang));
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(process.exitCode(), 1);
    const std::string err = process.readAllStandardError().toStdString();
    EXPECT_NE(err.find("mixalys" + std::string(GetParam().Window ? "" : "-cli") +
                       ": cannot write to the standard output"),
              std::string::npos)
        << err;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, StandardOutputFull,
    ::testing::Values(TFullOutputCase{"CliHelp", false, {"--help"}},
                      TFullOutputCase{"CliVersion", false, {"--version"}},
                      TFullOutputCase{"CommandHelp", false, {"batch", "--help"}},
                      TFullOutputCase{"Results", false, {"analyse", "--settings", "SET", "--scribbles", "SCR", "IMG"}},
                      TFullOutputCase{"CalibrateDryRun", false, {"calibrate", "COHORT", "--name", "G", "--dry-run"}},
                      TFullOutputCase{"WindowHelp", true, {"--help"}},
                      TFullOutputCase{"WindowVersion", true, {"--version"}}),
    [](const auto& info) { return std::string(info.param.Name); });

// A header of 200,000 columns is read in one pass: its row is analysed at
// once, and a column named twice at its far end is still found.
TEST(CliBatch, AWideHeaderIsReadInOnePass) {
    TSpecimen s;
    constexpr int kColumns = 200000;
    std::string header = "image,scribbles,cycles";
    for (int i = 0; i < kColumns; ++i) header += ",c" + std::to_string(i);
    WriteFileBytes(s.Dir / "wide.csv", header + "\nspecimen.png,strokes.png,20" + std::string(kColumns, ',') + "\n");
    WriteFileBytes(s.Dir / "twice.csv",
                   header + ", IMAGE\nspecimen.png,strokes.png,20" + std::string(kColumns + 1, ',') + "\n");
    for (const char* name : {"wide", "twice"}) {
        const bool twice = std::string(name) == "twice";
        const TRun run = RunCli({"batch", (s.Dir / (std::string(name) + ".csv")).string(), "--settings",
                                 s.Settings.string(), "--out", (s.Dir / "r.csv").string()},
                                {}, kNoHang);
        EXPECT_EQ(run.Exit, twice ? 1 : 0) << run.Err;
        if (twice)
            EXPECT_NE(run.Err.find("the column \"IMAGE\" is named twice"), std::string::npos) << run.Err;
        else
            EXPECT_EQ(cli::ParseCsv(ReadFileBytes(s.Dir / "r.csv")).at(1).at(kStatusColumn), "ok");
    }
}

}  // namespace
}  // namespace mixalys
