// mixalys-cli calibrate: a calibration gum built from the results of a
// reference cohort, saved into the settings file.
#include "app/settings/CalibrationGums.h"
#include "app/settings/CohortCalibration.h"
#include "cli/CliOptions.h"
#include "cli/Commands.h"
#include "cli/OutputTargets.h"
#include "common/NumberFormat.h"
#include "common/ProgramConstants.h"
#include "common/StrRes.h"
#include "common/Text.h"

#include <iostream>
#include <optional>

namespace mixalys::cli {

// RunCalibrateCommand hands this to ReadCommandLine. The exit statuses and the promise that
// --dry-run writes nothing are kept there, the option rules in ParseCalibrateOptions, so a change
// in either needs one here.
const char* const kCalibrateHelp =
    "Usage: mixalys-cli calibrate RESULTS.csv [RESULTS2.csv ...] --name NAME --settings FILE [options]\n"
    "\n"
    "Builds a calibration gum from the results of a reference cohort and saves it\n"
    "into the settings file as a section of its own. A results table is the batch\n"
    "command's, or a study's with a header row naming the columns cycles,\n"
    "ch0_stdev, ch1_stdev, ch2_stdev and optionally colour_space and status. For\n"
    "each cycles count the expected spread is the mean of the specimens' spreads of\n"
    "the reference channel, its standard deviation their sample standard deviation\n"
    "(divisor n - 1). Rows with the status error, rows of another colour space and\n"
    "rows whose cycles or spread is not a number are left out and counted in a note.\n"
    "\n"
    "  --name NAME            the gum's name (required)\n"
    "  --settings FILE        the settings file to save it in (required unless\n"
    "                         --dry-run); made when it does not exist, and everything\n"
    "                         else in it is kept as it is\n"
    "  --channel N            the reference channel: 0, 1 or 2 (default: the channel\n"
    "                         whose spread varies most between the cycles counts\n"
    "                         against within them, as the table printed shows)\n"
    "  --colour-space NAME    the specimens' colour space: RGB, \"Normalised RGB\", HSI\n"
    "                         or YCbCr (default: the one the rows name, when they\n"
    "                         all name the same)\n"
    "  --replace              replace the gum of that name (refused otherwise)\n"
    "  --dry-run              print the section that would be saved; write nothing\n"
    "  --help                 this text\n"
    "\n"
    "Prints the colour space, the channels' table and the points with their number\n"
    "of specimens. A gum that would not be read back as it is built is refused: a\n"
    "count of one specimen has no standard deviation, so give at least two (three or\n"
    "more are advised), or leave that count out of the results.\n"
    "\n"
    "Exit status: 0 saved (or printed), 1 a file could not be read or written or the\n"
    "gum was refused, 2 usage error.\n";

namespace {

// The header comes ready-made in `columns`; the cells of a row are joined with tabs, with none
// after the last.
void PrintTable(const char* columns, const std::vector<std::vector<std::string>>& rows) {
    std::cout << columns << "\n";
    for (const auto& row : rows) {
        for (std::size_t i = 0; i < row.size(); ++i) std::cout << (i ? "\t" : "") << row[i];
        std::cout << "\n";
    }
}

// Gives back the failure status, so that a caller can report and leave in one statement.
int Fail(const std::string& message) {
    std::cerr << "mixalys-cli calibrate: " << message << "\n";
    return kExitFailure;
}

// The files named, before any is read: a table given twice (by any name)
// would count each specimen twice, and the settings file may not be one of
// them. A usage error's status, or kExitOk.
int CheckNamedFiles(const TCalibrateOptions& options) {
    // FirstSameFile gives the later table's index first and the earlier one's second. The same
    // spelling twice, as in "a.csv a.csv", needs one name in the message; two spellings of one
    // file, as in "a.csv ./a.csv", are both shown.
    if (const auto same = FirstSameFile(options.Results)) {
        const std::string later = Utf8FromPath(options.Results[same->first]);
        const std::string earlier = Utf8FromPath(options.Results[same->second]);
        return PrintUsageError("calibrate", later == earlier
                                                ? Format(StrRes::CalibrateTableTwiceFormat, {later})
                                                : Format(StrRes::CalibrateSameTableFormat, {earlier, later}));
    }
    // A dry run writes nothing, so no output can collide with a table. Missing settings without a
    // dry run were already refused by ParseCalibrateOptions.
    if (!options.Settings || options.DryRun) return kExitOk;
    std::vector<TNamedFile> inputs;
    for (const auto& file : options.Results) inputs.push_back({StrRes::CalibrateResultsRole, file});
    try {
        CheckOutputTargets(inputs, {{"--settings", *options.Settings}});
    } catch (const EUsageError& e) {
        return PrintUsageError("calibrate", e.what());
    }
    return kExitOk;
}

}  // namespace

// Works in stages that can each end the command: the options and file names are checked, the
// tables read, the gum built, the settings file read under its lock. SaveGumFile comes last, so a
// refusal in an earlier stage means that no save was attempted.
int RunCalibrateCommand(const std::vector<std::string>& args) {
    auto read = ReadCommandLine<TCalibrateOptions>(args, "calibrate", kCalibrateHelp, ParseCalibrateOptions);
    if (const int* status = std::get_if<int>(&read)) return *status;
    const TCalibrateOptions& options = std::get<TCalibrateOptions>(read);
    if (const int status = CheckNamedFiles(options); status != kExitOk) return status;

    TFileStore store;
    std::vector<TResultsTable> tables;
    // One table that is absent or unreadable ends the command, rather than giving a gum from fewer
    // specimens than were named.
    for (const auto& file : options.Results) {
        TResultsTable table{Utf8FromPath(file), {}};
        std::string reason;
        switch (store.ReadAll(file, table.Text, reason)) {
            case TFileReadResult::Absent:
                return Fail(Format(StrRes::CalibrateNoSuchFileFormat, {table.Name}));
            case TFileReadResult::Failed:
                return Fail(Format(StrRes::CalibrateUnreadableFormat, {table.Name, reason}));
            case TFileReadResult::Read:
                break;
        }
        tables.push_back(std::move(table));
    }
    const TCohortBuild build = BuildGumFromResults(tables, {options.Name, options.ColourSpace, options.Channel});
    // This refusal ends the command before anything is printed. Those of BuiltGumRefusals, further
    // down, come after the tables, so the user still sees the figures behind them.
    if (!build.Refusal.empty()) return Fail(build.Refusal);

    std::cout << Format(StrRes::CohortSpaceFormat, {ColourSpaceName(build.Space)}) << "\n"
              << ChannelChoiceText(build) << "\n";
    PrintTable(StrRes::CohortChannelColumns, ChannelTableRows(build));
    PrintTable(StrRes::CohortPointColumns, PointTableRows(build));
    for (const std::string& note : build.Notes) std::cerr << "mixalys-cli: note: " << note << "\n";

    // The gum among the settings file's gums: new at the end, or in the
    // place of the one it replaces.
    TGumFile opened;
    // Both places are the one file named. They are empty only in a dry run without --settings, and
    // then neither ReadGumFile nor SaveGumFile is reached.
    const TSettingsFileLocation location{options.Settings.value_or(""), options.Settings.value_or("")};
    // Read and saved under the file's lock, so that two calibrations at once
    // both keep their gum.
    std::optional<TSettingsFileLock> lock;
    // The lock is declared outside this block so that it lives until the function returns, past
    // SaveGumFile.
    if (options.Settings && !options.DryRun) {
        lock.emplace(*options.Settings);
        if (!lock->Held()) return Fail(GumSaveFailure(*options.Settings, lock->Failure()).Text);
    }
    // A dry run reads the file too when one is named, so a taken name is refused as in a real
    // save. Without one, `opened` keeps its initial state.
    if (options.Settings) {
        TGumFileRead file = ReadGumFile(location, store);
        if (file.Failure) return Fail(file.Failure->Text);
        opened = std::move(file.Content);
    }
    std::vector<TGumDraft> gums = opened.Gums;
    // gums.size() stands for "not found" and is also the index push_back gives a new gum. With
    // three gums and the second one's name given in other letter case, place ends as 1; with no
    // match it stays 3.
    std::size_t place = gums.size();
    for (std::size_t i = 0; i < gums.size() && place == gums.size(); ++i)
        if (SameTextIgnoringCase(gums[i].Name, options.Name)) place = i;
    if (place < gums.size() && !options.Replace)
        return Fail(Format(StrRes::CalibrateNameTakenFormat, {Utf8FromPath(*options.Settings), gums[place].Name}));
    TGumDraft gum = build.Gum;
    if (place < gums.size()) {
        // Carrying the section over ties the new figures to the section the old gum was read from.
        gum.Section = gums[place].Section;
        gums[place] = gum;
    } else {
        gums.push_back(gum);
    }

    // The refusals as the builder explains them; the warnings among the
    // file's other gums as notes.
    std::string refusals;
    for (const std::string& refusal : BuiltGumRefusals(build)) refusals += (refusals.empty() ? "" : "; ") + refusal;
    // The whole list is checked, but only the entry at `place` is reported, and from it only the
    // warnings.
    const std::vector<std::vector<TGumProblem>> problems = CheckGums(gums);
    for (const TGumProblem& p : problems[place])
        if (!p.Refusal) std::cerr << "mixalys-cli: note: " << p.Text << "\n";
    if (options.DryRun) {
        // The drafts go into a copy and are read back to learn which section the gum got. The
        // section is printed even for a refused gum; the refusal then follows and decides the exit
        // status.
        TIniFile content = opened.Ini;
        WriteGumDrafts(content, opened.Gums, gums);
        std::cout << "\n" << content.SectionText(*ReadGumDrafts(content).at(place).Section);
        return refusals.empty() ? kExitOk : Fail(Format(StrRes::CalibrateRefusedFormat, {options.Name, refusals}));
    }
    if (!refusals.empty()) return Fail(Format(StrRes::CalibrateRefusedFormat, {options.Name, refusals}));

    const TGumFileSave save = SaveGumFile(location, opened, gums, store);
    if (save.Failure) return Fail(save.Failure->Text);
    // Looked up in the saved content, since writing the file settles where a new gum's section
    // stands.
    const std::size_t section = *save.Saved.Gums.at(place).Section;
    std::cout << Format(StrRes::CalibrateSavedFormat,
                        {options.Name, save.Saved.Ini.SectionName(section), Utf8FromPath(*options.Settings)})
              << "\n";
    return kExitOk;
}

}  // namespace mixalys::cli
