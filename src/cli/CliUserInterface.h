#pragma once
// The core's messages in the command-line tool: kept, so that they can be
// printed or attached to the error of the specimen they concern.

#include "app/UserInterface.h"

#include <string>
#include <vector>

namespace mixalys::cli {

class TCliUserInterface : public IUserInterface {
public:
    void ShowMessage(TMessageKind kind, TMessageButton, const std::string& text) override {
        (kind == TMessageKind::Error ? Errors : Notes).push_back(text);
    }
    // "Could not load Tiff file" and the like, joined for an error text.
    std::string ErrorDetails() const {
        std::string joined;
        for (const auto& e : Errors) joined += (joined.empty() ? "" : "; ") + e;
        return joined;
    }
    std::vector<std::string> Notes;
    std::vector<std::string> Errors;
};

}  // namespace mixalys::cli
