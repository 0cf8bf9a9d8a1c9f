/*
 * Builds indented JSON by appending to one string. Keys, values and opening brackets first pass
 * through Separate, which uses the shared state (indent, comma due, key just written) to add the
 * comma, line break and indentation; what was appended then updates that state for the next call.
 * Nesting is not checked, so the caller must pair each begin with its end and give each key
 * exactly one value.
 */
#include "cli/Json.h"

#include "common/Text.h"

#include <charconv>
#include <cstdio>
#include <cmath>

namespace mixalys::cli {

// A value right after its key stays on the key's line and takes no comma. At indent 0 no line
// break is written, so the text starts directly with its first bracket.
void TJsonWriter::Separate() {
    if (m_afterKey) {
        m_afterKey = false;
        return;
    }
    if (m_needComma) m_text += ',';
    if (m_indent > 0) {
        m_text += '\n';
        m_text.append(static_cast<std::size_t>(m_indent) * 2, ' ');
    }
}

TJsonWriter& TJsonWriter::Open(char bracket) {
    Separate();
    m_text += bracket;
    ++m_indent;
    m_needComma = false;
    return *this;
}

TJsonWriter& TJsonWriter::Close(char bracket) {
    // Steps back first, so the bracket lines up with the line that opened it. If no comma is due,
    // nothing was written inside and the pair stays together, as in [].
    --m_indent;
    if (m_needComma) {
        m_text += '\n';
        m_text.append(static_cast<std::size_t>(m_indent) * 2, ' ');
    }
    m_text += bracket;
    m_needComma = true;
    return *this;
}

TJsonWriter& TJsonWriter::BeginObject() { return Open('{'); }
TJsonWriter& TJsonWriter::EndObject() { return Close('}'); }
TJsonWriter& TJsonWriter::BeginArray() { return Open('['); }
TJsonWriter& TJsonWriter::EndArray() { return Close(']'); }

TJsonWriter& TJsonWriter::Key(std::string_view key) {
    String(key);
    m_text += ": ";
    m_afterKey = true;
    m_needComma = false;
    return *this;
}

TJsonWriter& TJsonWriter::String(std::string_view value) {
    Separate();
    m_text += '"';
    for (std::size_t i = 0; i < value.size(); ++i) {
        const char ch = value[i];
        const auto c = static_cast<unsigned char>(ch);
        if (c >= 0x80) {
            // Text from the file system need not be UTF-8; a byte that does
            // not start a valid sequence becomes U+FFFD, so the output always
            // parses.
            char32_t cp = 0;
            const std::size_t n = Utf8SequenceLength(value, i, cp);
            if (n == 0) {
                m_text += "\\ufffd";
            } else {
                m_text.append(value.substr(i, n));
                // The loop's own ++i adds the last step: a 3-byte sequence at 5 moves i to 7, then
                // to 8.
                i += n - 1;
            }
            continue;
        }
        switch (c) {
            case '"': m_text += "\\\""; break;
            case '\\': m_text += "\\\\"; break;
            case '\n': m_text += "\\n"; break;
            case '\r': m_text += "\\r"; break;
            case '\t': m_text += "\\t"; break;
            default:
                if (c < 0x20) {
                    char buf[8];
                    std::snprintf(buf, sizeof buf, "\\u%04x", c);
                    m_text += buf;
                } else {
                    m_text += ch;
                }
        }
    }
    m_text += '"';
    m_needComma = true;
    return *this;
}

TJsonWriter& TJsonWriter::Integer(std::int64_t value) { return Number(std::to_string(value)); }

namespace {

// The shortest text that reads back as the same value of its own type.
template <class T>
std::string ShortestText(T value) {
    char buf[32];
    const auto res = std::to_chars(buf, buf + sizeof buf, value);
    // to_chars writes no terminating zero, so the end must come from res.ptr.
    return std::string(buf, res.ptr);
}

}  // namespace

TJsonWriter& TJsonWriter::Number(const std::string& text) {
    Separate();
    m_text += text;
    m_needComma = true;
    return *this;
}

// Not widened to double first: 0.1f gives 0.1 here, but 0.10000000149011612 as a double.
TJsonWriter& TJsonWriter::Float(float value) { return std::isfinite(value) ? Number(ShortestText(value)) : Null(); }

TJsonWriter& TJsonWriter::Double(double value) { return std::isfinite(value) ? Number(ShortestText(value)) : Null(); }

TJsonWriter& TJsonWriter::Null() {
    Separate();
    m_text += "null";
    m_needComma = true;
    return *this;
}

TJsonWriter& TJsonWriter::Bool(bool value) {
    Separate();
    m_text += value ? "true" : "false";
    m_needComma = true;
    return *this;
}

}  // namespace mixalys::cli
