/*
 * Turns numbers into text and fills message templates with them. Both number formats ask
 * std::to_chars for enough digits to hold the double exactly, strip the point and round that digit
 * string in decimal, so a tie is judged on the true value and not on an already rounded one. Sign,
 * separator and exponent are put back afterwards. Format walks the template once, taking its
 * arguments in order, and hands %e and %f to these two functions. The user's settings are one
 * process-wide object, used where a caller passes none.
 */
#include "common/NumberFormat.h"

#include <QLocale>

#include <charconv>
#include <cmath>
#include <stdexcept>
#include <system_error>

namespace mixalys {

namespace {

TFormatSettings& MutableUserSettings() {
    static TFormatSettings settings;
    return settings;
}

std::string NonFinite(double value) {
    // A NaN fails every ordered comparison, so its sign has to come from the sign bit.
    if (std::isnan(value)) return std::signbit(value) ? "-NAN" : "NAN";
    return value < 0 ? "-INF" : "INF";
}

// Rounds the decimal digit string `digits` (no sign, no point) to its first
// `keep` digits, half away from zero, judged on the exact digits that follow.
// Returns true when the carry ran out of the front (999 -> 1000).
bool RoundDigits(std::string& digits, std::size_t keep) {
    // The first dropped digit settles it: 5 or more means half or above, whatever follows.
    // 0.015625 to five decimals arrives as 0015625... with keep 6; the digit at index 6 is 5, so
    // 001562 becomes 001563.
    const bool up = digits.size() > keep && digits[keep] >= '5';
    digits.resize(keep);
    if (!up) return false;
    for (std::size_t i = keep; i-- > 0;) {
        if (digits[i] == '9') {
            digits[i] = '0';
        } else {
            ++digits[i];
            return false;
        }
    }
    // Every kept digit was 9, so the string is now one longer than keep and the caller must move
    // its point or exponent.
    digits.insert(digits.begin(), '1');
    return true;
}

bool AllZero(const std::string& digits) { return digits.find_first_not_of('0') == std::string::npos; }

}  // namespace

const TFormatSettings& UserFormatSettings() { return MutableUserSettings(); }

void SetUserFormatSettings(const TFormatSettings& settings) { MutableUserSettings() = settings; }

const TFormatSettings& DataFormatSettings() {
    static const TFormatSettings settings{"."};
    return settings;
}

TFormatSettings SystemFormatSettings() {
    TFormatSettings fs;
    const QString point = QLocale::system().decimalPoint();
    if (!point.isEmpty()) fs.DecimalSeparator = point.toStdString();
    return fs;
}

std::string FormatFixed(double value, int decimals, const TFormatSettings& fs) {
    if (!std::isfinite(value)) return NonFinite(value);
    if (decimals < 0) decimals = 0;
    // 1100 fractional digits hold every double's exact expansion (at most 1074).
    static constexpr int kExact = 1100;
    char buffer[330 + kExact];
    // The sign is left out here and decided after rounding. The largest double has 309 integer
    // digits, so with the point and 1100 decimals the buffer suffices.
    const auto res = std::to_chars(buffer, buffer + sizeof buffer, std::fabs(value), std::chars_format::fixed, kExact);
    if (res.ec != std::errc{}) throw std::runtime_error("number formatting failed");
    const std::string_view text(buffer, static_cast<std::size_t>(res.ptr - buffer));
    const std::size_t point = text.find('.');
    std::string digits(text.substr(0, point));
    const std::size_t intLen = digits.size();
    digits.append(text.substr(point + 1));
    const bool grew = RoundDigits(digits, intLen + static_cast<std::size_t>(decimals));
    // A carry adds an integer digit: 9.996 to two decimals goes from 999 to 1000, and the point
    // now follows two digits, giving 10.00.
    const std::size_t newInt = intLen + (grew ? 1 : 0);

    std::string out;
    // Judged on the rounded digits: -0.001 to two decimals leaves 000 and prints 0.00.
    if (std::signbit(value) && !AllZero(digits)) out += '-';
    out.append(digits, 0, newInt);
    if (decimals > 0) {
        out += fs.DecimalSeparator;
        out.append(digits, newInt, std::string::npos);
    }
    return out;
}

std::string FormatScientific(double value, const TFormatSettings& fs) {
    if (!std::isfinite(value)) return NonFinite(value);
    static constexpr int kSignificant = 15;
    // 800 digits after the first hold every double's exact expansion (at most 767 significant).
    static constexpr int kExact = 800;
    std::string digits;
    int exponent = 0;
    if (value != 0.0) {
        char buffer[kExact + 16];
        const auto res =
            std::to_chars(buffer, buffer + sizeof buffer, std::fabs(value), std::chars_format::scientific, kExact);
        if (res.ec != std::errc{}) throw std::runtime_error("number formatting failed");
        const std::string_view text(buffer, static_cast<std::size_t>(res.ptr - buffer));
        const std::size_t e = text.find('e');
        digits.push_back(text[0]);
        digits.append(text.substr(2, e - 2));
        exponent = std::stoi(std::string(text.substr(e + 1)));
        if (RoundDigits(digits, kSignificant)) {
            // After a carry the digits are 1 and fifteen zeros; the last zero goes and the
            // exponent rises, so 9.99...E+002 becomes 1.00...E+003.
            digits.resize(kSignificant);
            ++exponent;
        }
    } else {
        // Zero of either sign prints as 0.00000000000000E+000, its exponent still 0.
        digits.assign(kSignificant, '0');
    }

    std::string out;
    if (std::signbit(value) && !AllZero(digits)) out += '-';
    out += digits[0];
    out += fs.DecimalSeparator;
    out.append(digits, 1, std::string::npos);
    out += 'E';
    out += exponent < 0 ? '-' : '+';
    std::string exp = std::to_string(exponent < 0 ? -exponent : exponent);
    if (exp.size() < 3) exp.insert(0, 3 - exp.size(), '0');
    out += exp;
    return out;
}

std::string Format(std::string_view format, std::initializer_list<TFormatArg> args, const TFormatSettings& fs) {
    std::string out;
    auto next = args.begin();
    auto take = [&]() -> const TFormatArg& {
        if (next == args.end()) throw std::invalid_argument("too few format arguments");
        return *next++;
    };
    auto bad = [&]() { throw std::invalid_argument("format argument of the wrong kind for: " + std::string(format)); };

    for (std::size_t i = 0; i < format.size(); ++i) {
        const char c = format[i];
        if (c != '%') {
            out += c;
            continue;
        }
        if (++i >= format.size()) throw std::invalid_argument("dangling % in format");
        char d = format[i];
        // -1 means that no precision was given, which %f turns into 6; a bare "%.f" means 0.
        int decimals = -1;
        if (d == '.') {
            decimals = 0;
            while (++i < format.size() && format[i] >= '0' && format[i] <= '9') decimals = decimals * 10 + (format[i] - '0');
            if (i >= format.size()) throw std::invalid_argument("bad precision in format");
            d = format[i];
        }
        switch (d) {
            case '%':
                out += '%';
                break;
            case 's': {
                // Kinds are not converted: an integer given to %f throws, as does a double given
                // to %d.
                const auto* s = std::get_if<std::string>(&take().Value());
                if (!s) bad();
                out += *s;
                break;
            }
            case 'd': {
                const auto* n = std::get_if<std::int64_t>(&take().Value());
                if (!n) bad();
                out += std::to_string(*n);
                break;
            }
            case 'e': {
                const auto* v = std::get_if<double>(&take().Value());
                if (!v) bad();
                out += FormatScientific(*v, fs);
                break;
            }
            case 'f': {
                const auto* v = std::get_if<double>(&take().Value());
                if (!v) bad();
                out += FormatFixed(*v, decimals < 0 ? 6 : decimals, fs);
                break;
            }
            default:
                throw std::invalid_argument("unsupported format directive in: " + std::string(format));
        }
    }
    // Left-over arguments are an error as well, found once the whole template is read.
    if (next != args.end()) throw std::invalid_argument("too many format arguments");
    return out;
}

}  // namespace mixalys
