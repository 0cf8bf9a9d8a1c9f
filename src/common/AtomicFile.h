#pragma once
// Writing a file so that it is either complete or not there at all: the data
// goes to a temporary file in the same folder, which replaces the target by
// rename only after everything was written, flushed and closed without error.
// On any failure the temporary file is removed and an existing target is
// untouched. Every file the program writes goes through here.
//
//  - A symbolic link is written through: the temporary file lies beside the
//    file it names, which is replaced; the link stays.
//  - An existing file keeps its permission bits, and its owner and group
//    where this process may give them. A file that this process may not
//    write, or that has no write bit for anyone (a file the user made
//    read-only, which binds the superuser too), is not replaced; nor is a
//    file written into a folder without a write bit for anyone.
//  - A pipe or a character device (a FIFO, /dev/null, a terminal) is not
//    replaced by a regular file but written directly; a folder, a block
//    device or a socket is refused. So is a file reached only through a
//    descriptor link (/dev/fd/N of a redirection): it has no path that a
//    new file could take. The process's own standard output or error, by
//    whatever name, is written through its descriptor.
//  - The temporary name is fixed in length, so any legal target name works;
//    a process that is interrupted can remove its temporary files at once
//    (RemoveTemporaryFiles). The name tells which process made it, so that
//    the first write of a later process into the folder removes what a
//    killed one left there, never a file of a process that still runs.

#include <cstdio>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <system_error>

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
    // Creates the temporary file (or opens a pipe or device); throws
    // EFileError naming `target` when it cannot.
    explicit TAtomicFile(std::filesystem::path target);
    virtual ~TAtomicFile();
    TAtomicFile(const TAtomicFile&) = delete;
    TAtomicFile& operator=(const TAtomicFile&) = delete;

    // Writes bytes; throws EFileError on a write error.
    void Write(const void* data, std::size_t size);
    // Flushes the data to the disk, gives the file the old target's owner,
    // group and permission bits and closes it; throws EFileError.
    // After this only Commit remains, which is then a rename alone.
    void Finish();
    // Finishes when not done yet and renames the file over the target. Throws EFileError when a step
    // fails; the target is then untouched. Once committed, a further call
    // throws std::logic_error.
    void Commit();

    // The name the caller gave, and the file written in the end (the target,
    // or the file its links name).
    const std::filesystem::path& Target() const { return m_target; }
    const std::filesystem::path& Destination() const { return m_destination; }

protected:
    // The last step of Commit; false with `error` set when it fails.
    virtual bool RenameOver(const std::filesystem::path& from, const std::filesystem::path& to, std::error_code& error);

private:
    // Writes the target itself, not a temporary file: for pipes, devices and
    // files reached only through a descriptor. Through a copy of
    // `descriptor` where it is one of this process's (else -1), otherwise
    // opened with the extra open `flags`.
    void OpenDirectly(int descriptor, int flags);
    void Discard() noexcept;

    std::filesystem::path m_target;       // as named by the caller, for messages
    std::filesystem::path m_destination;  // symbolic links followed
    std::filesystem::path m_temporary;    // empty when writing a stream directly
    std::FILE* m_stream = nullptr;
    bool m_keepMode = false;
    unsigned m_mode = 0;
    unsigned m_owner = 0;
    unsigned m_group = 0;
    bool m_finished = false;
    bool m_committed = false;
    int m_slot = -1;  // this file's entry among the temporary files
};

// The file that writing to `path` reaches: a chain of symbolic links
// followed to its end, which need not exist yet.
std::filesystem::path FollowLinks(std::filesystem::path path);

// Removes every temporary file that a TAtomicFile of this process holds at
// this moment. Safe to call from a signal handler (it only calls unlink), so
// that SIGINT or SIGTERM leave nothing behind.
void RemoveTemporaryFiles() noexcept;

}  // namespace mixalys
