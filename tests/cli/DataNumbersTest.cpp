// The numbers of the tool's data files in the user's locale: results tables
// and measures lines with "." everywhere (the user's format on request), the
// study report's summary built from the figures whatever the tables hold,
// and cells without a finite figure left empty with a note.
#include "app/run/ResultsTable.h"
#include "cli/Csv.h"
#include "common/NumberFormat.h"
#include "support/TestSupport.h"

#include <QImage>
#include <QProcess>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <clocale>
#include <locale.h>
#include <regex>

namespace mixalys {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;
using test::ReadFileBytes;
using test::TTempDir;
using test::WriteFileBytes;

struct TRun {
    int Exit = -1;
    std::string Out, Err;
};

// mixalys-cli run in the folder `dir` under the locale `locale`.
TRun RunCli(const std::vector<std::string>& args, const std::string& locale, const std::filesystem::path& dir) {
    QProcess process;
    QStringList list;
    for (const auto& a : args) list << QString::fromStdString(a);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("LC_ALL", QString::fromStdString(locale));
    process.setProcessEnvironment(env);
    process.setWorkingDirectory(QString::fromStdString(dir.string()));
    process.start(MIXALYS_CLI_PATH, list);
    EXPECT_TRUE(process.waitForFinished(120000));
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            process.readAllStandardOutput().toStdString(), process.readAllStandardError().toStdString()};
}

// Whether the system has the locale; scripts/install-deps makes the ones used here.
bool LocaleInstalled(const std::string& name) {
    const locale_t locale = newlocale(LC_ALL_MASK, name.c_str(), static_cast<locale_t>(nullptr));
    if (locale) freelocale(locale);
    return locale != static_cast<locale_t>(nullptr);
}
#define MIXALYS_REQUIRE_LOCALE(name) \
    ASSERT_TRUE(LocaleInstalled(name)) << "the locale " << (name) << " is missing: run scripts/install-deps"

void WritePicture(const std::filesystem::path& file, QRgb a, QRgb b, QRgb background) {
    QImage image(40, 30, QImage::Format_RGB888);
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 40; ++x) image.setPixel(x, y, x < 20 ? (y % 2 ? a : b) : background);
    EXPECT_TRUE(image.save(QString::fromStdString(file.string()), "PNG"));
}

// Two specimens on the left half of 40 x 30 pictures: rows of red and dark
// magenta in turn on blue, and rows of two greys (no hue at all) on black;
// one scribble file for both; a gum on red (RGB) and one on hue (HSI).
struct TSpecimens {
    TTempDir Dir;

    TSpecimens() {
        WritePicture(Dir / "gum.png", qRgb(200, 0, 0), qRgb(100, 0, 40), qRgb(0, 0, 200));
        WritePicture(Dir / "grey.png", qRgb(150, 150, 150), qRgb(200, 200, 200), qRgb(20, 20, 20));
        QImage strokes(40, 30, QImage::Format_ARGB32);
        strokes.fill(qRgba(0, 0, 0, 0));
        for (int y = 5; y < 25; ++y) {
            strokes.setPixel(3, y, qRgba(255, 255, 0, 255));
            strokes.setPixel(36, y, qRgba(255, 0, 0, 255));
        }
        EXPECT_TRUE(strokes.save(QString::fromStdString((Dir / "strokes.png").string()), "PNG"));
        WriteFileBytes(Dir / "settings.INI",
                       "[General]\nColourSpace=RGB\nDefaultCycles=20\nErodeForeground=0\nRescaleImage=0\n\n"
                       "[Calibration 1]\nName=Red gum\nSpace=RGB\nChannel=0\nData1=10 0.10 0.02\nData2=30 0.30 0.02\n\n"
                       "[Calibration 2]\nName=Hue gum\nSpace=HSI\nChannel=0\nData1=10 0.60 0.04\nData2=30 0.40 0.04\n");
        // The second row's cycles lie below the gum's points: no z score.
        WriteFileBytes(Dir / "study.csv", "id,side,image,scribbles,cycles\nP1,1,gum.png,strokes.png,20\n"
                                          "P2,1,gum.png,strokes.png,5\n");
    }

    TRun Batch(const std::string& locale, std::vector<std::string> extra, const std::string& out = "results.csv",
               const std::string& manifest = "study.csv") const {
        std::vector<std::string> args{"batch", manifest, "--settings", "settings.INI", "--out", out};
        args.insert(args.end(), extra.begin(), extra.end());
        return RunCli(args, locale, Dir.Path());
    }

    std::vector<TCsvRecord> Table(const std::string& name) const { return cli::ParseCsv(ReadFileBytes(Dir / name)); }
};

std::size_t Column(const char* name) {
    const TCsvRecord& header = ResultsTableHeader();
    return static_cast<std::size_t>(std::find(header.begin(), header.end(), name) - header.begin());
}

bool IsScientific(const std::string& cell, char point) {
    return std::regex_match(cell, std::regex(std::string("-?[0-9][") + point + "][0-9]{14}E[-+][0-9]{3}"));
}

class DataNumbers : public ::testing::TestWithParam<const char*> {};

// The same study gives the same results table in every locale, also with
// rows on two threads; --locale-numbers writes the user's decimal comma.
// The measures lines follow the same rule; the results text stays the
// user's, and the RGB values file (whole numbers) is the same everywhere.
TEST_P(DataNumbers, ResultsTableAndMeasuresWriteAPointInEveryLocale) {
    MIXALYS_REQUIRE_LOCALE(GetParam());
    const TSpecimens s;
    ASSERT_EQ(s.Batch("C.UTF-8", {}, "c.csv").Exit, 0);
    const TRun local = s.Batch(GetParam(), {"--jobs", "2"}, "local.csv");
    ASSERT_EQ(local.Exit, 0) << local.Err;
    std::vector<TCsvRecord> c = s.Table("c.csv"), inLocale = s.Table("local.csv");
    ASSERT_EQ(c.size(), 3u);
    ASSERT_EQ(inLocale.size(), 3u);
    for (auto* table : {&c, &inLocale})
        for (std::size_t r = 1; r < 3; ++r) (*table)[r][kAnalysedAtColumn].clear();
    EXPECT_EQ(inLocale, c);
    EXPECT_TRUE(IsScientific(c[1][Column("ch0_stdev")], '.')) << c[1][Column("ch0_stdev")];

    ASSERT_EQ(s.Batch(GetParam(), {"--locale-numbers"}, "comma.csv").Exit, 0);
    const std::vector<TCsvRecord> comma = s.Table("comma.csv");
    ASSERT_EQ(comma.size(), 3u);
    int figures = 0;
    for (std::size_t col = 0; col < kAnalysedAtColumn; ++col) {
        std::string expected = c[1][col];
        if (IsScientific(expected, '.')) {
            expected[expected.find('.')] = ',';
            ++figures;
        }
        EXPECT_EQ(comma[1][col], expected) << ResultsTableHeader()[col];
    }
    EXPECT_GE(figures, 12);

    const std::vector<std::string> analyse{"analyse",    "--settings", "settings.INI", "--scribbles",
                                           "strokes.png", "--measures", "gum.png"};
    auto withRgb = [&](const std::string& file, std::vector<std::string> extra = {}) {
        std::vector<std::string> args = analyse;
        args.insert(args.end(), {"--rgb-out", file});
        args.insert(args.end(), extra.begin(), extra.end());
        return args;
    };
    ASSERT_EQ(RunCli(withRgb("c.txt"), "C.UTF-8", s.Dir.Path()).Exit, 0);
    const TRun text = RunCli(withRgb("local.txt"), GetParam(), s.Dir.Path());
    ASSERT_EQ(text.Exit, 0) << text.Err;
    const std::string results = text.Out.substr(0, text.Out.find("\n\n"));
    const std::string measures = text.Out.substr(results.size());
    EXPECT_THAT(results, HasSubstr("Ch 0 St. Dev.\t0,"));
    EXPECT_THAT(measures, HasSubstr("hue_voh\t"));
    EXPECT_THAT(measures, Not(HasSubstr(",")));
    EXPECT_EQ(ReadFileBytes(s.Dir / "local.txt"), ReadFileBytes(s.Dir / "c.txt"));
    const TRun localeMeasures = RunCli(withRgb("comma.txt", {"--locale-numbers"}), GetParam(), s.Dir.Path());
    const std::size_t voh = localeMeasures.Out.find("\nhue_voh\t");
    ASSERT_NE(voh, std::string::npos) << localeMeasures.Out;
    const std::size_t start = voh + 9;
    EXPECT_TRUE(IsScientific(localeMeasures.Out.substr(start, localeMeasures.Out.find('\n', start) - start), ','))
        << localeMeasures.Out;
}

INSTANTIATE_TEST_SUITE_P(Locales, DataNumbers, ::testing::Values("de_DE.UTF-8", "fr_FR.UTF-8"),
                         [](const auto& info) { return std::string(info.param).substr(0, 5); });

struct TReportCase {
    const char* Name;
    const char* Locale;
    bool LocaleNumbers;
};
void PrintTo(const TReportCase& c, std::ostream* os) { *os << c.Name; }

class StudyReportSummary : public ::testing::TestWithParam<TReportCase> {};

std::size_t Occurrences(const std::string& text, const std::string& part) {
    std::size_t count = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
    return count;
}

// The summary shows every row's figures in the user's numbers, whatever the
// results table holds: the specimen's own spread of the reference channel
// (also on the row whose cycles the gum does not cover), VOH, the z score
// where there is one, and the equivalent cycles.
TEST_P(StudyReportSummary, ShowsEveryRowsFiguresWhateverTheTablesNumbers) {
    MIXALYS_REQUIRE_LOCALE(GetParam().Locale);
    MIXALYS_REQUIRE_PDF_TOOLS();
    const TSpecimens s;
    ASSERT_EQ(s.Batch("C.UTF-8", {}, "c.csv").Exit, 0);
    const TCsvRecord row = s.Table("c.csv").at(1);
    std::vector<std::string> options{"--report-out", "report.pdf"};
    if (GetParam().LocaleNumbers) options.push_back("--locale-numbers");
    const TRun run = s.Batch(GetParam().Locale, options);
    ASSERT_EQ(run.Exit, 0) << run.Err;

    const TFormatSettings comma{","};
    const std::string summary = test::PdfText(s.Dir / "report.pdf", 1, 1);
    auto figure = [&](const char* column, int decimals) {
        return FormatFixed(std::stod(row[Column(column)]), decimals, comma);
    };
    EXPECT_EQ(Occurrences(summary, figure("ch0_stdev", 5)), 2u) << summary;
    EXPECT_EQ(Occurrences(summary, figure("hue_voh", 5)), 2u) << summary;
    EXPECT_EQ(Occurrences(summary, figure("z_score", 3)), 1u) << summary;
    EXPECT_EQ(Occurrences(summary, figure("equivalent_cycles", 1)), 2u) << summary;
    EXPECT_THAT(summary, Not(HasSubstr(FormatFixed(std::stod(row[kStdevSpreadColumn]), 5, comma))));
}

INSTANTIATE_TEST_SUITE_P(Locales, StudyReportSummary,
                         ::testing::Values(TReportCase{"German", "de_DE.UTF-8", false},
                                           TReportCase{"FrenchLocaleNumbers", "fr_FR.UTF-8", true}),
                         [](const auto& info) { return std::string(info.param.Name); });

// A specimen without hue (every pixel grey) has no spread of hue: its cells
// are empty, not "NAN", so that the columns stay numbers for other programs,
// and the note says which and why.
TEST(DataCells, AFigureThatIsNotANumberIsAnEmptyCellWithANoteSayingWhy) {
    const TSpecimens s;
    WriteFileBytes(s.Dir / "grey.csv", "image,scribbles,cycles,gum\ngrey.png,strokes.png,20,Hue gum\n");
    const TRun run = s.Batch("C.UTF-8", {}, "grey.results.csv", "grey.csv");
    ASSERT_EQ(run.Exit, 0) << run.Err;
    const TCsvRecord row = s.Table("grey.results.csv").at(1);
    ASSERT_EQ(row[kStatusColumn], "ok");
    for (const char* empty : {"ch0_stdev", "z_score", "hue_mean_deg", "hue_voh", "hue_sd_deg"})
        EXPECT_EQ(row[Column(empty)], "") << empty;
    for (const std::string& cell : row) EXPECT_THAT(cell, Not(HasSubstr("NAN")));
    EXPECT_THAT(row[kNotesColumn], HasSubstr("ch0_stdev, z_score, hue_mean_deg, hue_voh, hue_sd_deg: not a number, "
                                             "left empty (no pixel of the specimen has a hue: all are grey)"));
    EXPECT_THAT(row[kNotesColumn], Not(HasSubstr("one pixel")));
}

}  // namespace
}  // namespace mixalys
