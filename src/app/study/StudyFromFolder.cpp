#include "app/study/StudyFromFolder.h"

#include "app/study/Study.h"
#include "common/AtomicFile.h"
#include "common/Csv.h"
#include "common/NumberFormat.h"
#include "common/StrRes.h"
#include "common/Text.h"
#include "image/ImageLoading.h"

#include <QRegularExpression>
#include <QString>

#include <algorithm>
#include <cctype>
#include <map>
#include <optional>
#include <system_error>

namespace mixalys {

namespace {

constexpr std::string_view kRegexPrefix = "regex:";

// The words that mark a number as chewing cycles ("15 chews", "20cyc").
const QString kCyclesWords = QStringLiteral("[-_. ]?(?:cycles|cyc|chews|c)");

bool IsSeparator(QChar c) { return c == '_' || c == '-' || c == '.' || c == ' '; }

// A group of a field that a pattern names more than once is renamed
// "name__2", "name__3", ...: the regular expression then needs no duplicate
// names (which Qt does not support), and the field is still known by the
// part before "__".
QString FieldOfGroup(const QString& group) {
    const qsizetype mark = group.lastIndexOf(QStringLiteral("__"));
    if (mark <= 0 || mark + 2 == group.size()) return group;
    for (qsizetype i = mark + 2; i < group.size(); ++i)
        if (!group[i].isDigit()) return group;
    return group.left(mark);
}

// The group names of one regular expression, given as its fields are met.
class TGroupNames {
public:
    QString Next(const QString& field) {
        const int n = ++m_uses[field];
        QString name = n == 1 ? field : field + "__" + QString::number(n);
        m_names.push_back(name);
        return name;
    }
    // A regular expression that fails unless a group of `field` took part
    // in the match.
    QString Require(const QString& field) const {
        QString condition = QStringLiteral("(*F)");
        for (auto it = m_names.rbegin(); it != m_names.rend(); ++it)
            if (FieldOfGroup(*it) == field) condition = "(?(<" + *it + ">)|" + condition + ")";
        return condition;
    }
    bool Has(const QString& field) const { return m_uses.count(field) != 0; }

private:
    std::map<QString, int> m_uses;
    std::vector<QString> m_names;
};

// What one reading of a template looks for; a name is read by the first
// reading that matches it.
enum class TReading {
    WordedCycles,         // cycles marked by a word ("15 chews"), wherever the template lets them stand
    AnyCycles,            // cycles, marked or a bare number
    Side,                 // no cycles, but a side
    OptionalPartsLeftOut, // neither: {id} then takes the fields the optional parts would skip ("IMG_0042")
    Anything              // the template as it stands
};

// The regular expression of one alternative of a template (see the header)
// for one reading.
QString RegexOfTemplate(const QString& pattern, TReading reading, TGroupNames& names) {
    QString regex;
    int depth = 0;
    const bool leaveOut = reading == TReading::OptionalPartsLeftOut;
    for (qsizetype i = 0; i < pattern.size(); ++i) {
        const QChar c = pattern[i];
        const bool kept = depth == 0 || !leaveOut;
        if (c == '{') {
            const qsizetype close = pattern.indexOf('}', i);
            if (close < 0) throw ENamePatternError(StrRes::NamePatternUnclosedField);
            const QString name = pattern.mid(i + 1, close - i - 1);
            if (name != "id" && name != "cycles" && name != "side")
                throw ENamePatternError(Format(StrRes::NamePatternUnknownFieldFormat, {name.toStdString()}));
            i = close;
            if (!kept) continue;
            const QString group = names.Next(name);
            if (name == "id") {
                regex += "(?<" + group + ">.+?)";
            } else if (name == "cycles") {
                // A number of its own: no digit may stand right before it.
                // Bare, it has one to three digits and no leading zero, so
                // that counters and dates ("IMG_0042", "DSC_1234",
                // "2024-03-01") are not taken for cycles.
                if (reading == TReading::WordedCycles)
                    regex += "(?<![0-9])(?<" + group + ">[0-9]+)" + kCyclesWords;
                else
                    regex += "(?<![0-9])(?<" + group + ">[0-9]+(?=" + kCyclesWords + ")|[1-9][0-9]{0,2}(?![0-9]))(?:" +
                             kCyclesWords + ")?";
            } else {
                regex += "(?<" + group + ">side ?[12]|s[12]|top|bottom|a|b)";
            }
        } else if (c == '[') {
            if (!leaveOut) regex += "(?:";
            ++depth;
        } else if (c == ']') {
            if (depth == 0) throw ENamePatternError(StrRes::NamePatternUnopenedBracket);
            if (!leaveOut) regex += ")?";
            --depth;
        } else if (!kept) {
            continue;
        } else if (c == '*') {
            regex += ".*";
        } else if (IsSeparator(c)) {
            while (i + 1 < pattern.size() && IsSeparator(pattern[i + 1])) ++i;
            regex += "[-_. ]+";
        } else {
            regex += QRegularExpression::escape(QString(c));
        }
    }
    if (depth != 0) throw ENamePatternError(StrRes::NamePatternUnclosedBracket);
    return regex;
}

// Where a regular expression's groups are named: the name's first
// character and its length, for each "(?<name>", "(?'name'" and
// "(?P<name>". Escapes, quoted text and character classes are passed over.
std::vector<std::pair<qsizetype, qsizetype>> GroupNamesOf(const QString& regex) {
    std::vector<std::pair<qsizetype, qsizetype>> found;
    auto nameAt = [&](qsizetype start, QChar close) {
        qsizetype end = start;
        while (end < regex.size() && (regex[end].isLetterOrNumber() || regex[end] == '_')) ++end;
        if (end > start && end < regex.size() && regex[end] == close) found.emplace_back(start, end - start);
    };
    for (qsizetype i = 0; i < regex.size(); ++i) {
        if (regex[i] == '\\') {
            if (i + 1 < regex.size() && regex[i + 1] == 'Q') {
                const qsizetype end = regex.indexOf(QStringLiteral("\\E"), i + 2);
                i = end < 0 ? regex.size() : end + 1;
            } else {
                ++i;
            }
        } else if (regex[i] == '[') {
            // A class: a ] first is a member; [:name:] inside is one.
            qsizetype j = i + 1;
            if (j < regex.size() && regex[j] == '^') ++j;
            if (j < regex.size() && regex[j] == ']') ++j;
            for (; j < regex.size() && regex[j] != ']'; ++j) {
                if (regex[j] == '\\') {
                    ++j;
                } else if (regex[j] == '[' && j + 1 < regex.size() && regex[j + 1] == ':') {
                    const qsizetype end = regex.indexOf(QStringLiteral(":]"), j + 2);
                    if (end >= 0) j = end + 1;
                }
            }
            i = j;
        } else if (regex.mid(i, 3) == "(?<" && i + 3 < regex.size() && regex[i + 3] != '=' && regex[i + 3] != '!') {
            nameAt(i + 3, '>');
        } else if (regex.mid(i, 4) == "(?P<") {
            nameAt(i + 4, '>');
        } else if (regex.mid(i, 3) == "(?'") {
            nameAt(i + 3, '\'');
        }
    }
    return found;
}

// A user's regular expression with every group name given again renamed
// (see FieldOfGroup), and where characters were put in: the place of a
// fault is told in the user's own text.
struct TRenamedGroups {
    QString Regex;
    TGroupNames Names;
    std::vector<std::pair<qsizetype, qsizetype>> Insertions;  // where (in Regex), how many characters

    explicit TRenamedGroups(const QString& regex) : Regex(regex) {
        qsizetype shift = 0;
        for (const auto& [start, length] : GroupNamesOf(regex)) {
            const QString field = regex.mid(start, length);
            const QString name = Names.Next(field);
            if (name == field) continue;
            const qsizetype at = start + shift + length, added = name.size() - length;
            Regex.insert(at, name.mid(length));
            Insertions.emplace_back(at, added);
            shift += added;
        }
    }
    qsizetype OriginalOffset(qsizetype offset) const {
        qsizetype original = offset;
        for (const auto& [where, count] : Insertions)
            if (where < offset) original -= std::min(count, offset - where);
        return original;
    }
};

// A pattern compiled: its readings, tried in order, and whether it has a
// place for an identifier and for cycles.
struct TCompiledPattern {
    std::vector<QRegularExpression> Readings;
    bool NamesId = false, NamesCycles = false;
};

QRegularExpression WholeNameRegex(const QString& body, const QString& after = {}) {
    return QRegularExpression("^(?:" + body + ")$" + after, QRegularExpression::CaseInsensitiveOption);
}

// Where the body starts in WholeNameRegex's pattern.
constexpr qsizetype kBodyOffset = 4;

ENamePatternError InvalidRegex(const QRegularExpression& regex, qsizetype offset) {
    return ENamePatternError(Format(StrRes::NamePatternInvalidFormat,
                                    {regex.errorString().toStdString(),
                                     static_cast<long long>(std::max<qsizetype>(0, offset))}));
}

// The pattern compiled: case ignored, the whole name matched.
TCompiledPattern CompilePattern(std::string_view pattern) {
    const QString text = QString::fromUtf8(pattern.data(), static_cast<qsizetype>(pattern.size())).trimmed();
    if (text.isEmpty()) throw ENamePatternError(StrRes::NamePatternEmpty);
    TCompiledPattern compiled;
    if (text.startsWith(QString::fromLatin1(kRegexPrefix.data(), kRegexPrefix.size()))) {
        const TRenamedGroups renamed(text.mid(static_cast<qsizetype>(kRegexPrefix.size())));
        QRegularExpression regex = WholeNameRegex(renamed.Regex);
        if (!regex.isValid())
            throw InvalidRegex(regex, renamed.OriginalOffset(regex.patternErrorOffset() - kBodyOffset));
        compiled.Readings.push_back(std::move(regex));
        compiled.NamesId = renamed.Names.Has("id");
        compiled.NamesCycles = renamed.Names.Has("cycles");
        return compiled;
    }
    // Alternatives, each without the blanks around its "|", each read in
    // turn before the next is tried.
    for (const QString& part : text.split('|')) {
        const QString alternative = part.trimmed();
        if (alternative.isEmpty()) throw ENamePatternError(StrRes::NamePatternEmpty);
        for (const TReading reading : {TReading::WordedCycles, TReading::AnyCycles, TReading::Side,
                                       TReading::OptionalPartsLeftOut, TReading::Anything}) {
            TGroupNames names;
            const QString body = RegexOfTemplate(alternative, reading, names);
            if (reading == TReading::OptionalPartsLeftOut && !alternative.contains('[')) continue;
            QString condition;
            if (reading == TReading::WordedCycles || reading == TReading::AnyCycles) {
                if (!names.Has("cycles")) continue;
                condition = names.Require("cycles");
            } else if (reading == TReading::Side) {
                if (!names.Has("side")) continue;
                condition = names.Require("side");
            }
            compiled.NamesId = compiled.NamesId || names.Has("id");
            compiled.NamesCycles = compiled.NamesCycles || names.Has("cycles");
            QRegularExpression regex = WholeNameRegex(body, condition);
            if (!regex.isValid()) throw InvalidRegex(regex, regex.patternErrorOffset() - kBodyOffset);
            compiled.Readings.push_back(std::move(regex));
        }
    }
    return compiled;
}

// The first group of that field that took part in the match.
std::string Group(const QRegularExpressionMatch& match, const QStringList& groups, const QString& field) {
    for (qsizetype i = 0; i < groups.size(); ++i)
        if (FieldOfGroup(groups[i]) == field && match.capturedStart(i) >= 0) return match.captured(i).toStdString();
    return {};
}

std::string Lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

// Side 1 or 2 from its words; anything else as written.
std::string SideOf(const std::string& text) {
    const std::string side = Lower(text);
    for (const char* one : {"side1", "side 1", "s1", "a", "top", "1"})
        if (side == one) return "1";
    for (const char* two : {"side2", "side 2", "s2", "b", "bottom", "2"})
        if (side == two) return "2";
    return text;
}

// The leading whole number without leading zeros ("020cyc" gives "20").
std::string CyclesOfText(const std::string& text) {
    std::size_t begin = 0, end = 0;
    while (end < text.size() && std::isdigit(static_cast<unsigned char>(text[end]))) ++end;
    while (begin + 1 < end && text[begin] == '0') ++begin;
    return text.substr(begin, end - begin);
}

// Natural order: runs of digits compare as numbers, the rest as text with
// letter case ignored; ties fall back to the plain text.
bool NaturalLess(const std::string& a, const std::string& b) {
    std::size_t i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        const auto ca = static_cast<unsigned char>(a[i]), cb = static_cast<unsigned char>(b[j]);
        if (std::isdigit(ca) && std::isdigit(cb)) {
            std::size_t ei = i, ej = j;
            while (ei < a.size() && std::isdigit(static_cast<unsigned char>(a[ei]))) ++ei;
            while (ej < b.size() && std::isdigit(static_cast<unsigned char>(b[ej]))) ++ej;
            std::string_view na(a.data() + i, ei - i), nb(b.data() + j, ej - j);
            while (na.size() > 1 && na[0] == '0') na.remove_prefix(1);
            while (nb.size() > 1 && nb[0] == '0') nb.remove_prefix(1);
            if (na.size() != nb.size()) return na.size() < nb.size();
            if (na != nb) return na < nb;
            i = ei;
            j = ej;
            continue;
        }
        const int la = std::tolower(ca), lb = std::tolower(cb);
        if (la != lb) return la < lb;
        ++i;
        ++j;
    }
    if (i < a.size() || j < b.size()) return j < b.size();
    return a < b;
}

TNameParts PartsOf(const TCompiledPattern& pattern, std::string_view fileName) {
    const QString stem = QString::fromStdString(Utf8FromPath(PathFromUtf8(fileName).stem()));
    TNameParts parts;
    for (const QRegularExpression& regex : pattern.Readings) {
        const QRegularExpressionMatch match = regex.match(stem);
        if (!match.hasMatch()) continue;
        const QStringList groups = regex.namedCaptureGroups();
        parts.Recognised = true;
        parts.Id = Group(match, groups, "id");
        parts.Cycles = CyclesOfText(Group(match, groups, "cycles"));
        parts.Side = SideOf(Group(match, groups, "side"));
        parts.Partial = (pattern.NamesId && parts.Id.empty()) || (pattern.NamesCycles && parts.Cycles.empty());
        break;
    }
    return parts;
}

}  // namespace

TNameParts ReadFileName(std::string_view fileName, std::string_view pattern) {
    return PartsOf(CompilePattern(pattern), fileName);
}

std::string NamePatternProblem(std::string_view pattern) {
    try {
        CompilePattern(pattern);
    } catch (const ENamePatternError& e) {
        return e.what();
    }
    return {};
}

std::vector<std::filesystem::path> ListPhotographs(const std::filesystem::path& folder) {
    std::vector<std::filesystem::path> photographs;
    std::error_code ec;
    for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code typeError;
        if (!it->is_regular_file(typeError)) continue;
        if (ImageKindOfFileName(it->path()) != TImageFileKind::Unknown) photographs.push_back(it->path());
    }
    if (ec) throw std::runtime_error(Format(StrRes::FileProblemFormat, {Utf8FromPath(folder), ec.message()}));
    std::sort(photographs.begin(), photographs.end(), [](const auto& a, const auto& b) {
        return NaturalLess(Utf8FromPath(a.filename()), Utf8FromPath(b.filename()));
    });
    return photographs;
}

std::vector<TStudyDraftRow> DraftStudyRows(const std::vector<std::string>& photographs, std::string_view pattern,
                                           bool pairSides) {
    const TCompiledPattern compiled = CompilePattern(pattern);
    std::vector<TNameParts> parts;
    for (const std::string& photo : photographs) parts.push_back(PartsOf(compiled, photo));

    // The photographs of each identifier and cycles by side, for pairing.
    std::map<std::pair<std::string, std::string>, std::map<std::string, std::vector<std::size_t>>> bySide;
    if (pairSides)
        for (std::size_t i = 0; i < parts.size(); ++i)
            if (parts[i].Recognised && (parts[i].Side == "1" || parts[i].Side == "2"))
                bySide[{Lower(parts[i].Id), parts[i].Cycles}][parts[i].Side].push_back(i);
    std::vector<std::optional<std::size_t>> partner(parts.size());
    for (const auto& [key, sides] : bySide) {
        const auto one = sides.find("1"), two = sides.find("2");
        if (one == sides.end() || two == sides.end() || one->second.size() != 1 || two->second.size() != 1) continue;
        partner[one->second[0]] = two->second[0];
        partner[two->second[0]] = one->second[0];
    }

    std::vector<TStudyDraftRow> rows;
    std::vector<bool> placed(parts.size(), false);
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (placed[i]) continue;
        TStudyDraftRow row;
        row.Recognised = parts[i].Recognised;
        row.Partial = parts[i].Partial;
        row.Id = parts[i].Recognised ? parts[i].Id : Utf8FromPath(PathFromUtf8(photographs[i]).stem());
        row.Cycles = parts[i].Cycles;
        row.Side = parts[i].Side;
        row.Image = photographs[i];
        if (const auto other = partner[i]) {
            const bool firstIsOne = parts[i].Side == "1";
            row.Image = photographs[firstIsOne ? i : *other];
            row.Image2 = photographs[firstIsOne ? *other : i];
            row.Side = "1+2";
            placed[*other] = true;
        }
        placed[i] = true;
        rows.push_back(std::move(row));
    }
    // Two photographs of one name and different types would share a
    // scribble file; those take their whole names.
    std::map<std::string, int> uses;
    for (const auto& row : rows) ++uses[DefaultScribblesCell(row.Image)];
    for (auto& row : rows) {
        row.Scribbles = DefaultScribblesCell(row.Image);
        if (uses[row.Scribbles] > 1) row.Scribbles = "strokes/" + row.Image + ".scribbles.png";
    }
    return rows;
}

std::string StudyDraftText(const std::vector<TStudyDraftRow>& rows) {
    std::string text = CsvLine({"id", "side", "image", "image2", "scribbles", "cycles"});
    for (const auto& r : rows) text += CsvLine({r.Id, r.Side, r.Image, r.Image2, r.Scribbles, r.Cycles});
    return text;
}

void WriteStudyDraft(const std::filesystem::path& studyFile, const std::vector<TStudyDraftRow>& rows) {
    const std::string text = StudyDraftText(rows);
    TAtomicFile out(studyFile);
    out.Write(text.data(), text.size());
    out.Commit();
}

}  // namespace mixalys
