/*
 * Checks that a file written through TAtomicFile appears under its name only on Commit, and that
 * no temporary file outlives the write. Most tests prepare a path in a fresh folder, write to it
 * with WriteWhole, then look at both the target and the folder's listing. The later tests fork
 * processes and kill them, or forge a file name, to see which abandoned temporary files the next
 * write into the same folder clears away.
 */
#include "common/AtomicFile.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <functional>
#include <ostream>
#include <thread>
#include <vector>

namespace mixalys {
namespace {

namespace fs = std::filesystem;
using test::FilesIn;
using test::ReadFileBytes;
using test::TTempDir;
using test::WriteFileBytes;

void WriteWhole(const fs::path& target, const std::string& text) {
    TAtomicFile file(target);
    file.Write(text.data(), text.size());
    file.Commit();
}

TEST(AtomicFile, AnUnfinishedWriteNeverReplacesTheTarget) {
    TTempDir dir;
    WriteFileBytes(dir / "data.txt", "old content");
    {
        // The inner scope makes the destructor run before the checks that follow.
        TAtomicFile file(dir / "data.txt");
        file.Write("new", 3);
        // destroyed without Commit, as when an error ends the write
    }
    EXPECT_EQ(ReadFileBytes(dir / "data.txt"), "old content");
    EXPECT_EQ(FilesIn(dir.Path()), std::vector<std::string>{"data.txt"});
    {
        TAtomicFile file(dir / "data.txt");
        file.Write("new", 3);
        file.Commit();
        // A second Commit is a mistake of the caller and not a failure of the file system, so it
        // is a logic_error and not an EFileError.
        EXPECT_THROW(file.Commit(), std::logic_error);
    }
    EXPECT_EQ(ReadFileBytes(dir / "data.txt"), "new");
}

// What writing over each kind of existing path does.
struct TargetCase {
    const char* name;
    // Makes the target in `dir` and returns the name to write to.
    std::function<std::string(const fs::path& dir)> make;
    bool written;  // false: EFileError, and nothing changes
    // Checked after the write (or the refusal).
    std::function<void(const fs::path& dir)> check;
    // Lets GoogleTest print the case's name in place of the raw bytes of the struct.
    friend std::ostream& operator<<(std::ostream& os, const TargetCase& c) { return os << c.name; }
};

class Targets : public ::testing::TestWithParam<TargetCase> {};

TEST_P(Targets, AreWrittenOrRefusedAsTheirKindNeeds) {
    const TargetCase& c = GetParam();
    TTempDir dir;
    // make runs before the write and may return a name whose file does not exist yet, or whose
    // folder does not.
    const fs::path target = dir / c.make(dir.Path());
    if (c.written)
        EXPECT_NO_THROW(WriteWhole(target, "new"));
    else
        EXPECT_THROW(WriteWhole(target, "new"), EFileError);
    c.check(dir.Path());
    // Holds for refused writes too: a refusal must not leave a temporary file behind.
    for (const auto& name : FilesIn(dir.Path())) EXPECT_EQ(name.find(".mixalys-"), std::string::npos) << name;
}

// The 255-character name is the longest that common Linux file systems take, so a temporary name
// formed by adding to the target's name would fail there. The last lambda turns the case names
// into test names, which must be unique and made of letters and digits.
INSTANTIATE_TEST_SUITE_P(
    Kinds, Targets,
    ::testing::Values(
        TargetCase{"NewFile", [](const fs::path&) { return "new.txt"; }, true,
                   [](const fs::path& d) { EXPECT_EQ(ReadFileBytes(d / "new.txt"), "new"); }},
        TargetCase{"ExistingFileKeepsItsMode",
                   [](const fs::path& d) {
                       WriteFileBytes(d / "a.txt", "old");
                       // Mode 0600 is narrower than what a new file gets under the usual umask, so
                       // a replacement that did not copy the mode would show.
                       fs::permissions(d / "a.txt", fs::perms::owner_read | fs::perms::owner_write);
                       return "a.txt";
                   },
                   true,
                   [](const fs::path& d) {
                       EXPECT_EQ(ReadFileBytes(d / "a.txt"), "new");
                       EXPECT_EQ(fs::status(d / "a.txt").permissions(), fs::perms::owner_read | fs::perms::owner_write);
                   }},
        TargetCase{"SymbolicLinkIsWrittenThrough",
                   [](const fs::path& d) {
                       WriteFileBytes(d / "real.txt", "old");
                       // A relative link is resolved from the folder that holds the link, not from
                       // the working directory of the test.
                       fs::create_symlink("real.txt", d / "link");
                       return "link";
                   },
                   true,
                   [](const fs::path& d) {
                       EXPECT_TRUE(fs::is_symlink(d / "link"));
                       EXPECT_EQ(ReadFileBytes(d / "real.txt"), "new");
                   }},
        TargetCase{"DanglingLinkCreatesItsTarget",
                   [](const fs::path& d) {
                       fs::create_symlink("made.txt", d / "link");
                       return "link";
                   },
                   true,
                   [](const fs::path& d) {
                       EXPECT_TRUE(fs::is_symlink(d / "link"));
                       EXPECT_EQ(ReadFileBytes(d / "made.txt"), "new");
                   }},
        TargetCase{"DeviceStaysADevice",
                   [](const fs::path& d) {
                       // Renaming a finished file over the link's target would, for root, turn
                       // /dev/null into a regular file; the check below looks at the device
                       // itself.
                       fs::create_symlink("/dev/null", d / "null");
                       return "null";
                   },
                   true,
                   [](const fs::path&) {
                       struct stat st {};
                       ASSERT_EQ(::stat("/dev/null", &st), 0);
                       EXPECT_TRUE(S_ISCHR(st.st_mode));
                   }},
        TargetCase{"LongestLegalName", [](const fs::path&) { return std::string(255, 'n'); }, true,
                   [](const fs::path& d) { EXPECT_EQ(ReadFileBytes(d / std::string(255, 'n')), "new"); }},
        TargetCase{"FolderIsRefused",
                   [](const fs::path& d) {
                       fs::create_directory(d / "folder");
                       return "folder";
                   },
                   false, [](const fs::path& d) { EXPECT_TRUE(fs::is_directory(d / "folder")); }},
        TargetCase{"MissingFolderIsRefused", [](const fs::path&) { return "missing/a.txt"; }, false,
                   [](const fs::path& d) { EXPECT_TRUE(FilesIn(d).empty()); }}),
    [](const auto& info) { return info.param.name; });

TEST(AtomicFile, APipeIsWrittenDirectly) {
    TTempDir dir;
    const fs::path fifo = dir / "fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    std::string received;
    // Opening a pipe for writing blocks until someone opens it for reading, so the reader needs
    // its own thread. Its read ends when the writer closes the pipe.
    std::thread reader([&] { received = ReadFileBytes(fifo); });
    WriteWhole(fifo, "through the pipe");
    // Only after the join may this thread look at received.
    reader.join();
    EXPECT_EQ(received, "through the pipe");
    struct stat st {};
    ASSERT_EQ(::stat(fifo.c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
}

// The superuser passes every access check: the bits the user set decide.
TEST(AtomicFile, AFileTheUserMadeReadOnlyIsNotReplaced) {
    TTempDir dir;
    WriteFileBytes(dir / "a.txt", "old");
    fs::permissions(dir / "a.txt", fs::perms::owner_read);
    // A rename needs write permission on the folder only, so the file's own read-only mode would
    // not stop a replacement unless it is checked separately.
    EXPECT_THROW(WriteWhole(dir / "a.txt", "new"), EFileError);
    EXPECT_EQ(ReadFileBytes(dir / "a.txt"), "old");

    fs::create_directory(dir / "shut");
    // Without the write bit no new file may be made in the folder, though it can still be listed
    // and entered.
    fs::permissions(dir / "shut", fs::perms::owner_read | fs::perms::owner_exec);
    EXPECT_THROW(WriteWhole(dir / "shut" / "b.txt", "new"), EFileError);
    fs::permissions(dir / "shut", fs::perms::owner_all);
    EXPECT_TRUE(FilesIn(dir / "shut").empty());
}

// A user's file edited with sudo stays the user's: run as root (as CI runs)
// the file belongs to another user, otherwise to this one.
TEST(AtomicFile, AReplacedFileKeepsItsOwnerGroupAndMode) {
    TTempDir dir;
    const fs::path file = dir / "own.INI";
    WriteFileBytes(file, "old");
    // Root may give a file to any number, even one without an account. Other users cannot give
    // files away, so for them the chown below changes nothing and still succeeds.
    const uid_t owner = ::geteuid() == 0 ? 4321 : ::geteuid();
    const gid_t group = ::geteuid() == 0 ? 4322 : ::getegid();
    ASSERT_EQ(::chown(file.c_str(), owner, group), 0);
    ASSERT_EQ(::chmod(file.c_str(), 0600), 0);
    WriteWhole(file, "new");
    struct stat st {};
    ASSERT_EQ(::stat(file.c_str(), &st), 0);
    EXPECT_EQ(ReadFileBytes(file), "new");
    EXPECT_EQ(st.st_uid, owner);
    EXPECT_EQ(st.st_gid, group);
    // The mask drops the file type and keeps the permission, set-id and sticky bits.
    EXPECT_EQ(st.st_mode & 07777, 0600u);
}

TEST(AtomicFile, AnInterruptionCanRemoveTheTemporaryFiles) {
    TTempDir dir;
    TAtomicFile file(dir / "a.txt");
    file.Write("x", 1);
    // The target does not exist before Commit, so the one file here is the temporary one.
    ASSERT_EQ(FilesIn(dir.Path()).size(), 1u);
    // Called while the object is still alive; its destructor later finds the file already gone.
    RemoveTemporaryFiles();
    EXPECT_TRUE(FilesIn(dir.Path()).empty());
}

// Runs `body` in a child process that stays until it is killed; returns
// once the body is done.
pid_t RunUntilKilled(const std::function<void()>& body) {
    // The pipe carries one byte from child to parent as the signal that the body is done.
    int ready[2];
    if (::pipe(ready) != 0) return -1;
    const pid_t child = ::fork();
    if (child == 0) {
        body();
        const char done = 1;
        static_cast<void>(::write(ready[1], &done, 1));
        // The child must never return from here: it would go on running the parent's tests and
        // destroy its copy of the temporary folder object.
        for (;;) ::pause();
    }
    char done = 0;
    // Blocks until the child's byte arrives, so the caller can rely on what the body made.
    static_cast<void>(::read(ready[0], &done, 1));
    ::close(ready[0]);
    ::close(ready[1]);
    return child;
}

void Kill(pid_t child) {
    ::kill(child, SIGKILL);
    // Until it is waited for, a killed child stays as a zombie whose process number still exists,
    // and a check for a living maker could take it for running.
    int status = 0;
    ::waitpid(child, &status, 0);
}

// A process killed outright leaves its temporary file; the next write into
// the folder removes it, and only those whose maker is certainly gone.
TEST(AtomicFile, AWriteRemovesWhatKilledProcessesLeftInItsFolder) {
    TTempDir dir;
    const auto leaveTemporary = [&](const char* name) {
        // The returned lambda outlives the call that made it, so it copies name and refers only to
        // dir, which lives for the whole test.
        return [&dir, name] {
            auto* file = new TAtomicFile(dir / name);  // never destroyed: the process is killed
            file->Write("partial", 7);
        };
    };
    const pid_t running = RunUntilKilled(leaveTemporary("results.csv"));
    const pid_t killed = RunUntilKilled(leaveTemporary("report.pdf"));
    Kill(killed);
    ASSERT_EQ(FilesIn(dir.Path()).size(), 2u);
    // Names of other kinds, an earlier version's included, say nothing of
    // their maker and stay.
    WriteFileBytes(dir / ".mixalys-0123456789ab.tmp", "");
    WriteFileBytes(dir / ".mixalys-notes.tmp", "");
    // Four names: two temporary files and the two just written.
    std::vector<std::string> before = FilesIn(dir.Path());

    WriteWhole(dir / "other.txt", "new");
    std::vector<std::string> after = FilesIn(dir.Path());
    // Killed only after the listing; had it died before the write, its file would have been fair
    // to remove as well.
    Kill(running);
    std::vector<std::string> removed;
    // set_difference needs both lists sorted, so this relies on the order in which FilesIn returns
    // the names.
    std::set_difference(before.begin(), before.end(), after.begin(), after.end(), std::back_inserter(removed));
    ASSERT_EQ(removed.size(), 1u);
    // The maker's process number stands in the name as eight hexadecimal digits between hyphens:
    // 4660 would be "-00001234-".
    EXPECT_NE(removed[0].find("-" + [&] {
        char pid[16];
        std::snprintf(pid, sizeof pid, "%08x", static_cast<unsigned>(killed));
        return std::string(pid);
    }() + "-"), std::string::npos) << removed[0];
    EXPECT_EQ(after.size(), 4u);  // the running process's, the two others, other.txt
}

// A file made before the machine last started has no maker alive.
TEST(AtomicFile, AWriteRemovesTemporaryFilesOfAnEarlierBoot) {
    // Linux makes a new random id at each start; its first eight characters are hexadecimal
    // digits, which are read as one 32-bit number.
    const std::string bootId = ReadFileBytes("/proc/sys/kernel/random/boot_id");
    ASSERT_GE(bootId.size(), 8u);
    const unsigned boot = static_cast<unsigned>(std::stoul(bootId.substr(0, 8), nullptr, 16));
    TTempDir dir;
    char name[80];
    // Flipping the lowest bit gives a number that surely differs from the current boot's. Process
    // 1 is running on any Linux system, so a living process of that number must not keep the file.
    std::snprintf(name, sizeof name, ".mixalys-%08x-%08x-%08x-%012x-%08x.tmp", boot ^ 1u, 1u, 1u, 5u, 7u);
    WriteFileBytes(dir / name, "left");
    WriteWhole(dir / "a.txt", "new");
    EXPECT_EQ(FilesIn(dir.Path()), std::vector<std::string>{"a.txt"});
}

}  // namespace
}  // namespace mixalys
