#pragma once
// Command-line options of mixalys-cli and their translation into an analysis
// request.

#include "app/run/Analysis.h"
#include "app/settings/Settings.h"
#include "app/run/AnalysisChoices.h"
#include "cli/Commands.h"

#include <filesystem>
#include <iostream>
#include <optional>
#include <stdexcept>
#include <string>
#include <variant>
#include <vector>

namespace mixalys::cli {

// Wrong use of the command line (exit status 2).
class EUsageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The choices that analyse and batch share (unset ones come from the
// settings file), and their interpretation, live in the core.
using mixalys::BuildRequest;
using mixalys::ColourSpaceIndexOf;
using mixalys::ConstrictionOf;
using mixalys::CyclesOf;
using mixalys::GraphTypeOf;
using mixalys::GumIndexOf;
using mixalys::TSpecimenOptions;

struct TAnalyseOptions {
    std::vector<std::filesystem::path> Images;
    std::filesystem::path Scribbles;
    bool ProposeStrokes = false;
    std::optional<std::filesystem::path> ScribblesOut;
    std::optional<std::filesystem::path> Settings;
    TSpecimenOptions Specimen;
    bool Json = false;
    bool Measures = false;  // the measures after the results text
    bool LocaleNumbers = false;  // the measures lines' numbers in the user's locale, not with "."
    std::optional<std::filesystem::path> MaskOut, ThumbnailOut, GraphOut, RgbOut, MaskedPng, WorkingImageOut;
    std::optional<std::filesystem::path> ReportOut;  // the specimen's report (PDF)
};

struct TBatchOptions {
    std::filesystem::path Manifest;
    std::filesystem::path Out;
    std::optional<std::filesystem::path> Settings;
    TSpecimenOptions Specimen;
    int Jobs = 1;
    bool ProposeStrokes = false;  // rows without a scribble file get proposed strokes
    std::optional<std::filesystem::path> ReportOut;  // the study's report (PDF)
    bool LocaleNumbers = false;  // the results table's numbers in the user's locale, not with "."
};

struct TCalibrateOptions {
    std::vector<std::filesystem::path> Results;
    std::string Name;
    std::optional<std::int32_t> Channel;
    std::optional<std::int32_t> ColourSpace;
    std::optional<std::filesystem::path> Settings;
    bool Replace = false;
    bool DryRun = false;
};

// Parse the arguments after the command name; throw EUsageError.
TAnalyseOptions ParseAnalyseOptions(const std::vector<std::string>& args);
TBatchOptions ParseBatchOptions(const std::vector<std::string>& args);
TCalibrateOptions ParseCalibrateOptions(const std::vector<std::string>& args);

// The settings file read: the one given, else the one the window reads at
// start (its program lives beside this one).
std::filesystem::path SettingsFileOf(const std::optional<std::filesystem::path>& explicitFile,
                                     const std::filesystem::path& executable);
// Reads it. A file the user named must be there; the window's may be absent
// (defaults then). Either must be readable when it is there: figures from
// the defaults would be silently different. std::runtime_error names the
// file and why otherwise.
TSettings LoadSettings(const std::optional<std::filesystem::path>& explicitFile, const std::filesystem::path& executable);

// Prints a usage error with a pointer to the help; gives exit status 2.
int PrintUsageError(const char* command, const std::string& message);

// The start of both commands: "--help" prints `help` and gives exit status
// 0; otherwise `parse` reads the options, and a usage error is printed with a
// pointer to the help and gives 2. Returns the options, or the exit status.
template <class Options, class Parse>
std::variant<Options, int> ReadCommandLine(const std::vector<std::string>& args, const char* command,
                                           const char* help, Parse parse) {
    for (const auto& a : args) {
        if (a == "--") break;
        if (a == "--help" || a == "-h") {
            std::cout << help;
            return kExitOk;
        }
    }
    try {
        return parse(args);
    } catch (const EUsageError& e) {
        return PrintUsageError(command, e.what());
    }
}

extern const char* const kGeneralHelp;
extern const char* const kAnalyseHelp;
extern const char* const kBatchHelp;
extern const char* const kCalibrateHelp;

}  // namespace mixalys::cli
