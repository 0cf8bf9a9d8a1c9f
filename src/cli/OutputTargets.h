#pragma once
// Output files that would destroy an input or each other are refused before
// any work. Files are compared by identity (the same file through another
// spelling, a symbolic link or a hard link is the same), not by name.

#include <filesystem>
#include <string>
#include <vector>

namespace mixalys::cli {

struct TNamedFile {
    std::string Role;  // how the user named it: "--mask-out", "the photograph", ...
    std::filesystem::path Path;
};

// Throws EUsageError when an output is one of the inputs, or two outputs are
// the same file. A character device (such as /dev/null) may take several
// outputs.
void CheckOutputTargets(const std::vector<TNamedFile>& inputs, const std::vector<TNamedFile>& outputs);

}  // namespace mixalys::cli
