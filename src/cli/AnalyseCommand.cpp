/*
 * Runs one specimen analysis from a command line and reports it. RunAnalyseCommand reads the
 * options, checks the output paths against the input paths, builds the request and runs it, then
 * writes the files asked for and prints the results as text or JSON. The files go through
 * TOutputFiles in a fixed order: constructed before the analysis, filled after it, committed last,
 * so a run that fails earlier renames nothing into place. Results go to standard output, notes and
 * errors to standard error. The exit status separates a finished run from a failed one, and usage
 * errors take their status from PrintUsageError.
 */
#include "app/specimen/PhotographNotes.h"
#include "app/specimen/CommandRules.h"
#include "cli/AuditOutput.h"
#include "cli/CliOptions.h"
#include "cli/Commands.h"
#include "cli/Json.h"
#include "cli/MeasuresOutput.h"
#include "cli/OutputTargets.h"

#include "app/report/ReportBuilder.h"

#include "common/StrRes.h"
#include "common/AtomicFile.h"
#include "common/NumberFormat.h"
#include "common/ParallelTasks.h"
#include "image/PngWriter.h"
#include "export/PixelExports.h"
#include "image/ImageErrors.h"
#include "image/ImageLimits.h"
#include "image/ScribbleFile.h"

#include <array>
#include <exception>
#include <functional>
#include <iostream>
#include <memory>
#include <new>
#include <utility>

namespace mixalys::cli {

namespace {

// Counts the pixels of mask values 0, 1 and 2, which JsonOf reports as background, specimen and
// constricted. A larger value is skipped, which keeps the index inside the array, so the counts
// can add up to less than the mask's size: bytes 0, 1, 1, 2, 7 give {1, 2, 1}.
std::array<long long, 3> MaskCounts(const T2DByteArray& mask) {
    std::array<long long, 3> counts{0, 0, 0};
    for (std::size_t i = 0; i < mask.Size(); ++i)
        if (mask.Data()[i] < 3) ++counts[mask.Data()[i]];
    return counts;
}

// The picture's rows turned from blue, green, red into red, green, blue as
// the encoder asks for them.
void SaveBitmapPng(TAtomicFile& file, const TBitmap24& bitmap) {
    WritePng(file, bitmap.Width(), bitmap.Height(), TPngColour::RGB, [&bitmap](int y, std::uint8_t* rgb) {
        const std::uint8_t* bgr = bitmap.ScanLine(y);
        // Steps pixel by pixel, so RowBytes has to be a multiple of three: the body reads and
        // writes up to i + 2. A pixel stored as 10, 20, 30 goes out as 30, 20, 10.
        for (std::size_t i = 0; i < bitmap.RowBytes(); i += 3) {
            rgb[i] = bgr[i + 2];
            rgb[i + 1] = bgr[i + 1];
            rgb[i + 2] = bgr[i];
        }
        return rgb;
    });
}

// Keys appear in the order of the calls below. The notes are passed in rather than taken from the
// outcome, because the caller may have added those about the measures.
std::string JsonOf(const TAnalysisOutcome& outcome, const std::vector<std::string>& notes, const TAudit& audit) {
    const ProgramState& s = outcome.State;
    const TResultStatistics& r = outcome.Statistics;
    TJsonWriter json;
    json.BeginObject();
    json.Key("width").Integer(s.ImageWidth);
    json.Key("height").Integer(s.ImageHeight);
    json.Key("images").BeginArray().String(s.ImageFileName1);
    // The array holds one name or two; an empty second name means there was no second photograph.
    if (!s.ImageFileName2.empty()) json.String(s.ImageFileName2);
    json.EndArray();
    json.Key("strokes").String(outcome.StrokesProposed ? "proposed" : "file");
    json.Key("colour_space").String(ColourSpaceName(s.ColourSpace));
    json.Key("cycles").Integer(r.Cycles);
    json.Key("constriction").Integer(s.ErodeForeground);
    json.Key("n").Integer(r.N);
    json.Key("averages").BeginArray();
    for (float v : r.Averages) json.Float(v);
    json.EndArray();
    json.Key("stdevs").BeginArray();
    for (float v : r.StDevs) json.Float(v);
    json.EndArray();
    json.Key("result_numbers").BeginArray();
    for (const auto& f : s.ResultNumbers) json.String(f);
    json.EndArray();
    json.Key("memo").BeginArray();
    for (const auto& line : s.MemoResults) json.String(line);
    json.EndArray();
    // The key is written in both cases, with null when there is no calibration, so a reader can
    // count on finding it.
    json.Key("calibration");
    if (r.Calibration) {
        json.BeginObject();
        json.Key("name").String(r.Calibration->Name);
        json.Key("channel").Integer(r.Calibration->Channel);
        json.Key("expected").Double(r.Calibration->Expected);
        json.Key("spread").Double(r.Calibration->Spread);
        json.Key("z").Double(r.Calibration->ZScore);
        json.EndObject();
    } else {
        json.Null();
    }
    json.Key("weights").BeginArray();
    for (float w : outcome.Segmentation.ChannelWeights) json.Float(w);
    json.EndArray();
    const auto counts = MaskCounts(s.ForegroundMask);
    json.Key("mask_counts").BeginObject();
    json.Key("background").Integer(counts[0]);
    json.Key("specimen").Integer(counts[1]);
    json.Key("constricted").Integer(counts[2]);
    json.EndObject();
    WriteMeasuresJson(json, outcome.Measures, s);
    json.Key("notes").BeginArray();
    for (const auto& note : notes) json.String(note);
    json.EndArray();
    WriteAuditJson(json, audit);
    json.EndObject();
    return json.Text() + "\n";
}

// The output files of one run. Each is created before the work starts, so
// that a folder that takes no file is known at once, and all are renamed
// into place together once every one is written.
class TOutputFiles {
public:
    // Gives each option a slot, null when the option was not given, so that a file's place in
    // m_files is its enum value. The list here and the enum must keep the same order, or a picture
    // would be written to another option's file. If one file cannot be created, the exception
    // leaves the constructor before the analysis has begun.
    TOutputFiles(const TAnalyseOptions& o) {
        for (const auto* option :
             {&o.MaskOut, &o.ThumbnailOut, &o.GraphOut, &o.RgbOut, &o.MaskedPng, &o.WorkingImageOut, &o.ScribblesOut,
              &o.ReportOut})
            m_files.push_back(*option ? std::make_unique<TAtomicFile>(**option) : nullptr);
    }

    void Write(const TAnalysisOutcome& outcome, const TReportAudit& audit) {
        const ProgramState& s = outcome.State;
        // Drawn here, on the main thread: in this program the first drawing
        // makes Qt's application object, which stays on the thread that made it.
        TBitmap24 graph;
        // Without a graph file the bitmap stays empty, and the graph's entry below is left out of
        // the jobs, so nothing reads it.
        if (m_files[kGraph]) {
            graph.SetSize(ResultsGraphWidth, ResultsGraphHeight, 255);
            PaintResultsGraph(s, outcome.Statistics, graph);
        }
        // The report's text needs that object too.
        if (m_files[kReport]) {
            WriteSpecimenReportPdf(BuildSpecimenReport(outcome, audit), *m_files[kReport]);
            m_files[kReport]->Finish();
        }
        // The files are independent, so they are written side by side, each
        // to the disk; the costliest start first, so that neither thread is
        // left with a large one at the end.
        const std::pair<std::size_t, std::function<void(TAtomicFile&)>> saves[] = {
            {kMaskedPng, [&](TAtomicFile& f) { SaveMaskedPng(f, s.PixelRGB, s.ForegroundMask); }},
            {kWorkingImage, [&](TAtomicFile& f) { SaveBitmapPng(f, s.SourceBitmap); }},
            {kThumbnail, [&](TAtomicFile& f) { SaveBitmapPng(f, s.Thumbnail); }},
            {kRgbValues, [&](TAtomicFile& f) { SaveRGBValues(f, s.PixelRGB, s.ForegroundMask); }},
            {kMask, [&](TAtomicFile& f) { SaveGreyPng(f, s.ForegroundMask); }},
            {kGraph, [&](TAtomicFile& f) { SaveBitmapPng(f, graph); }},
            {kScribbles, [&](TAtomicFile& f) { SaveScribbleFile(f, s.ScribbleMap); }},
        };
        // Points into saves, whose functions refer to locals of this call; every job must
        // therefore be over when RunParallel returns, as reading errors right after it also
        // requires.
        std::vector<const std::pair<std::size_t, std::function<void(TAtomicFile&)>>*> jobs;
        for (const auto& save : saves)
            if (m_files[save.first]) jobs.push_back(&save);
        // One slot per file, not per job: each task writes only its own slot, so no lock is
        // needed, and the scan afterwards follows the order of the options. If the mask (0) and
        // the masked picture (4) both fail, the mask's error is thrown, although the masked
        // picture comes first in the jobs.
        std::vector<std::exception_ptr> errors(m_files.size());
        RunParallel(jobs.size(), [&](std::size_t i) {
            const auto& [index, save] = *jobs[i];
            try {
                save(*m_files[index]);
                m_files[index]->Finish();
            } catch (...) {
                // Holding the error here keeps it inside its task; it is rethrown on the calling
                // thread once the jobs are done.
                errors[index] = std::current_exception();
            }
        });
        // The error that writing one file after the other would meet first.
        for (const auto& error : errors)
            if (error) std::rethrow_exception(error);
    }
    // For a run without strokes. The file is not finished here; Commit does that.
    void WriteWorkingImage(const ProgramState& s) {
        if (auto* f = m_files[kWorkingImage].get()) SaveBitmapPng(*f, s.SourceBitmap);
    }

    void Commit() {
        // Every file is finished before the first is renamed, so a file that fails at this stage
        // stops the run with none in place. Files written by Write have been finished already and
        // get a second Finish here.
        for (auto& f : m_files)
            if (f) f->Finish();
        for (auto& f : m_files)
            if (f) f->Commit();
    }

private:
    // Indices into m_files, in the order of the options.
    enum : std::size_t { kMask, kThumbnail, kGraph, kRgbValues, kMaskedPng, kWorkingImage, kScribbles, kReport };
    std::vector<std::unique_ptr<TAtomicFile>> m_files;
};

std::vector<TNamedFile> Inputs(const TAnalyseOptions& o, const std::filesystem::path& executable) {
    std::vector<TNamedFile> inputs;
    for (const auto& image : o.Images) inputs.push_back({"the photograph", image});
    if (!o.Scribbles.empty()) inputs.push_back({"the scribble file", o.Scribbles});
    // Listed even when no option names it, so that an output cannot be aimed at the settings this
    // run reads.
    inputs.push_back({"the settings file", SettingsFileOf(o.Settings, executable)});
    return inputs;
}

// Only outputs that were asked for are listed, each under its option's name. A new output option
// needs an entry here as well as in the constructor, the enum and the writing code of
// TOutputFiles.
std::vector<TNamedFile> Outputs(const TAnalyseOptions& o) {
    std::vector<TNamedFile> outputs;
    const std::pair<const char*, const std::optional<std::filesystem::path>*> named[] = {
        {"--mask-out", &o.MaskOut},   {"--thumbnail-out", &o.ThumbnailOut}, {"--graph-out", &o.GraphOut},
        {"--rgb-out", &o.RgbOut},     {"--masked-png", &o.MaskedPng},       {"--working-image-out", &o.WorkingImageOut},
        {"--scribbles-out", &o.ScribblesOut}, {"--report-out", &o.ReportOut}};
    for (const auto& [role, path] : named)
        if (*path) outputs.push_back({role, **path});
    return outputs;
}

}  // namespace

int RunAnalyseCommand(const std::vector<std::string>& args, const std::filesystem::path& executable) {
    auto read = ReadCommandLine<TAnalyseOptions>(args, "analyse", kAnalyseHelp, ParseAnalyseOptions);
    // ReadCommandLine gives either an exit status, when there is nothing to run, or the parsed
    // options.
    if (const int* status = std::get_if<int>(&read)) return *status;
    const TAnalyseOptions& options = std::get<TAnalyseOptions>(read);

    try {
        try {
            // Has to come before TOutputFiles is constructed, since that already creates files.
            CheckOutputTargets(Inputs(options, executable), Outputs(options));
        } catch (const EUsageError& e) {
            return PrintUsageError("analyse", e.what());
        }
        const TSettings settings = LoadSettings(options.Settings, executable);
        TAnalysisRequest request;
        // Only invalid_argument from building the request counts as a usage error; the same type
        // thrown later, by the analysis, reaches the general handler and returns kExitFailure.
        try {
            request = BuildRequest(settings, options.Specimen, nullptr, options.Images, options.Scribbles);
            request.ProposeStrokes = options.ProposeStrokes;
        } catch (const std::invalid_argument& e) {
            return PrintUsageError("analyse", e.what());
        }
        // Constructed once the request is known to be usable, so a usage error creates no output
        // file.
        TOutputFiles outputs(options);
        // Taken before the analysis, so the audit carries the time it started.
        const std::string analysedAt = AnalysisTimeNow();
        const TAnalysisOutcome outcome = RunAnalysis(request);
        for (const std::string& name : StoredTurnedNames(outcome.State))
            std::cerr << "mixalys-cli: note: " << Format(StrRes::StoredTurnedToolFormat, {name}) << "\n";
        // With neither a scribble file nor proposed strokes, the run ends here successfully: the
        // working picture is written if asked for, and no results are printed.
        if (options.Scribbles.empty() && !options.ProposeStrokes) {
            outputs.WriteWorkingImage(outcome.State);
            outputs.Commit();
            return kExitOk;
        }
        std::vector<std::string> notes = outcome.Notes;
        // Notes about the measures are added only when the measures will be shown; the same list
        // then goes to standard error and into the JSON.
        if (options.Json || options.Measures) AddMeasureNotes(notes, outcome.Measures);
        for (const auto& note : notes) std::cerr << "mixalys-cli: note: " << note << "\n";
        // An analysis that found no specimen leaves before Write and Commit, so no output file is
        // put in place.
        if (outcome.Statistics.N == 0) {
            std::cerr << "mixalys-cli analyse: " << NoSpecimenReason(outcome.State) << "\n";
            return kExitFailure;
        }
        const TAudit audit = AuditOf(request, &outcome, analysedAt);
        outputs.Write(outcome, ReportAuditOf(audit, options.Scribbles));
        // Comes before the printing, so results reach standard output only after the files are in
        // place.
        outputs.Commit();
        if (options.Json) {
            // The JSON holds the measures in any case, so options.Measures changes only the plain
            // text.
            std::cout << JsonOf(outcome, notes, audit);
        } else {
            for (const auto& line : outcome.State.MemoResults) std::cout << line << "\n";
            if (options.Measures) {
                std::cout << "\n";
                // The choice of number format affects the measure lines only; the memo lines above
                // are printed as the analysis left them.
                const TFormatSettings& numbers = options.LocaleNumbers ? UserFormatSettings() : DataFormatSettings();
                for (const auto& [name, value] : MeasureFields(outcome.Measures, numbers))
                    std::cout << name << "\t" << value << "\n";
            }
        }
        return kExitOk;  // a write error of the text is found as the tool ends (main)
    } catch (const EFileError& e) {
        std::cerr << "mixalys-cli analyse: " << Format(StrRes::CouldNotWriteFileFormat, {e.File.string()}) << " ("
                  << e.Reason << ")\n";
    } catch (const EWorkingImageTooLarge& e) {
        std::cerr << "mixalys-cli analyse: \"" << e.Files << "\": the working picture would be " << e.Width << " x "
                  << e.Height << " pixels, more than " << MaxWorkingPixels
                  << " can be analysed; leave out --no-rescale to open it\n";
    } catch (const std::bad_alloc&) {
        std::cerr << "mixalys-cli analyse: out of memory\n";
    } catch (const std::exception& e) {
        std::cerr << "mixalys-cli analyse: " << e.what() << "\n";
    }
    return kExitFailure;
}

}  // namespace mixalys::cli
