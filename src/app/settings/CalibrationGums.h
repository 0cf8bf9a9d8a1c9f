#pragma once
// Calibration gums as the gum editor and the builder make them, the checks
// that keep what is saved readable as it is meant, and the writing of gum
// sections into the settings file.
//
// A gum is saved as a section of its own (app/Settings.h):
//
//   [Calibration 2]
//   Name=Blue/pink gum
//   Space=HSI
//   Channel=0
//   Data1=5 0.76 0.05       cycles, expected spread, its standard deviation
//
// Numbers are written with "." whatever the user's locale, each as the
// shortest text that reads back as the same 32-bit float. Saving changes
// only the lines of the gums that changed: other sections, comments, keys the
// program does not know and unchanged gums keep their lines byte for byte.

#include "app/settings/IniFile.h"
#include "app/settings/Settings.h"
#include "common/GumCalibrationData.h"
#include "common/Message.h"
#include "common/NumberFormat.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace mixalys {

// One calibration point.
struct TGumPoint {
    std::int32_t Cycles = 0;
    float Spread = 0.0f;  // the expected spread of the reference channel
    float StDev = 0.0f;   // the standard deviation of that spread
    friend bool operator==(const TGumPoint&, const TGumPoint&) = default;
};

// A gum as the editor holds it.
struct TGumDraft {
    std::string Name;
    // A colour-space name as the file writes it ("hsi" is HSI); empty when
    // the file names none.
    std::string Space;
    std::int32_t Channel = 0;
    std::vector<TGumPoint> Points;  // in the order of the Data keys
    // The place of the settings file's section it was read from, among all
    // sections; none for a gum not saved yet.
    std::optional<std::size_t> Section;
    friend bool operator==(const TGumDraft&, const TGumDraft&) = default;
};

// The gum as the settings file reads it back once saved; a space the program
// does not know gives `currentSpace`, as reading does.
TGumCalibrationData GumOfDraft(const TGumDraft& draft, std::int32_t currentSpace);

// ---- Checks ----------------------------------------------------------------

enum class TGumCheck {
    Name,            // empty, or blanks or line breaks the file cannot keep
    Space,           // none named, or a name the program does not know
    Channel,         // not 0, 1 or 2
    TooFewPoints,    // fewer than two
    OutOfOrder,      // not in increasing order of cycles (sorting mends it)
    RepeatedCycles,  // two points of the same cycles
    Spread,          // an expected spread that is not a positive finite number
    StDev,           // a standard deviation that is not a positive finite number
    SpreadsRise,     // warning: the expected spread does not fall as cycles rise
    SameName,        // warning: another gum has the same name
};

struct TGumProblem {
    TGumCheck Check = TGumCheck::Name;
    bool Refusal = true;      // false: a warning, which does not stop saving
    std::string Text;         // a clause for the user (StrRes)
    std::int32_t Point = -1;  // the point it concerns (from 0), or -1
    friend bool operator==(const TGumProblem&, const TGumProblem&) = default;
};

// The problems of one gum in the order of TGumCheck, each point's in point
// order; nothing when it is fine. A gum saved with a refusal would be read
// otherwise than it is shown: points out of order or of repeated cycles
// would pick the wrong interval, a spread of 0 give an infinite z score, an
// unknown space or channel no z score at all. Example: points (10, 0.3,
// 0.05), (5, 0.4, 0.05) give one OutOfOrder refusal.
std::vector<TGumProblem> CheckGum(const TGumDraft& gum);
// CheckGum of every gum, with a SameName warning for a name that an earlier
// or later gum has too (letter case ignored, as --gum ignores it).
std::vector<std::vector<TGumProblem>> CheckGums(const std::vector<TGumDraft>& gums);
bool HasRefusal(const std::vector<TGumProblem>& problems);

// Sorts the points by cycles; points of equal cycles keep their order.
void SortPointsByCycles(TGumDraft& gum);

// ---- Numbers ---------------------------------------------------------------

// The shortest decimal text that reads back as the same float, with "." and
// an exponent where that is shorter: 0.25 gives "0.25", 1e-05f "1e-05".
// Not-a-number and infinities give "NAN", "-NAN", "INF" and "-INF".
std::string SettingsNumberText(float value);
// The same with the decimal separator of `fs`, for the user to read and
// edit: "0,25" in a German locale.
std::string GumNumberText(float value, const TFormatSettings& fs = UserFormatSettings());
// A number the user typed: "." or the separator of `fs` as the decimal
// point, an optional exponent, no blanks; a value beyond the float range is
// refused. "0,25" and "0.25" both give 0.25 where the separator is ",".
std::optional<float> ReadGumNumber(std::string_view text, const TFormatSettings& fs = UserFormatSettings());
// The value of a Data key: "5 0.25 0.125".
std::string DataValueText(const TGumPoint& point);

// ---- The settings file -----------------------------------------------------

// Every calibration section of the content, in file order.
std::vector<TGumDraft> ReadGumDrafts(const TIniFile& ini);

// Makes the content's calibration sections hold `after`; `before` are the
// drafts that ReadGumDrafts gave for this content.
//  - A section whose draft is not in `after` is removed, with the comment
//    lines right above it.
//  - A gum of `after` that names a section is written only where it differs
//    from its draft in `before`: Name, Space and Channel replace the first
//    key of their name (or are added after the section's last key); the Data
//    keys are rewritten in place as Data1, Data2, ... where their point
//    changed, surplus ones removed, further ones added after the last.
//  - A new gum becomes a section "Calibration N" (the smallest N no section
//    has) with the keys Name, Space, Channel, Data1, ...: right after the
//    section of the gum before it in `after`, before the first calibration
//    section when it comes first, at the end of a file that has none.
// Gums that name sections must name them in file order (std::logic_error).
void WriteGumDrafts(TIniFile& ini, const std::vector<TGumDraft>& before, const std::vector<TGumDraft>& after);

// The settings file's calibration gums as the editor opens them.
struct TGumFile {
    std::filesystem::path File;  // the file the content was read from
    bool Present = false;        // false: there was no file yet
    std::string Bytes;           // what was read, to see later whether it changed
    TIniFile Ini;
    std::vector<TGumDraft> Gums;
};

// Reads the gums from file.WriteTo, or while that does not exist from
// file.ReadFrom (settings kept in an earlier version's place). On failure
// the result is the message for the user, naming the file and why.
struct TGumFileRead {
    TGumFile Content;
    std::optional<TMessage> Failure;
};
TGumFileRead ReadGumFile(const TSettingsFileLocation& file, TFileStore& store);

// Saves `gums` into file.WriteTo as WriteGumDrafts puts them into the content
// of `opened`, with the safe writer (whole or not at all), holding the
// file's lock (TSettingsFileLock) while it reads the file again and writes
// it. Refused, with nothing written, when a gum that would be written (new
// or changed) has a refusal, when the lock cannot be had, or when the file
// is not what `opened` read any more (another program or a second editor
// changed it). A caller that read `opened` under the lock it still holds
// cannot meet the last. On success `Saved` is the file as it is now, its
// drafts naming their new sections.
struct TGumFileSave {
    std::optional<TMessage> Failure;
    TGumFile Saved;
};
TGumFileSave SaveGumFile(const TSettingsFileLocation& file, const TGumFile& opened, const std::vector<TGumDraft>& gums,
                         TFileStore& store);

// The message of a save that failed: "The calibration gums could not be
// saved." and, on a line of its own, the file and why.
TMessage GumSaveFailure(const std::filesystem::path& file, const std::string& reason);

// The gums that SaveGumFile would write: new ones and changed ones.
std::vector<bool> GumsToWrite(const TGumFile& opened, const std::vector<TGumDraft>& gums);

// The calibration box's item after the gums changed: the gum of the name
// that was selected, where one still has it, else 0 ("<none>").
std::int32_t CalibrationIndexAfterChange(const std::vector<TGumCalibrationData>& before, std::int32_t selected,
                                         const std::vector<TGumCalibrationData>& after);

}  // namespace mixalys
