/*
 * Gives tests their scratch folders, fixture paths, whole-file reads and writes, a peak memory
 * figure and a way to look inside PDFs. The PDF helpers build on one another: page count and text
 * both go through RunPdfTool, which turns every failure into an empty optional, and each then maps
 * that to its own fallback value.
 */
#include "support/TestSupport.h"

#include <algorithm>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>

#include <QProcess>
#include <QStandardPaths>
#include <QStringList>

#include <sys/resource.h>

namespace mixalys::test {

std::filesystem::path SharedTestData() {
    // Built without looking at the disk; the exists check in MIXALYS_REQUIRE_TESTDATA is what
    // makes a test skip.
    return std::filesystem::path(MIXALYS_SOURCE_DIR) / ".." / "shared" / "testdata";
}

std::filesystem::path RepoTestData() { return std::filesystem::path(MIXALYS_SOURCE_DIR) / "tests" / "data"; }

TTempDir::TTempDir() {
    std::random_device rd;
    for (int attempt = 0; attempt < 100; ++attempt) {
        auto candidate = std::filesystem::temp_directory_path() / ("mixalys-test-" + std::to_string(rd()));
        // True only when this call made the folder, so a name already taken leads to another
        // random number and two tests never share a folder.
        if (std::filesystem::create_directory(candidate)) {
            m_path = candidate;
            return;
        }
    }
    throw std::runtime_error("cannot create a temporary folder");
}

TTempDir::~TTempDir() {
    // The error_code overloads keep filesystem errors from throwing out of the destructor.
    std::error_code ec;
    // Restore write permission on anything a test made read-only, then remove.
    for (auto it = std::filesystem::recursive_directory_iterator(m_path, ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec))
        std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::add, ec);
    // The walk yields only what lies below m_path, and removing entries needs write permission on
    // the folder holding them.
    std::filesystem::permissions(m_path, std::filesystem::perms::owner_all, std::filesystem::perm_options::add, ec);
    std::filesystem::remove_all(m_path, ec);
}

std::int64_t PeakResidentBytes() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<std::int64_t>(usage.ru_maxrss) * 1024;  // kilobytes on Linux
}

std::vector<std::string> FilesIn(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) names.push_back(entry.path().filename().string());
    // Directory iteration has no specified order, so sorting lets tests compare against a fixed
    // list.
    std::sort(names.begin(), names.end());
    return names;
}

std::string ReadFileBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + path.string());
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

void WriteFileBytes(const std::filesystem::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out) throw std::runtime_error("cannot write " + path.string());
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::optional<std::string> RunPdfTool(const std::string& tool, const std::vector<std::string>& args) {
    const QString program = QStandardPaths::findExecutable(QString::fromStdString(tool));
    if (program.isEmpty()) return std::nullopt;
    QStringList list;
    for (const auto& a : args) list << QString::fromStdString(a);
    QProcess process;
    process.start(program, list);
    // Waits at most 60 seconds; the exit code means something only after a normal exit.
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return std::nullopt;
    return process.readAllStandardOutput().toStdString();
}

bool PdfToolsInstalled() {
    return !QStandardPaths::findExecutable("pdfinfo").isEmpty() && !QStandardPaths::findExecutable("pdftotext").isEmpty();
}

int PdfPageCount(const std::filesystem::path& pdf) {
    const auto info = RunPdfTool("pdfinfo", {pdf.string()});
    if (!info) return -1;
    // The leading newline ties the match to a line start, and 7 is the length of the pattern:
    // "\nPages:   12" leaves "   12", which stoi reads as 12.
    const std::size_t at = info->find("\nPages:");
    return at == std::string::npos ? -1 : std::stoi(info->substr(at + 7));
}

std::string PdfText(const std::filesystem::path& pdf, int first, int last) {
    std::vector<std::string> args;
    if (first > 0) args.insert(args.end(), {"-f", std::to_string(first)});
    if (last > 0) args.insert(args.end(), {"-l", std::to_string(last)});
    // The final "-" sends the text to standard output, where RunPdfTool collects it. Pages 2 to 3
    // give: -f 2 -l 3 file -.
    args.insert(args.end(), {pdf.string(), "-"});
    return RunPdfTool("pdftotext", args).value_or("");
}

}  // namespace mixalys::test
