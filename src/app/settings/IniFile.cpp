/*
 * Reads settings text into sections and lines, lets callers change single values, and turns the
 * result back into bytes with untouched lines as they were. FromBytes settles the encoding and
 * works on UTF-8 from then on; ToBytes joins the lines and encodes them again. Each line keeps its
 * raw text beside its parsed name and value, and the editing methods set a Changed flag that makes
 * LineText build the line anew. Methods taking a section name search by name, while those taking
 * an index address one section even when names repeat. TFileStore moves the bytes from and to disk
 * and refuses anything that is not a plain file.
 */
#include "app/settings/IniFile.h"

#include "common/StrRes.h"
#include "common/Text.h"

#include <QFile>

#include <algorithm>
#include <array>
#include <iterator>
#include <stdexcept>
#include <system_error>

namespace mixalys {

namespace fs = std::filesystem;

namespace {

// The replacement character U+FFFD, put where the input has no valid character.
constexpr char32_t kReplacement = 0xFFFD;

// Windows-1252 at 0x80..0x9F. The five bytes the code page leaves undefined
// map to the C1 control of the same number, so every byte has a character
// and the decoding is reversible.
constexpr std::array<char32_t, 32> kWindows1252High = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// Splits the code point into groups of six bits behind a lead byte that tells the length. Example:
// U+20AC gives E2 82 AC. It does not check its argument, so a caller must not pass half of a
// surrogate pair or a value above 0x10FFFF.
void AppendUtf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

// Empty and pure ASCII text count as valid.
bool IsValidUtf8(std::string_view text) {
    char32_t cp = 0;
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t n = Utf8SequenceLength(text, i, cp);
        if (n == 0) return false;
        i += n;
    }
    return true;
}

// The next character of in-memory text; a byte that starts no well-formed
// sequence reads as U+FFFD.
char32_t NextCodePoint(std::string_view text, std::size_t& i) {
    // Utf8SequenceLength returns 0 for a malformed sequence. Stepping over one byte then
    // guarantees progress, so loops built on this function end.
    char32_t cp = 0;
    const std::size_t n = Utf8SequenceLength(text, i, cp);
    if (n == 0) {
        ++i;
        return kReplacement;
    }
    i += n;
    return cp;
}

// Puts the two halves of a surrogate pair together: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200
// = U+1F600. A half without its partner becomes U+FFFD, since UTF-8 cannot hold it.
std::string DecodeUtf16(std::string_view bytes, bool bigEndian) {
    const auto unitAt = [&](std::size_t k) {
        // Through unsigned char, because a plain char may be negative and would spoil the shift
        // and the OR.
        const auto b0 = static_cast<unsigned char>(bytes[2 * k]);
        const auto b1 = static_cast<unsigned char>(bytes[2 * k + 1]);
        return bigEndian ? static_cast<char32_t>((b0 << 8) | b1) : static_cast<char32_t>((b1 << 8) | b0);
    };
    const std::size_t units = bytes.size() / 2;
    std::string out;
    out.reserve(bytes.size());
    for (std::size_t k = 0; k < units; ++k) {
        const char32_t u = unitAt(k);
        if (u >= 0xD800 && u <= 0xDBFF && k + 1 < units) {
            const char32_t low = unitAt(k + 1);
            if (low >= 0xDC00 && low <= 0xDFFF) {
                AppendUtf8(out, 0x10000 + ((u - 0xD800) << 10) + (low - 0xDC00));
                // The low half has been used up here; without this step it would be read again as
                // a lone surrogate.
                ++k;
                continue;
            }
        }
        AppendUtf8(out, (u >= 0xD800 && u <= 0xDFFF) ? kReplacement : u);
    }
    // An odd last byte is half a unit. It shows up as U+FFFD, so FirstNonTextLine can report it.
    if (bytes.size() % 2 != 0) AppendUtf8(out, kReplacement);
    return out;
}

std::string EncodeUtf16(std::string_view text, bool bigEndian) {
    // The byte-order mark is always written, because DecodeFile recognises UTF-16 by nothing else.
    std::string out = bigEndian ? "\xFE\xFF" : "\xFF\xFE";
    const auto put = [&](char32_t unit) {
        const char hi = static_cast<char>(unit >> 8);
        const char lo = static_cast<char>(unit & 0xFF);
        if (bigEndian) {
            out += hi;
            out += lo;
        } else {
            out += lo;
            out += hi;
        }
    };
    for (std::size_t i = 0; i < text.size();) {
        const char32_t cp = NextCodePoint(text, i);
        // The reverse of the pairing in DecodeUtf16: subtract 0x10000, then put the upper ten bits
        // in the first unit and the lower ten in the second.
        if (cp >= 0x10000) {
            put(0xD800 + ((cp - 0x10000) >> 10));
            put(0xDC00 + ((cp - 0x10000) & 0x3FF));
        } else {
            put(cp);
        }
    }
    return out;
}

std::string DecodeWindows1252(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size() + bytes.size() / 2);
    for (const char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        // Only 0x80 to 0x9F need the table; every other byte has the number of its Unicode
        // character.
        AppendUtf8(out, (b >= 0x80 && b < 0xA0) ? kWindows1252High[b - 0x80] : b);
    }
    return out;
}

std::string EncodeWindows1252(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        const char32_t cp = NextCodePoint(text, i);
        // A character the code page lacks is written as a question mark, so a value with such a
        // character does not survive saving in this encoding.
        char byte = '?';
        if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF)) {
            byte = static_cast<char>(cp);
        } else {
            // Searches the decoding table backwards, so the two directions cannot disagree: U+20AC
            // is found at index 0 and gives byte 0x80.
            for (std::size_t k = 0; k < kWindows1252High.size(); ++k)
                if (kWindows1252High[k] == cp) byte = static_cast<char>(0x80 + k);
        }
        out += byte;
    }
    return out;
}

bool StartsWith(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }

// Byte-order marks are tested first, as a UTF-8 mark is itself valid UTF-8 and would otherwise
// stay in the text as part of the first line. Windows-1252 comes last because it accepts any
// bytes. A pure ASCII file counts as UTF-8, so accented letters added later are written as UTF-8.
std::string DecodeFile(std::string_view bytes, TTextEncoding& encoding) {
    if (StartsWith(bytes, "\xEF\xBB\xBF")) {
        // Declared UTF-8: bytes that are not are carried through unchanged.
        encoding = TTextEncoding::Utf8Bom;
        return std::string(bytes.substr(3));
    }
    if (StartsWith(bytes, "\xFF\xFE")) {
        encoding = TTextEncoding::Utf16LE;
        return DecodeUtf16(bytes.substr(2), false);
    }
    if (StartsWith(bytes, "\xFE\xFF")) {
        encoding = TTextEncoding::Utf16BE;
        return DecodeUtf16(bytes.substr(2), true);
    }
    if (IsValidUtf8(bytes)) {
        encoding = TTextEncoding::Utf8;
        return std::string(bytes);
    }
    encoding = TTextEncoding::Windows1252;
    return DecodeWindows1252(bytes);
}

// Must mirror DecodeFile: the mark removed there is put back here.
std::string EncodeFile(std::string_view text, TTextEncoding encoding) {
    switch (encoding) {
        case TTextEncoding::Utf8Bom:
            return "\xEF\xBB\xBF" + std::string(text);
        case TTextEncoding::Utf16LE:
            return EncodeUtf16(text, false);
        case TTextEncoding::Utf16BE:
            return EncodeUtf16(text, true);
        case TTextEncoding::Windows1252:
            return EncodeWindows1252(text);
        case TTextEncoding::Utf8:
            break;
    }
    return std::string(text);
}

// Whether text written in an encoding without a byte-order mark would begin
// with bytes that read as one.
std::string LineEndOf(std::string_view text) {
    const std::size_t pos = text.find_first_of("\r\n");
    if (pos == std::string_view::npos || text[pos] == '\n') return "\n";
    return (pos + 1 < text.size() && text[pos + 1] == '\n') ? "\r\n" : "\r";
}

bool IsHexDigit(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

bool IsIniBlank(char c) {
    // The cast matters: with a signed char the bytes of a UTF-8 sequence are negative and would
    // all count as blanks.
    const auto b = static_cast<unsigned char>(c);
    return b <= 0x20 || b == 0x7F;
}

// Returns a view into the argument, so the text must outlive the result. A text of blanks alone
// gives an empty view.
std::string_view TrimBlanks(std::string_view text) {
    std::size_t first = 0;
    std::size_t last = text.size();
    while (first < last && IsIniBlank(text[first])) ++first;
    while (last > first && IsIniBlank(text[last - 1])) --last;
    return text.substr(first, last - first);
}

std::vector<std::string_view> SplitAtBlanks(std::string_view text) {
    std::vector<std::string_view> tokens;
    std::size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && IsIniBlank(text[i])) ++i;
        const std::size_t start = i;
        while (i < text.size() && !IsIniBlank(text[i])) ++i;
        // Trailing blanks leave start equal to i, so no empty token is added.
        if (i > start) tokens.push_back(text.substr(start, i - start));
    }
    return tokens;
}

// Hexadecimal after "0x", "0X" or "$", else decimal. Hexadecimal covers all 32 bits and wraps to
// negative numbers: "$FF" gives 255, "0xFFFFFFFF" gives -1.
std::optional<std::int32_t> ParseIniInteger(std::string_view text) {
    std::string_view digits;
    if (StartsWith(text, "0x") || StartsWith(text, "0X"))
        digits = text.substr(2);
    else if (StartsWith(text, "$"))
        digits = text.substr(1);
    else
        return ParseDecimalInteger(text);
    // A prefix with nothing after it is no number.
    if (digits.empty()) return std::nullopt;
    std::uint64_t value = 0;
    for (const char c : digits) {
        if (!IsHexDigit(c)) return std::nullopt;
        // Setting bit 0x20 turns a capital letter into a small one, so 'B' and 'b' both give 11.
        const int d = IsDigit(c) ? c - '0' : (c | 0x20) - 'a' + 10;
        value = value * 16 + static_cast<std::uint64_t>(d);
        // Checked after every digit, so the 64-bit value cannot overflow however long the text is,
        // while leading zeros remain allowed.
        if (value > UINT32_MAX) return std::nullopt;
    }
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(value));
}

std::optional<float> ParseSettingsNumber(std::string_view text) { return ParseDecimalReal<float>(text); }

// Gives the number, from 1, of the first line with a character that does not belong in text, or
// nothing. Bytes that Windows-1252 leaves undefined decode to C1 controls and so are found as
// well.
std::optional<std::int32_t> FirstNonTextLine(std::string_view bytes) {
    TTextEncoding encoding = TTextEncoding::Utf8;
    const std::string text = DecodeFile(bytes, encoding);
    // Decoding turns a UTF-16 unit that is no character into U+FFFD. In the
    // other encodings it stands only where the file holds it, or (with a
    // UTF-8 BOM) for bytes that are carried through as they are.
    const bool utf16 = encoding == TTextEncoding::Utf16LE || encoding == TTextEncoding::Utf16BE;
    std::int32_t line = 1;
    for (std::size_t i = 0; i < text.size();) {
        const char32_t c = NextCodePoint(text, i);
        // NextCodePoint has already moved `i` on, so text[i] is the character after this one. The
        // "\r" of a "\r\n" is passed over and its "\n" counts, so the pair is one line.
        if (c == '\n' || (c == '\r' && (i >= text.size() || text[i] != '\n'))) {
            ++line;
            continue;
        }
        // Tab, line feed, vertical tab, form feed and carriage return are allowed among the
        // controls below 0x20.
        const bool control = (c < 0x20 && (c < '\t' || c > '\r')) || (c >= 0x7F && c <= 0x9F);
        if (control || (utf16 && c == kReplacement)) return line;
    }
    return std::nullopt;
}

TIniFile TIniFile::FromBytes(std::string_view bytes) {
    TIniFile ini;
    const std::string text = DecodeFile(bytes, ini.m_encoding);
    ini.m_lineEnd = LineEndOf(text);
    // An empty text counts as ending with a line end, so that the first lines written into a new
    // file get one at the end.
    ini.m_endsWithLineEnd = text.empty() || text.back() == '\n' || text.back() == '\r';

    const std::string_view all(text);
    std::size_t pos = 0;
    while (pos < all.size()) {
        std::size_t end = all.find_first_of("\r\n", pos);
        if (end == std::string_view::npos) end = all.size();
        TLine entry;
        entry.Raw = all.substr(pos, end - pos);
        const std::string_view line = TrimBlanks(entry.Raw);
        pos = end;
        // "\r\n" is taken as one end; a lone "\r" or "\n" also ends a line. The exact characters
        // are kept in End, so a file of mixed line ends comes back unchanged.
        if (pos < all.size()) pos += (all[pos] == '\r' && pos + 1 < all.size() && all[pos + 1] == '\n') ? 2 : 1;
        entry.End = all.substr(end, pos - end);

        if (line.size() >= 2 && line.front() == '[' && line.back() == ']') {
            TSection next;
            next.Name = TrimBlanks(line.substr(1, line.size() - 2));
            // Comment lines directly above a header were first stored with the section before it.
            // They move into Leading of the new section, so they go with it when it is removed. An
            // empty line or a key stops the walk back, so "; a", an empty line, "; b", "[X]" gives
            // X only "; b".
            if (!ini.m_sections.empty()) {
                std::vector<TLine>& previous = ini.m_sections.back().Lines;
                auto first = previous.end();
                while (first != previous.begin() && !std::prev(first)->IsKey && StartsWith(std::prev(first)->Text, ";"))
                    --first;
                next.Leading.assign(std::make_move_iterator(first), std::make_move_iterator(previous.end()));
                previous.erase(first, previous.end());
            }
            // Copied before the entry is moved, because `line` is a view into entry.Raw.
            entry.Text = line;
            next.Header = std::move(entry);
            ini.m_sections.push_back(std::move(next));
            continue;
        }
        // The first "=" parts name and value, so "Name=a=b" has the value "a=b".
        const std::size_t equals = line.find('=');
        // Lines before the first header, comments and lines without "=" are never keys. They are
        // kept as plain text so that they can be written back.
        if (!ini.m_sections.empty() && !line.empty() && line[0] != ';' && equals != std::string_view::npos) {
            entry.IsKey = true;
            entry.Name = TrimBlanks(line.substr(0, equals));
            entry.Text = TrimBlanks(line.substr(equals + 1));
        } else {
            entry.Text = line;
        }
        (ini.m_sections.empty() ? ini.m_preamble : ini.m_sections.back().Lines).push_back(std::move(entry));
    }
    return ini;
}

// An unchanged line is returned as read, with its own spacing. A changed one loses the blanks
// around "=": "Name = x" becomes "Name=y".
std::string TIniFile::LineText(const TLine& line) {
    if (!line.Changed) return line.Raw;
    return line.IsKey ? line.Name + "=" + line.Text : line.Text;
}

std::string TIniFile::ToBytes() const {
    // Each line with its own end as read; a line that was last without one,
    // or one the program added, gets the file's usual end once another line
    // follows it.
    std::vector<const TLine*> lines;
    // Must outlive `lines`, which stores its address. Its End is empty, so it gets a line end by
    // the rules below.
    const TLine gap;  // an empty line the program puts around a section it adds
    const auto blankAtEnd = [&] { return lines.empty() || TrimBlanks(LineText(*lines.back())).empty(); };
    for (const TLine& line : m_preamble) lines.push_back(&line);
    for (std::size_t i = 0; i < m_sections.size(); ++i) {
        const TSection& section = m_sections[i];
        // Parts an added section from what precedes it, unless an empty line is there already or
        // the file starts here.
        if (section.New && !blankAtEnd()) lines.push_back(&gap);
        for (const TLine& line : section.Leading) lines.push_back(&line);
        lines.push_back(&section.Header);
        for (const TLine& line : section.Lines) lines.push_back(&line);
        // Tested after the section's own lines were appended, so it looks at the section's last
        // line. At the end of the file no gap is added.
        if (section.New && i + 1 < m_sections.size() && !blankAtEnd()) lines.push_back(&gap);
    }
    std::string text;
    std::string_view previousEnd;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::string line = LineText(*lines[i]);
        text += line;
        const bool last = i + 1 == lines.size();
        // A file whose last line had no end is written without one again, even if that last line
        // is new.
        if (last && !m_endsWithLineEnd) break;
        std::string_view end = lines[i]->End;
        if (end.empty()) {
            // A line end the program chooses must not run into its
            // neighbours' as "\r\n", which would read as one: a line lost.
            end = m_lineEnd;
            // Example: after a line ending in "\r", an empty added line with the usual end "\n"
            // would make "\r\n", a single line end to a reader.
            if (line.empty() && previousEnd == "\r") end = "\r";
            const bool emptyNext = !last && LineText(*lines[i + 1]).empty();
            if (end == "\r" && emptyNext && lines[i + 1]->End.starts_with('\n')) end = "\r\n";
        }
        text += end;
        // A view into a stored line, m_lineEnd or a literal. All of them outlive the loop, as
        // nothing is changed here.
        previousEnd = end;
    }
    std::string bytes = EncodeFile(text, m_encoding);
    // A Windows-1252 file whose only bytes that are not UTF-8 were written
    // over would be read back as UTF-8, its accented letters changed ("Ã©"
    // becoming "é"); it is written as UTF-8 with a byte-order mark instead.
    if (m_encoding == TTextEncoding::Windows1252 && IsValidUtf8(bytes) &&
        std::any_of(bytes.begin(), bytes.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; }))
        return EncodeFile(text, TTextEncoding::Utf8Bom);
    return bytes;
}

// Searches every section of that name in file order, so a key missing from the first [A] can still
// be found in a second [A]. The first match wins. The pointer holds only until lines or sections
// are added or removed.
const TIniFile::TLine* TIniFile::FindKey(std::string_view section, std::string_view key) const {
    for (const TSection& s : m_sections) {
        if (!SameTextIgnoringCase(s.Name, section)) continue;
        for (const TLine& line : s.Lines)
            if (line.IsKey && SameTextIgnoringCase(line.Name, key)) return &line;
    }
    return nullptr;
}

// Tells an absent key (nothing) from a key with an empty value (an empty string), which ReadString
// cannot do for an empty default.
std::optional<std::string> TIniFile::FindValue(std::string_view section, std::string_view key) const {
    const TLine* line = FindKey(section, key);
    if (line == nullptr) return std::nullopt;
    return line->Text;
}

std::string TIniFile::ReadString(std::string_view section, std::string_view key, std::string_view def) const {
    const TLine* line = FindKey(section, key);
    return line != nullptr ? line->Text : std::string(def);
}

std::int32_t TIniFile::ReadInteger(std::string_view section, std::string_view key, std::int32_t def) const {
    const TLine* line = FindKey(section, key);
    if (line == nullptr) return def;
    // A value that is no integer gives the default, just as a missing key does.
    return ParseIniInteger(line->Text).value_or(def);
}

bool TIniFile::ReadBool(std::string_view section, std::string_view key, bool def) const {
    // Any number other than 0 is true. The default passes through as 1 or 0, so it also applies to
    // text that is not a number.
    return ReadInteger(section, key, def ? 1 : 0) != 0;
}

// Names are listed once per section, repeats included, so a position in the result is the index
// the other methods take.
std::vector<std::string> TIniFile::SectionNames() const {
    std::vector<std::string> names;
    names.reserve(m_sections.size());
    for (const TSection& s : m_sections) names.push_back(s.Name);
    return names;
}

// The position of a key in the result is the key number that SetKeyIn, InsertKeyIn and RemoveKeyIn
// expect; comments and empty lines are not counted. An index out of range throws
// std::out_of_range.
std::vector<TIniKey> TIniFile::SectionKeys(std::size_t index) const {
    std::vector<TIniKey> keys;
    for (const TLine& line : m_sections.at(index).Lines)
        if (line.IsKey) keys.push_back({line.Name, line.Text});
    return keys;
}

// Looks in this one section only, unlike FindValue, which goes on to others of the same name.
std::optional<std::string> TIniFile::FindValueIn(std::size_t index, std::string_view key) const {
    for (const TLine& line : m_sections.at(index).Lines)
        if (line.IsKey && SameTextIgnoringCase(line.Name, key)) return line.Text;
    return std::nullopt;
}

void TIniFile::SetValue(TLine& line, std::string_view value) {
    // Text was trimmed when read, so writing the same value keeps even the odd spacing of the
    // line.
    if (line.Text == value) return;  // the line stays as it stands
    line.Text = value;
    line.Changed = true;
}

TIniFile::TLine TIniFile::NewKeyLine(std::string_view name, std::string_view value) {
    TLine line;
    line.IsKey = true;
    // Needed because Raw is empty: unchanged, the line would be written as an empty one.
    line.Changed = true;
    line.Name = name;
    line.Text = value;
    return line;
}

// The index behind the last line that is not empty. Comments count as content, so only empty lines
// at the end are left out.
std::size_t TIniFile::ContentEnd(const TSection& section) {
    std::size_t end = section.Lines.size();
    while (end > 0 && !section.Lines[end - 1].IsKey && section.Lines[end - 1].Text.empty()) --end;
    return end;
}

// Header is marked as changed so that its text is built from Text, and New makes ToBytes surround
// the section with empty lines. The reference is valid only until the section list changes again.
TIniFile::TSection& TIniFile::AddSection(std::size_t index, std::string_view name) {
    TSection section;
    section.Name = name;
    section.New = true;
    section.Header.Changed = true;
    section.Header.Text = "[" + std::string(name) + "]";
    return *m_sections.insert(m_sections.begin() + static_cast<std::ptrdiff_t>(index), std::move(section));
}

void TIniFile::WriteString(std::string_view section, std::string_view key, std::string_view value) {
    if (const TLine* found = FindKey(section, key)) {
        // Casting const away is allowed here: the line belongs to this object, which is not const
        // in this method.
        SetValue(const_cast<TLine&>(*found), value);
        return;
    }
    // The key exists in no section of that name, so it goes into the first of them, or into a new
    // section at the end of the file.
    TSection* target = nullptr;
    for (TSection& s : m_sections)
        if (SameTextIgnoringCase(s.Name, section)) {
            target = &s;
            break;
        }
    if (target == nullptr) target = &AddSection(m_sections.size(), section);

    // After the last key, so that a comment closing the section stays next
    // to the section it introduces; in a section without keys before the
    // empty lines that part it from the next.
    std::size_t at = ContentEnd(*target);
    for (std::size_t i = target->Lines.size(); i > 0; --i)
        if (target->Lines[i - 1].IsKey) {
            at = i;
            break;
        }
    target->Lines.insert(target->Lines.begin() + static_cast<std::ptrdiff_t>(at), NewKeyLine(key, value));
}

void TIniFile::WriteInteger(std::string_view section, std::string_view key, std::int32_t value) {
    WriteString(section, key, std::to_string(value));
}

void TIniFile::WriteBool(std::string_view section, std::string_view key, bool value) {
    WriteString(section, key, value ? "1" : "0");
}

// Turns a key number into an index into Lines. `seen` rises only at keys, since the left side of
// the && fails for other lines. With a comment, a key, an empty line and a key, key 1 is at index
// 3. Lines.size() means there is no such key, which callers must test.
std::size_t TIniFile::LineOfKey(const TSection& section, std::size_t key) {
    std::size_t seen = 0;
    for (std::size_t i = 0; i < section.Lines.size(); ++i)
        if (section.Lines[i].IsKey && seen++ == key) return i;
    return section.Lines.size();
}

// An index equal to the number of sections appends. Sections from that place on move up by one, so
// indices held by the caller shift.
std::size_t TIniFile::InsertSection(std::size_t index, std::string_view name) {
    if (index > m_sections.size()) throw std::out_of_range("no section at that place");
    // Before the comments above the section that was here: they introduce it.
    AddSection(index, name);
    return index;
}

// Leading is part of the section, so the comments above it go too. Later sections move down by
// one; several removals are simplest from the back.
void TIniFile::RemoveSection(std::size_t index) {
    if (index >= m_sections.size()) throw std::out_of_range("no section at that place");
    m_sections.erase(m_sections.begin() + static_cast<std::ptrdiff_t>(index));
}

void TIniFile::WriteStringIn(std::size_t section, std::string_view key, std::string_view value) {
    TSection& s = m_sections.at(section);
    for (TLine& line : s.Lines)
        if (line.IsKey && SameTextIgnoringCase(line.Name, key)) {
            SetValue(line, value);
            return;
        }
    // Passing the number of keys as the place puts the new key right after the last one.
    std::size_t keys = 0;
    for (const TLine& line : s.Lines) keys += line.IsKey ? 1 : 0;
    InsertKeyIn(section, keys, key, value);
}

void TIniFile::SetKeyIn(std::size_t section, std::size_t key, std::string_view name, std::string_view value) {
    TSection& s = m_sections.at(section);
    const std::size_t line = LineOfKey(s, key);
    if (line == s.Lines.size()) throw std::out_of_range("no key at that place");
    // The name is compared exactly, letter case included, so this method can also correct the case
    // of a name or renumber a key.
    if (s.Lines[line].Name == name && s.Lines[line].Text == value) return;
    s.Lines[line].Name = name;
    s.Lines[line].Text = value;
    s.Lines[line].Changed = true;
}

// After the call the new key has the number `key`. It goes directly behind the key before it, so
// comments that followed that key now follow the new one.
void TIniFile::InsertKeyIn(std::size_t section, std::size_t key, std::string_view name, std::string_view value) {
    TSection& s = m_sections.at(section);
    std::size_t at = 0;
    // There is no key to go behind, so the new one takes the place of the first key, or follows
    // the comments in a section without keys.
    if (key == 0) {
        at = LineOfKey(s, 0);
        if (at == s.Lines.size()) at = ContentEnd(s);
    } else {
        at = LineOfKey(s, key - 1);
        if (at == s.Lines.size()) throw std::out_of_range("no key at that place");
        ++at;
    }
    s.Lines.insert(s.Lines.begin() + static_cast<std::ptrdiff_t>(at), NewKeyLine(name, value));
}

// Removes the key's line alone; comments around it stay. Later keys move down by one, so a loop
// that removes several must go backwards or keep the same number.
void TIniFile::RemoveKeyIn(std::size_t section, std::size_t key) {
    TSection& s = m_sections.at(section);
    const std::size_t line = LineOfKey(s, key);
    if (line == s.Lines.size()) throw std::out_of_range("no key at that place");
    s.Lines.erase(s.Lines.begin() + static_cast<std::ptrdiff_t>(line));
}

// Built from parsed names and values, always with "\n", and without the comments held in Leading.
std::string TIniFile::SectionText(std::size_t index) const {
    const TSection& s = m_sections.at(index);
    std::string text = "[" + s.Name + "]\n";
    // Trimmed, without the empty lines that part it from the next section:
    // the record stays the same however the file is laid out.
    for (std::size_t i = 0; i < ContentEnd(s); ++i)
        text += (s.Lines[i].IsKey ? s.Lines[i].Name + "=" + s.Lines[i].Text : s.Lines[i].Text) + "\n";
    return text;
}

TFileReadResult TFileStore::ReadAll(const fs::path& path, std::string& bytes, std::string& reason) {
    std::error_code ec;
    const fs::file_status status = fs::status(path, ec);
    // Asked before `ec`, because a missing file may set an error code too, and absence is an
    // ordinary answer here rather than a failure.
    if (status.type() == fs::file_type::not_found) return TFileReadResult::Absent;
    if (ec) {
        reason = ec.message();
        return TFileReadResult::Failed;
    }
    // Anything but a plain file (a folder, a pipe) is not read: a pipe could
    // block the program.
    if (!fs::is_regular_file(status)) {
        reason = fs::is_directory(status) ? StrRes::IsAFolder : StrRes::NotARegularFile;
        return TFileReadResult::Failed;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        reason = file.errorString().toStdString();
        return TFileReadResult::Failed;
    }
    const QByteArray data = file.readAll();
    // readAll returns whatever it got even when reading broke off, so only the error state tells a
    // short or empty file from a failed read. `bytes` is assigned after this check and stays
    // untouched on failure.
    if (file.error() != QFileDevice::NoError) {
        reason = file.errorString().toStdString();
        return TFileReadResult::Failed;
    }
    bytes.assign(data.constData(), static_cast<std::size_t>(data.size()));
    return TFileReadResult::Read;
}

void TFileStore::WriteBytes(TAtomicFile& out, std::string_view bytes) { out.Write(bytes.data(), bytes.size()); }

// Uses the overload with an error code, so a failure comes back as false and not as an exception.
bool TFileStore::RenameOver(const fs::path& from, const fs::path& to) {
    std::error_code ec;
    fs::rename(from, to, ec);
    return !ec;
}

// Checks the target first, then writes through TAtomicFile, so a refusal leaves the old file as it
// is. On false, `reason` holds the text for the user.
bool TFileStore::Replace(const fs::path& path, std::string_view bytes, std::string& reason) {
    // The store's own rename, so that tests can make it fail.
    class TStoreFile : public TAtomicFile {
    public:
        TStoreFile(const fs::path& target, TFileStore& store) : TAtomicFile(target), m_store(store) {}

    protected:
        bool RenameOver(const fs::path& from, const fs::path& to, std::error_code& error) override {
            if (m_store.RenameOver(from, to)) return true;
            // RenameOver of the store returns only a bool, so a general input/output error stands
            // in for the cause.
            error = std::make_error_code(std::errc::io_error);
            return false;
        }

    private:
        TFileStore& m_store;
    };

    std::error_code ec;
    const fs::file_status old = fs::status(path, ec);
    // A pipe or a device is never taken for the settings file.
    if (fs::exists(old) && !fs::is_regular_file(old)) {
        reason = fs::is_directory(old) ? StrRes::IsAFolder : StrRes::NotARegularFile;
        return false;
    }
    // Replacing a file of several names would leave the others with the old
    // content, the calibration gums of the two drifting apart unseen.
    if (fs::exists(old) && fs::hard_link_count(path, ec) > 1 && !ec) {
        reason = StrRes::SettingsHardLinked;
        return false;
    }
    try {
        TStoreFile file(path, *this);
        WriteBytes(file, bytes);
        // Comes last: if writing throws, Commit is not reached and control goes to the handler.
        file.Commit();
        return true;
    } catch (const EFileError& e) {
        reason = e.Reason;
        return false;
    }
}

}  // namespace mixalys
