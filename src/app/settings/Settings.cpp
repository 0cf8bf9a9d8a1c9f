/*
 * Finds, reads and rewrites the INI file that holds the program's options and calibration gums,
 * and copies the options to and from the program state. Reading goes from bytes through a text
 * check and the parsed INI content to typed values, with a fallback and a line for the user where
 * a General value cannot be used. Saving takes the file's lock, reads the file afresh, changes
 * only General keys whose meaning differs, and replaces the file before the lock goes. File
 * problems come back as messages or reasons, and a file that could not be read is not overwritten.
 * The lock's bookkeeping is kept per thread, so one thread may nest locks on the same file.
 */
#include "app/settings/Settings.h"

#include "common/NumberFormat.h"
#include "common/StrRes.h"

#include <algorithm>

#include <QStandardPaths>
#include <QString>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <exception>
#include <map>
#include <new>
#include <thread>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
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
constexpr std::string_view kTurnUpright = "TurnUpright";
constexpr std::string_view kRecentStudy = "RecentStudy";
// Bounds the reading and the writing loop alike, so the keys run from RecentStudy1 to RecentStudy5
// and further studies in the list are not stored.
constexpr std::size_t kRecentStudyKeys = 5;
constexpr std::string_view kResultsPanelWidth = "ResultsPanelWidth";

}  // namespace

// The zeros go in first, so that every early return still leaves the three vectors equally long,
// with one entry for this point. Values are then filled from left to right: "5 x 0.125" gives (5,
// 0, 0), because the unreadable second token ends the work before the third is looked at.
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
    // Either side of the location: WriteTo as a rule, but ReadFrom when the file to carry over is
    // the one that cannot be read.
    std::filesystem::path File;
    std::string Reason;
};

// One read-modify-write under the lock. Each failure returns before Replace or is Replace's own,
// and the lock goes with the scope on every path out. An empty result means saved.
std::optional<TSaveFailure> SaveGeneral(const TSettingsFileLocation& file, const TGeneralSettings& general,
                                        TFileStore& store) {
    // The user's own configuration folder may not exist before the first
    // close; the lock file lies in it.
    std::error_code ec;
    const std::filesystem::path folder = file.WriteTo.parent_path();
    // A bare file name has an empty parent path, for which there is nothing to create. A folder
    // that is merely missing leaves ec clear, so after this line ec tells of a real failure only.
    if (!folder.empty() && !std::filesystem::exists(folder, ec)) std::filesystem::create_directories(folder, ec);
    if (ec) return TSaveFailure{file.WriteTo, ec.message()};
    // Read again under the lock: a gum saved meanwhile by the editor or the
    // calibrate command stays.
    const TSettingsFileLock lock(file.WriteTo);
    // The lock reports failure through Held rather than by throwing, so it must be asked before
    // the file is touched.
    if (!lock.Held()) return TSaveFailure{file.WriteTo, lock.Failure()};
    TSettingsFileContent old = ReadSettingsFile(file.WriteTo, store);
    // Going on here would replace a file whose gums were never read with one that holds General
    // alone.
    if (old.Result == TFileReadResult::Failed) return TSaveFailure{file.WriteTo, old.Reason};
    if (old.Result == TFileReadResult::Absent) {
        // Settings read from another file (kept in the current folder by an
        // earlier version) bring along what else it holds, the calibration
        // gums above all.
        if (file.ReadFrom != file.WriteTo) {
            // Reached only while WriteTo does not exist. If ReadFrom is absent too, the content
            // stays empty and the new file starts with section General alone.
            old = ReadSettingsFile(file.ReadFrom, store);
            if (old.Result == TFileReadResult::Failed) return TSaveFailure{file.ReadFrom, old.Reason};
        }
    }
    // Works on the content just read, not on what was loaded at start, so sections other than
    // General pass through with the changes others made since.
    WriteGeneralSettings(old.Ini, general);
    std::string reason;
    if (!store.Replace(file.WriteTo, old.Ini.ToBytes(), reason)) return TSaveFailure{file.WriteTo, reason};
    return std::nullopt;
}

}  // namespace

namespace {

// The locks this thread holds: their descriptors and how often each is held.
struct THeldLock {
    int Descriptor = -1;
    int Count = 0;
};
// An flock lock belongs to the opened descriptor, so a second open by the same thread would wait
// for its own lock until the time ran out. This map, keyed by the lock file's path, lets the
// thread recognise a lock it already has. Being per thread, it leaves other threads to compete
// through flock as other processes do, and it requires that a lock is destroyed on the thread that
// made it.
thread_local std::map<std::string, THeldLock> t_heldLocks;

}  // namespace

// Ends in one of three ways: counted on top of a lock this thread has, newly taken, or not held
// with m_failure set. The wait is done by polling, since a blocking flock has no time limit.
TSettingsFileLock::TSettingsFileLock(const std::filesystem::path& settingsFile, int waitMilliseconds) {
    // Links are resolved before the suffix is added, so a settings file reached through a link and
    // by its own name share one lock file and one key.
    std::filesystem::path lockFile = FollowLinks(settingsFile);
    lockFile += ".lock";
    m_key = lockFile.native();
    if (auto held = t_heldLocks.find(m_key); held != t_heldLocks.end()) {
        ++held->second.Count;
        m_held = true;
        return;
    }
    // One deadline serves both the wait for a busy lock and the retries after a removed lock file.
    // The steady clock keeps it right when the system time is changed.
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMilliseconds);
    const auto fail = [&](int err, int fd) {
        // The wait is shown in seconds, rounded up: 3000 ms gives (3000 + 999) / 1000 = 3, and 1
        // ms gives 1 rather than 0.
        m_failure = err == EWOULDBLOCK ? Format(StrRes::SettingsLockBusyFormat,
                                                {Utf8FromPath(lockFile), (waitMilliseconds + 999) / 1000})
                                       : Format(StrRes::SettingsLockFailedFormat, {Utf8FromPath(lockFile), std::strerror(err)});
        // A descriptor of -1 means that there is none to close: the open failed, or the caller has
        // closed it already.
        if (fd >= 0) ::close(fd);
    };
    // Each pass opens the name anew. Say A holds the lock and B waits on the same file: A removes
    // it and lets go, and C creates a new one under that name. B now has a lock on a file without
    // a name, sees that the inodes differ, and must start over with C's file.
    for (;;) {
        // Read-only suffices for flock, and lets the users of a shared folder wait
        // for each other.
        const int fd = ::open(lockFile.c_str(), O_RDONLY | O_CREAT | O_CLOEXEC | O_NOCTTY, 0666);
        if (fd < 0) {
            fail(errno, -1);
            return;
        }
        // Tried at least once, even with a wait of 0. An interrupted call (EINTR) counts as busy
        // and is repeated until the deadline; other errors end the attempt at once.
        while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            // Saved at once, because later calls may overwrite errno.
            const int err = errno;
            if (err != EWOULDBLOCK && err != EINTR) {
                fail(err, fd);
                return;
            }
            if (std::chrono::steady_clock::now() >= until) {
                fail(EWOULDBLOCK, fd);
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        // The holder before removes the lock file as it lets go: a lock on
        // the removed file is none, and the name is tried again.
        struct stat held {}, named {};
        // Device and inode together identify a file. If stat fails because the name is gone, that
        // also counts as a mismatch.
        if (::fstat(fd, &held) == 0 && ::stat(lockFile.c_str(), &named) == 0 && held.st_dev == named.st_dev &&
            held.st_ino == named.st_ino) {
            // From here the map owns the descriptor; it stays open until the outermost lock of
            // this thread is destroyed.
            t_heldLocks[m_key] = {fd, 1};
            m_held = true;
            return;
        }
        ::close(fd);
        // Without this check, a lock file that other holders keep removing could keep the loop
        // going past the deadline.
        if (std::chrono::steady_clock::now() >= until) {
            fail(EWOULDBLOCK, -1);
            return;
        }
    }
}

// Only the last of the nested locks lets go: a count of 2 drops to 1 and returns, a count of 1
// drops to 0 and goes on. The name must be removed before the descriptor is closed. The other way
// round, another process could lock the file and find its inode matching, then lose the name, and
// a third could create a new file and hold a lock at the same time.
TSettingsFileLock::~TSettingsFileLock() {
    // A lock that was not obtained has added nothing to the map, and an entry under the same key
    // may belong to another lock.
    if (!m_held) return;
    const auto held = t_heldLocks.find(m_key);
    if (held == t_heldLocks.end() || --held->second.Count > 0) return;
    // Removed while held, so that nothing is left beside the settings file.
    ::unlink(m_key.c_str());
    ::close(held->second.Descriptor);
    // Otherwise the next lock on this file would find the entry and count itself held on a closed
    // descriptor.
    t_heldLocks.erase(held);
}

// The prefix ends in a blank, so a section named just "Calibration" is not a gum.
bool IsCalibrationSection(std::string_view name) { return name.starts_with(CalibrationSectionPrefix); }

bool IsDataKey(std::string_view name) { return name.starts_with(DataKeyPrefix); }

TGumCalibrationData ReadCalibrationGum(const TIniFile& ini, std::size_t section, std::int32_t currentSpace) {
    TGumCalibrationData gum;
    gum.name = ini.FindValueIn(section, GumNameKey).value_or(StrRes::GenericGumName);
    gum.space = currentSpace;
    // An unknown name and a missing key end alike, in the space chosen in General.
    if (const auto space = ini.FindValueIn(section, GumSpaceKey))
        gum.space = ColourSpaceIndexOfName(*space).value_or(currentSpace);
    if (const auto channel = ini.FindValueIn(section, GumChannelKey))
        gum.channel = ParseIniInteger(*channel).value_or(0);
    // Each Data line gives its own point, even where two carry the same name.
    for (const TIniKey& key : ini.SectionKeys(section))
        if (IsDataKey(key.Name)) {
            ReadDataValue(key.Value, gum);
            // ReadDataValue adds exactly one point per call, even for an unreadable value, so
            // lines and points stay in step and a bad point can be traced to its line.
            gum.lines.push_back(key.Name + "=" + key.Value);
        }
    gum.record = ini.SectionText(section);
    return gum;
}

// Section numbers count all sections while the result counts gums only: with [General] first and
// one calibration section after it, gum 0 comes from section 1.
std::vector<TGumCalibrationData> ReadCalibrationGums(const TIniFile& ini, std::int32_t currentSpace) {
    std::vector<TGumCalibrationData> gums;
    for (std::size_t i = 0; i < ini.SectionCount(); ++i)
        if (IsCalibrationSection(ini.SectionName(i))) gums.push_back(ReadCalibrationGum(ini, i, currentSpace));
    return gums;
}

// Each narrowing cast keeps the low 8 bits of the shifted value: 0xFF8040 gives {0xFF, 0x80,
// 0x40}. The unsigned copy lets negative values shift without dragging the sign along.
std::array<std::uint8_t, 3> ColorToBGRTriple(std::int32_t colour) {
    const auto v = static_cast<std::uint32_t>(colour);
    return {static_cast<std::uint8_t>(v >> 16), static_cast<std::uint8_t>(v >> 8), static_cast<std::uint8_t>(v)};
}

// Applied twice it gives back the value, provided the top byte was 0.
std::int32_t SwapRedBlue(std::int32_t value) {
    const auto v = static_cast<std::uint32_t>(value);
    return static_cast<std::int32_t>(((v & 0xFF) << 16) | (v & 0xFF00) | ((v >> 16) & 0xFF));
}

// The triple is first packed with blue lowest, then swapped so that red is: {0xFF, 0x80, 0x40}
// packs to 0x4080FF and becomes 0xFF8040.
std::int32_t BGRTripleToColor(const std::array<std::uint8_t, 3>& triple) {
    return SwapRedBlue(triple[0] | (triple[1] << 8) | (triple[2] << 16));
}

namespace {

// The General keys as the file gives them; a value that is there but cannot
// be used gives the fallback, and a line in `notUsed` that says so.
class TGeneralReader {
public:
    // Keeps references only, so the INI content and the list must outlive the reader.
    TGeneralReader(const TIniFile& ini, std::vector<std::string>& notUsed) : m_ini(ini), m_notUsed(notUsed) {}

    // A missing key gives the fallback silently; only a value that is present and unusable adds a
    // line.
    std::int32_t Integer(std::string_view key, std::int32_t fallback, bool negativeAllowed = true) {
        const auto text = m_ini.FindValue(kGeneral, key);
        if (!text) return fallback;
        const auto value = ParseIniInteger(*text);
        if (value && (negativeAllowed || *value >= 0)) return *value;
        // A parsed value gets this far only by being negative where that is not allowed, so its
        // presence picks the reason: "-2" is reported as negative, "abc" as not a whole number.
        NotUsed(key, *text, value ? StrRes::SettingNegativeRadius : StrRes::SettingNotAWholeNumber,
                std::to_string(fallback));
        return fallback;
    }
    // Any whole number but 0 counts as true, so "2" and "-1" switch the option on, while "yes" is
    // reported and gives the fallback.
    bool Flag(std::string_view key, bool fallback) { return Integer(key, fallback ? 1 : 0) != 0; }
    std::int32_t ColourSpace(std::int32_t fallback) {
        const auto text = m_ini.FindValue(kGeneral, kColourSpace);
        if (!text) return fallback;
        if (const auto space = ColourSpaceIndexOfName(*text)) return *space;
        NotUsed(kColourSpace, *text, StrRes::SettingNotAColourSpace, ColourSpaceName(fallback));
        return fallback;
    }

private:
    void NotUsed(std::string_view key, const std::string& value, const char* why, const std::string& used) {
        m_notUsed.push_back(Format(StrRes::SettingValueNotUsedFormat, {kGeneral, key, value, why, used}));
    }
    const TIniFile& m_ini;
    std::vector<std::string>& m_notUsed;
};

// Writes a General key, unless the file has it and reading it gives the
// value to write (`same`): then its line stays as the user wrote it, and
// so does a value that could not be used and was not changed since.
void PutGeneral(TIniFile& ini, std::string_view key, bool same, const std::string& text) {
    // A key the file lacks is written even when its value is the default.
    if (same && ini.FindValue(kGeneral, key)) return;
    ini.WriteString(kGeneral, key, text);
}

}  // namespace

std::vector<std::string> ReadSettings(const TIniFile& ini, TSettings& settings) {
    std::vector<std::string> notUsed;
    TGeneralReader read(ini, notUsed);
    TGeneralSettings& g = settings.General;
    g.RescaleImage = read.Flag(kRescaleImage, true);
    g.ErodeForeground = read.Integer(kErodeForeground, g.ErodeForeground, false);
    g.ThresholdThumbnail = read.Flag(kThresholdThumbnail, true);
    g.ColourSpace = read.ColourSpace(g.ColourSpace);
    // Parsed and turned back into text, so ChewCyclesText holds a plain number after a read,
    // whatever the file says.
    g.ChewCyclesText = std::to_string(read.Integer(kDefaultCycles, DefaultChewingCycles));
    g.BorderColour = ColorToBGRTriple(read.Integer(kBorderColour, BGRTripleToColor(g.BorderColour)));
    g.ExportFullPath = read.Flag(kExportFullPath, false);
    // A number out of range is moved to the nearer limit without a line in notUsed. The same goes
    // for a negative panel width below, which becomes 0.
    g.BrushRadius = std::clamp(read.Integer(kBrushRadius, DefaultBrushRadius), MinBrushRadius, MaxBrushRadius);
    g.ScaleBrush = read.Flag(kScaleBrush, false);
    g.ResultsPanelWidth = std::max(0, read.Integer(kResultsPanelWidth, 0));
    g.ProposeStrokes = read.Flag(kProposeStrokes, false);
    g.TurnUpright = read.Flag(kTurnUpright, false);
    // Empty and missing keys are passed over and the gap closes: with only RecentStudy1 and
    // RecentStudy3 filled, two studies are added, in that order.
    for (std::size_t i = 1; i <= kRecentStudyKeys; ++i)
        if (const auto file = ini.FindValue(kGeneral, std::string(kRecentStudy) + std::to_string(i)); file && !file->empty())
            g.RecentStudies.emplace_back(*file);

    // Must follow the reading of ColourSpace, since gums without a usable Space take the value
    // just read.
    settings.CalibrationGums = ReadCalibrationGums(ini, g.ColourSpace);
    return notUsed;
}

// Compares what the file means now with what is to be stored. With DefaultCycles=abc the file
// reads as 20: if the option is still 20 the line stays, if it is 25 the line becomes 25. Likewise
// a brush radius above the maximum stays as written while the option equals the maximum.
void WriteGeneralSettings(TIniFile& ini, const TGeneralSettings& general) {
    // Fresh settings, so keys the file lacks or gives unusably compare against the fixed defaults.
    TSettings now;
    static_cast<void>(ReadSettings(ini, now));
    const TGeneralSettings& old = now.General;
    PutGeneral(ini, kRescaleImage, general.RescaleImage == old.RescaleImage, general.RescaleImage ? "1" : "0");
    PutGeneral(ini, kErodeForeground, general.ErodeForeground == old.ErodeForeground,
               std::to_string(general.ErodeForeground));
    PutGeneral(ini, kThresholdThumbnail, general.ThresholdThumbnail == old.ThresholdThumbnail,
               general.ThresholdThumbnail ? "1" : "0");
    PutGeneral(ini, kColourSpace, general.ColourSpace == old.ColourSpace, ColourSpaceName(general.ColourSpace));
    // Both sides of the comparison are texts made by to_string, so how the user spelled the number
    // does not matter.
    if (const auto cycles = ParseDecimalInteger(general.ChewCyclesText))
        PutGeneral(ini, kDefaultCycles, std::to_string(*cycles) == old.ChewCyclesText, std::to_string(*cycles));
    // Compared as bytes, without the ignored top one: a stored 16777471 (0x10000FF) means the same
    // as 255 and is left alone.
    PutGeneral(ini, kBorderColour, general.BorderColour == old.BorderColour,
               std::to_string(BGRTripleToColor(general.BorderColour)));
    PutGeneral(ini, kExportFullPath, general.ExportFullPath == old.ExportFullPath, general.ExportFullPath ? "1" : "0");
    PutGeneral(ini, kBrushRadius, general.BrushRadius == old.BrushRadius, std::to_string(general.BrushRadius));
    PutGeneral(ini, kScaleBrush, general.ScaleBrush == old.ScaleBrush, general.ScaleBrush ? "1" : "0");
    PutGeneral(ini, kResultsPanelWidth, general.ResultsPanelWidth == old.ResultsPanelWidth,
               std::to_string(general.ResultsPanelWidth));
    PutGeneral(ini, kProposeStrokes, general.ProposeStrokes == old.ProposeStrokes, general.ProposeStrokes ? "1" : "0");
    PutGeneral(ini, kTurnUpright, general.TurnUpright == old.TurnUpright, general.TurnUpright ? "1" : "0");
    // Keys beyond the list are emptied only where the file has them.
    for (std::size_t i = 1; i <= kRecentStudyKeys; ++i) {
        // Keys count from 1 and the list from 0. With two studies, a third key in the file becomes
        // empty, which ReadSettings passes over.
        const std::string key = std::string(kRecentStudy) + std::to_string(i);
        if (i <= general.RecentStudies.size()) ini.WriteString(kGeneral, key, general.RecentStudies[i - 1]);
        else if (ini.FindValue(kGeneral, key)) ini.WriteString(kGeneral, key, "");
    }
}

// Ini stays empty unless the whole content was read and accepted, so a caller may hand it to
// ReadSettings whatever the result.
TSettingsFileContent ReadSettingsFile(const std::filesystem::path& file, TFileStore& store) {
    TSettingsFileContent content;
    std::string bytes;
    content.Result = store.ReadAll(file, bytes, content.Reason);
    if (content.Result != TFileReadResult::Read) return content;
    if (const auto line = FirstNonTextLine(bytes)) {
        // Turned from Read into Failed, which also makes SaveGeneral refuse to overwrite the file.
        content.Result = TFileReadResult::Failed;
        content.Reason = Format(StrRes::SettingsNotTextFormat, {*line});
        return content;
    }
    content.Ini = TIniFile::FromBytes(bytes);
    return content;
}

std::optional<TMessage> ReadIniSettings(const std::string& iniFileName, TSettings& settings,
                                        std::vector<std::string>* notUsed) {
    TFileStore store;
    const TSettingsFileContent content = ReadSettingsFile(PathFromUtf8(iniFileName), store);
    // Done before the result is examined, so that settings is filled with defaults even when the
    // file is absent or unreadable.
    std::vector<std::string> values = ReadSettings(content.Ini, settings);
    if (notUsed) *notUsed = std::move(values);
    // An absent file is no error: it gives the defaults and no message.
    if (content.Result != TFileReadResult::Failed) return std::nullopt;
    return TMessage{TMessageKind::Error, TMessageButton::Close,
                    Format(StrRes::SettingsUnreadableFormat, {iniFileName, content.Reason})};
}

std::optional<TMessage> SettingsNotUsedMessage(const std::string& iniFileName, const std::vector<std::string>& notUsed) {
    if (notUsed.empty()) return std::nullopt;
    std::string lines;
    for (const std::string& line : notUsed) lines += (lines.empty() ? "" : "\n") + line;
    return TMessage{TMessageKind::Information, TMessageButton::OK,
                    Format(StrRes::SettingsValuesNotUsedFormat, {iniFileName, lines})};
}

std::optional<TMessage> WriteIniSettings(const std::string& iniFileName, const TGeneralSettings& general) {
    const std::filesystem::path path = PathFromUtf8(iniFileName);
    TFileStore store;
    // Reading and writing the same path means that SaveGeneral has no other file to carry content
    // over from.
    return WriteIniSettings({path, path}, general, store);
}

std::optional<TMessage> WriteIniSettings(const TSettingsFileLocation& file, const TGeneralSettings& general) {
    TFileStore store;
    return WriteIniSettings(file, general, store);
}

// Turns a failure, returned or thrown, into the one message for the user; the two overloads with a
// store of their own end here.
std::optional<TMessage> WriteIniSettings(const TSettingsFileLocation& file, const TGeneralSettings& general,
                                         TFileStore& store) {
    std::optional<TSaveFailure> failure;
    // Called while the window closes, which must go on whatever happens.
    try {
        failure = SaveGeneral(file, general, store);
    } catch (const std::bad_alloc&) {
        // This handler has to stand before the one for std::exception, its base class, or its own
        // wording would never be used.
        failure = TSaveFailure{file.WriteTo, StrRes::NotEnoughMemory};
    } catch (const std::exception& e) {
        failure = TSaveFailure{file.WriteTo, e.what()};
    }
    if (!failure) return std::nullopt;
    return TMessage{TMessageKind::Error, TMessageButton::Close,
                    std::string(StrRes::CouldNotSaveSettings) + "\n" +
                        Format(StrRes::SettingsFileReasonFormat, {Utf8FromPath(failure->File), failure->Reason})};
}

// Asks about files only through fileExists, so the choice itself depends on nothing but its
// arguments.
TSettingsFileLocation LocateSettingsFile(const TSettingsPlaces& places,
                                         const std::function<bool(const std::filesystem::path&)>& fileExists) {
    std::filesystem::path beside = places.Executable;
    // Only the last extension is exchanged: "tool-1.2" gives "tool-1.INI", and a name without a
    // dot simply gains ".INI".
    beside.replace_extension(".INI");
    if (fileExists(beside)) return {beside, beside};
    const std::filesystem::path inCurrentFolder = places.CurrentFolder / beside.filename();
    if (places.UserConfigFolder.empty()) return {inCurrentFolder, inCurrentFolder};
    const std::filesystem::path own = places.UserConfigFolder / UserSettingsFileName;
    // The only case where the two paths differ. After a successful save to the user's own file,
    // that file exists, and the next start reads and writes it alone.
    if (!fileExists(own) && fileExists(inCurrentFolder)) return {inCurrentFolder, own};
    return {own, own};
}

TSettingsFileLocation LocateSettingsFile(const std::filesystem::path& executable) {
    std::error_code ec;
    std::filesystem::path current = std::filesystem::current_path(ec);
    // With an empty folder, the candidate in the current folder becomes a bare relative file name.
    if (ec) current.clear();
    // An error while checking a path counts as the file not being there, and nothing is thrown.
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
    // Returned before the name is appended, as an empty folder plus "mixalys" would be a relative
    // path. LocateSettingsFile takes the empty result as having no user folder.
    if (folder.isEmpty()) return {};
    return PathFromUtf8(folder.toStdString()) / "mixalys";
}

// Must list the same options as ApplyGeneralSettings: one left out here would be saved with its
// default instead of its present value. A new option also needs its line in ReadSettings and
// WriteGeneralSettings. Two names differ between the sides: BrushRadius is ScribbleRadius in the
// state, and ProposeStrokes is ProposeStrokesOnOpening.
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
    g.TurnUpright = state.TurnUpright;
    g.RecentStudies = state.RecentStudies;
    return g;
}

// Overwrites all of these fields, the list of recent studies included; an option left out here
// would be read from the file without taking effect.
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
    state.TurnUpright = general.TurnUpright;
    state.RecentStudies = general.RecentStudies;
}

// Item 0 is the entry for no gum, so the first gum is item 1.
std::int32_t InitialCalibrationIndex(std::size_t gumCount) { return gumCount >= 1 ? 1 : 0; }

std::int32_t ConstrictionItemIndex(std::int32_t radius) {
    for (std::size_t i = 0; i < ConstrictionRadii.size(); ++i)
        if (ConstrictionRadii[i] == radius) return static_cast<std::int32_t>(i);
    // Place 0 is also the answer for a match there, so the result alone does not tell whether the
    // radius was found.
    return 0;
}

}  // namespace mixalys
