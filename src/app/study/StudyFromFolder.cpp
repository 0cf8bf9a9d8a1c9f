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

bool IsSeparator(QChar c) { return c == '_' || c == '-' || c == '.' || c == ' '; }

// The regular expression a pattern stands for (see the header).
QString RegexOfTemplate(const QString& pattern) {
    QString regex;
    int depth = 0;
    for (qsizetype i = 0; i < pattern.size(); ++i) {
        const QChar c = pattern[i];
        if (c == '{') {
            const qsizetype close = pattern.indexOf('}', i);
            if (close < 0) throw ENamePatternError(StrRes::NamePatternUnclosedField);
            const QString name = pattern.mid(i + 1, close - i - 1);
            if (name == "id") regex += "(?<id>.+?)";
            else if (name == "cycles") regex += "(?<cycles>\\d+)(?:[-_. ]?(?:cycles|cyc|chews|c))?";
            else if (name == "side") regex += "(?<side>side ?[12]|s[12]|top|bottom|a|b)";
            else throw ENamePatternError(Format(StrRes::NamePatternUnknownFieldFormat, {name.toStdString()}));
            i = close;
        } else if (c == '[') {
            regex += "(?:";
            ++depth;
        } else if (c == ']') {
            if (depth == 0) throw ENamePatternError(StrRes::NamePatternUnopenedBracket);
            regex += ")?";
            --depth;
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

// The pattern compiled: case ignored, the whole name matched, a group name
// allowed in several alternatives.
QRegularExpression CompilePattern(std::string_view pattern) {
    const QString text = QString::fromUtf8(pattern.data(), static_cast<qsizetype>(pattern.size())).trimmed();
    if (text.isEmpty()) throw ENamePatternError(StrRes::NamePatternEmpty);
    QString body;
    if (text.startsWith(QString::fromLatin1(kRegexPrefix.data(), kRegexPrefix.size()))) {
        body = text.mid(static_cast<qsizetype>(kRegexPrefix.size()));
    } else {
        // Alternatives, each without the blanks around its "|".
        for (const QString& alternative : text.split('|')) {
            if (alternative.trimmed().isEmpty()) throw ENamePatternError(StrRes::NamePatternEmpty);
            body += (body.isEmpty() ? "" : "|") + RegexOfTemplate(alternative.trimmed());
        }
    }
    QRegularExpression regex("(?J)^(?:" + body + ")$", QRegularExpression::CaseInsensitiveOption);
    if (!regex.isValid())
        throw ENamePatternError(Format(StrRes::NamePatternInvalidFormat,
                                       {regex.errorString().toStdString(),
                                        static_cast<long long>(regex.patternErrorOffset())}));
    return regex;
}

// The first group of that name that took part in the match.
std::string Group(const QRegularExpression& regex, const QRegularExpressionMatch& match, const QString& name) {
    const QStringList names = regex.namedCaptureGroups();
    for (qsizetype i = 0; i < names.size(); ++i)
        if (names[i] == name && match.capturedStart(i) >= 0) return match.captured(i).toStdString();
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

// The leading whole number ("20cyc" gives "20").
std::string CyclesOfText(const std::string& text) {
    std::size_t end = 0;
    while (end < text.size() && std::isdigit(static_cast<unsigned char>(text[end]))) ++end;
    return text.substr(0, end);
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

TNameParts PartsOf(const QRegularExpression& regex, std::string_view fileName) {
    const std::string stem = Utf8FromPath(PathFromUtf8(fileName).stem());
    const QRegularExpressionMatch match = regex.match(QString::fromStdString(stem));
    TNameParts parts;
    if (!match.hasMatch()) return parts;
    parts.Recognised = true;
    parts.Id = Group(regex, match, "id");
    parts.Cycles = CyclesOfText(Group(regex, match, "cycles"));
    parts.Side = SideOf(Group(regex, match, "side"));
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
    const QRegularExpression regex = CompilePattern(pattern);
    std::vector<TNameParts> parts;
    for (const std::string& photo : photographs) parts.push_back(PartsOf(regex, photo));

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
