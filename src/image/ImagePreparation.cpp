#include "image/ImagePreparation.h"

#include "common/NumberFormat.h"
#include "common/ProgramConstants.h"
#include "common/Rounding.h"
#include "common/StrRes.h"
#include "image/ImageErrors.h"
#include "image/ImageLimits.h"
#include "image/Rescale.h"

#include <algorithm>
#include <cstdint>
#include <utility>

namespace mixalys {

namespace {

// The places in a picture of width x height once it is rescaled to `size`.
// A working row is the average of the source rows it overlaps, so the rows
// that hold any of a photograph of height H are the first
// ceil(H * size.Height / height).
std::vector<TPhotographPlace> RescaledPlaces(std::vector<TPhotographPlace> places, int width, int height,
                                             TImageSize size) {
    for (TPhotographPlace& p : places) {
        p.Left = std::clamp(RescaledLength(p.Left, width, height, RescaleSize), 0, size.Width);
        // The picture's right edge stays a photograph's right edge.
        p.Right = p.Right >= width ? size.Width
                                   : std::clamp(RescaledLength(p.Right, width, height, RescaleSize), p.Left, size.Width);
        const std::int64_t rows = (static_cast<std::int64_t>(p.Height) * size.Height + height - 1) / height;
        p.Height = static_cast<int>(std::clamp<std::int64_t>(rows, 0, size.Height));
    }
    return places;
}

}  // namespace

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

TPreparedImage PrepareImage(TBitmap24 picture, std::vector<TPhotographPlace> places, bool rescale,
                            const std::string& description) {
    if (rescale && !picture.Empty()) {
        const TImageSize size = RescaledSize(picture.Width(), picture.Height(), RescaleSize);
        places = RescaledPlaces(std::move(places), picture.Width(), picture.Height(), size);
        // Resampling to the same size would give the same pixels.
        if (size.Width != picture.Width() || size.Height != picture.Height())
            picture = RescaleAreaAverage(picture, size.Width, size.Height);
    }
    const int w = picture.Width(), h = picture.Height();
    if (static_cast<std::int64_t>(w) * h > MaxWorkingPixels)
        throw EWorkingImageTooLarge(Format(StrRes::ImageFileErrorFormat,
                                           {description, Format(StrRes::WorkingImageTooLargeFormat,
                                                                {w, h, static_cast<long long>(MaxWorkingPixels)})}),
                                    description, w, h);
    TPreparedImage prepared;
    prepared.Picture = std::move(picture);
    prepared.Places = std::move(places);
    SizePixelGrids(prepared);
    return prepared;
}

void SizePixelGrids(TPreparedImage& prepared) {
    const int w = prepared.Picture.Width(), h = prepared.Picture.Height();
    prepared.PixelRGB.Resize(w, h);
    prepared.PixelColours.Resize(w, h);
    prepared.ScribbleMap.Resize(w, h, 0);
    prepared.ForegroundMask.Resize(w, h, 0);
}

}  // namespace mixalys
