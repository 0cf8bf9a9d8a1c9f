// mixalys-cli calibrate, run as the user runs it.
#include "support/TestSupport.h"

#include <QProcess>

#include <gtest/gtest.h>

namespace mixalys {
namespace {

using test::ReadFileBytes;
using test::TTempDir;
using test::WriteFileBytes;

// What one run of the command-line tool left behind. Exit stays at -1 for a run that did not end
// normally, a value no exit code on a Unix system takes, so a crash cannot pass for one of the
// refusals, which exit with 1 or 2.
struct TRun {
    int Exit = -1;
    std::string Out, Err;
};

// Runs the tool to its end and collects both output streams apart, so that a test can tell the
// report from the notes and errors.
TRun RunCli(const std::vector<std::string>& args) {
    QProcess process;
    QStringList list;
    for (const auto& a : args) list << QString::fromStdString(a);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The rest of the environment is inherited, but the locale is fixed, so the texts compared
    // below do not hang on the settings of the machine that runs the tests.
    env.insert("LC_ALL", "C.UTF-8");
    process.setProcessEnvironment(env);
    process.start(QString::fromUtf8(MIXALYS_CLI_PATH), list);
    // EXPECT and not ASSERT: the fatal form returns without a value, which a function returning
    // TRun does not allow.
    EXPECT_TRUE(process.waitForFinished(60000));
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            process.readAllStandardOutput().toStdString(), process.readAllStandardError().toStdString()};
}

// A cohort in HSI whose channel 0 falls with the cycles (means 0.6, 0.4, 0.2),
// a failed row among it, and a settings file with a gum, comments and a
// section of its own.
const char* const kCohort =
    "row,image,cycles,colour_space,ch0_stdev,ch1_stdev,ch2_stdev,status\n"
    "2,a.jpg,10,HSI,5.00000000000000E-001,0.3,0.2,ok\n"
    "3,b.jpg,10,HSI,6.00000000000000E-001,0.5,0.6,ok\n"
    "4,c.jpg,10,HSI,7.00000000000000E-001,0.4,0.4,ok\n"
    "5,d.jpg,20,HSI,3.00000000000000E-001,0.5,0.1,ok\n"
    "6,e.jpg,20,HSI,4.00000000000000E-001,0.3,0.5,ok\n"
    "7,f.jpg,20,HSI,5.00000000000000E-001,0.4,0.3,ok\n"
    "8,g.jpg,,,,,,error\n"
    "9,h.jpg,40,HSI,1.50000000000000E-001,0.45,0.0,ok\n"
    "10,i.jpg,40,HSI,2.50000000000000E-001,0.55,0.4,ok\n";
// The comment "; kept" stands directly above [Printer] and belongs with it. The tests look for
// that text, and for the first "Data1", to build the file they expect, so both must stay where a
// search finds them first.
const char* const kSettings =
    "; the lab's settings\n"
    "[General]\n"
    "ColourSpace=HSI\n"
    "\n"
    "[Calibration Lot 7]\n"
    "Name=Lot 7\n"
    "Space=HSI\n"
    "Channel=0\n"
    "Data1=5 0.76 0.05\n"
    "Data2=60 0.43 0.04\n"
    "\n"
    "; kept\n"
    "[Printer]\n"
    "Port=3\n"
    "\n";
// Each data line holds the cycles, the mean and the standard deviation with n - 1 as divisor. At
// 40 cycles the spreads 0.15 and 0.25 have the mean 0.2 and the deviation sqrt((0.0025 + 0.0025) /
// 1) = 0.07071068.
const char* const kCohortSection =
    "[Calibration 1]\n"
    "Name=Cohort\n"
    "Space=HSI\n"
    "Channel=0\n"
    "Data1=10 0.6 0.1\n"
    "Data2=20 0.4 0.1\n"
    "Data3=40 0.2 0.07071068\n";

// A fresh folder for each test with the results table and the settings in it. Dir has to be
// declared before the two paths, because members are initialised in that order and both paths are
// built from it; the files are written only after that.
struct TFiles {
    TTempDir Dir;
    std::string Cohort = (Dir / "cohort.csv").string();
    std::string Settings = (Dir / "mixalys.INI").string();
    TFiles() {
        WriteFileBytes(Cohort, kCohort);
        WriteFileBytes(Settings, kSettings);
    }
};

TEST(CliCalibrate, SavesTheGumBesideTheOthersKeepingTheRestOfTheFile) {
    TFiles f;
    const TRun run = RunCli({"calibrate", f.Cohort, "--name", "Cohort", "--settings", f.Settings});
    ASSERT_EQ(run.Exit, 0) << run.Err;
    std::string expected = kSettings;
    // The new section goes after the last gum and ahead of the comment that leads the next
    // section, with one blank line after it. All other bytes stay as they were.
    expected.insert(expected.find("; kept"), std::string(kCohortSection) + "\n");
    EXPECT_EQ(ReadFileBytes(f.Settings), expected);
    // Channel 0 worked through: the mean of all 8 specimens is 0.425, and the squares between the
    // counts sum to 0.195, over 2 degrees of freedom 0.0975. Within the counts they sum to 0.045,
    // over 5 degrees 0.009. The ratio 10.83 is the largest of the three channels, so channel 0 is
    // chosen.
    EXPECT_EQ(run.Out,
              "Colour Space\tHSI\n"
              "Reference Channel\t0 (its spread varies most between the cycles counts against within them)\n"
              "Channel\tSpecimens\tBetween\tWithin\tRatio\n"
              "0\t8\t0.0975\t0.009\t10.833333\n"
              "1\t8\t0.0075\t0.009\t0.8333333\n"
              "2\t8\t0.024375\t0.048\t0.5078125\n"
              "Cycles\tSpecimens\tExpected Spread\tSt. Dev.\n"
              "10\t3\t0.6\t0.1\n"
              "20\t3\t0.4\t0.1\n"
              "40\t2\t0.2\t0.07071068\n"
              "Saved the gum \"Cohort\" as [Calibration 1] in \"" +
                  f.Settings + "\"\n");
    // The failed row has no cycles and no spreads. It is counted in a note on the error stream,
    // not in the 8 specimens of the table.
    EXPECT_NE(run.Err.find("note: rows with the status \"error\" left out: 1"), std::string::npos) << run.Err;
    EXPECT_NE(run.Err.find("note: at 40 chewing cycles the number of specimens is only 2"), std::string::npos);
}

TEST(CliCalibrate, ExplainsItself) {
    const TRun run = RunCli({"calibrate", "--help"});
    EXPECT_EQ(run.Exit, 0);
    // rfind from position 0 can match only at the start, so this asks that the usage line come
    // first.
    EXPECT_EQ(run.Out.rfind("Usage: mixalys-cli calibrate RESULTS.csv", 0), 0u) << run.Out;
    EXPECT_NE(RunCli({"--help"}).Out.find("  calibrate "), std::string::npos);
}

TEST(CliCalibrate, DryRunPrintsTheSectionAndWritesNothing) {
    TFiles f;
    // A dry run needs no settings file, and prints the same section with or without one.
    for (const bool withSettings : {true, false}) {
        // Options are taken before the table as well as after it, and a value may be joined to its
        // option by "=".
        std::vector<std::string> args = {"calibrate", "--dry-run", f.Cohort, "--name=Cohort", "--channel", "0"};
        if (withSettings) args.insert(args.end(), {"--settings", f.Settings});
        const TRun run = RunCli(args);
        ASSERT_EQ(run.Exit, 0) << run.Err;
        // The section has to be the very end of the output, with a line break just before it.
        EXPECT_EQ(run.Out.substr(run.Out.size() - std::string(kCohortSection).size() - 1),
                  "\n" + std::string(kCohortSection));
        EXPECT_EQ(run.Out.find("(its spread varies most"), std::string::npos);  // the channel was given
    }
    EXPECT_EQ(ReadFileBytes(f.Settings), kSettings);
}

TEST(CliCalibrate, ReplacesAGumOfTheSameNameOnlyWhenAsked) {
    TFiles f;
    // The name differs from the saved "Lot 7" in case only and still counts as the same gum.
    TRun run = RunCli({"calibrate", f.Cohort, "--name", "lot 7", "--settings", f.Settings});
    EXPECT_EQ(run.Exit, 1);
    EXPECT_NE(run.Err.find("has a gum named \"Lot 7\" already: give --replace"), std::string::npos) << run.Err;
    EXPECT_EQ(ReadFileBytes(f.Settings), kSettings);

    run = RunCli({"calibrate", f.Cohort, "--name", "Lot 7", "--settings", f.Settings, "--replace"});
    ASSERT_EQ(run.Exit, 0) << run.Err;
    std::string expected = kSettings;
    // The section keeps its heading, its place and its other keys. Only the points change, two
    // lines giving way to three.
    expected.replace(expected.find("Data1"), std::string("Data1=5 0.76 0.05\nData2=60 0.43 0.04\n").size(),
                     "Data1=10 0.6 0.1\nData2=20 0.4 0.1\nData3=40 0.2 0.07071068\n");
    EXPECT_EQ(ReadFileBytes(f.Settings), expected);
    EXPECT_NE(run.Out.find("as [Calibration Lot 7]"), std::string::npos) << run.Out;
}

// One command line that has to be refused. In the cases below, Exit is 2 where arguments are
// missing, malformed or name one file twice, and 1 where a file, its contents or the gum's name
// cannot be used.
struct TRefusal {
    // Also the last part of the test's name, so it must be unique and hold only letters and
    // digits.
    const char* Name;
    std::vector<std::string> Args;  // COHORT, SETTINGS and DIR/ stand for the fixture's files
    int Exit;
    std::string Mentions;
    // Lets a failure report show the case by name instead of as raw bytes.
    friend std::ostream& operator<<(std::ostream& os, const TRefusal& r) { return os << r.Name; }
};

class CliCalibrateRefusals : public ::testing::TestWithParam<TRefusal> {};

TEST_P(CliCalibrateRefusals, WriteNothingAndSayWhy) {
    TFiles f;
    WriteFileBytes(f.Dir / "no-cycles.csv", "ch0_stdev,colour_space\n0.5,HSI\n");
    // At 10 cycles there is a single specimen, so the divisor n - 1 is 0 and the deviation is NAN.
    WriteFileBytes(f.Dir / "singles.csv", "cycles,colour_space,ch0_stdev\n10,HSI,0.5\n20,HSI,0.4\n20,HSI,0.3\n");
    // Three specimens of one spread, whose mean is off by rounding.
    WriteFileBytes(f.Dir / "same.csv",
                   "cycles,colour_space,ch0_stdev\n10,HSI,0.7\n10,HSI,0.7\n10,HSI,0.7\n20,HSI,0.5\n20,HSI,0.3\n");
    // The target is relative and is resolved from the link's own folder.
    std::filesystem::create_symlink("cohort.csv", f.Dir / "link.csv");
    std::vector<std::string> args = {"calibrate"};
    // Taken by copy, since the placeholder is overwritten. "DIR/" alone becomes the folder itself,
    // and "DIR/./cohort.csv" keeps its dot, because joining paths does not normalise them; that
    // gives a second spelling of the same file.
    for (std::string a : GetParam().Args) {
        if (a == "COHORT")
            a = f.Cohort;
        else if (a == "SETTINGS")
            a = f.Settings;
        else if (a.rfind("DIR/", 0) == 0)
            a = (f.Dir / a.substr(4)).string();
        args.push_back(a);
    }
    const TRun run = RunCli(args);
    EXPECT_EQ(run.Exit, GetParam().Exit) << run.Err;
    EXPECT_NE(run.Err.find(GetParam().Mentions), std::string::npos) << run.Err;
    // Checked in every case, including those that never name the settings file.
    EXPECT_EQ(ReadFileBytes(f.Settings), kSettings);
    // The full listing shows that no new or temporary file stays behind. A file added to the
    // set-up above has to be added here too.
    EXPECT_EQ(test::FilesIn(f.Dir.Path()), (std::vector<std::string>{"cohort.csv", "link.csv", "mixalys.INI",
                                                                     "no-cycles.csv", "same.csv", "singles.csv"}));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CliCalibrateRefusals,
    ::testing::Values(
        TRefusal{"NoResults", {"--name", "N", "--settings", "SETTINGS"}, 2, "no results table given"},
        TRefusal{"NoName", {"COHORT", "--settings", "SETTINGS"}, 2, "--name NAME is required"},
        TRefusal{"NoSettings", {"COHORT", "--name", "N"}, 2, "--settings FILE is required"},
        TRefusal{"ChannelThree",
                 {"COHORT", "--name", "N", "--settings", "SETTINGS", "--channel", "3"},
                 2,
                 "--channel needs 0, 1 or 2, not \"3\""},
        TRefusal{"UnknownSpace",
                 {"COHORT", "--name", "N", "--settings", "SETTINGS", "--colour-space", "Lab"},
                 2,
                 "unknown colour space \"Lab\""},
        TRefusal{"SettingsAreTheResults",
                 {"COHORT", "--name", "N", "--settings", "DIR/./cohort.csv"},
                 2,
                 "is the results table"},
        TRefusal{"ResultsMissing",
                 {"DIR/absent.csv", "--name", "N", "--settings", "SETTINGS"},
                 1,
                 "absent.csv\": no such file"},
        TRefusal{"ResultsWithoutCycles",
                 {"DIR/no-cycles.csv", "--name", "N", "--settings", "SETTINGS"},
                 1,
                 "no-cycles.csv\" has no column \"cycles\""},
        TRefusal{"ChannelOfNoColumn",
                 {"DIR/singles.csv", "--name", "N", "--settings", "SETTINGS", "--channel", "1"},
                 1,
                 "has no column \"ch1_stdev\""},
        // One specimen at 10 cycles gives no standard deviation there.
        TRefusal{"ASingleSpecimen",
                 {"DIR/singles.csv", "--name", "N", "--settings", "SETTINGS", "--channel", "0"},
                 1,
                 "the gum \"N\" cannot be saved: point 1: the standard deviation NAN is not a positive number"},
        TRefusal{"SettingsAFolder", {"COHORT", "--name", "N", "--settings", "DIR/"}, 1, "cannot be read"},
        // The same table twice would count each specimen twice, by any name.
        TRefusal{"TableGivenTwice",
                 {"COHORT", "COHORT", "--name", "N", "--settings", "SETTINGS"},
                 2,
                 "cohort.csv\" is given twice: its specimens would be counted twice"},
        TRefusal{"TableSpelledTwoWays",
                 {"COHORT", "DIR/./cohort.csv", "--name", "N", "--dry-run"},
                 2,
                 "cohort.csv\" are the same results table"},
        TRefusal{"TableThroughALink",
                 {"DIR/link.csv", "COHORT", "--name", "N", "--settings", "SETTINGS"},
                 2,
                 "are the same results table"},
        // Spreads the same within rounding give a deviation of 0, refused
        // as a deviation of 0 always is.
        TRefusal{"SameSpreadsAtACount",
                 {"DIR/same.csv", "--name", "N", "--settings", "SETTINGS"},
                 1,
                 "the gum \"N\" cannot be saved: point 1: the standard deviation 0 is not a positive number (the 3 "
                 "specimens at 10 chewing cycles all have the same spread)"},
        // Names that --gum would read otherwise.
        TRefusal{"NameOfANumber",
                 {"COHORT", "--name", "2", "--settings", "SETTINGS"},
                 1,
                 "the name \"2\" would be read as a gum's number"},
        TRefusal{"NameOfNoGum", {"COHORT", "--name", "<none>", "--settings", "SETTINGS"}, 1, "means no gum"},
        TRefusal{"TabInTheName", {"COHORT", "--name", "Lot\t8", "--settings", "SETTINGS"}, 1, "the name holds a tab"},
        TRefusal{"LineBreakInTheName",
                 {"COHORT", "--name", "Lot\n8", "--settings", "SETTINGS"},
                 1,
                 "holds a line break, which the settings file cannot keep"}),
    [](const auto& info) { return std::string(info.param.Name); });

}  // namespace
}  // namespace mixalys
