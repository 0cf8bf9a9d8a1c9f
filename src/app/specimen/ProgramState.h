#pragma once
// The state that every command of the program shares. The main window owns
// one instance and the command-line tool another; the commands in the core
// read and write it directly.

#include "common/Bitmap24.h"
#include "common/GumCalibrationData.h"
#include "common/ProgramConstants.h"
#include "common/TypesMisc.h"
#include "image/ImagePreparation.h"
#include "image/PhotographFacts.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace mixalys {

// What a Calculate ran on: the picture and strokes (by the serial numbers
// the state gives each new picture and each change of the strokes) and the
// options that its results depend on. Results belong to the picture on
// screen only while these are what the state holds now.
struct TResultInputs {
    std::uint64_t Picture = 0;
    std::uint64_t Strokes = 0;
    std::int32_t ColourSpace = 0;
    std::int32_t ErodeForeground = 0;
    std::int32_t CalibrationIndex = 0;
    std::string ChewCyclesText;
    // The selected gum as it was: editing its points or space changes the
    // results as choosing another gum does.
    std::optional<TGumCalibrationData> Gum;
    friend bool operator==(const TResultInputs&, const TResultInputs&) = default;
};

// A photograph as the open command found it.
struct TOpenedPhotograph {
    int StoredOrientation = 1;  // as its camera stored it (image/Orientation.h)
    bool Turned = false;        // turned upright by that orientation
    TPhotographFacts Facts;     // its stated resolution and colour profile
};

struct ProgramState {
    // Image and analysis state
    TBitmap24 SourceBitmap;
    std::int32_t ImageWidth = 0;
    std::int32_t ImageHeight = 0;
    T2DV3Array PixelRGB;
    T2DV3Array PixelColours;
    T2DIntegerArray ScribbleMap;
    T2DByteArray ForegroundMask;
    std::string ImageFileName1;
    std::string ImageFileName2;
    // Where each of two photographs side by side lies in the working
    // picture, after any rescaling: the first (side 1 of the specimen), then
    // the second. Empty when the picture holds one photograph.
    std::vector<TPhotographPlace> PhotographPlaces;
    // What each photograph open (left first) says of itself, and how it was
    // opened; empty when no picture is open.
    std::vector<TOpenedPhotograph> Photographs;
    // Photograph pixels per working pixel along each axis: 1 unless the
    // picture was rescaled for analysis, so areas can be given in the
    // photograph's own pixels.
    double PhotographPixelsPerWorkingX = 1.0;
    double PhotographPixelsPerWorkingY = 1.0;
    std::int32_t ColourSpace = csHSI;
    std::int32_t ErodeForeground = 0;
    std::vector<TGumCalibrationData> CalibrationGums;
    std::array<std::string, 11> ResultNumbers{};
    float DensityBandwidth = 0.1f;
    std::int32_t ScribbleRadius = DefaultBrushRadius;  // the brush, 1 .. 60 as the user sets it
    bool Scribbling = false;
    std::array<std::uint8_t, 3> BorderColour{0, 0, 0};  // blue, green, red

    // Serial numbers: PictureSerial grows with every picture put into the
    // state, ScribbleSerial with every change of ScribbleMap (a new picture
    // included), MaskSerial with every change of ForegroundMask. CalculatedFrom is what the last Calculate ran on, and
    // CalculatedSpecimen whether it found specimen pixels; see
    // app/CommandRules.h for what they decide.
    std::uint64_t PictureSerial = 0;
    std::uint64_t ScribbleSerial = 0;
    std::uint64_t MaskSerial = 0;  // grows with every Calculate and every new picture
    std::optional<TResultInputs> CalculatedFrom;
    bool CalculatedSpecimen = false;
    // What the results last sent to a spreadsheet were calculated from.
    std::optional<TResultInputs> SentFrom;

    // What Calculate and the results show: the thumbnail's picture and the
    // lines of the results text. The results graph is drawn by whoever shows
    // or writes it.
    TBitmap24 Thumbnail;
    std::vector<std::string> MemoResults;

    // View state. The view buffer exists only where there is a view.
    std::optional<TBitmap24> ViewBitmap;
    float ZoomFactor = 1.0f;
    float ZoomToFit = 1.0f;
    std::int32_t ZoomStep = 4;
    std::string ImageSizeCaption;  // text of the image-size label

    // The plot's state belongs to the plot panel (plot/PlotState.h).

    // Settings state: the file the settings are written to on close, empty
    // when nothing may be written (the file found at start could not be
    // read); and the file they were read from at start, another one only
    // while the user's own does not exist yet.
    std::string IniFileName;
    std::string IniReadFileName;

    // Settings that the window keeps in its controls; the core reads them here.
    bool RescaleImage = true;         // "Rescale Image on Loading"
    bool ThresholdThumbnail = true;   // "Show Threshold in Thumbnail"
    bool ExportFullPath = false;      // "Show Full Path in Results"
    std::string ChewCyclesText = "20";
    std::int32_t CalibrationIndex = 0;  // item of the calibration box: 0 "<none>", k the gum k-1
    std::int32_t GraphType = gtGaussCurve;
    bool ScaleBrush = false;            // the brush grows with a large picture opened unscaled
    bool ProposeStrokesOnOpening = false;  // a picture opened without strokes gets proposed ones
    bool TurnUpright = false;  // "Turn Photographs Upright": the camera's stored orientation applied on opening
    std::vector<std::string> RecentStudies;  // study files opened last, the latest first
    std::int32_t ResultsPanelWidth = 0;  // the window's results panel (0: its smallest)
};

}  // namespace mixalys
