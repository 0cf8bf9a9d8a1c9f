#include "cli/CliOptions.h"
#include "cli/CliUserInterface.h"
#include "cli/Commands.h"
#include "cli/Json.h"

#include "common/StrRes.h"
#include "common/AtomicFile.h"
#include "common/NumberFormat.h"
#include "image/PngWriter.h"
#include "export/PixelExports.h"
#include "image/ImageErrors.h"

#include <array>
#include <iostream>

namespace mixalys::cli {

namespace {

std::array<long long, 3> MaskCounts(const T2DByteArray& mask) {
    std::array<long long, 3> counts{0, 0, 0};
    for (std::size_t i = 0; i < mask.Size(); ++i)
        if (mask.Data()[i] < 3) ++counts[mask.Data()[i]];
    return counts;
}

void SaveBitmapPng(const std::filesystem::path& file, const TBitmap24& bitmap) {
    std::vector<std::uint8_t> rgb(static_cast<std::size_t>(bitmap.Width()) * bitmap.Height() * 3);
    for (std::size_t i = 0; i < rgb.size(); i += 3) {
        rgb[i] = bitmap.Data()[i + 2];
        rgb[i + 1] = bitmap.Data()[i + 1];
        rgb[i + 2] = bitmap.Data()[i];
    }
    WritePng(file, bitmap.Width(), bitmap.Height(), TPngColour::RGB, rgb.data());
}

std::string JsonOf(const TAnalysisOutcome& outcome) {
    const ProgramState& s = outcome.State;
    const TResultStatistics& r = outcome.Statistics;
    TJsonWriter json;
    json.BeginObject();
    json.Key("width").Integer(s.ImageWidth);
    json.Key("height").Integer(s.ImageHeight);
    json.Key("images").BeginArray().String(s.ImageFileName1);
    if (!s.ImageFileName2.empty()) json.String(s.ImageFileName2);
    json.EndArray();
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
    json.EndObject();
    return json.Text() + "\n";
}

void WriteOutputFiles(const TAnalyseOptions& o, const TAnalysisOutcome& outcome) {
    const ProgramState& s = outcome.State;
    if (o.MaskOut) SaveGreyPng(*o.MaskOut, s.ForegroundMask);
    if (o.ThumbnailOut) SaveBitmapPng(*o.ThumbnailOut, s.Thumbnail);
    if (o.GraphOut) {
        TBitmap24 graph(ResultsGraphWidth, ResultsGraphHeight, 255);
        PaintResultsGraph(s, outcome.Statistics, graph);
        SaveBitmapPng(*o.GraphOut, graph);
    }
    if (o.RgbOut) SaveRGBValues(*o.RgbOut, s.PixelRGB, s.ForegroundMask);
    if (o.MaskedPng) SaveMaskedPng(*o.MaskedPng, s.PixelRGB, s.ForegroundMask);
    if (o.WorkingImageOut) SaveBitmapPng(*o.WorkingImageOut, s.SourceBitmap);
}

}  // namespace

int RunAnalyseCommand(const std::vector<std::string>& args, const std::filesystem::path& executable) {
    auto read = ReadCommandLine<TAnalyseOptions>(args, "analyse", kAnalyseHelp, ParseAnalyseOptions);
    if (const int* status = std::get_if<int>(&read)) return *status;
    const TAnalyseOptions& options = std::get<TAnalyseOptions>(read);

    TCliUserInterface ui;
    try {
        const TSettings settings = LoadSettings(options.Settings, executable, ui);
        TAnalysisRequest request;
        try {
            request = BuildRequest(settings, options.Specimen, nullptr, options.Images, options.Scribbles);
        } catch (const std::invalid_argument& e) {
            std::cerr << "mixalys-cli analyse: " << e.what() << "\n";
            return kExitUsage;
        }
        const TAnalysisOutcome outcome = RunAnalysis(request, ui);
        for (const auto& note : ui.Notes) std::cerr << "mixalys-cli: note: " << note << "\n";
        if (outcome.Statistics.N == 0) {
            std::cerr << "mixalys-cli analyse: no specimen pixels were found\n";
            return kExitFailure;
        }
        WriteOutputFiles(options, outcome);
        if (options.Json) {
            std::cout << JsonOf(outcome);
        } else {
            for (const auto& line : outcome.State.MemoResults) std::cout << line << "\n";
        }
        std::cout.flush();
        if (!std::cout) {
            std::cerr << "mixalys-cli analyse: the results could not be written to standard output\n";
            return kExitFailure;
        }
        return kExitOk;
    } catch (const EFileError& e) {
        std::cerr << "mixalys-cli analyse: " << Format(StrRes::CouldNotWriteFileFormat, {e.File.string()}) << " ("
                  << e.Reason << ")\n";
    } catch (const std::exception& e) {
        std::cerr << "mixalys-cli analyse: " << e.what();
        if (!ui.Errors.empty()) std::cerr << " (" << ui.ErrorDetails() << ")";
        std::cerr << "\n";
    }
    return kExitFailure;
}

}  // namespace mixalys::cli
