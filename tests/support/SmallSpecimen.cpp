/*
 * Paints the band photograph, builds a stroke map that fits it and saves stroke maps as pictures.
 * Photograph and strokes share the kBandWidth x kBandHeight grid, so moving the band means moving
 * the columns in BandStrokes too. Both writers throw when Qt cannot save.
 */
#include "support/SmallSpecimen.h"

#include <QColor>
#include <QImage>
#include <QString>

#include <stdexcept>

namespace mixalys::test {

void WriteBandPhotograph(const std::filesystem::path& file, std::uint8_t red, std::uint8_t green, std::uint8_t blue) {
    QImage photo(kBandWidth, kBandHeight, QImage::Format_RGB888);
    photo.fill(QColor(200, 200, 200));
    for (int y = 0; y < kBandHeight; ++y)
        for (int x = 16; x < 24; ++x) photo.setPixelColor(x, y, QColor(red, green, blue));
    if (!photo.save(QString::fromStdString(file.string()))) throw std::runtime_error("cannot write " + file.string());
}

T2DIntegerArray BandStrokes(int shift, int photographs) {
    T2DIntegerArray strokes(kBandWidth * photographs, kBandHeight, 0);
    for (int p = 0; p < photographs; ++p)
        for (int y = 5; y < 25; ++y) {
            const int left = p * kBandWidth;
            // The band covers columns 16 to 23, so the gum stroke stays on it for shifts from -3
            // to 4. In a second photograph, unshifted, it lies at 40 + 19 = 59.
            strokes(left + 19 + shift, y) = 1;
            strokes(left + 3, y) = 2;
            strokes(left + 36, y) = 2;
        }
    return strokes;
}

void WriteScribblesOfAnotherProgram(const std::filesystem::path& file, const T2DIntegerArray& strokes) {
    QImage picture(strokes.Width(), strokes.Height(), QImage::Format_ARGB32);
    picture.fill(Qt::transparent);
    for (int y = 0; y < strokes.Height(); ++y)
        for (int x = 0; x < strokes.Width(); ++x)
            if (strokes(x, y)) picture.setPixel(x, y, strokes(x, y) == 1 ? qRgba(255, 255, 0, 255) : qRgba(255, 0, 0, 255));
    // Uncompressed: surely not the bytes of the program's own writer.
    if (!picture.save(QString::fromStdString(file.string()), "PNG", 0))
        throw std::runtime_error("cannot write " + file.string());
}

}  // namespace mixalys::test
