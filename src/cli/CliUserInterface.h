#pragma once
// The core's messages in the command-line tool: kept, so that they can be
// printed as notes with the results or put in the row's notes.

#include "app/UserInterface.h"

#include <string>
#include <vector>

namespace mixalys::cli {

class TCliUserInterface : public IUserInterface {
public:
    using IUserInterface::ShowMessage;
    void ShowMessage(TMessageKind, TMessageButton, const std::string& text) override { Notes.push_back(text); }
    std::vector<std::string> Notes;
};

}  // namespace mixalys::cli
