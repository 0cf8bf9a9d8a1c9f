#include "app/settings/Settings.h"

#include "common/NumberFormat.h"
#include "common/StrRes.h"

#include <algorithm>

#include <QStandardPaths>
#include <QString>

#include <exception>
#include <new>
#include <optional>
#include <system_error>

namespace mixalys {

namespace {

constexpr std::string_view kGeneral = "General";
constexpr std::string_view kRescaleImage = "RescaleImage";
constexpr std::string_view kErodeForeground = "ErodeForeground";
constexpr std::string_view kThresholdThumbnail = "ThresholdThumbnail";
constexpr std::string_view kColourSpace = "ColourSpace";
constexpr std::string_view kDefaultCycles = "DefaultCycles";
constexpr std::string_view kBorderColour = "BorderColour";
constexpr std::string_view kExportFullPath = "ExportFullPath";
constexpr std::string_view kBrushRadius = "BrushRadius";
constexpr std::string_view kScaleBrush = "ScaleBrush";
constexpr std::string_view kProposeStrokes = "ProposeStrokes";
constexpr std::string_view kRecentStudy = "RecentStudy";
constexpr std::size_t kRecentStudyKeys = 5;
constexpr std::string_view kResultsPanelWidth = "ResultsPanelWidth";

}  // namespace

void ReadDataValue(std::string_view value, TGumCalibrationData& gum) {
    gum.cycles.push_back(0);
    gum.means.push_back(0.0f);
    gum.stdevs.push_back(0.0f);
    const std::vector<std::string_view> tokens = SplitAtBlanks(value);
    if (tokens.empty()) return;
    const auto cycles = ParseIniInteger(tokens[0]);
    if (!cycles) return;
    gum.cycles.back() = *cycles;
    if (tokens.size() < 2) return;
    const auto mean = ParseSettingsNumber(tokens[1]);
    if (!mean) return;
    gum.means.back() = *mean;
    if (tokens.size() < 3) return;
    const auto stdev = ParseSettingsNumber(tokens[2]);
    if (!stdev) return;
    gum.stdevs.back() = *stdev;
}

namespace {

// A file the settings could not be saved for, and why.
struct TSaveFailure {
    std::filesystem::path File;
    std::string Reason;
};

std::optional<TSaveFailure> SaveGeneral(const TSettingsFileLocation& file, const TGeneralSettings& general,
                                        TFileStore& store) {
    TSettingsFileContent old = ReadSettingsFile(file.WriteTo, store);
    if (old.Result == TFileReadResult::Failed) return TSaveFailure{file.WriteTo, old.Reason};
    if (old.Result == TFileReadResult::Absent) {
        // Settings read from another file (kept in the current folder by an
        // earlier version) bring along what else it holds, the calibration
        // gums above all.
        if (file.ReadFrom != file.WriteTo) {
            old = ReadSettingsFile(file.ReadFrom, store);
            if (old.Result == TFileReadResult::Failed) return TSaveFailure{file.ReadFrom, old.Reason};
        }
        // The user's own configuration folder may not exist before the first close.
        std::error_code ec;
        if (file.WriteTo.has_parent_path()) std::filesystem::create_directories(file.WriteTo.parent_path(), ec);
        if (ec) return TSaveFailure{file.WriteTo, ec.message()};
    }
    WriteGeneralSettings(old.Ini, general);
    std::string reason;
    if (!store.Replace(file.WriteTo, old.Ini.ToBytes(), reason)) return TSaveFailure{file.WriteTo, reason};
    return std::nullopt;
}

}  // namespace

bool IsCalibrationSection(std::string_view name) { return name.starts_with(CalibrationSectionPrefix); }

bool IsDataKey(std::string_view name) { return name.starts_with(DataKeyPrefix); }

TGumCalibrationData ReadCalibrationGum(const TIniFile& ini, std::size_t section, std::int32_t currentSpace) {
    TGumCalibrationData gum;
    gum.name = ini.FindValueIn(section, GumNameKey).value_or(StrRes::GenericGumName);
    gum.space = currentSpace;
    if (const auto space = ini.FindValueIn(section, GumSpaceKey))
        gum.space = ColourSpaceIndexOfName(*space).value_or(currentSpace);
    if (const auto channel = ini.FindValueIn(section, GumChannelKey))
        gum.channel = ParseIniInteger(*channel).value_or(0);
    // Each Data line gives its own point, even where two carry the same name.
    for (const TIniKey& key : ini.SectionKeys(section))
        if (IsDataKey(key.Name)) ReadDataValue(key.Value, gum);
    gum.record = ini.SectionText(section);
    return gum;
}

std::vector<TGumCalibrationData> ReadCalibrationGums(const TIniFile& ini, std::int32_t currentSpace) {
    std::vector<TGumCalibrationData> gums;
    for (std::size_t i = 0; i < ini.SectionCount(); ++i)
        if (IsCalibrationSection(ini.SectionName(i))) gums.push_back(ReadCalibrationGum(ini, i, currentSpace));
    return gums;
}

std::array<std::uint8_t, 3> ColorToBGRTriple(std::int32_t colour) {
    const auto v = static_cast<std::uint32_t>(colour);
    return {static_cast<std::uint8_t>(v >> 16), static_cast<std::uint8_t>(v >> 8), static_cast<std::uint8_t>(v)};
}

std::int32_t SwapRedBlue(std::int32_t value) {
    const auto v = static_cast<std::uint32_t>(value);
    return static_cast<std::int32_t>(((v & 0xFF) << 16) | (v & 0xFF00) | ((v >> 16) & 0xFF));
}

std::int32_t BGRTripleToColor(const std::array<std::uint8_t, 3>& triple) {
    return SwapRedBlue(triple[0] | (triple[1] << 8) | (triple[2] << 16));
}

void ReadSettings(const TIniFile& ini, TSettings& settings) {
    TGeneralSettings& g = settings.General;
    g.RescaleImage = ini.ReadBool(kGeneral, kRescaleImage, true);
    g.ErodeForeground = ini.ReadInteger(kGeneral, kErodeForeground, g.ErodeForeground);
    g.ThresholdThumbnail = ini.ReadBool(kGeneral, kThresholdThumbnail, true);
    if (const auto space = ini.FindValue(kGeneral, kColourSpace))
        g.ColourSpace = ColourSpaceIndexOfName(*space).value_or(g.ColourSpace);
    g.ChewCyclesText = std::to_string(ini.ReadInteger(kGeneral, kDefaultCycles, DefaultChewingCycles));
    g.BorderColour = ColorToBGRTriple(ini.ReadInteger(kGeneral, kBorderColour, BGRTripleToColor(g.BorderColour)));
    g.ExportFullPath = ini.ReadBool(kGeneral, kExportFullPath, false);
    g.BrushRadius =
        std::clamp(ini.ReadInteger(kGeneral, kBrushRadius, DefaultBrushRadius), MinBrushRadius, MaxBrushRadius);
    g.ScaleBrush = ini.ReadBool(kGeneral, kScaleBrush, false);
    g.ResultsPanelWidth = std::max(0, ini.ReadInteger(kGeneral, kResultsPanelWidth, 0));
    g.ProposeStrokes = ini.ReadBool(kGeneral, kProposeStrokes, false);
    for (std::size_t i = 1; i <= kRecentStudyKeys; ++i)
        if (const auto file = ini.FindValue(kGeneral, std::string(kRecentStudy) + std::to_string(i)); file && !file->empty())
            g.RecentStudies.emplace_back(*file);

    settings.CalibrationGums = ReadCalibrationGums(ini, g.ColourSpace);
}

void WriteGeneralSettings(TIniFile& ini, const TGeneralSettings& general) {
    ini.WriteBool(kGeneral, kRescaleImage, general.RescaleImage);
    ini.WriteInteger(kGeneral, kErodeForeground, general.ErodeForeground);
    ini.WriteBool(kGeneral, kThresholdThumbnail, general.ThresholdThumbnail);
    ini.WriteString(kGeneral, kColourSpace, ColourSpaceName(general.ColourSpace));
    if (const auto cycles = ParseDecimalInteger(general.ChewCyclesText))
        ini.WriteInteger(kGeneral, kDefaultCycles, *cycles);
    ini.WriteInteger(kGeneral, kBorderColour, BGRTripleToColor(general.BorderColour));
    ini.WriteBool(kGeneral, kExportFullPath, general.ExportFullPath);
    ini.WriteInteger(kGeneral, kBrushRadius, general.BrushRadius);
    ini.WriteBool(kGeneral, kScaleBrush, general.ScaleBrush);
    ini.WriteInteger(kGeneral, kResultsPanelWidth, general.ResultsPanelWidth);
    ini.WriteBool(kGeneral, kProposeStrokes, general.ProposeStrokes);
    // Keys beyond the list are emptied only where the file has them.
    for (std::size_t i = 1; i <= kRecentStudyKeys; ++i) {
        const std::string key = std::string(kRecentStudy) + std::to_string(i);
        if (i <= general.RecentStudies.size()) ini.WriteString(kGeneral, key, general.RecentStudies[i - 1]);
        else if (ini.FindValue(kGeneral, key)) ini.WriteString(kGeneral, key, "");
    }
}

TSettingsFileContent ReadSettingsFile(const std::filesystem::path& file, TFileStore& store) {
    TSettingsFileContent content;
    std::string bytes;
    content.Result = store.ReadAll(file, bytes, content.Reason);
    if (content.Result != TFileReadResult::Read) return content;
    if (const auto line = FirstNonTextLine(bytes)) {
        content.Result = TFileReadResult::Failed;
        content.Reason = Format(StrRes::SettingsNotTextFormat, {*line});
        return content;
    }
    content.Ini = TIniFile::FromBytes(bytes);
    return content;
}

std::optional<TMessage> ReadIniSettings(const std::string& iniFileName, TSettings& settings) {
    TFileStore store;
    const TSettingsFileContent content = ReadSettingsFile(PathFromUtf8(iniFileName), store);
    ReadSettings(content.Ini, settings);
    if (content.Result != TFileReadResult::Failed) return std::nullopt;
    return TMessage{TMessageKind::Error, TMessageButton::Close,
                    Format(StrRes::SettingsUnreadableFormat, {iniFileName, content.Reason})};
}

std::optional<TMessage> WriteIniSettings(const std::string& iniFileName, const TGeneralSettings& general) {
    const std::filesystem::path path = PathFromUtf8(iniFileName);
    TFileStore store;
    return WriteIniSettings({path, path}, general, store);
}

std::optional<TMessage> WriteIniSettings(const TSettingsFileLocation& file, const TGeneralSettings& general) {
    TFileStore store;
    return WriteIniSettings(file, general, store);
}

std::optional<TMessage> WriteIniSettings(const TSettingsFileLocation& file, const TGeneralSettings& general,
                                         TFileStore& store) {
    std::optional<TSaveFailure> failure;
    // Called while the window closes, which must go on whatever happens.
    try {
        failure = SaveGeneral(file, general, store);
    } catch (const std::bad_alloc&) {
        failure = TSaveFailure{file.WriteTo, StrRes::NotEnoughMemory};
    } catch (const std::exception& e) {
        failure = TSaveFailure{file.WriteTo, e.what()};
    }
    if (!failure) return std::nullopt;
    return TMessage{TMessageKind::Error, TMessageButton::Close,
                    std::string(StrRes::CouldNotSaveSettings) + "\n" +
                        Format(StrRes::SettingsFileReasonFormat, {Utf8FromPath(failure->File), failure->Reason})};
}

TSettingsFileLocation LocateSettingsFile(const TSettingsPlaces& places,
                                         const std::function<bool(const std::filesystem::path&)>& fileExists) {
    std::filesystem::path beside = places.Executable;
    beside.replace_extension(".INI");
    if (fileExists(beside)) return {beside, beside};
    const std::filesystem::path inCurrentFolder = places.CurrentFolder / beside.filename();
    if (places.UserConfigFolder.empty()) return {inCurrentFolder, inCurrentFolder};
    const std::filesystem::path own = places.UserConfigFolder / UserSettingsFileName;
    if (!fileExists(own) && fileExists(inCurrentFolder)) return {inCurrentFolder, own};
    return {own, own};
}

TSettingsFileLocation LocateSettingsFile(const std::filesystem::path& executable) {
    std::error_code ec;
    std::filesystem::path current = std::filesystem::current_path(ec);
    if (ec) current.clear();
    return LocateSettingsFile({executable, current, UserSettingsFolder()}, [](const std::filesystem::path& p) {
        std::error_code error;
        return std::filesystem::exists(p, error);
    });
}

std::filesystem::path UserSettingsFolder() {
    // The generic location and a name of our own rather than the
    // application's location: the tool has no application object, and the
    // window's application name is written with a capital letter.
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    if (folder.isEmpty()) return {};
    return PathFromUtf8(folder.toStdString()) / "mixalys";
}

TGeneralSettings GeneralSettingsOf(const ProgramState& state) {
    TGeneralSettings g;
    g.RescaleImage = state.RescaleImage;
    g.ErodeForeground = state.ErodeForeground;
    g.ThresholdThumbnail = state.ThresholdThumbnail;
    g.ColourSpace = state.ColourSpace;
    g.ChewCyclesText = state.ChewCyclesText;
    g.BorderColour = state.BorderColour;
    g.ExportFullPath = state.ExportFullPath;
    g.BrushRadius = state.ScribbleRadius;
    g.ScaleBrush = state.ScaleBrush;
    g.ResultsPanelWidth = state.ResultsPanelWidth;
    g.ProposeStrokes = state.ProposeStrokesOnOpening;
    g.RecentStudies = state.RecentStudies;
    return g;
}

void ApplyGeneralSettings(const TGeneralSettings& general, ProgramState& state) {
    state.RescaleImage = general.RescaleImage;
    state.ErodeForeground = general.ErodeForeground;
    state.ThresholdThumbnail = general.ThresholdThumbnail;
    state.ColourSpace = general.ColourSpace;
    state.ChewCyclesText = general.ChewCyclesText;
    state.BorderColour = general.BorderColour;
    state.ExportFullPath = general.ExportFullPath;
    state.ScribbleRadius = general.BrushRadius;
    state.ScaleBrush = general.ScaleBrush;
    state.ResultsPanelWidth = general.ResultsPanelWidth;
    state.ProposeStrokesOnOpening = general.ProposeStrokes;
    state.RecentStudies = general.RecentStudies;
}

std::int32_t InitialCalibrationIndex(std::size_t gumCount) { return gumCount >= 1 ? 1 : 0; }

std::int32_t ConstrictionItemIndex(std::int32_t radius) {
    for (std::size_t i = 0; i < ConstrictionRadii.size(); ++i)
        if (ConstrictionRadii[i] == radius) return static_cast<std::int32_t>(i);
    return 0;
}

}  // namespace mixalys
