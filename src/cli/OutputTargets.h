#pragma once
// Output files that would destroy an input or each other are refused before
// any work. Files are compared by identity (the same file through another
// spelling, a symbolic link or a hard link is the same), not by name.

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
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

// The first two of `files` that are the same file, by the same identity: the
// later one's place, and the earlier one's.
std::optional<std::pair<std::size_t, std::size_t>> FirstSameFile(const std::vector<std::filesystem::path>& files);

// Whether each output can be written where it is named, found out before
// any work as writing it would find it at the end: a missing folder, a
// folder in the output's place, a read-only file. A file is made beside the
// output and removed again; nothing at the output's name changes. A pipe
// or a device is left alone: it takes its data directly, and opening a pipe
// would wait for its reader. Throws EFileError naming the output.
void CheckOutputsCanBeWritten(const std::vector<TNamedFile>& outputs);

}  // namespace mixalys::cli
