// Preparing the program state for a new working picture.
#include "image/ImagePreparation.h"

#include "app/StrRes.h"
#include "common/NumberFormat.h"
#include "common/Rounding.h"
#include "image/ImageErrors.h"
#include "image/ImageLimits.h"
#include "image/ImageLoading.h"
#include "image/Rescale.h"

#include <utility>

namespace mixalys {

TViewFit ComputeViewFit(int imageWidth, int imageHeight, TViewSize view) {
    if (view.Width <= 0 || view.Height <= 0) return {};
    const float fx = ToSingle(static_cast<double>(imageWidth) / view.Width);
    const float fy = ToSingle(static_cast<double>(imageHeight) / view.Height);
    if (fx > fy) return {imageWidth, RoundToInt<int>(static_cast<double>(view.Height) * fx), fx};
    return {RoundToInt<int>(static_cast<double>(view.Width) * fy), imageHeight, fy};
}

std::string DescribeImageFiles(const std::string& fileName1, const std::string& fileName2) {
    if (fileName2.empty()) return fileName1.empty() ? std::string("the picture") : fileName1;
    return fileName1.empty() ? fileName2 : fileName1 + " + " + fileName2;
}

TPreparedImage PrepareImage(TBitmap24 picture, bool rescale, const std::string& description) {
    if (rescale && !picture.Empty()) {
        const TImageSize size = RescaledSize(picture.Width(), picture.Height(), RescaleSize);
        // Resampling to the same size would give the same pixels.
        if (size.Width != picture.Width() || size.Height != picture.Height())
            picture = RescaleAreaAverage(picture, size.Width, size.Height);
    }
    const int w = picture.Width(), h = picture.Height();
    if (static_cast<std::int64_t>(w) * h > MaxWorkingPixels)
        throw EImageError(Format(StrRes::ImageFileErrorFormat,
                                 {description, Format(StrRes::WorkingImageTooLargeFormat,
                                                      {w, h, static_cast<long long>(MaxWorkingPixels)})}));
    TPreparedImage prepared;
    prepared.Picture = std::move(picture);
    prepared.PixelRGB.Resize(w, h);
    prepared.PixelColours.Resize(w, h);
    prepared.ScribbleMap.Resize(w, h, 0);
    prepared.ForegroundMask.Resize(w, h, 0);
    return prepared;
}

void CommitPreparedImage(ProgramState& state, TPreparedImage&& prepared, std::optional<TViewSize> view) {
    // Everything that can fail has happened; from here on only moves.
    state.SourceBitmap = std::move(prepared.Picture);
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
    if (view) {
        const TViewFit fit = ComputeViewFit(state.ImageWidth, state.ImageHeight, *view);
        if (state.ViewBitmap) state.ViewBitmap->SetSize(fit.BufferWidth, fit.BufferHeight, 255);
        state.ZoomToFit = fit.ZoomToFit;
    }
    state.ZoomFactor = state.ZoomToFit;
}

void InitializeImage(ProgramState& state, std::optional<TViewSize> view) {
    CommitPreparedImage(state,
                        PrepareImage(state.SourceBitmap, state.RescaleImage,
                                     DescribeImageFiles(state.ImageFileName1, state.ImageFileName2)),
                        view);
}

}  // namespace mixalys
