#pragma once
// Small text helpers shared by every layer: one case-insensitive compare,
// one decimal-integer reader and the conversions between UTF-8 file names
// and paths.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace mixalys {

// Letter case of A-Z / a-z ignored; other bytes compared as they are, so the
// result never depends on the locale.
bool SameTextIgnoringCase(std::string_view a, std::string_view b);

// An optional "+" or "-" followed by decimal digits, nothing else (no blanks,
// no hexadecimal), within the 32-bit signed range: "-5", "+7", "0042".
std::optional<std::int32_t> ParseDecimalInteger(std::string_view text);

// A clause as a sentence of its own: its first letter (a-z) made a capital
// and a full stop added. "there is no picture" gives "There is no picture.".
std::string AsSentence(std::string_view clause);

// A decimal number with "." as its point: an optional "+" or "-", digits with
// at most one "." among them (at least one digit), then optionally "e" or "E",
// an optional sign and digits; nothing else ("1.", ".5", "-2.5E-003"; not
// "1e", "inf", "nan", " 1").
bool IsDecimalRealText(std::string_view text);

// The value of such a text, rounded once to T (float or double); nothing
// for any other text or a value beyond T's range.
template <class T>
std::optional<T> ParseDecimalReal(std::string_view text);

// The length of the well-formed UTF-8 sequence at text[i], with its
// character in `cp`; 0 when there is none (overlong forms, surrogates and
// anything above U+10FFFF are not well-formed).
std::size_t Utf8SequenceLength(std::string_view text, std::size_t i, char32_t& cp);

// File names are kept as UTF-8 text; these convert to and from paths.
std::filesystem::path PathFromUtf8(std::string_view name);
std::string Utf8FromPath(const std::filesystem::path& path);

}  // namespace mixalys
