#include "common/AtomicFile.h"

#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <random>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

namespace mixalys {

TAtomicFile::TAtomicFile(std::filesystem::path target) : m_target(std::move(target)) {
    std::filesystem::path folder = m_target.parent_path();
    if (folder.empty()) folder = ".";
    // A fresh name beside the target, created exclusively with the usual
    // permissions (the process's umask applies as for any new file).
    static std::atomic<unsigned> counter{0};
    std::random_device random;
    int fd = -1;
    int err = 0;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        char suffix[32];
        std::snprintf(suffix, sizeof suffix, ".tmp-%08x%04x", random(), counter++ & 0xffffu);
        const std::filesystem::path candidate = folder / ("." + m_target.filename().string() + suffix);
        fd = ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        err = errno;
        if (fd >= 0) m_temporary = candidate;
        else if (err != EEXIST) break;
    }
    if (fd < 0) throw EFileError(m_target, std::strerror(err));
    m_stream = ::fdopen(fd, "wb");
    if (!m_stream) {
        err = errno;
        ::close(fd);
        std::filesystem::remove(m_temporary);
        throw EFileError(m_target, std::strerror(err));
    }
}

TAtomicFile::~TAtomicFile() {
    if (m_stream) std::fclose(m_stream);
    if (!m_committed && !m_temporary.empty()) {
        std::error_code ec;
        std::filesystem::remove(m_temporary, ec);
    }
}

void TAtomicFile::Write(const void* data, std::size_t size) {
    if (size != 0 && std::fwrite(data, 1, size, m_stream) != size) throw EFileError(m_target, std::strerror(errno));
}

void TAtomicFile::Commit() {
    std::FILE* stream = m_stream;
    m_stream = nullptr;
    const bool flushed = std::fflush(stream) == 0 && ::fsync(::fileno(stream)) == 0;
    const int flushErr = errno;
    if (std::fclose(stream) != 0 || !flushed) throw EFileError(m_target, std::strerror(flushed ? errno : flushErr));
    std::error_code ec;
    std::filesystem::rename(m_temporary, m_target, ec);
    if (ec) throw EFileError(m_target, ec.message());
    m_committed = true;
}

}  // namespace mixalys
