#pragma once
// Number formatting for everything the user reads: results lines, result
// fields, labels and messages.
//
// The formats follow the program's conventions rather than C's printf:
//  - "%e" gives 15 significant digits and an exponent of at least three
//    digits: 0.25 -> "2.50000000000000E-001";
//  - an exact decimal tie rounds away from zero: 0.015625 with "%.5f" gives
//    "0.01563" (printf would give "0.01562");
//  - a value that rounds to zero never shows a minus sign;
//  - NaN prints as "NAN", with a leading "-" when its sign bit is set (as the
//    quotient 0/0 has), and infinities as "INF" and "-INF";
//  - the decimal separator is the user's (see TFormatSettings).

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <variant>

namespace mixalys {

struct TFormatSettings {
    std::string DecimalSeparator = ".";
};

// The settings taken from the user's locale at start (a "." until then).
const TFormatSettings& UserFormatSettings();
// The numbers of data files (results tables, the measures lines): "." and
// no grouping in every locale, so that the same study gives the same file
// everywhere and other programs read its numbers as numbers.
const TFormatSettings& DataFormatSettings();
void SetUserFormatSettings(const TFormatSettings& settings);
// Reads the decimal separator of the system locale (LC_ALL / LC_NUMERIC / LANG).
TFormatSettings SystemFormatSettings();

std::string FormatScientific(double value, const TFormatSettings& fs = UserFormatSettings());
std::string FormatFixed(double value, int decimals, const TFormatSettings& fs = UserFormatSettings());

class TFormatArg {
public:
    TFormatArg(int v) : m_value(static_cast<std::int64_t>(v)) {}
    TFormatArg(long v) : m_value(static_cast<std::int64_t>(v)) {}
    TFormatArg(long long v) : m_value(static_cast<std::int64_t>(v)) {}
    TFormatArg(unsigned v) : m_value(static_cast<std::int64_t>(v)) {}
    TFormatArg(double v) : m_value(v) {}
    TFormatArg(float v) = delete;  // widen explicitly: the caller decides where rounding happens
    TFormatArg(const char* v) : m_value(std::string(v)) {}
    TFormatArg(std::string v) : m_value(std::move(v)) {}
    TFormatArg(std::string_view v) : m_value(std::string(v)) {}

    const std::variant<std::int64_t, double, std::string>& Value() const { return m_value; }

private:
    std::variant<std::int64_t, double, std::string> m_value;
};

// Fills a message-table format. Understood: %s, %d, %e, %.Nf and %%.
// A directive that does not match its argument is a programming error and
// throws std::invalid_argument.
std::string Format(std::string_view format, std::initializer_list<TFormatArg> args,
                   const TFormatSettings& fs = UserFormatSettings());

}  // namespace mixalys
