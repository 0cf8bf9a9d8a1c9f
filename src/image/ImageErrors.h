#pragma once

#include <stdexcept>
#include <string>

namespace mixalys {

// A file that cannot be read or decoded. The message names the file and the
// problem; the window shows it, the command-line tool prints it.
class EImageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

}  // namespace mixalys
