/*
 * Turns the calibration gum sections of the settings file into drafts for editing, checks the
 * drafts and writes the changed ones back. ReadGumFile gives a snapshot of the file in which each
 * draft remembers the number of its section. SaveGumFile takes that snapshot back with the edited
 * drafts, refuses faulty ones, makes sure under a lock that the file still equals the snapshot,
 * and then has WriteGumDrafts edit a copy that replaces the file. Section numbers hold only for
 * the content they were read from, so after a save the work must go on with the content it
 * returned.
 */
#include "app/settings/CalibrationGums.h"

#include "common/ProgramConstants.h"
#include "common/StrRes.h"
#include "common/Text.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <map>
#include <stdexcept>
#include <system_error>
#include <tuple>

namespace mixalys {

namespace {

// The cast matters where char is signed: the bytes of a multi-byte UTF-8 character would be
// negative there and count as below 0x20.
bool IsControl(char c) {
    const auto b = static_cast<unsigned char>(c);
    return b < 0x20 || b == 0x7F;
}

bool IsLineBreak(char c) { return c == '\n' || c == '\r'; }

// A problem that keeps SaveGumFile from writing the gum. `point` is an index from 0, while the
// texts count points from 1; -1 means that no single point is at fault.
TGumProblem Refusal(TGumCheck check, std::string text, std::int32_t point = -1) {
    return {check, true, std::move(text), point};
}

// As Refusal, but the gum can still be saved.
TGumProblem Warning(TGumCheck check, std::string text, std::int32_t point = -1) {
    return {check, false, std::move(text), point};
}

// The point of a Data value as the file's reader takes it apart.
TGumPoint ReadPoint(std::string_view value) {
    // ReadDataValue has to append one point to the empty gum; were there none, at() would throw
    // std::out_of_range.
    TGumCalibrationData one;
    ReadDataValue(value, one);
    return {one.cycles.at(0), one.means.at(0), one.stdevs.at(0)};
}

// The space is taken as the text in the file, not as the index ReadCalibrationGum gives, so that
// CheckGum can report an unknown name and a save does not replace it. A missing key gives an empty
// text.
TGumDraft ReadDraft(const TIniFile& ini, std::size_t section) {
    const TGumCalibrationData gum = ReadCalibrationGum(ini, section, 0);
    TGumDraft draft;
    draft.Name = gum.name;
    draft.Space = ini.FindValueIn(section, GumSpaceKey).value_or("");
    draft.Channel = gum.channel;
    for (std::size_t i = 0; i < gum.cycles.size(); ++i)
        draft.Points.push_back({gum.cycles[i], gum.means[i], gum.stdevs[i]});
    // Ties the draft to its place in the file; a draft without a section is a new gum to
    // WriteGumDrafts.
    draft.Section = section;
    return draft;
}

std::string DataKeyName(std::size_t index) { return std::string(DataKeyPrefix) + std::to_string(index + 1); }

// The places (among the section's keys) of its Data keys.
std::vector<std::size_t> DataKeyPlaces(const TIniFile& ini, std::size_t section) {
    // The places count all keys of the section, as SetKeyIn and RemoveKeyIn expect: with Data keys
    // after three others, the first place is 3, not 0.
    std::vector<std::size_t> places;
    const std::vector<TIniKey> keys = ini.SectionKeys(section);
    for (std::size_t k = 0; k < keys.size(); ++k)
        if (IsDataKey(keys[k].Name)) places.push_back(k);
    return places;
}

// Makes the section's Data lines say `points`, numbered from 1 in their order. Lines and points
// are paired by position, then surplus lines are removed or missing ones added. With five lines
// and three points, the first three are compared or rewritten and the last two removed.
void WritePoints(TIniFile& ini, std::size_t section, const std::vector<TGumPoint>& points) {
    const std::vector<TIniKey> keys = ini.SectionKeys(section);
    const std::vector<std::size_t> places = DataKeyPlaces(ini, section);
    const std::size_t common = std::min(places.size(), points.size());
    // A line that already says what it should stays as it is.
    for (std::size_t k = 0; k < common; ++k) {
        const TIniKey& old = keys[places[k]];
        // The numbers are compared, not the text, so a line that only writes them differently
        // keeps its own form. The key's name must match too, or the numbering would keep gaps.
        if (old.Name == DataKeyName(k) && ReadPoint(old.Value) == points[k]) continue;
        ini.SetKeyIn(section, places[k], DataKeyName(k), DataValueText(points[k]));
    }
    // Backwards, because removing a key moves the ones after it and would make the later places
    // wrong.
    for (std::size_t k = places.size(); k-- > common;) ini.RemoveKeyIn(section, places[k]);
    // New lines follow the last Data line, or end the section when it has none. Points are only
    // left over when no line was removed, so the place still holds: with Data keys at 3 and 4 and
    // four points, the third goes to 5 and the fourth to 6.
    std::size_t at = places.empty() ? keys.size() : places.back() + 1;
    for (std::size_t k = common; k < points.size(); ++k)
        ini.InsertKeyIn(section, at++, DataKeyName(k), DataValueText(points[k]));
}

// Touches only the keys whose value differs, so the others stay as written. `before` must be the
// draft read from this same section.
void WriteChanges(TIniFile& ini, std::size_t section, const TGumDraft& before, const TGumDraft& after) {
    if (after.Name != before.Name) ini.WriteStringIn(section, GumNameKey, after.Name);
    if (after.Space != before.Space) ini.WriteStringIn(section, GumSpaceKey, after.Space);
    if (after.Channel != before.Channel) ini.WriteStringIn(section, GumChannelKey, std::to_string(after.Channel));
    if (after.Points != before.Points) WritePoints(ini, section, after.Points);
}

// Expects a section just inserted: WritePoints finds no Data keys in it and puts the points after
// the three keys written here.
void WriteNewGum(TIniFile& ini, std::size_t section, const TGumDraft& gum) {
    ini.WriteStringIn(section, GumNameKey, gum.Name);
    ini.WriteStringIn(section, GumSpaceKey, gum.Space);
    ini.WriteStringIn(section, GumChannelKey, std::to_string(gum.Channel));
    WritePoints(ini, section, gum.Points);
}

// "Calibration N" of the smallest N that no section has, nor any of `taken`.
std::string NewSectionName(const TIniFile& ini, const std::vector<std::string>& taken) {
    // `taken` holds names already chosen for sections not yet inserted, which `ini` cannot know.
    // If the file has numbers 1 and 3, two new gums get 2 and then 4.
    for (std::size_t n = 1;; ++n) {
        const std::string name = std::string(CalibrationSectionPrefix) + std::to_string(n);
        const auto same = [&](const std::string& other) { return SameTextIgnoringCase(other, name); };
        const std::vector<std::string> names = ini.SectionNames();
        if (std::none_of(names.begin(), names.end(), same) && std::none_of(taken.begin(), taken.end(), same))
            return name;
    }
}

// The file the gums are read from, and its content.
struct TGumSource {
    // Where the content came from, which may be the older place and not the one a save writes to.
    std::filesystem::path File;
    TSettingsFileContent Content;
};

// Only an absent file leads to the older place. One that exists but cannot be read stays a
// failure, so that old settings do not silently stand in for it.
TGumSource ReadGumSource(const TSettingsFileLocation& file, TFileStore& store) {
    TGumSource source{file.WriteTo, ReadSettingsFile(file.WriteTo, store)};
    // Settings kept where an earlier version kept them are carried over.
    if (source.Content.Result == TFileReadResult::Absent && file.ReadFrom != file.WriteTo)
        source = {file.ReadFrom, ReadSettingsFile(file.ReadFrom, store)};
    return source;
}

}  // namespace

TMessage GumSaveFailure(const std::filesystem::path& file, const std::string& reason) {
    return {TMessageKind::Error, TMessageButton::Close,
            std::string(StrRes::GumsNotSaved) + "\n" +
                Format(StrRes::SettingsFileReasonFormat, {Utf8FromPath(file), reason})};
}

// Does no checking: a space that is unknown or empty becomes `currentSpace`, and the three lists
// get one entry per point, so they stay parallel.
TGumCalibrationData GumOfDraft(const TGumDraft& draft, std::int32_t currentSpace) {
    TGumCalibrationData gum;
    gum.name = draft.Name;
    gum.space = ColourSpaceIndexOfName(draft.Space).value_or(currentSpace);
    gum.channel = draft.Channel;
    for (const TGumPoint& p : draft.Points) {
        gum.cycles.push_back(p.Cycles);
        gum.means.push_back(p.Spread);
        gum.stdevs.push_back(p.StDev);
    }
    return gum;
}

// Gathers the problems instead of stopping at the first, but gives at most one for the name: its
// tests are a chain, and the empty name must come first because front() and back() need a
// character.
std::vector<TGumProblem> CheckGum(const TGumDraft& gum) {
    std::vector<TGumProblem> problems;
    const auto control = std::find_if(gum.Name.begin(), gum.Name.end(), IsControl);
    if (gum.Name.empty())
        problems.push_back(Refusal(TGumCheck::Name, StrRes::GumNoName));
    else if (IsIniBlank(gum.Name.front()) || IsIniBlank(gum.Name.back()) ||
             std::any_of(gum.Name.begin(), gum.Name.end(), IsLineBreak))
        problems.push_back(Refusal(TGumCheck::Name, StrRes::GumNameNotKept));
    else if (control != gum.Name.end())
        problems.push_back(Refusal(
            TGumCheck::Name,
            Format(StrRes::GumNameControlFormat,
                   {*control == '\t' ? StrRes::GumNameTab : StrRes::GumNameControlCharacter})));
    // --gum and a manifest's gum column read these as a gum's number or as
    // none, so such a gum could never be chosen by its name.
    else if (ParseDecimalInteger(gum.Name))
        problems.push_back(Refusal(TGumCheck::Name, Format(StrRes::GumNameReadAsNumberFormat, {gum.Name})));
    else if (gum.Name == StrRes::None)
        problems.push_back(Refusal(TGumCheck::Name, StrRes::GumNameReadAsNone));

    if (gum.Space.empty())
        problems.push_back(Refusal(TGumCheck::Space, StrRes::GumNoSpace));
    else if (!ColourSpaceIndexOfName(gum.Space))
        problems.push_back(Refusal(TGumCheck::Space, Format(StrRes::GumUnknownSpaceFormat, {gum.Space})));

    if (gum.Channel < 0 || gum.Channel > 2)
        problems.push_back(Refusal(TGumCheck::Channel, Format(StrRes::GumBadChannelFormat, {gum.Channel})));

    const auto& points = gum.Points;
    if (points.size() < 2)
        problems.push_back(
            Refusal(TGumCheck::TooFewPoints, Format(StrRes::GumTooFewPointsFormat, {static_cast<int>(points.size())})));

    // Equal counts pass here and are left to the next check. Only the first step back is reported:
    // for 20, 10, 5 that is point 2 (index 1), and 5 after 10 is not mentioned.
    for (std::size_t i = 1; i < points.size(); ++i)
        if (points[i].Cycles < points[i - 1].Cycles) {
            problems.push_back(Refusal(
                TGumCheck::OutOfOrder,
                Format(StrRes::GumOutOfOrderFormat, {static_cast<int>(i + 1), points[i].Cycles, points[i - 1].Cycles}),
                static_cast<std::int32_t>(i)));
            break;
        }

    for (std::size_t i = 0; i < points.size(); ++i) {
        // Point i itself matches, so `first` is never the end and std::next is valid. For the
        // counts 5, 10, 5, 5 the second match is at index 2, so the one problem is raised there,
        // with a count of 3.
        const auto first = std::find_if(points.begin(), points.end(),
                                        [&](const TGumPoint& p) { return p.Cycles == points[i].Cycles; });
        const auto count = std::count_if(points.begin(), points.end(),
                                         [&](const TGumPoint& p) { return p.Cycles == points[i].Cycles; });
        // Once per repeated count, at its second point.
        const auto second = std::find_if(std::next(first), points.end(),
                                         [&](const TGumPoint& p) { return p.Cycles == points[i].Cycles; });
        if (count > 1 && second - points.begin() == static_cast<std::ptrdiff_t>(i))
            problems.push_back(
                Refusal(TGumCheck::RepeatedCycles,
                        Format(StrRes::GumRepeatedCyclesFormat, {points[i].Cycles, static_cast<int>(count)}),
                        static_cast<std::int32_t>(i)));
    }

    // The pointer to member lets one loop judge both fields; here every bad point is reported, not
    // just the first.
    for (const auto& [check, format, field] :
         {std::tuple{TGumCheck::Spread, StrRes::GumBadSpreadFormat, &TGumPoint::Spread},
          std::tuple{TGumCheck::StDev, StrRes::GumBadStDevFormat, &TGumPoint::StDev}})
        for (std::size_t i = 0; i < points.size(); ++i)
            if (!IsUsableGumSpread(points[i].*field))
                problems.push_back(Refusal(check,
                                           Format(format, {static_cast<int>(i + 1), GumNumberText(points[i].*field)}),
                                           static_cast<std::int32_t>(i)));

    // Mixing lowers the spread: each count should expect less than the one
    // before. Judged in order of cycles, on the spreads that are numbers.
    std::vector<std::size_t> order;
    // Indices are sorted, not points, so that a warning can still name the point's place in the
    // draft. Points without a usable spread drop out, and their neighbours are compared with each
    // other.
    for (std::size_t i = 0; i < points.size(); ++i)
        if (IsUsableGumSpread(points[i].Spread)) order.push_back(i);
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return points[a].Cycles < points[b].Cycles; });
    for (std::size_t k = 1; k < order.size(); ++k) {
        const TGumPoint& low = points[order[k - 1]];
        const TGumPoint& high = points[order[k]];
        // Equal spreads warn too, while equal counts are skipped. With spreads 40, 30, 35 at 10,
        // 20, 30 cycles, only the step from 20 to 30 warns.
        if (high.Cycles > low.Cycles && high.Spread >= low.Spread)
            problems.push_back(
                Warning(TGumCheck::SpreadsRise,
                        Format(StrRes::GumSpreadsRiseFormat,
                               {low.Cycles, high.Cycles, GumNumberText(low.Spread), GumNumberText(high.Spread)}),
                        static_cast<std::int32_t>(order[k])));
    }
    return problems;
}

// Entry i of the result belongs to gums[i]. A name shared with another gum, ignoring case, is a
// warning on each gum that has it; unnamed gums are left out, as CheckGum already refuses them.
std::vector<std::vector<TGumProblem>> CheckGums(const std::vector<TGumDraft>& gums) {
    std::vector<std::vector<TGumProblem>> problems;
    for (std::size_t i = 0; i < gums.size(); ++i) {
        problems.push_back(CheckGum(gums[i]));
        const bool shared = std::any_of(gums.begin(), gums.end(), [&](const TGumDraft& other) {
            return &other != &gums[i] && SameTextIgnoringCase(other.Name, gums[i].Name);
        });
        if (shared && !gums[i].Name.empty())
            problems.back().push_back(Warning(TGumCheck::SameName, Format(StrRes::GumSameNameFormat, {gums[i].Name})));
    }
    return problems;
}

bool HasRefusal(const std::vector<TGumProblem>& problems) {
    return std::any_of(problems.begin(), problems.end(), [](const TGumProblem& p) { return p.Refusal; });
}

// Stable, so points with the same count keep their order and stay there for CheckGum to report.
void SortPointsByCycles(TGumDraft& gum) {
    std::stable_sort(gum.Points.begin(), gum.Points.end(),
                     [](const TGumPoint& a, const TGumPoint& b) { return a.Cycles < b.Cycles; });
}

// Without a precision, std::to_chars gives the shortest text that reads back as the same float,
// with "." in any locale: 0.1f becomes "0.1". NaN needs signbit for its sign, since comparing it
// with 0 is false either way.
std::string SettingsNumberText(float value) {
    if (std::isnan(value)) return std::signbit(value) ? "-NAN" : "NAN";
    if (std::isinf(value)) return value < 0 ? "-INF" : "INF";
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

// For the user's eyes: only the decimal point is exchanged, so "12" or "NAN" stay as they are.
// Text for the file must come from SettingsNumberText.
std::string GumNumberText(float value, const TFormatSettings& fs) {
    std::string text = SettingsNumberText(value);
    if (const std::size_t point = text.find('.'); point != std::string::npos)
        text.replace(point, 1, fs.DecimalSeparator);
    return text;
}

// Takes the user's separator or a point, but not both. With "," as separator, "0,25" and "0.25"
// are read alike and "1.234,5" is refused. Only the first separator is replaced; a second one goes
// on to ParseDecimalReal as it is.
std::optional<float> ReadGumNumber(std::string_view text, const TFormatSettings& fs) {
    std::string plain(text);
    if (!fs.DecimalSeparator.empty() && fs.DecimalSeparator != ".")
        if (const std::size_t at = plain.find(fs.DecimalSeparator); at != std::string::npos) {
            if (plain.find('.') != std::string::npos) return std::nullopt;
            plain.replace(at, fs.DecimalSeparator.size(), ".");
        }
    return ParseDecimalReal<float>(plain);
}

// Cycles, spread and deviation in the order TGumPoint is built from: 10, 0.25 and 0.5 give "10
// 0.25 0.5".
std::string DataValueText(const TGumPoint& point) {
    return std::to_string(point.Cycles) + " " + SettingsNumberText(point.Spread) + " " +
           SettingsNumberText(point.StDev);
}

// The drafts come in file order, so their section numbers rise, as WriteGumDrafts demands.
std::vector<TGumDraft> ReadGumDrafts(const TIniFile& ini) {
    std::vector<TGumDraft> drafts;
    for (std::size_t i = 0; i < ini.SectionCount(); ++i)
        if (IsCalibrationSection(ini.SectionName(i))) drafts.push_back(ReadDraft(ini, i));
    return drafts;
}

// `before` must be the drafts read from `ini` as it now stands. A gum of `before` whose section is
// missing from `after` is removed, and a draft without a section is inserted. Both
// std::logic_error cases are found before the first change, so `ini` is then still whole.
void WriteGumDrafts(TIniFile& ini, const std::vector<TGumDraft>& before, const std::vector<TGumDraft>& after) {
    std::map<std::size_t, const TGumDraft*> opened;
    for (const TGumDraft& gum : before)
        if (gum.Section) opened[*gum.Section] = &gum;
    std::optional<std::size_t> last;
    for (const TGumDraft& gum : after) {
        if (!gum.Section) continue;
        if (!opened.count(*gum.Section)) throw std::logic_error("a gum names a section that holds no gum");
        // "<=" also refuses two drafts that name the same section.
        if (last && *gum.Section <= *last) throw std::logic_error("the gums name their sections out of file order");
        last = gum.Section;
    }

    // Changes within sections first, while every section is where it was.
    for (const TGumDraft& gum : after)
        if (gum.Section) WriteChanges(ini, *gum.Section, *opened[*gum.Section], gum);

    // Where each new gum goes: before the section that was at that place.
    const std::size_t firstGum = opened.empty() ? ini.SectionCount() : opened.begin()->first;
    std::vector<std::pair<std::size_t, const TGumDraft*>> inserts;  // in the order of `after`
    std::optional<std::size_t> previous;
    // A new gum goes right behind the kept gum it follows. With gums in sections 2 and 4 and the
    // order new, 2, new, 4, the new ones get places 2 and 3.
    for (const TGumDraft& gum : after) {
        if (gum.Section)
            previous = gum.Section;
        else
            inserts.push_back({previous ? *previous + 1 : firstGum, &gum});
    }
    // The names are chosen while the sections to be removed are still there, so a new gum does not
    // take over the name of one deleted in the same save.
    std::vector<std::string> names;
    for (std::size_t k = 0; k < inserts.size(); ++k) names.push_back(NewSectionName(ini, names));
    // Starts as true so that sections that hold no gum are never removed; an opened gum must be
    // named in `after` to stay.
    std::vector<bool> kept(ini.SectionCount(), true);
    for (const auto& [section, gum] : opened) kept[section] = false;
    for (const TGumDraft& gum : after)
        if (gum.Section) kept[*gum.Section] = true;

    // From the end of the file back, so that the places still to come hold.
    for (std::size_t place = ini.SectionCount() + 1; place-- > 0;) {
        // Removal comes before insertion at the same place, or it would hit the new section
        // instead of the old one.
        if (place < kept.size() && !kept[place]) ini.RemoveSection(place);
        // Gums that share a place are inserted last first, each pushing the former back, so they
        // end up in the order of `after`.
        for (std::size_t k = inserts.size(); k-- > 0;)
            if (inserts[k].first == place) WriteNewGum(ini, ini.InsertSection(place, names[k]), *inserts[k].second);
    }
}

// An absent file is no failure: the content is returned with Present false, which SaveGumFile
// later compares with what it finds.
TGumFileRead ReadGumFile(const TSettingsFileLocation& file, TFileStore& store) {
    TGumFileRead read;
    const TGumSource source = ReadGumSource(file, store);
    if (source.Content.Result == TFileReadResult::Failed) {
        read.Failure =
            TMessage{TMessageKind::Error, TMessageButton::Close,
                     Format(StrRes::GumsFileUnreadableFormat, {Utf8FromPath(source.File), source.Content.Reason})};
        return read;
    }
    read.Content.File = source.File;
    read.Content.Present = source.Content.Result == TFileReadResult::Read;
    read.Content.Ini = source.Content.Ini;
    read.Content.Gums = ReadGumDrafts(read.Content.Ini);
    return read;
}

std::vector<bool> GumsToWrite(const TGumFile& opened, const std::vector<TGumDraft>& gums) {
    std::vector<bool> write;
    for (const TGumDraft& gum : gums) {
        // The test of gum.Section keeps a new gum from matching an opened draft that also has no
        // section, as two empty optionals are equal.
        const auto same = std::find_if(opened.Gums.begin(), opened.Gums.end(),
                                       [&](const TGumDraft& o) { return gum.Section && o.Section == gum.Section; });
        write.push_back(same == opened.Gums.end() || !(*same == gum));
    }
    return write;
}

// Each failure before Replace returns with the settings file unwritten and `opened` unchanged. On
// success the caller must go on with Saved.
TGumFileSave SaveGumFile(const TSettingsFileLocation& file, const TGumFile& opened, const std::vector<TGumDraft>& gums,
                         TFileStore& store) {
    TGumFileSave save;
    const std::vector<bool> write = GumsToWrite(opened, gums);
    for (std::size_t i = 0; i < gums.size(); ++i) {
        // Gums that were not changed are not checked, so one that was already faulty in the file
        // does not block saving the others.
        if (!write[i]) continue;
        std::string reasons;
        for (const TGumProblem& p : CheckGum(gums[i]))
            if (p.Refusal) reasons += (reasons.empty() ? "" : "; ") + p.Text;
        if (!reasons.empty()) {
            save.Failure = TMessage{TMessageKind::Error, TMessageButton::Close,
                                    Format(StrRes::GumRefusedFormat, {gums[i].Name, reasons})};
            return save;
        }
    }

    // The user's own configuration folder may not exist before the first
    // save; the lock file lies in it.
    std::error_code ec;
    // The calls with an error code report a failure instead of throwing. A bare file name has an
    // empty parent path and needs no folder.
    const std::filesystem::path folder = file.WriteTo.parent_path();
    if (!folder.empty() && !std::filesystem::exists(folder, ec)) std::filesystem::create_directories(folder, ec);
    if (ec) {
        save.Failure = GumSaveFailure(file.WriteTo, ec.message());
        return save;
    }
    // What another program or another editor wrote meanwhile is not lost:
    // the file is read again under its lock, and a change refuses the save.
    const TSettingsFileLock lock(file.WriteTo);
    if (!lock.Held()) {
        save.Failure = GumSaveFailure(file.WriteTo, lock.Failure());
        return save;
    }
    const TGumSource now = ReadGumSource(file, store);
    if (now.Content.Result == TFileReadResult::Failed) {
        save.Failure = GumSaveFailure(now.File, now.Content.Reason);
        return save;
    }
    // The file counts as well as its bytes: settings opened from the older place are refused once
    // a file has appeared in the new one. Presence tells an empty file from none.
    if (now.File != opened.File || (now.Content.Result == TFileReadResult::Read) != opened.Present ||
        now.Content.Ini.ToBytes() != opened.Ini.ToBytes()) {
        save.Failure = TMessage{TMessageKind::Error, TMessageButton::Close,
                                Format(StrRes::GumsFileChangedFormat, {Utf8FromPath(now.File)})};
        return save;
    }

    // A copy, so that `opened` still describes the file if Replace fails. It equals the file's
    // present content, as just compared.
    TIniFile content = opened.Ini;
    WriteGumDrafts(content, opened.Gums, gums);
    std::string reason;
    if (!store.Replace(file.WriteTo, content.ToBytes(), reason)) {
        save.Failure = GumSaveFailure(file.WriteTo, reason);
        return save;
    }
    // From now on the gums live in the file written, even if they were opened from the older
    // place.
    save.Saved.File = file.WriteTo;
    save.Saved.Present = true;
    save.Saved.Ini = std::move(content);
    // Read afresh because inserting and removing sections shifts their numbers, and new gums have
    // a section only now.
    save.Saved.Gums = ReadGumDrafts(save.Saved.Ini);
    return save;
}

// Indices count from 1, and 0 means no gum, which is also the answer for a selection out of range
// or a name that is gone. The name must match exactly and the first match wins: with A, B, C
// before and C, A after, a selected 3 becomes 1.
std::int32_t CalibrationIndexAfterChange(const std::vector<TGumCalibrationData>& before, std::int32_t selected,
                                         const std::vector<TGumCalibrationData>& after) {
    if (selected < 1 || static_cast<std::size_t>(selected) > before.size()) return 0;
    const std::string& name = before[static_cast<std::size_t>(selected) - 1].name;
    for (std::size_t i = 0; i < after.size(); ++i)
        if (after[i].name == name) return static_cast<std::int32_t>(i + 1);
    return 0;
}

}  // namespace mixalys
