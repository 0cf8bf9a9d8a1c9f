#pragma once
// A command's hint: "short|long", the short part its tool tip, the long part
// the status-bar text. A hint without "|" serves as both; an empty part
// shows nothing.

#include <string>
#include <string_view>

namespace mixalys {

struct THint {
    std::string Short;
    std::string Long;
    friend bool operator==(const THint&, const THint&) = default;
};

// "Zoom In|Zoom In." gives {"Zoom In", "Zoom In."}; "About Mixalys" gives
// {"About Mixalys", "About Mixalys"}; "View with 3D Glasses|" gives
// {"View with 3D Glasses", ""}.
THint SplitHint(std::string_view hint);

}  // namespace mixalys
