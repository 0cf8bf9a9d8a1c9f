// Decoding by file type and composing the chosen files into the working picture.
#include "image/ImageLoading.h"

#include "analysis/ColourSpaces.h"
#include "app/StrRes.h"
#include "common/NumberFormat.h"
#include "common/ParallelTasks.h"
#include "image/DecoderSupport.h"
#include "image/Decoders.h"
#include "image/ImageErrors.h"
#include "image/ImageLimits.h"
#include "image/ImagePreparation.h"
#include "image/Rescale.h"
#include "image/Tiff.h"

#include <algorithm>
#include <cctype>
#include <condition_variable>
#include <cstring>
#include <exception>
#include <mutex>
#include <thread>
#include <cerrno>
#include <cstdio>

namespace mixalys {

TImageFileKind ImageKindOfFileName(const std::filesystem::path& fileName) {
    const std::string name = fileName.filename().string();
    const std::size_t dot = name.rfind('.');
    if (dot == std::string::npos) return TImageFileKind::Unknown;
    std::string ext = name.substr(dot);
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::toupper(c); });
    if (ext == ".BMP") return TImageFileKind::Bmp;
    if (ext == ".PNG") return TImageFileKind::Png;
    if (ext == ".TIF" || ext == ".TIFF") return TImageFileKind::Tiff;
    if (ext == ".JPG" || ext == ".JPEG") return TImageFileKind::Jpeg;
    return TImageFileKind::Unknown;
}

namespace {

// A TIFF holds at most 8 bytes per pixel; a file much larger than the largest
// picture we accept cannot be one we could open.
constexpr std::int64_t MaxTiffFileBytes = MaxDecodedPixels * 8 + (64 << 20);

std::vector<std::uint8_t> ReadWholeFile(const std::filesystem::path& fileName) {
    const detail::TFilePtr file = detail::OpenImageFile(fileName);
    std::error_code ec;
    const auto size = std::filesystem::file_size(fileName, ec);
    if (ec) detail::ThrowImageError(fileName, Format(StrRes::CannotOpenImageFormat, {ec.message()}));
    if (static_cast<std::int64_t>(size) > MaxTiffFileBytes)
        detail::ThrowImageError(fileName, Format(StrRes::ImageFileTooLargeFormat, {static_cast<long long>(size)}));
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size));
    if (std::fread(bytes.data(), 1, bytes.size(), file.get()) != bytes.size())
        detail::ThrowImageError(fileName, Format(StrRes::CannotOpenImageFormat, {std::strerror(errno)}));
    return bytes;
}

std::optional<TBitmap24> OpenTiff(const std::filesystem::path& fileName, IUserInterface& ui) {
    const std::vector<std::uint8_t> bytes = ReadWholeFile(fileName);
    TTiffImage tiff(ui);
    if (!tiff.LoadFromStream(bytes)) {
        if (tiff.TooLarge) detail::CheckDecodedSize(fileName, tiff.width, tiff.height);
        return std::nullopt;
    }
    const std::size_t needed = static_cast<std::size_t>(tiff.width) * static_cast<std::size_t>(tiff.height) * 3;
    if (tiff.SamplesPerPixel != 3 || tiff.BitPerSample.empty() || tiff.BitPerSample[0] != 8 ||
        tiff.theStream.size() < needed) {
        ui.ShowMessage(TMessageKind::Error, TMessageButton::Close, StrRes::CouldNotLoadTiff);
        return std::nullopt;
    }
    TBitmap24 picture(tiff.width, tiff.height);
    std::copy_n(tiff.theStream.data(), needed, picture.Data());
    return picture;
}

// Composes `second` to the right of `first`: top edges aligned, white where
// neither picture lies.
TBitmap24 PlaceSideBySide(const TBitmap24& first, const TBitmap24& second, const std::filesystem::path& secondName) {
    const std::int64_t width = static_cast<std::int64_t>(first.Width()) + second.Width();
    const std::int64_t height = std::max(first.Height(), second.Height());
    if (width * height > MaxDecodedPixels)
        detail::ThrowImageError(secondName, Format(StrRes::ComposedImageTooLargeFormat,
                                                   {static_cast<long long>(width), static_cast<long long>(height),
                                                    static_cast<long long>(MaxDecodedPixels)}));
    TBitmap24 result(static_cast<int>(width), static_cast<int>(height), 255);
    for (int y = 0; y < first.Height(); ++y) std::copy_n(first.ScanLine(y), first.RowBytes(), result.ScanLine(y));
    for (int y = 0; y < second.Height(); ++y)
        std::copy_n(second.ScanLine(y), second.RowBytes(), result.ScanLine(y) + first.RowBytes());
    return result;
}

// Opens a JPEG with rescaling in two threads: this one decodes while a
// worker reduces each row to the working size and converts every finished
// working row into the pixel grids. The full-size photograph is never held
// whole, and the result equals decoding, rescaling and converting one after
// the other, since each stage sees the same rows in the same order.
class TPipelinedOpenSink : public IRowSink {
public:
    explicit TPipelinedOpenSink(std::int32_t colourSpace) : m_colourSpace(colourSpace) {}
    ~TPipelinedOpenSink() override { Stop(); }
    TPipelinedOpenSink(const TPipelinedOpenSink&) = delete;
    TPipelinedOpenSink& operator=(const TPipelinedOpenSink&) = delete;

    void Begin(int width, int height) override {
        m_width = width;
        m_height = height;
        m_rowBytes = static_cast<std::size_t>(width) * 3;
        if (!InnerThreadsAllowed()) {
            Prepare();  // every row is then taken as it comes
            return;
        }
        // The worker sets up the working picture and its grids while the
        // first rows are decoded into the ring.
        m_ring.resize(m_rowBytes * kSlots);
        m_worker = std::thread(&TPipelinedOpenSink::Work, this);
    }

    std::uint8_t* RowTarget(int y) override {
        if (!m_worker.joinable()) return nullptr;
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, [&] { return y - m_consumed < kSlots || m_error; });
        if (m_error) std::rethrow_exception(m_error);
        return Slot(y);
    }

    void Row(int y, const std::uint8_t* bgr) override {
        if (!m_worker.joinable()) {
            TakeRow(bgr);
            return;
        }
        {
            std::lock_guard lock(m_mutex);
            m_produced = y + 1;
        }
        if (m_produced % kBatch == 0 || m_produced == m_height) m_changed.notify_all();
    }

    // Waits for the worker and hands over the picture with its grids filled.
    TPreparedImage Finish() {
        if (m_worker.joinable()) m_worker.join();
        if (m_error) std::rethrow_exception(m_error);
        return std::move(m_prepared);
    }

private:
    static constexpr int kSlots = 256;  // rows in flight between the threads
    static constexpr int kBatch = 8;

    std::uint8_t* Slot(int y) { return m_ring.data() + static_cast<std::size_t>(y % kSlots) * m_rowBytes; }

    void Prepare() {
        const TImageSize size = RescaledSize(m_width, m_height, RescaleSize);
        m_prepared.Picture.SetSize(size.Width, size.Height);
        m_prepared.PixelRGB.Resize(size.Width, size.Height);
        m_prepared.PixelColours.Resize(size.Width, size.Height);
        m_prepared.ScribbleMap.Resize(size.Width, size.Height, 0);
        m_prepared.ForegroundMask.Resize(size.Width, size.Height, 0);
        m_rescaler.emplace(m_width, m_height, m_prepared.Picture);
    }

    // Reduces one decoded row and converts the working rows it completes.
    void TakeRow(const std::uint8_t* bgr) {
        m_rescaler->PushRow(bgr);
        const int done = m_rescaler->RowsDone();
        if (done > m_converted) {
            ConvertPixelRows(m_prepared.Picture, m_colourSpace, m_prepared.PixelRGB, m_prepared.PixelColours,
                             m_converted, done);
            m_converted = done;
        }
    }

    void Work() {
        try {
            Prepare();
            int row = 0;
            while (row < m_height) {
                int available;
                {
                    std::unique_lock lock(m_mutex);
                    m_changed.wait(lock, [&] { return m_produced > row || m_stop; });
                    if (m_stop) return;
                    available = m_produced;
                }
                for (; row < available; ++row) TakeRow(Slot(row));
                {
                    std::lock_guard lock(m_mutex);
                    m_consumed = row;
                }
                m_changed.notify_all();
            }
        } catch (...) {
            std::lock_guard lock(m_mutex);
            m_error = std::current_exception();
            m_changed.notify_all();
        }
    }

    // Ends the worker early when decoding failed.
    void Stop() {
        if (!m_worker.joinable()) return;
        {
            std::lock_guard lock(m_mutex);
            m_stop = true;
        }
        m_changed.notify_all();
        m_worker.join();
    }

    std::int32_t m_colourSpace;
    TPreparedImage m_prepared;
    std::optional<TAreaRescaler> m_rescaler;
    std::size_t m_rowBytes = 0;
    int m_width = 0;
    int m_height = 0;
    int m_converted = 0;  // working rows already converted
    std::vector<std::uint8_t, TBufferAllocator<std::uint8_t>> m_ring;
    std::thread m_worker;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    int m_produced = 0;  // rows the decoder has delivered
    int m_consumed = 0;  // rows the worker has taken
    bool m_stop = false;
    std::exception_ptr m_error;
};


}  // namespace

std::string AbsoluteFileName(const std::filesystem::path& fileName) {
    std::error_code ec;
    const auto absolute = std::filesystem::absolute(fileName, ec);
    return (ec ? fileName : absolute).lexically_normal().string();
}

std::optional<TBitmap24> MainOpenImage(const std::filesystem::path& fileName, IUserInterface& ui) {
    switch (ImageKindOfFileName(fileName)) {
        case TImageFileKind::Bmp:
            return DecodeBmpFile(fileName);
        case TImageFileKind::Png:
            return DecodePngFile(fileName);
        case TImageFileKind::Jpeg:
            return DecodeJpegFile(fileName);
        case TImageFileKind::Tiff:
            return OpenTiff(fileName, ui);
        case TImageFileKind::Unknown:
            break;
    }
    return std::nullopt;
}

void OpenImages(ProgramState& state, const std::vector<std::filesystem::path>& fileNames, IUserInterface& ui,
                std::optional<TViewSize> view) {
    const std::size_t taken = std::min<std::size_t>(fileNames.size(), 2);
    std::optional<TBitmap24> working;  // empty while it is still the state's picture
    std::string name1 = state.ImageFileName1, name2 = state.ImageFileName2;

    if (taken == 1 && state.RescaleImage && ImageKindOfFileName(fileNames[0]) == TImageFileKind::Jpeg) {
        TPipelinedOpenSink sink(state.ColourSpace);
        DecodeJpegFile(fileNames[0], sink);
        TPreparedImage prepared = sink.Finish();
        state.ImageFileName1 = AbsoluteFileName(fileNames[0]);
        state.ImageFileName2.clear();
        CommitPreparedImage(state, std::move(prepared), view);
        return;
    }
    {
        for (std::size_t i = 0; i < taken; ++i) {
            std::optional<TBitmap24> decoded = MainOpenImage(fileNames[i], ui);
            if (!decoded) continue;
            if (i == 0) {
                working = std::move(*decoded);
                name1 = AbsoluteFileName(fileNames[0]);
                name2.clear();
            } else {
                working = PlaceSideBySide(working ? *working : state.SourceBitmap, *decoded, fileNames[i]);
                name2 = AbsoluteFileName(fileNames[i]);
            }
        }
    }

    TPreparedImage prepared = PrepareImage(working ? std::move(*working) : state.SourceBitmap,
                                           state.RescaleImage, DescribeImageFiles(name1, name2));
    state.ImageFileName1 = std::move(name1);
    state.ImageFileName2 = std::move(name2);
    CommitPreparedImage(state, std::move(prepared), view);
    GetPixelsFromImage(state);
}

}  // namespace mixalys
