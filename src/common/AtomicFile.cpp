#include "common/AtomicFile.h"

#include <atomic>
#include <cerrno>
#include <cinttypes>
#include <climits>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <mutex>
#include <optional>
#include <random>
#include <set>
#include <signal.h>
#include <stdexcept>
#include <string_view>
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

// ---- Leftovers of killed processes -----------------------------------------
//
// A temporary file's name says which process made it:
//   .mixalys-BBBBBBBB-NNNNNNNN-PPPPPPPP-SSSSSSSSSSSS-RRRRRRRR.tmp
// B the start of the boot id, N the process's PID namespace, P its pid, S its
// start time in clock ticks since boot, R random. A process killed outright
// (SIGKILL, a power cut) cannot remove its files; a later write into the same
// folder removes those whose maker is certainly gone: made before the last
// boot, or in this boot and namespace by a pid that no longer runs or now
// belongs to a process started at another time.

constexpr std::string_view kTemporaryPrefix = ".mixalys-";
constexpr std::string_view kTemporarySuffix = ".tmp";

struct TMaker {
    std::uint32_t Boot = 0;       // 0: unknown
    std::uint32_t Namespace = 0;  // 0: unknown
    std::uint32_t Pid = 0;
    std::uint64_t Start = 0;      // 0: unknown
};

std::string ReadSmallFile(const char* path) {
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return {};
    char buffer[1024];
    const ssize_t n = ::read(fd, buffer, sizeof buffer - 1);
    ::close(fd);
    return n > 0 ? std::string(buffer, static_cast<std::size_t>(n)) : std::string();
}

std::uint32_t BootMark() {
    static const std::uint32_t mark = [] {
        const std::string id = ReadSmallFile("/proc/sys/kernel/random/boot_id");
        return id.size() >= 8 ? static_cast<std::uint32_t>(std::strtoul(id.substr(0, 8).c_str(), nullptr, 16)) : 0u;
    }();
    return mark;
}

std::uint32_t NamespaceMark() {
    struct stat st {};
    return ::stat("/proc/self/ns/pid", &st) == 0 ? static_cast<std::uint32_t>(st.st_ino) : 0u;
}

// Field 22 of /proc/<pid>/stat, after the command name in parentheses (which
// may itself hold blanks and parentheses); 0 when it cannot be read.
std::uint64_t StartTimeOf(const std::string& statPath) {
    const std::string stat = ReadSmallFile(statPath.c_str());
    const std::size_t close = stat.rfind(')');
    if (close == std::string::npos) return 0;
    const char* p = stat.c_str() + close + 1;
    for (int field = 3; field < 22 && *p; ++field) {
        while (*p == ' ') ++p;
        while (*p && *p != ' ') ++p;
    }
    return std::strtoull(p, nullptr, 10);
}

TMaker ThisProcess() {
    // Asked each time: a child made by fork has its own pid and start.
    const auto pid = static_cast<std::uint32_t>(::getpid());
    return {BootMark(), NamespaceMark(), pid, StartTimeOf("/proc/self/stat")};
}

std::string TemporaryName(const TMaker& maker, std::uint32_t random) {
    char name[80];
    std::snprintf(name, sizeof name, ".mixalys-%08" PRIx32 "-%08" PRIx32 "-%08" PRIx32 "-%012" PRIx64 "-%08" PRIx32 ".tmp",
                  maker.Boot, maker.Namespace, maker.Pid, static_cast<std::uint64_t>(maker.Start & 0xffffffffffffULL),
                  random);
    return name;
}

// The maker of a temporary file of that name; nothing for any other name
// (those of earlier versions included, which say nothing of their maker).
std::optional<TMaker> MakerOf(std::string_view name) {
    if (name.size() != TemporaryName({}, 0).size() || !name.starts_with(kTemporaryPrefix) ||
        !name.ends_with(kTemporarySuffix))
        return std::nullopt;
    const std::string fields(name.substr(kTemporaryPrefix.size()));
    TMaker maker;
    std::uint32_t random = 0;
    unsigned long long start = 0;
    if (std::sscanf(fields.c_str(), "%8" SCNx32 "-%8" SCNx32 "-%8" SCNx32 "-%12llx-%8" SCNx32, &maker.Boot,
                    &maker.Namespace, &maker.Pid, &start, &random) != 5)
        return std::nullopt;
    maker.Start = start;
    if (TemporaryName(maker, random) != name) return std::nullopt;
    return maker;
}

// Only a certainty counts: whatever cannot be told is taken as alive.
bool MakerIsGone(const TMaker& maker, const TMaker& self) {
    if (self.Boot == 0 || maker.Boot == 0) return false;
    if (maker.Boot != self.Boot) return true;
    if (self.Namespace == 0 || maker.Namespace != self.Namespace || maker.Start == 0) return false;
    if (maker.Pid == self.Pid) return maker.Start != (self.Start & 0xffffffffffffULL);
    const std::uint64_t start = StartTimeOf("/proc/" + std::to_string(maker.Pid) + "/stat");
    if (start != 0) return (start & 0xffffffffffffULL) != maker.Start;
    return ::kill(static_cast<pid_t>(maker.Pid), 0) != 0 && errno == ESRCH;
}

// Once per folder and process: a long batch writes into the same folder
// many times.
void RemoveLeftoversIn(const fs::path& folder) {
    static std::mutex mutex;
    static std::set<std::string> cleaned;
    {
        const std::lock_guard<std::mutex> lock(mutex);
        if (!cleaned.insert(folder.native()).second) return;
    }
    DIR* dir = ::opendir(folder.c_str());
    if (dir == nullptr) return;
    const TMaker self = ThisProcess();
    while (const dirent* entry = ::readdir(dir)) {
        const std::string_view name = entry->d_name;
        if (!name.starts_with(kTemporaryPrefix)) continue;
        const auto maker = MakerOf(name);
        if (!maker || !MakerIsGone(*maker, self)) continue;
        struct stat st {};
        // Only regular files: a name alone proves nothing about a folder or a link.
        if (::fstatat(::dirfd(dir), entry->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode))
            ::unlinkat(::dirfd(dir), entry->d_name, 0);
    }
    ::closedir(dir);
}

// A file or folder that the user made read-only has no write bit for anyone.
// The superuser passes access(W_OK) whatever the bits say, so they decide.
bool NoWriteBit(const struct stat& st) { return (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0; }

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
        // Replacing a file that this process may not write, or that nobody
        // may, would undo the protection the user gave it.
        if (NoWriteBit(old)) throw EFileError(m_target, ErrnoText(EACCES));
        if (::access(m_destination.c_str(), W_OK) != 0) throw EFileError(m_target, ErrnoText(errno));
        m_keepMode = true;
        m_mode = old.st_mode & 07777;
        m_owner = old.st_uid;
        m_group = old.st_gid;
    }

    fs::path folder = m_destination.parent_path();
    if (folder.empty()) folder = ".";
    if (struct stat st {}; ::stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && NoWriteBit(st))
        throw EFileError(m_target, ErrnoText(EACCES));
    RemoveLeftoversIn(folder);
    // A fresh name beside the target, created exclusively with the usual
    // permissions (the process's umask applies as for any new file).
    static std::atomic<unsigned> counter{0};
    std::random_device random;
    const TMaker self = ThisProcess();
    int fd = -1;
    int err = 0;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        const std::uint32_t unique = (random() & 0xffff0000u) | (counter++ & 0xffffu);
        const fs::path candidate = folder / TemporaryName(self, unique);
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
    if (ok && m_keepMode) {
        // The owner and group where this process may give them (the
        // superuser always, others their own groups): a settings file edited
        // with sudo stays its user's. Before the mode, which a change of
        // owner may clear bits of.
        if (::fchown(::fileno(stream), m_owner, m_group) != 0)
            static_cast<void>(::fchown(::fileno(stream), static_cast<uid_t>(-1), m_group));
        if (::fchmod(::fileno(stream), m_mode) != 0) ok = false, err = errno;
    }
    if (std::fclose(stream) != 0 && ok) ok = false, err = errno;
    if (!ok) throw EFileError(m_target, ErrnoText(err));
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
