#include "common/StrRes.h"
#include "app/specimen/PhotographNotes.h"
#include "app/run/Manifest.h"
#include "app/run/ResultsTable.h"
#include "app/report/ReportBuilder.h"
#include "app/report/StudyReport.h"
#include "cli/CliOptions.h"
#include "cli/Commands.h"
#include "cli/Csv.h"
#include "cli/OutputTargets.h"
#include "common/AtomicFile.h"
#include "common/NumberFormat.h"
#include "common/ParallelTasks.h"
#include "common/Text.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <iostream>
#include <memory>
#include <mutex>
#include <thread>

namespace mixalys::cli {

namespace {

// Progress on stderr: a bar that rewrites itself on a terminal, one line
// per finished row otherwise.
class TProgress {
public:
    explicit TProgress(std::size_t total) : m_total(total), m_tty(::isatty(2)), m_start(Clock::now()) {}

    void RowDone(const TCsvRecord& result) {
        std::lock_guard lock(m_mutex);
        ++m_done;
        const std::string& status = result[kStatusColumn];
        const std::string& error = result[kErrorColumn];
        if (status != "ok") ++m_failed;
        if (!m_tty) {
            std::fprintf(stderr, "[%zu/%zu] row %s: %s%s%s\n", m_done, m_total, result[kRowColumn].c_str(),
                         status.c_str(), error.empty() ? "" : ": ", error.c_str());
            return;
        }
        const double elapsed = std::chrono::duration<double>(Clock::now() - m_start).count();
        const double left = m_done ? elapsed / m_done * (m_total - m_done) : 0;
        constexpr int kWidth = 30;
        const int filled = m_total ? static_cast<int>(kWidth * m_done / m_total) : kWidth;
        std::fprintf(stderr, "\r[%.*s%*s] %zu/%zu  %zu failed  %d:%02d left ", filled,
                     "##############################", kWidth - filled, "", m_done, m_total, m_failed,
                     static_cast<int>(left) / 60, static_cast<int>(left) % 60);
        if (m_done == m_total) std::fputc('\n', stderr);
        std::fflush(stderr);
    }

private:
    using Clock = std::chrono::steady_clock;
    std::mutex m_mutex;
    std::size_t m_total, m_done = 0, m_failed = 0;
    bool m_tty;
    Clock::time_point m_start;
};

// The photographs and scribble files that the rows name, each with its role
// and row, in row order.
std::vector<TNamedFile> FilesNamedByRows(const std::vector<TManifestRow>& rows, const std::filesystem::path& manifest) {
    std::vector<TNamedFile> rowFiles;
    for (const TManifestRow& row : rows) {
        const std::string ofRow = " of row " + std::to_string(row.Line);
        for (const auto& [cell, role] : {std::pair{&row.Image, "the photograph"}, std::pair{&row.Image2, "the photograph"},
                                         std::pair{&row.Scribbles, "the scribble file"}})
            if (!cell->empty()) rowFiles.push_back({role + ofRow, ResolveManifestPath(manifest, *cell)});
    }
    return rowFiles;
}

// The rows' analysis, as each results row and the report are to show it.
TRowAnalysisOptions RowOptionsOf(const TBatchOptions& options) {
    return {options.Specimen, options.ProposeStrokes,
            options.LocaleNumbers ? UserFormatSettings() : DataFormatSettings()};
}

// Every row analysed, on up to --jobs threads, with progress on stderr; the
// results in row order. With `figures`, each row done leaves there the
// numbers of its analysis for the report's summary.
std::vector<TCsvRecord> AnalyseRows(const std::vector<TManifestRow>& rows, const TBatchOptions& options,
                                    const TSettings& settings, TStudyReportFigures* figures) {
    std::vector<TCsvRecord> results(rows.size());
    const TRowAnalysisOptions rowOptions = RowOptionsOf(options);
    if (figures) figures->assign(rows.size(), std::nullopt);
    TProgress progress(rows.size());
    std::vector<std::vector<std::string>> turned(rows.size());  // photographs analysed as stored, by row
    std::atomic<std::size_t> next{0};
    auto worker = [&] {
        for (std::size_t i; (i = next++) < rows.size();) {
            results[i] = AnalyseManifestRow(rows[i], options.Manifest, settings, rowOptions,
                                            [&](const TAnalysisOutcome& o) {
                                                turned[i] = StoredTurnedNames(o.State);
                                                if (figures)
                                                    (*figures)[i] = StudyReportRow(rows[i].Id, rows[i].Side, o.State,
                                                                                   o.Statistics, o.Measures);
                                            });
            progress.RowDone(results[i]);
        }
    };
    const int jobs = std::min<int>(options.Jobs, static_cast<int>(std::max<std::size_t>(rows.size(), 1)));
    // A batch spreads over the processors by specimen (--jobs), which uses
    // them better than the second thread inside each analysis; so each
    // specimen runs on one thread, and --jobs 1 is one thread in all. The
    // figures are the same either way.
    SetInnerThreadsAllowed(false);
    std::vector<std::thread> threads;
    for (int j = 1; j < jobs; ++j) threads.emplace_back(worker);
    worker();
    for (auto& t : threads) t.join();
    for (std::size_t i = 0; i < rows.size(); ++i)
        for (const std::string& name : turned[i])
            std::cerr << "mixalys-cli batch: note: row " << rows[i].Line << ": "
                      << Format(StrRes::StoredTurnedToolFormat, {name}) << "\n";
    return results;
}

// Writes the header and the results and commits the file. Returns the exit status: a
// failure when the file cannot be written or any row failed.
int WriteResults(const std::vector<TCsvRecord>& results, TAtomicFile& resultsFile) {
    const std::string table = ResultsTableText(results);
    const bool anyFailed = !std::all_of(results.begin(), results.end(), IsOkResultsRow);
    try {
        resultsFile.Write(table.data(), table.size());
        resultsFile.Commit();
    } catch (const EFileError& e) {
        std::cerr << "mixalys-cli batch: " << Format(StrRes::CouldNotWriteFileFormat, {e.File.string()}) << " ("
                  << e.Reason << ")\n";
        return kExitFailure;
    }
    return anyFailed ? kExitFailure : kExitOk;
}

}  // namespace

// The files the command writes, which may replace none it reads.
static std::vector<TNamedFile> BatchOutputs(const TBatchOptions& options) {
    std::vector<TNamedFile> outputs{{"--out", options.Out}};
    if (options.ReportOut) outputs.push_back({"--report-out", *options.ReportOut});
    return outputs;
}

int RunBatchCommand(const std::vector<std::string>& args, const std::filesystem::path& executable) {
    auto read = ReadCommandLine<TBatchOptions>(args, "batch", kBatchHelp, ParseBatchOptions);
    if (const int* status = std::get_if<int>(&read)) return *status;
    const TBatchOptions& options = std::get<TBatchOptions>(read);
    std::vector<TManifestRow> rows;
    TSettings settings;
    try {
        CheckOutputTargets({{"the manifest", options.Manifest},
                            {"the settings file", SettingsFileOf(options.Settings, executable)}},
                           BatchOutputs(options));
    } catch (const EUsageError& e) {
        return PrintUsageError("batch", e.what());
    }
    // Every output's place is tried and the results file created before the
    // first row, so that a folder that takes no file is known before hours
    // of work.
    std::unique_ptr<TAtomicFile> resultsFile;
    try {
        rows = ReadManifestFile(options.Manifest, options.ProposeStrokes);
        // Nor may the results replace a photograph or scribble file that a row names.
        const std::vector<TNamedFile> rowFiles = FilesNamedByRows(rows, options.Manifest);
        try {
            CheckOutputTargets(rowFiles, BatchOutputs(options));
        } catch (const EUsageError& e) {
            return PrintUsageError("batch", e.what());
        }
        settings = LoadSettings(options.Settings, executable);
        // The defaults must make sense before hundreds of rows fail on them.
        try {
            BuildRequest(settings, options.Specimen, nullptr, {}, {});
        } catch (const std::invalid_argument& e) {
            return PrintUsageError("batch", e.what());
        }
        CheckOutputsCanBeWritten(BatchOutputs(options));
        resultsFile = std::make_unique<TAtomicFile>(options.Out);
    } catch (const EFileError& e) {
        std::cerr << "mixalys-cli batch: " << Format(StrRes::CouldNotWriteFileFormat, {e.File.string()}) << " ("
                  << e.Reason << ")\n";
        return kExitFailure;
    } catch (const std::exception& e) {
        std::cerr << "mixalys-cli batch: " << e.what() << "\n";
        return kExitFailure;
    }

    TStudyReportFigures figures;
    const std::vector<TCsvRecord> results = AnalyseRows(rows, options, settings, options.ReportOut ? &figures : nullptr);
    int status = WriteResults(results, *resultsFile);
    if (options.ReportOut) {
        try {
            SaveStudyReport(options.Manifest, rows, results, settings, RowOptionsOf(options),
                            Utf8FromPath(options.Manifest.stem()), *options.ReportOut, figures);
        } catch (const EFileError& e) {
            std::cerr << "mixalys-cli batch: " << Format(StrRes::CouldNotWriteFileFormat, {e.File.string()}) << " ("
                      << e.Reason << ")\n";
            status = kExitFailure;
        } catch (const std::exception& e) {
            std::cerr << "mixalys-cli batch: " << e.what() << "\n";
            status = kExitFailure;
        }
    }
    return status;
}

}  // namespace mixalys::cli
