#pragma once
// A small JSON writer for the command-line tool's output.

#include <cstdint>
#include <string>
#include <string_view>

namespace mixalys::cli {

class TJsonWriter {
public:
    TJsonWriter& BeginObject();
    TJsonWriter& EndObject();
    TJsonWriter& BeginArray();
    TJsonWriter& EndArray();
    TJsonWriter& Key(std::string_view key);
    TJsonWriter& String(std::string_view value);
    TJsonWriter& Integer(std::int64_t value);
    // The shortest text that reads back as the same float; null when not finite.
    TJsonWriter& Float(float value);
    // The shortest text that reads back as the same double; null when not finite.
    TJsonWriter& Double(double value);
    TJsonWriter& Null();
    TJsonWriter& Bool(bool value);
    const std::string& Text() const { return m_text; }

private:
    void Separate();
    TJsonWriter& Open(char bracket);
    TJsonWriter& Close(char bracket);
    TJsonWriter& Number(const std::string& text);
    std::string m_text;
    bool m_needComma = false;
    int m_indent = 0;
    bool m_afterKey = false;
};

}  // namespace mixalys::cli
