#pragma once
// Writing a file so that it is either complete or not there at all: the data
// goes to a temporary file in the same folder, which replaces the target by
// rename only after everything was written and closed without error. On any
// failure the temporary file is removed and an existing target is untouched.

#include <cstdio>
#include <filesystem>
#include <stdexcept>
#include <string>

namespace mixalys {

class EFileError : public std::runtime_error {
public:
    EFileError(const std::filesystem::path& file, const std::string& reason)
        : std::runtime_error(file.string() + ": " + reason), File(file), Reason(reason) {}
    std::filesystem::path File;
    std::string Reason;
};

class TAtomicFile {
public:
    // Creates the temporary file; throws EFileError when it cannot.
    explicit TAtomicFile(std::filesystem::path target);
    ~TAtomicFile();
    TAtomicFile(const TAtomicFile&) = delete;
    TAtomicFile& operator=(const TAtomicFile&) = delete;

    std::FILE* Stream() { return m_stream; }
    // Writes bytes; throws EFileError on a write error.
    void Write(const void* data, std::size_t size);
    // Closes the temporary file and renames it over the target. Throws
    // EFileError when closing or renaming fails; the target is then untouched.
    void Commit();

private:
    std::filesystem::path m_target;
    std::filesystem::path m_temporary;
    std::FILE* m_stream = nullptr;
    bool m_committed = false;
};

}  // namespace mixalys
