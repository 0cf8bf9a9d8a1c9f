#pragma once
// Running the built programs as a user runs them, and the small specimen the
// tool's end-to-end tests analyse.
#include "support/TestSupport.h"

#include <QImage>
#include <QProcess>

#include <gtest/gtest.h>

#include <filesystem>
#include <initializer_list>
#include <string>
#include <vector>

namespace mixalys::test {

struct TRun {
    int Exit = -1;  // -1: killed by a signal, or stopped for taking too long
    std::string Out, Err;
};

// Runs `program` in the C.UTF-8 locale; one that has not finished after
// `timeoutMs` is stopped, and the test fails.
inline TRun RunProgram(const std::filesystem::path& program, const std::vector<std::string>& args,
                       const std::filesystem::path& folder = {}, const QProcessEnvironment& extra = {},
                       int timeoutMs = 120000) {
    QProcess process;
    QStringList list;
    for (const auto& a : args) list << QString::fromStdString(a);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("LC_ALL", "C.UTF-8");
    env.insert(extra);
    process.setProcessEnvironment(env);
    if (!folder.empty()) process.setWorkingDirectory(QString::fromStdString(folder.string()));
    process.start(QString::fromStdString(program.string()), list);
    if (!process.waitForFinished(timeoutMs)) {
        ADD_FAILURE() << program << " did not finish within " << timeoutMs / 1000 << " s";
        process.kill();
        process.waitForFinished();
        return {-1, process.readAllStandardOutput().toStdString(), process.readAllStandardError().toStdString()};
    }
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            process.readAllStandardOutput().toStdString(), process.readAllStandardError().toStdString()};
}

inline TRun RunCli(const std::vector<std::string>& args, const std::filesystem::path& folder = {},
                   int timeoutMs = 120000) {
    return RunProgram(MIXALYS_CLI_PATH, args, folder, {}, timeoutMs);
}

// A 40 x 30 picture: the left half red, its rows alternately 200 and 100,
// the right half blue; strokes on each half; a settings file with one gum.
struct TSpecimen {
    TTempDir Dir;
    std::filesystem::path Image = Dir / "specimen.png";
    std::filesystem::path Scribbles = Dir / "strokes.png";
    std::filesystem::path Settings = Dir / "settings.INI";

    TSpecimen() {
        QImage image(40, 30, QImage::Format_RGB888);
        for (int y = 0; y < 30; ++y)
            for (int x = 0; x < 40; ++x) image.setPixel(x, y, x < 20 ? qRgb(y % 2 ? 100 : 200, 0, 0) : qRgb(0, 0, 200));
        EXPECT_TRUE(image.save(QString::fromStdString(Image.string()), "PNG"));
        WriteStrokes(Scribbles, 40, 30);
        WriteFileBytes(Settings,
                       "[General]\nColourSpace=RGB\nDefaultCycles=20\nErodeForeground=0\nRescaleImage=0\n\n"
                       "[Calibration 1]\nName=Test gum\nSpace=RGB\nChannel=0\nData1=10 0.10 0.02\nData2=30 0.30 0.02\n");
    }

    static void WriteStrokes(const std::filesystem::path& file, int w, int h) {
        QImage strokes(w, h, QImage::Format_ARGB32);
        strokes.fill(qRgba(0, 0, 0, 0));
        for (int y = 5; y < 25 && y < h; ++y) {
            strokes.setPixel(3, y, qRgba(255, 255, 0, 255));
            strokes.setPixel(w - 4, y, qRgba(255, 0, 0, 255));
        }
        EXPECT_TRUE(strokes.save(QString::fromStdString(file.string()), "PNG"));
    }

    std::vector<std::string> Args(std::initializer_list<std::string> extra) const {
        std::vector<std::string> args = {"analyse", "--settings", Settings.string(), "--scribbles", Scribbles.string()};
        args.insert(args.end(), extra);
        return args;
    }
};

// The file's SHA-256 as sha256sum prints it.
inline std::string Sha256Sum(const std::filesystem::path& file) {
    const TRun run = RunProgram("/usr/bin/sha256sum", {file.string()});
    EXPECT_EQ(run.Exit, 0) << run.Err;
    return run.Out.substr(0, 64);
}

}  // namespace mixalys::test
