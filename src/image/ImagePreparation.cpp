#include "image/ImagePreparation.h"

#include "common/NumberFormat.h"
#include "common/ProgramConstants.h"
#include "common/Rounding.h"
#include "common/StrRes.h"
#include "image/ImageErrors.h"
#include "image/ImageLimits.h"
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
        throw EWorkingImageTooLarge(Format(StrRes::ImageFileErrorFormat,
                                           {description, Format(StrRes::WorkingImageTooLargeFormat,
                                                                {w, h, static_cast<long long>(MaxWorkingPixels)})}),
                                    description, w, h);
    TPreparedImage prepared;
    prepared.Picture = std::move(picture);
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
