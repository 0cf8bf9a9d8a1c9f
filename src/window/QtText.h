#pragma once
// The program's texts (UTF-8, StrRes and the core's std::string) as Qt's.

#include <QString>

#include <string>

namespace mixalys {

inline QString Text(const char* text) { return QString::fromUtf8(text); }
inline QString Text(const std::string& text) { return QString::fromStdString(text); }

}  // namespace mixalys
