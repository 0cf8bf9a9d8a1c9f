#include "common/AtomicFile.h"

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <random>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

namespace mixalys {

namespace fs = std::filesystem;

namespace {

// The temporary files alive in this process, for RemoveTemporaryFiles. A
// slot's path is written before it is marked used and the mark is taken away
// before the path changes, so a signal handler never reads half a path.
constexpr int kSlots = 64;
struct TSlot {
    std::atomic<bool> Used{false};
    char Path[PATH_MAX]{};  // zeroed: the table is then made at compile time, untouched until used
};
TSlot g_slots[kSlots];
std::atomic<bool> g_slotTaken[kSlots];

int RegisterTemporary(const fs::path& path) {
    const std::string& text = path.native();
    if (text.size() >= PATH_MAX) return -1;
    for (int i = 0; i < kSlots; ++i) {
        bool expected = false;
        if (!g_slotTaken[i].compare_exchange_strong(expected, true)) continue;
        std::memcpy(g_slots[i].Path, text.c_str(), text.size() + 1);
        g_slots[i].Used.store(true, std::memory_order_release);
        return i;
    }
    return -1;  // more files at once than slots: only an interruption would leave one behind
}

void UnregisterTemporary(int slot) {
    if (slot < 0) return;
    g_slots[slot].Used.store(false, std::memory_order_release);
    g_slotTaken[slot].store(false);
}

std::string ErrnoText(int err) { return std::strerror(err); }

}  // namespace

TAtomicFile::TAtomicFile(fs::path target) : m_target(std::move(target)) {
    m_destination = FollowLinks(m_target);
    // The kernel resolves the name itself: it also knows the links under
    // /proc/<pid>/fd (and /dev/stdout, /dev/fd/N), whose text names no path.
    struct stat old {};
    if (::stat(m_target.c_str(), &old) == 0) {
        if (S_ISDIR(old.st_mode)) throw EFileError(m_target, "it is a folder, not a file");
        // This process's own output or error stream (/dev/stdout, whatever
        // it leads to) is written through that stream's descriptor, so that
        // what the process prints there later follows the data instead of
        // overwriting it.
        for (const int standard : {STDOUT_FILENO, STDERR_FILENO}) {
            struct stat open {};
            if (::fstat(standard, &open) == 0 && open.st_dev == old.st_dev && open.st_ino == old.st_ino) {
                std::fflush(standard == STDOUT_FILENO ? stdout : stderr);
                OpenDirectly(standard, 0);
                return;
            }
        }
        // A pipe or a device takes the data as it comes; replacing it by a
        // regular file would destroy it.
        if (S_ISFIFO(old.st_mode) || S_ISCHR(old.st_mode)) {
            OpenDirectly(-1, 0);
            return;
        }
        if (!S_ISREG(old.st_mode)) throw EFileError(m_target, "it is not a regular file and cannot be replaced");
        // A file reached through a descriptor that was passed on (/dev/fd/3
        // of a shell's "3>file") may have no path that a new file could be
        // renamed to: written in place.
        struct stat reached {};
        if (::stat(m_destination.c_str(), &reached) != 0 || reached.st_dev != old.st_dev ||
            reached.st_ino != old.st_ino) {
            OpenDirectly(-1, O_TRUNC);
            return;
        }
        // Replacing a file that this process may not write would undo the
        // protection the user gave it.
        if (::access(m_destination.c_str(), W_OK) != 0) throw EFileError(m_target, ErrnoText(errno));
        m_keepMode = true;
        m_mode = old.st_mode & 07777;
    }

    fs::path folder = m_destination.parent_path();
    if (folder.empty()) folder = ".";
    // A fresh name beside the target, created exclusively with the usual
    // permissions (the process's umask applies as for any new file).
    static std::atomic<unsigned> counter{0};
    std::random_device random;
    int fd = -1;
    int err = 0;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        char name[32];
        std::snprintf(name, sizeof name, ".mixalys-%08x%04x.tmp", random(), counter++ & 0xffffu);
        const fs::path candidate = folder / name;
        // Known before it exists, so that an interruption at any moment
        // finds it.
        m_slot = RegisterTemporary(candidate);
        fd = ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        err = errno;
        if (fd >= 0) {
            m_temporary = candidate;
        } else {
            UnregisterTemporary(m_slot);
            m_slot = -1;
            if (err != EEXIST) break;
        }
    }
    if (fd < 0) throw EFileError(m_target, ErrnoText(err));
    m_stream = ::fdopen(fd, "wb");
    if (!m_stream) {
        err = errno;
        ::close(fd);
        Discard();
        throw EFileError(m_target, ErrnoText(err));
    }
}

void TAtomicFile::OpenDirectly(int descriptor, int flags) {
    m_destination = m_target;
    const int fd = descriptor >= 0 ? ::fcntl(descriptor, F_DUPFD_CLOEXEC, 0)
                                   : ::open(m_target.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY | flags);
    if (fd < 0) throw EFileError(m_target, ErrnoText(errno));
    m_stream = ::fdopen(fd, "wb");
    if (!m_stream) {
        const int err = errno;
        ::close(fd);
        throw EFileError(m_target, ErrnoText(err));
    }
}

TAtomicFile::~TAtomicFile() {
    if (m_stream) std::fclose(m_stream);
    if (!m_committed) Discard();
}

void TAtomicFile::Discard() noexcept {
    if (m_temporary.empty()) return;
    UnregisterTemporary(m_slot);
    m_slot = -1;
    ::unlink(m_temporary.c_str());
    m_temporary.clear();
}

void TAtomicFile::Write(const void* data, std::size_t size) {
    if (!m_stream) throw std::logic_error("write to a file that is already finished");
    if (size != 0 && std::fwrite(data, 1, size, m_stream) != size) throw EFileError(m_target, ErrnoText(errno));
}

void TAtomicFile::Finish() {
    if (m_finished) return;
    if (!m_stream) throw std::logic_error("finishing a file that is not open");
    std::FILE* stream = m_stream;
    m_stream = nullptr;
    bool ok = std::fflush(stream) == 0;
    int err = errno;
    // Pipes and devices cannot be synchronised; their data is gone once written.
    if (ok && !m_temporary.empty() && ::fsync(::fileno(stream)) != 0) ok = false, err = errno;
    if (std::fclose(stream) != 0 && ok) ok = false, err = errno;
    if (!ok) throw EFileError(m_target, ErrnoText(err));
    if (m_keepMode && ::chmod(m_temporary.c_str(), m_mode) != 0) throw EFileError(m_target, ErrnoText(errno));
    m_finished = true;
}

void TAtomicFile::Commit() {
    if (m_committed) throw std::logic_error("a file committed twice");
    Finish();
    if (!m_temporary.empty()) {
        std::error_code ec;
        if (!RenameOver(m_temporary, m_destination, ec)) throw EFileError(m_target, ec.message());
        UnregisterTemporary(m_slot);
        m_slot = -1;
        m_temporary.clear();
    }
    m_committed = true;
}

bool TAtomicFile::RenameOver(const fs::path& from, const fs::path& to, std::error_code& error) {
    fs::rename(from, to, error);
    return !error;
}

fs::path FollowLinks(fs::path path) {
    for (int hop = 0; hop < 40; ++hop) {
        std::error_code ec;
        if (!fs::is_symlink(path, ec)) return path;
        const fs::path next = fs::read_symlink(path, ec);
        if (ec) return path;
        path = next.is_absolute() ? next : path.parent_path() / next;
    }
    return path;  // a loop: creating the file will report it
}

void RemoveTemporaryFiles() noexcept {
    for (TSlot& slot : g_slots)
        if (slot.Used.load(std::memory_order_acquire)) ::unlink(slot.Path);
}

}  // namespace mixalys
