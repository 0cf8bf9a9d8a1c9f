#pragma once
// A message for the user as data: algorithms return it, and the command that
// called them shows it through the user interface.

#include <string>

namespace mixalys {

enum class TMessageKind { Information, Error };
enum class TMessageButton { Close, OK };

struct TMessage {
    TMessageKind Kind = TMessageKind::Information;
    TMessageButton Button = TMessageButton::Close;
    std::string Text;
    friend bool operator==(const TMessage&, const TMessage&) = default;
};

}  // namespace mixalys
