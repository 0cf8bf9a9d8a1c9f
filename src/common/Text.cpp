/*
 * Checks and converts short texts by plain byte comparisons, so the results don't depend on the
 * locale. The number readers take the whole text or nothing: one stray byte gives an empty
 * optional or false. ParseDecimalReal lets IsDecimalRealText settle the grammar, then has
 * std::from_chars compute the value. The functions share no state and can be called in any order.
 */
#include "common/Text.h"

#include <charconv>
#include <system_error>

namespace mixalys {

// The caller keeps i below text.size(), as the lead byte is read unchecked. After a return of 0,
// `cp` may hold a partial value.
std::size_t Utf8SequenceLength(std::string_view text, std::size_t i, char32_t& cp) {
    const auto lead = static_cast<unsigned char>(text[i]);
    if (lead < 0x80) {
        cp = lead;
        return 1;
    }
    std::size_t length = 0;
    char32_t least = 0;
    if ((lead & 0xE0) == 0xC0) {
        length = 2, cp = lead & 0x1F, least = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3, cp = lead & 0x0F, least = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4, cp = lead & 0x07, least = 0x10000;
    } else {
        return 0;
    }
    if (text.size() - i < length) return 0;
    for (std::size_t k = 1; k < length; ++k) {
        const auto b = static_cast<unsigned char>(text[i + k]);
        if ((b & 0xC0) != 0x80) return 0;
        // Six bits come from each continuation byte: E2 82 AC starts with 2, becomes 0x82, then
        // 0x20AC.
        cp = (cp << 6) | (b & 0x3F);
    }
    // `least` catches overlong forms: C0 80 decodes to 0, below the 0x80 that needs two bytes.
    if (cp < least || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
    return length;
}

bool SameTextIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    const auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; };
    for (std::size_t i = 0; i < a.size(); ++i)
        if (lower(a[i]) != lower(b[i])) return false;
    return true;
}

std::optional<std::int32_t> ParseDecimalInteger(std::string_view text) {
    bool negative = false;
    if (!text.empty() && (text[0] == '+' || text[0] == '-')) {
        negative = text[0] == '-';
        text.remove_prefix(1);
    }
    if (text.empty()) return std::nullopt;
    std::int64_t magnitude = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        magnitude = magnitude * 10 + (c - '0');
        // Checked at each digit, so the 64-bit magnitude can't overflow however long the text is.
        // 2^31 itself passes here because "-2147483648" needs it; the test below refuses it
        // without the minus.
        if (magnitude > std::int64_t{1} << 31) return std::nullopt;
    }
    const std::int64_t value = negative ? -magnitude : magnitude;
    if (value > INT32_MAX) return std::nullopt;
    return static_cast<std::int32_t>(value);
}

std::string AsSentence(std::string_view clause) {
    std::string sentence(clause);
    if (!sentence.empty() && sentence[0] >= 'a' && sentence[0] <= 'z') sentence[0] = static_cast<char>(sentence[0] - 'a' + 'A');
    return sentence + ".";
}

bool IsDecimalRealText(std::string_view text) {
    const auto isDigit = [](char c) { return c >= '0' && c <= '9'; };
    std::size_t i = 0;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    // Counted on both sides of the point, so "1." and ".5" pass while "." fails.
    std::size_t digits = 0;
    while (i < text.size() && isDigit(text[i])) ++i, ++digits;
    if (i < text.size() && text[i] == '.') {
        ++i;
        while (i < text.size() && isDigit(text[i])) ++i, ++digits;
    }
    if (digits == 0) return false;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
        const std::size_t exponentStart = i;
        while (i < text.size() && isDigit(text[i])) ++i;
        if (i == exponentStart) return false;
    }
    return i == text.size();
}

std::filesystem::path PathFromUtf8(std::string_view name) {
    return std::filesystem::path(std::u8string(name.begin(), name.end()));
}

std::string Utf8FromPath(const std::filesystem::path& path) {
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

template <class T>
std::optional<T> ParseDecimalReal(std::string_view text) {
    // The grammar is checked first because from_chars also takes "inf", "nan"
    // and a bare "1e" (as 1); from_chars takes "-" but not "+".
    if (!IsDecimalRealText(text)) return std::nullopt;
    // Reading text[0] is fine here, since the grammar has already refused an empty text.
    const std::size_t from = text[0] == '+' ? 1 : 0;
    T value = 0;
    const auto result = std::from_chars(text.data() + from, text.data() + text.size(), value);
    if (result.ec != std::errc() || result.ptr != text.data() + text.size()) return std::nullopt;
    return value;
}

// The template's body is in this source file, so a further T needs its own line here to link.
template std::optional<float> ParseDecimalReal<float>(std::string_view text);
template std::optional<double> ParseDecimalReal<double>(std::string_view text);

}  // namespace mixalys
