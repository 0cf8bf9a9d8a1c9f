#pragma once
// The core's messages in the command-line tool: kept, so that they can be
// printed or attached to the error of the specimen they concern.

#include "app/UserInterface.h"

#include <string>
#include <vector>

namespace mixalys::cli {

class TCliUserInterface : public IUserInterface {
public:
    using IUserInterface::ShowMessage;
    void ShowMessage(TMessageKind kind, TMessageButton, const std::string& text) override {
        (kind == TMessageKind::Error ? Errors : Notes).push_back(text);
    }
    // An error text with the messages shown on the way that it does not
    // already hold ("Could not load Tiff file" and the like).
    std::string WithErrors(std::string text) const {
        std::string extra;
        for (const auto& e : Errors)
            if (text.find(e) == std::string::npos) extra += (extra.empty() ? "" : "; ") + e;
        return extra.empty() ? text : text + " (" + extra + ")";
    }
    std::vector<std::string> Notes;
    std::vector<std::string> Errors;
};

}  // namespace mixalys::cli
