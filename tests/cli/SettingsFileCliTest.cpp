// mixalys-cli and the settings file: two calibrations at once, values of the
// file that cannot be used, and a constriction that cannot be.
#include "support/TestSupport.h"

#include <QProcess>

#include <gtest/gtest.h>

#include <memory>

namespace mixalys {
namespace {

using test::ReadFileBytes;
using test::TTempDir;
using test::WriteFileBytes;

const char* const kCohort =
    "row,image,cycles,colour_space,ch0_stdev,ch1_stdev,ch2_stdev,status\n"
    "2,a.jpg,10,HSI,0.5,0.3,0.2,ok\n"
    "3,b.jpg,10,HSI,0.7,0.4,0.4,ok\n"
    "4,c.jpg,20,HSI,0.3,0.5,0.1,ok\n"
    "5,d.jpg,20,HSI,0.5,0.4,0.3,ok\n";

struct TRun {
    // Stays -1 for a run that crashed, so no expected exit code can match it.
    int Exit = -1;
    std::string Err;
};

TRun RunCli(const QStringList& args) {
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The rest of the environment is inherited; only the locale is fixed, so that the messages
    // compared below do not vary with the machine's language.
    env.insert("LC_ALL", "C.UTF-8");
    process.setProcessEnvironment(env);
    process.start(QString::fromUtf8(MIXALYS_CLI_PATH), args);
    EXPECT_TRUE(process.waitForFinished(60000));
    // Qt's exit code means something only after a normal exit, hence the check of the exit status
    // first.
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            process.readAllStandardError().toStdString()};
}

// Returns while the program is still running, so that a caller can have two at work at once. The
// caller must wait for the process before dropping the pointer, because destroying a QProcess
// kills a process that still runs.
std::unique_ptr<QProcess> StartCalibrate(const std::string& cohort, const std::string& settings, const char* name) {
    auto process = std::make_unique<QProcess>();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("LC_ALL", "C.UTF-8");
    process->setProcessEnvironment(env);
    process->start(QString::fromUtf8(MIXALYS_CLI_PATH),
                   {"calibrate", QString::fromStdString(cohort), "--name", name, "--settings", QString::fromStdString(settings)});
    return process;
}

TEST(CliCalibrateTogether, BothGumsAreKept) {
    TTempDir dir;
    const std::string cohort = (dir / "cohort.csv").string();
    WriteFileBytes(cohort, kCohort);
    // Whether the two runs really overlap depends on timing, so one trial could pass by luck. Each
    // trial has a settings file of its own, and an earlier trial's names cannot satisfy a later
    // one.
    for (int trial = 0; trial < 10; ++trial) {
        const std::string settings = (dir / ("mixalys" + std::to_string(trial) + ".INI")).string();
        WriteFileBytes(settings, "[General]\nColourSpace=HSI\n");
        auto first = StartCalibrate(cohort, settings, "A");
        // Started before the first is waited for: both may read the file while it holds no
        // calibration, and each then has to add its own.
        auto second = StartCalibrate(cohort, settings, "B");
        for (QProcess* p : {first.get(), second.get()}) {
            ASSERT_TRUE(p->waitForFinished(60000));
            EXPECT_EQ(p->exitCode(), 0) << p->readAllStandardError().toStdString();
        }
        const std::string text = ReadFileBytes(settings);
        // If one process saved a copy it had read before the other's save, one of the two names
        // would be missing here.
        EXPECT_NE(text.find("Name=A\n"), std::string::npos) << "trial " << trial << ":\n" << text;
        EXPECT_NE(text.find("Name=B\n"), std::string::npos) << "trial " << trial << ":\n" << text;
    }
    // Ten settings files and cohort.csv make 11.
    EXPECT_EQ(test::FilesIn(dir.Path()).size(), 11u) << "no lock or temporary file is left";
}

// Values of the settings file that cannot be used are named on standard
// error, and the run goes on with the defaults.
TEST(CliSettingsFile, ValuesThatCannotBeUsedAreNoted) {
    TTempDir dir;
    const std::string settings = (dir / "mixalys.INI").string();
    // The text after the semicolon is part of the value, so 33 is not picked out of it. The second
    // value is a whole number but below zero, which gives a different note.
    WriteFileBytes(settings, "[General]\nDefaultCycles=33 ; comment\nErodeForeground=-3\n");
    const TRun run = RunCli({"analyse", "--settings", QString::fromStdString(settings), "--working-image-out",
                          QString::fromStdString((dir / "work.png").string()),
                          QString::fromUtf8(MIXALYS_SOURCE_DIR "/examples/gum-photo.jpg")});
    EXPECT_EQ(run.Exit, 0) << run.Err;
    EXPECT_NE(run.Err.find("note: the settings file \"" + settings +
                           "\": [General] DefaultCycles=33 ; comment is not a whole number; 20 is used instead\n"),
              std::string::npos)
        << run.Err;
    EXPECT_NE(run.Err.find("[General] ErodeForeground=-3 is a negative radius; 0 is used instead\n"), std::string::npos)
        << run.Err;
}

TEST(CliSettingsFile, ANegativeConstrictionIsAUsageError) {
    TTempDir dir;
    const TRun run = RunCli({"analyse", "--constriction", "-100", "--working-image-out",
                          QString::fromStdString((dir / "work.png").string()),
                          QString::fromUtf8(MIXALYS_SOURCE_DIR "/examples/gum-photo.jpg")});
    // Unlike the same kind of bad value in the settings file, which is replaced and noted with
    // exit code 0, one on the command line ends the run with 2.
    EXPECT_EQ(run.Exit, 2);
    EXPECT_NE(run.Err.find("the constriction radius must be 0 or more pixels, not \"-100\""), std::string::npos)
        << run.Err;
    // The working image was asked for in this folder, so an empty folder shows that the refusal
    // came before any output.
    EXPECT_TRUE(test::FilesIn(dir.Path()).empty());
}

}  // namespace
}  // namespace mixalys
