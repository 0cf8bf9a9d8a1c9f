#pragma once
// Helpers shared by the tests.

#include <cstdint>
#include <filesystem>
#include <optional>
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

// What a PDF holds, read back with poppler's tools (poppler-utils): the
// standard output of `tool` (pdfinfo, pdftotext, pdfimages) run with
// `args`, or nothing when the tool is not installed or fails.
std::optional<std::string> RunPdfTool(const std::string& tool, const std::vector<std::string>& args);
bool PdfToolsInstalled();
#define MIXALYS_REQUIRE_PDF_TOOLS()                                                                   \
    do {                                                                                              \
        if (!::mixalys::test::PdfToolsInstalled())                                                    \
            GTEST_SKIP() << "poppler's pdfinfo and pdftotext are not installed (poppler-utils)"; \
    } while (0)
// The number of pages pdfinfo counts; -1 when it cannot read the file.
int PdfPageCount(const std::filesystem::path& pdf);
// The text of pages first .. last (all when 0) as pdftotext gives it.
std::string PdfText(const std::filesystem::path& pdf, int first = 0, int last = 0);

}  // namespace mixalys::test
