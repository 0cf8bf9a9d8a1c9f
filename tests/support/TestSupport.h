#pragma once
// Helpers shared by the tests.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace mixalys::test {

// The public conformance images beside the repository, or an empty path when
// that folder is absent (tests then skip).
std::filesystem::path SharedTestData();
#define MIXALYS_REQUIRE_TESTDATA(path)                                                    \
    do {                                                                                  \
        if (!std::filesystem::exists(path)) GTEST_SKIP() << "test data absent: " << path; \
    } while (0)

// Small fixtures kept in the repository (tests/data).
std::filesystem::path RepoTestData();

// A fresh empty folder for one test, removed at destruction.
class TTempDir {
public:
    TTempDir();
    ~TTempDir();
    TTempDir(const TTempDir&) = delete;
    TTempDir& operator=(const TTempDir&) = delete;
    const std::filesystem::path& Path() const { return m_path; }
    std::filesystem::path operator/(const std::string& name) const { return m_path / name; }

private:
    std::filesystem::path m_path;
};

// The most memory this process has held so far (its peak resident set).
std::int64_t PeakResidentBytes();

std::string ReadFileBytes(const std::filesystem::path& path);
// The names in a folder, sorted.
std::vector<std::string> FilesIn(const std::filesystem::path& folder);
void WriteFileBytes(const std::filesystem::path& path, const std::string& bytes);

}  // namespace mixalys::test
