#include "analysis/ResultsGraph.h"

#include "common/ProgramConstants.h"
#include "common/StrRes.h"
#include "common/NumberFormat.h"
#include "common/Rounding.h"

#include <QCoreApplication>
#include <QFont>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPen>
#include <QPoint>
#include <QString>

#include <algorithm>
#include <array>
#include <cmath>
#include <new>
#include <string>
#include <vector>

namespace mixalys {

namespace {

// The logical coordinate system.
constexpr double kLogicalWidth = 12000.0;
constexpr double kLogicalHeight = 10000.0;
constexpr double kLogicalLeft = -100.0;
constexpr double kLogicalTop = 9800.0;

// Text heights in logical units (400 and 800 points at 96 dots per inch).
constexpr double kLabelHeight = 533.0;
constexpr double kTitleHeight = 1067.0;

constexpr QRgb kWhite = qRgb(255, 255, 255);
constexpr QRgb kBlack = qRgb(0, 0, 0);
constexpr QRgb kGrey = qRgb(128, 128, 128);
constexpr QRgb kRed = qRgb(255, 0, 0);
// The band between k and k + 1 spreads has colour kBandColours[k + 3].
constexpr std::array<QRgb, 6> kBandColours = {qRgb(128, 255, 255), qRgb(128, 255, 192), qRgb(128, 255, 128),
                                              qRgb(192, 255, 128), qRgb(255, 255, 128), qRgb(255, 128, 128)};

std::int32_t Round32(double v) { return RoundToInt<std::int32_t>(v); }

// A painter that takes logical coordinates. Points are mapped to whole device
// pixels before drawing, without antialiasing, so that every picture is the
// same pixel for pixel.
class TGraphCanvas {
public:
    explicit TGraphCanvas(QImage& image)
        : m_painter(&image),
          m_width(image.width()),
          m_height(image.height()),
          m_canDrawText(qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr) {
        m_painter.setRenderHint(QPainter::Antialiasing, false);
        m_painter.setRenderHint(QPainter::TextAntialiasing, false);
    }

    void FillPolygon(const std::vector<QPoint>& points, QRgb colour) {
        const std::vector<QPoint> device = Device(points);
        m_painter.setPen(Qt::NoPen);
        m_painter.setBrush(QColor(colour));
        m_painter.drawPolygon(device.data(), static_cast<int>(device.size()));
    }

    void Polyline(const std::vector<QPoint>& points, QRgb colour) {
        const std::vector<QPoint> device = Device(points);
        SetLinePen(colour);
        m_painter.drawPolyline(device.data(), static_cast<int>(device.size()));
    }

    // Text with its top-left corner at the logical point (x, y).
    void Text(std::int32_t x, std::int32_t y, const std::string& text, double height, QRgb colour) {
        if (!m_canDrawText) return;
        SetFont(height);
        const QPoint p = Device(QPoint(x, y));
        m_painter.setPen(QColor(colour));
        m_painter.drawText(p.x(), p.y() + m_painter.fontMetrics().ascent(), QString::fromStdString(text));
    }

    // The text's width in logical units.
    std::int32_t TextWidth(const std::string& text, double height) {
        if (!m_canDrawText) return 0;
        SetFont(height);
        const int pixels = m_painter.fontMetrics().horizontalAdvance(QString::fromStdString(text));
        return Round32(pixels * kLogicalWidth / m_width);
    }

private:
    QPoint Device(const QPoint& p) const {
        return QPoint(Round32((p.x() - kLogicalLeft) * m_width / kLogicalWidth),
                      Round32((kLogicalTop - p.y()) * m_height / kLogicalHeight));
    }

    std::vector<QPoint> Device(const std::vector<QPoint>& points) const {
        std::vector<QPoint> device;
        device.reserve(points.size());
        for (const QPoint& p : points) device.push_back(Device(p));
        return device;
    }

    void SetLinePen(QRgb colour) {
        QPen pen{QColor(colour)};
        pen.setWidth(1);
        pen.setCosmetic(true);
        m_painter.setPen(pen);
        m_painter.setBrush(Qt::NoBrush);
    }

    void SetFont(double height) {
        QFont font = m_painter.font();
        font.setPixelSize(std::max(1, static_cast<int>(Round32(height * m_height / kLogicalHeight))));
        font.setStyleStrategy(QFont::NoAntialias);
        m_painter.setFont(font);
    }

    QPainter m_painter;
    int m_width;
    int m_height;
    bool m_canDrawText;
};

void PaintEmptyState(TGraphCanvas& canvas) {
    canvas.Text(500, 5500, StrRes::GraphNoCalibrationData, kTitleHeight, kGrey);
}

// False when the gum's points cannot be scaled: nothing is drawn then.
bool PaintFullCycleRange(TGraphCanvas& canvas, const TGumCalibrationData& gum, std::int32_t curCycle,
                         float curValue) {
    const std::size_t count = gum.cycles.size();
    if (count == 0 || gum.means.size() != count || gum.stdevs.size() != count) return false;

    std::int32_t maxC = 0;
    double lo = gum.means[0] - 3.0 * gum.stdevs[0];
    double hi = gum.means[0] + 3.0 * gum.stdevs[0];
    for (std::size_t i = 0; i < count; ++i) {
        maxC = std::max(maxC, gum.cycles[i]);
        const double low = gum.means[i] - 3.0 * gum.stdevs[i];
        const double high = gum.means[i] + 3.0 * gum.stdevs[i];
        if (low < lo) lo = low;
        if (high > hi) hi = high;
    }
    if (maxC <= 0) return false;
    const float sx = ToSingle(12000.0 / (maxC * 1.1));
    const float sy = ToSingle(9500.0 / (hi - lo));
    if (!std::isfinite(sy)) return false;

    // The value 0 lies on the horizontal axis; lo is not subtracted.
    auto px = [sx](std::int32_t cycles) { return Round32(cycles * static_cast<double>(sx)); };
    auto py = [sy](double value) { return Round32(value * sy); };

    for (const int a : {-3, -2, -1, 1, 2, 3}) {
        const int inner = a > 0 ? a - 1 : a + 1;
        std::vector<QPoint> band;
        band.reserve(2 * count);
        for (std::size_t i = 0; i < count; ++i)
            band.emplace_back(px(gum.cycles[i]), py(a * static_cast<double>(gum.stdevs[i]) + gum.means[i]));
        for (std::size_t i = count; i-- > 0;)
            band.emplace_back(px(gum.cycles[i]), py(inner * static_cast<double>(gum.stdevs[i]) + gum.means[i]));
        canvas.FillPolygon(band, kBandColours[static_cast<std::size_t>(std::min(a, inner) + 3)]);
    }

    std::vector<QPoint> curve;
    curve.reserve(count);
    for (std::size_t i = 0; i < count; ++i) curve.emplace_back(px(gum.cycles[i]), py(gum.means[i]));
    canvas.Polyline(curve, kBlack);

    canvas.Polyline({{12000, 0}, {0, 0}, {0, 10000}}, kGrey);
    for (std::size_t i = 0; i < count; ++i) {
        const std::int32_t x = px(gum.cycles[i]);
        canvas.Polyline({{x, 0}, {x, 9800}}, kGrey);
        canvas.Text(x, 9800, std::to_string(gum.cycles[i]), kLabelHeight, kGrey);
    }

    if (curCycle >= 0 && !std::isnan(curValue)) {
        const std::int32_t x = px(curCycle);
        const std::int32_t y = py(curValue);
        canvas.Polyline({{x, 0}, {x, y}, {0, y}}, kRed);
    }
    return true;
}

// The normal density at z = u / 20, peak 9000.
std::int32_t GaussY(int u) { return Round32(ToSingle(9000.0 * std::exp(-(static_cast<double>(u) * u) / 800.0))); }

void PaintGaussCurve(TGraphCanvas& canvas, std::int32_t curCycle, float zscore) {
    for (int a = -3; a <= 2; ++a) {
        std::vector<QPoint> band;
        band.reserve(23);
        band.emplace_back(6000 + 2000 * a, 0);
        for (int u = 20 * a; u <= 20 * a + 20; ++u) band.emplace_back(6000 + 100 * u, GaussY(u));
        band.emplace_back(6000 + 2000 * (a + 1), 0);
        canvas.FillPolygon(band, kBandColours[static_cast<std::size_t>(a + 3)]);
    }

    std::vector<QPoint> curve;
    curve.reserve(121);
    for (int u = -60; u <= 60; ++u) curve.emplace_back(6000 + 100 * u, GaussY(u));
    canvas.Polyline(curve, kGrey);
    canvas.Polyline({{12000, 0}, {0, 0}}, kGrey);

    if (curCycle < 0) return;
    const float x = ToSingle(6000.0 + zscore * 6000.0 / 3.0);
    if (!std::isnan(x)) canvas.Polyline({{Round32(x), 0}, {Round32(x), 10000}}, kRed);
    // Centred over z = 0 whatever the score.
    const std::string text = Format(StrRes::GraphZScoreFormat, {static_cast<double>(zscore)});
    canvas.Text(6000 - canvas.TextWidth(text, kLabelHeight) / 2, 9800, text, kLabelHeight, kGrey);
}

void CopyToBitmap(const QImage& image, TBitmap24& target) {
    for (int y = 0; y < target.Height(); ++y) {
        const auto* src = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        std::uint8_t* dst = target.ScanLine(y);
        for (int x = 0; x < target.Width(); ++x, dst += 3) {
            dst[0] = static_cast<std::uint8_t>(qBlue(src[x]));
            dst[1] = static_cast<std::uint8_t>(qGreen(src[x]));
            dst[2] = static_cast<std::uint8_t>(qRed(src[x]));
        }
    }
}

}  // namespace

void PaintResultsDisplay(TBitmap24& target, std::int32_t graphType, const TGumCalibrationData* gum,
                         std::int32_t curCycle, float curValue, float zscore) {
    if (target.Empty()) return;
    QImage image(target.Width(), target.Height(), QImage::Format_RGB32);
    if (image.isNull()) throw std::bad_alloc();
    image.fill(kWhite);
    {
        TGraphCanvas canvas(image);
        if (!gum) {
            PaintEmptyState(canvas);
        } else if (graphType == gtFullCycleRange) {
            if (!PaintFullCycleRange(canvas, *gum, curCycle, curValue)) PaintEmptyState(canvas);
        } else if (graphType == gtGaussCurve) {
            PaintGaussCurve(canvas, curCycle, zscore);
        }
    }
    CopyToBitmap(image, target);
}

}  // namespace mixalys
