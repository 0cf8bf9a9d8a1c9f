#pragma once
// The program's own reader and writer of INI-style text files.
//
// A file is a list of lines. "[Name]" starts a section, "Key=Value" is a key
// of the current section, lines beginning with ";" are comments. Section and
// key names are looked up without regard to letter case (ASCII); blanks and
// control characters around names and values are ignored. Sections and keys
// keep their file order.
//
// Writing changes only what is written: every other line, comments and empty
// lines included, stays where it stands byte for byte, its blanks and its
// line end too, and a file without a line end after its last line stays so.
// A key line that is written holds "Key=Value" (one whose value stays the
// same is not rewritten); a section the program adds is set apart from its
// neighbours by one empty line. Comment lines right above a header belong to
// that section, so they stay above it and the gap goes before them.
//
// Lines that are neither a header, a key nor a comment (a line without "=",
// or a key above the first header) are never interpreted but are kept, so a
// mistyped line is not lost on rewrite.
//
// Duplicate names: a look-up by section name searches every section of that
// name in file order and takes the first key of that name it finds; a write
// replaces that same key, so what is read is what gets replaced. A key that
// is nowhere is added to the first section of the name. Listing sections
// and keys by index shows every section and key line as it stands.
//
// Text encoding: UTF-8 with or without BOM and UTF-16 LE / BE with BOM are
// recognised and kept on writing; a new file is UTF-8 without BOM. A file
// without BOM that is not valid UTF-8 is taken as Windows-1252 (every byte
// maps to one character and back, so such a file is rewritten byte for
// byte). Once writes have replaced every byte that made it so, its text
// would read back as UTF-8 and its accented letters change; it is then
// written as UTF-8 with BOM. In memory all text is UTF-8, except that
// invalid sequences in a file with a UTF-8 BOM are kept as they are, and
// invalid units of a UTF-16 file read as U+FFFD.

#include "common/AtomicFile.h"
#include "common/Text.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace mixalys {

enum class TTextEncoding { Utf8, Utf8Bom, Utf16LE, Utf16BE, Windows1252 };

struct TIniKey {
    std::string Name;
    std::string Value;
    friend bool operator==(const TIniKey&, const TIniKey&) = default;
};

class TIniFile {
public:
    // An empty file, written as UTF-8 without BOM.
    TIniFile() = default;

    // Parses the bytes of a file. Never fails: what is not understood is kept
    // as an uninterpreted line.
    static TIniFile FromBytes(std::string_view bytes);
    // The bytes of the whole file, in the encoding it was read in.
    std::string ToBytes() const;

    TTextEncoding Encoding() const { return m_encoding; }

    // Look-up by name (see the header comment for duplicates).
    std::optional<std::string> FindValue(std::string_view section, std::string_view key) const;
    std::string ReadString(std::string_view section, std::string_view key, std::string_view def) const;
    // Decimal, or hexadecimal after "0x" / "$"; an unreadable value gives def.
    std::int32_t ReadInteger(std::string_view section, std::string_view key, std::int32_t def) const;
    // An integer, 0 false and anything else true; an unreadable value gives def.
    bool ReadBool(std::string_view section, std::string_view key, bool def) const;

    // Every section in file order, names as written.
    std::size_t SectionCount() const { return m_sections.size(); }
    const std::string& SectionName(std::size_t index) const { return m_sections.at(index).Name; }
    std::vector<std::string> SectionNames() const;
    // The key lines of one section in file order.
    std::vector<TIniKey> SectionKeys(std::size_t index) const;
    // The first key of that name in this one section.
    std::optional<std::string> FindValueIn(std::size_t index, std::string_view key) const;

    // Replaces the value of the key that a look-up would find, or adds the key
    // after the last key of the first section of that name, or adds the
    // section at the end of the file.
    void WriteString(std::string_view section, std::string_view key, std::string_view value);
    void WriteInteger(std::string_view section, std::string_view key, std::int32_t value);
    void WriteBool(std::string_view section, std::string_view key, bool value);

    // Editing one section by its place among all sections, for records that
    // live in sections of their own (the calibration gums). A key's place
    // counts the section's key lines only, in file order.
    //
    // Inserts an empty section before the section at `index` (SectionCount():
    // at the end of the file) and returns its place. The comment lines above
    // the section at `index` stay above that section.
    std::size_t InsertSection(std::size_t index, std::string_view name);
    // Removes the section with all its lines and the comment lines above it.
    void RemoveSection(std::size_t index);
    // Replaces the value of the first key of that name in the section, or
    // adds the key after its last key.
    void WriteStringIn(std::size_t section, std::string_view key, std::string_view value);
    // Renames the key line at place `key` and sets its value.
    void SetKeyIn(std::size_t section, std::size_t key, std::string_view name, std::string_view value);
    // Adds a key line that takes place `key`: right after the key line at
    // place key - 1, or for place 0 before the first key line (at the end of
    // a section that has none).
    void InsertKeyIn(std::size_t section, std::size_t key, std::string_view name, std::string_view value);
    void RemoveKeyIn(std::size_t section, std::size_t key);
    // The section's lines, trimmed, key lines as "Key=Value" (its header
    // first; its comment lines above it and the empty lines after its last
    // other line left out), each ended by "\n", in UTF-8.
    std::string SectionText(std::size_t index) const;

private:
    struct TLine {
        bool IsKey = false;
        bool Changed = false;  // made or changed: written from Name and Text, else as Raw
        std::string Name;      // key name
        std::string Text;      // key value, or the whole trimmed text of any other line
        std::string Raw;       // the line as read, its blanks included
        std::string End;       // its line end as read; "" for a last line without one and for new lines
    };
    struct TSection {
        std::vector<TLine> Leading;  // comment lines right above the header
        std::string Name;
        TLine Header;
        std::vector<TLine> Lines;  // the empty lines before the next section included
        bool New = false;          // added by the program: set apart by empty lines
    };

    const TLine* FindKey(std::string_view section, std::string_view key) const;
    // The place in Lines of the key line at place `key` of a section; the
    // number of lines when there is no such key.
    static std::size_t LineOfKey(const TSection& section, std::size_t key);
    // The place after a section's last line that is not empty.
    static std::size_t ContentEnd(const TSection& section);
    static std::string LineText(const TLine& line);
    static void SetValue(TLine& line, std::string_view value);
    static TLine NewKeyLine(std::string_view name, std::string_view value);
    TSection& AddSection(std::size_t index, std::string_view name);

    TTextEncoding m_encoding = TTextEncoding::Utf8;
    std::string m_lineEnd = "\n";
    bool m_endsWithLineEnd = true;
    std::vector<TLine> m_preamble;  // lines above the first header
    std::vector<TSection> m_sections;
};

// Blanks are the space and the control characters.
bool IsIniBlank(char c);
std::string_view TrimBlanks(std::string_view text);
// The tokens of a text separated by runs of blanks.
std::vector<std::string_view> SplitAtBlanks(std::string_view text);

// Signed decimal ("-5", "+7") or, after "0x" / "0X" / "$", up to 32 bits of
// hexadecimal taken as a two's-complement value ("$FFFFFFFF" is -1).
// Nothing else, blanks included, is accepted.
std::optional<std::int32_t> ParseIniInteger(std::string_view text);
// A number with "." as decimal point and an optional exponent, rounded to a
// 32-bit float: "0.25", "-1.5e2", ".5". No group separators, no "inf" or
// "nan"; a value beyond the float range is unreadable.
std::optional<float> ParseSettingsNumber(std::string_view text);

// Whether the bytes of a file are text, read in the encoding that FromBytes
// would take: the line (from 1) of the first character that no text file
// holds, or nothing when there is none. Such characters are the control
// characters other than tab, line feed, vertical tab, form feed and carriage
// return (NUL, DEL and the C1 range included), and in a UTF-16 file a unit
// that is no character. Random bytes of more than a few dozen hold one
// almost surely; the invalid sequences that a UTF-8 file with a BOM may
// carry are no such character.
std::optional<std::int32_t> FirstNonTextLine(std::string_view bytes);

enum class TFileReadResult { Read, Absent, Failed };

// Whole-file reads and crash-safe replacement on disk. Steps that can fail
// are virtual so that tests can make one of them fail.
class TFileStore {
public:
    virtual ~TFileStore() = default;

    // Absent when nothing is at the path; Failed when something is there but
    // cannot be read as a file, with `reason` saying why in words ("it is a
    // folder, not a file", "Permission denied"). `bytes` is changed only
    // when the result is Read.
    virtual TFileReadResult ReadAll(const std::filesystem::path& path, std::string& bytes, std::string& reason);

    // Writes the bytes whole or not at all (TAtomicFile: a symbolic link is
    // followed, permissions are kept, a file this process may not write is
    // not replaced). Anything but a regular file at the path is left alone,
    // and so is a file of several names (hard links), which a replacement
    // would part from the others.
    // On any failure the old file is untouched, the new one is removed, the
    // result is false and `reason` says why in words.
    bool Replace(const std::filesystem::path& path, std::string_view bytes, std::string& reason);

protected:
    // Throws EFileError when the bytes cannot be written.
    virtual void WriteBytes(TAtomicFile& out, std::string_view bytes);
    virtual bool RenameOver(const std::filesystem::path& from, const std::filesystem::path& to);
};

}  // namespace mixalys
