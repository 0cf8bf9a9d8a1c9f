#include "common/AtomicFile.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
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
    friend std::ostream& operator<<(std::ostream& os, const TargetCase& c) { return os << c.name; }
};

class Targets : public ::testing::TestWithParam<TargetCase> {};

TEST_P(Targets, AreWrittenOrRefusedAsTheirKindNeeds) {
    const TargetCase& c = GetParam();
    TTempDir dir;
    const fs::path target = dir / c.make(dir.Path());
    if (c.written)
        EXPECT_NO_THROW(WriteWhole(target, "new"));
    else
        EXPECT_THROW(WriteWhole(target, "new"), EFileError);
    c.check(dir.Path());
    for (const auto& name : FilesIn(dir.Path())) EXPECT_EQ(name.find(".mixalys-"), std::string::npos) << name;
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, Targets,
    ::testing::Values(
        TargetCase{"NewFile", [](const fs::path&) { return "new.txt"; }, true,
                   [](const fs::path& d) { EXPECT_EQ(ReadFileBytes(d / "new.txt"), "new"); }},
        TargetCase{"ExistingFileKeepsItsMode",
                   [](const fs::path& d) {
                       WriteFileBytes(d / "a.txt", "old");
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
    std::thread reader([&] { received = ReadFileBytes(fifo); });
    WriteWhole(fifo, "through the pipe");
    reader.join();
    EXPECT_EQ(received, "through the pipe");
    struct stat st {};
    ASSERT_EQ(::stat(fifo.c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
}

TEST(AtomicFile, AFileTheUserMadeReadOnlyIsNotReplaced) {
    if (::geteuid() == 0) GTEST_SKIP() << "permission bits do not bind the superuser";
    TTempDir dir;
    WriteFileBytes(dir / "a.txt", "old");
    fs::permissions(dir / "a.txt", fs::perms::owner_read);
    EXPECT_THROW(WriteWhole(dir / "a.txt", "new"), EFileError);
    EXPECT_EQ(ReadFileBytes(dir / "a.txt"), "old");
}

TEST(AtomicFile, AnInterruptionCanRemoveTheTemporaryFiles) {
    TTempDir dir;
    TAtomicFile file(dir / "a.txt");
    file.Write("x", 1);
    ASSERT_EQ(FilesIn(dir.Path()).size(), 1u);
    RemoveTemporaryFiles();
    EXPECT_TRUE(FilesIn(dir.Path()).empty());
}

}  // namespace
}  // namespace mixalys
