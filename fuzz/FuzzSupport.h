#pragma once
// Shared by the fuzz targets: a user interface that shows nothing, Qt's
// notes silenced, and a scratch file for the readers that take a file name.

#include "common/Bitmap24.h"
#include "image/ImageLimits.h"
#include "image/ImageLoading.h"
#include "qtgui/QtGui.h"

#include <QString>
#include <QtGlobal>

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

namespace mixalys::fuzz {

// Qt warns about every damaged picture; at thousands of inputs a second that
// is only noise (and slows the run down).
inline void SilenceQt() {
    qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& text) {
        if (type == QtFatalMsg) std::fprintf(stderr, "Qt: %s\n", text.toLocal8Bit().constData());
    });
}

// One folder per process, so that parallel runs never share a file: under
// TMPDIR, else in memory (/dev/shm) where there is such a place, else /tmp.
// Removed when the process ends normally.
inline const std::filesystem::path& ScratchFolder() {
    static const std::filesystem::path folder = [] {
        namespace fs = std::filesystem;
        fs::path base;
        if (const char* tmp = std::getenv("TMPDIR"); tmp && *tmp)
            base = tmp;
        else if (std::error_code ec; fs::is_directory("/dev/shm", ec))
            base = "/dev/shm";
        else
            base = "/tmp";
        fs::path made = base / ("mixalys-fuzz-" + std::to_string(::getpid()));
        fs::create_directories(made);
        std::atexit([] {
            std::error_code ec;
            fs::remove_all(ScratchFolder(), ec);
        });
        return made;
    }();
    return folder;
}

// Writes the input to the scratch folder under a name with the given
// extension and returns that name.
inline std::filesystem::path WriteScratchFile(const std::uint8_t* data, std::size_t size, const char* extension) {
    const std::filesystem::path path = ScratchFolder() / (std::string("input") + extension);
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f || (size > 0 && std::fwrite(data, 1, size, f) != size)) {
        std::perror(path.c_str());
        std::abort();
    }
    std::fclose(f);
    return path;
}

// A decoded picture has pixels and keeps to the size limit; a file that
// gives none says why, naming the file. Nothing may throw. BMP files are read
// through the Qt GUI functions, installed as the programs install them.
inline void OpenImageFile(const std::uint8_t* data, std::size_t size, const char* extension) {
    static const bool installed = (InstallQtGui(), true);
    (void)installed;
    const std::filesystem::path path = WriteScratchFile(data, size, extension);
    const TDecodedImage decoded = MainOpenImage(path);
    if (!decoded.Picture) {
        if (decoded.Failure.Reason.empty() || decoded.Failure.Message.find(path.string()) == std::string::npos) {
            std::fprintf(stderr, "MainOpenImage gave no picture and no reason naming the %s file\n", extension);
            std::abort();
        }
        return;
    }
    const TBitmap24& picture = *decoded.Picture;
    const std::int64_t pixels = std::int64_t{picture.Width()} * picture.Height();
    if (picture.Width() <= 0 || picture.Height() <= 0 || pixels > MaxDecodedPixels) {
        std::fprintf(stderr, "decoded a %d x %d picture\n", picture.Width(), picture.Height());
        std::abort();
    }
}

}  // namespace mixalys::fuzz
