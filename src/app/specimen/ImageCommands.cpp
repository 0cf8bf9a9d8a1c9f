// The open command and the commands that prepare and convert the working picture.
#include "app/specimen/ImageCommands.h"

#include "analysis/ColourSpaces.h"
#include "common/NumberFormat.h"
#include "common/ParallelTasks.h"
#include "common/StrRes.h"
#include "image/Decoders.h"
#include "image/ImageLoading.h"
#include "image/Orientation.h"
#include "image/Rescale.h"

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <exception>
#include <mutex>
#include <stdexcept>
#include <thread>

namespace mixalys {

namespace {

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

    int SourceWidth() const { return m_width; }
    int SourceHeight() const { return m_height; }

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
        SizePixelGrids(m_prepared);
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

// How the photograph `file` opens: turned upright when the user asked for
// that and its camera stored a turn.
TOpenedPhotograph PhotographOf(const std::filesystem::path& file, int storedOrientation, bool turnUpright) {
    return {storedOrientation, turnUpright && storedOrientation != 1, ReadPhotographFacts(file)};
}

// Photograph pixels per working pixel, from the sizes before and after rescaling.
void SetPhotographScale(ProgramState& state, int photographWidth, int photographHeight) {
    state.PhotographPixelsPerWorkingX = static_cast<double>(photographWidth) / state.ImageWidth;
    state.PhotographPixelsPerWorkingY = static_cast<double>(photographHeight) / state.ImageHeight;
}

}  // namespace

TOpenReport OpenImages(ProgramState& state, const std::vector<std::filesystem::path>& fileNames,
                       std::optional<TViewSize> view) {
    TOpenReport report;
    for (const auto& name : fileNames) report.push_back({name, false, {}});
    for (std::size_t i = 2; i < report.size(); ++i)
        report[i].Failure = ImageFailure(report[i].Name, StrRes::ImageBeyondTwoNotOpened);
    const std::size_t taken = std::min<std::size_t>(fileNames.size(), 2);

    // The rows stream from the decoder, so a photograph to be turned takes the road below.
    if (fileNames.size() == 1 && state.RescaleImage && ImageKindOfFileName(fileNames[0]) == TImageFileKind::Jpeg &&
        (!state.TurnUpright || StoredOrientation(fileNames[0]) == 1)) {
        TPipelinedOpenSink sink(state.ColourSpace);
        if (std::optional<TImageFailure> failure = DecodeJpegFile(fileNames[0], sink)) {
            report[0].Failure = std::move(*failure);
            return report;
        }
        TPreparedImage prepared = sink.Finish();
        state.ImageFileName1 = AbsoluteFileName(fileNames[0]);
        state.ImageFileName2.clear();
        CommitPreparedImage(state, std::move(prepared), view);
        state.Photographs = {PhotographOf(fileNames[0], StoredOrientation(fileNames[0]), false)};
        SetPhotographScale(state, sink.SourceWidth(), sink.SourceHeight());
        report[0].Used = true;
        return report;
    }

    std::optional<TBitmap24> working;  // empty while it is still the state's picture
    std::string name1 = state.ImageFileName1, name2 = state.ImageFileName2;
    std::vector<TPhotographPlace> places;  // none for one photograph
    std::vector<TOpenedPhotograph> photographs = state.Photographs;  // as the names: the first, the second
    for (std::size_t i = 0; i < taken; ++i) {
        int orientation = 1;
        TDecodedImage decoded = MainOpenImage(fileNames[i], state.TurnUpright, orientation);
        std::vector<TPhotographPlace> sides;
        if (decoded.Picture && i == 1) {
            const TBitmap24& left = working ? *working : state.SourceBitmap;
            const int leftWidth = left.Width();
            // Beside no picture at all, the second is the only photograph.
            if (leftWidth > 0)
                sides = {{0, leftWidth, left.Height()},
                         {leftWidth, leftWidth + decoded.Picture->Width(), decoded.Picture->Height()}};
            TDecodedImage composed = PlaceSideBySide(left, *decoded.Picture, fileNames[i]);
            decoded = std::move(composed);
        }
        if (!decoded.Picture) {
            report[i].Failure = std::move(decoded.Failure);
            continue;
        }
        working = std::move(*decoded.Picture);
        if (i == 0) {
            name1 = AbsoluteFileName(fileNames[0]);
            name2.clear();
            photographs.clear();
        } else {
            name2 = AbsoluteFileName(fileNames[i]);
            places = std::move(sides);
            photographs.resize(1);
        }
        photographs.push_back(PhotographOf(fileNames[i], orientation, state.TurnUpright));
        report[i].Used = true;
    }

    // Nothing usable: the picture, strokes and results the user had stay.
    if (!working) return report;
    const int photographWidth = working->Width(), photographHeight = working->Height();
    TPreparedImage prepared =
        PrepareImage(std::move(*working), std::move(places), state.RescaleImage, DescribeImageFiles(name1, name2));
    state.ImageFileName1 = std::move(name1);
    state.ImageFileName2 = std::move(name2);
    CommitPreparedImage(state, std::move(prepared), view);
    state.Photographs = std::move(photographs);
    SetPhotographScale(state, photographWidth, photographHeight);
    GetPixelsFromImage(state);
    return report;
}

void CommitPreparedImage(ProgramState& state, TPreparedImage&& prepared, std::optional<TViewSize> view) {
    // Everything that can fail has happened; from here on only moves.
    state.SourceBitmap = std::move(prepared.Picture);
    state.PhotographPlaces = std::move(prepared.Places);
    state.ImageWidth = state.SourceBitmap.Width();
    state.ImageHeight = state.SourceBitmap.Height();
    state.ImageSizeCaption =
        Format(StrRes::ImageSizeFormat, {state.ImageWidth, state.ImageHeight,
                                         std::filesystem::path(state.ImageFileName1).filename().string(),
                                         std::filesystem::path(state.ImageFileName2).filename().string()});
    state.PixelRGB = std::move(prepared.PixelRGB);
    state.PixelColours = std::move(prepared.PixelColours);
    state.ScribbleMap = std::move(prepared.ScribbleMap);
    state.ForegroundMask = std::move(prepared.ForegroundMask);
    ++state.PictureSerial;
    ++state.ScribbleSerial;
    ++state.MaskSerial;
    if (view) FitView(state, *view);
    state.ZoomFactor = state.ZoomToFit;
}

void FitView(ProgramState& state, TViewSize view) {
    const TViewFit fit = ComputeViewFit(state.ImageWidth, state.ImageHeight, view);
    if (state.ViewBitmap) state.ViewBitmap->SetSize(fit.BufferWidth, fit.BufferHeight, 255);
    state.ZoomToFit = fit.ZoomToFit;
    state.ZoomFactor = state.ZoomToFit;
}

void InitializeImage(ProgramState& state, std::optional<TViewSize> view) {
    const double photographWidth = state.PhotographPixelsPerWorkingX * state.SourceBitmap.Width();
    const double photographHeight = state.PhotographPixelsPerWorkingY * state.SourceBitmap.Height();
    CommitPreparedImage(state,
                        PrepareImage(state.SourceBitmap, state.PhotographPlaces, state.RescaleImage,
                                     DescribeImageFiles(state.ImageFileName1, state.ImageFileName2)),
                        view);
    if (state.ImageWidth > 0 && state.ImageHeight > 0) {
        state.PhotographPixelsPerWorkingX = photographWidth / state.ImageWidth;
        state.PhotographPixelsPerWorkingY = photographHeight / state.ImageHeight;
    }
}

void GetPixelsFromImage(ProgramState& state) {
    const int w = state.ImageWidth;
    const int h = state.ImageHeight;
    if (state.SourceBitmap.Width() != w || state.SourceBitmap.Height() != h)
        throw std::logic_error("the picture does not have the working image's size");
    ConvertPixels(state.SourceBitmap, state.ColourSpace, state.PixelRGB, state.PixelColours);
}

void ChangeColourSpace(ProgramState& state, std::int32_t index) {
    // A conversion that fails leaves the pixels in the old space, and so
    // the space itself.
    const std::int32_t previous = state.ColourSpace;
    state.ColourSpace = index;
    try {
        GetPixelsFromImage(state);
    } catch (...) {
        state.ColourSpace = previous;
        throw;
    }
}

}  // namespace mixalys
