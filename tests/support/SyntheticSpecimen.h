#pragma once
// Synthetic photographs of chewed two-colour gum specimens with their true
// outlines, for judging proposed strokes and for the benchmarks.
//
// A recipe names every factor that makes specimens hard to find: the pair of
// gum colours, how far they are mixed (two clean halves to a uniform blend),
// the backdrop (white paper, grey card, dark cloth, a coloured cutting mat,
// a flatbed scanner's white), a written label or a ruler beside the
// specimen, a soft shadow, a lighting gradient, the JPEG quality, the size,
// and one or two photographs. Everything else (outline, position, exact
// colours, textures, noise) is drawn from the seed, so a seed gives the same
// pictures on every run and machine: the only random source is a
// counter-based hash, no library distribution.

#include "common/Bitmap24.h"
#include "common/TypesMisc.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace mixalys::synthetic {

enum class TGumPair { BluePink, GreenPink, RedWhite, YellowPurple, BlueWhite };
enum class TBackdrop { WhitePaper, GreyCard, DarkCloth, ColouredMat, ScannerWhite };
enum class TClutter { None, Label, Ruler };

const char* NameOf(TGumPair pair);
const char* NameOf(TBackdrop backdrop);
const char* NameOf(TClutter clutter);

struct TSpecimenRecipe {
    std::uint64_t Seed = 1;
    TGumPair Pair = TGumPair::BluePink;
    double Mixing = 0.5;   // 0 two clean halves .. 1 a uniform blend
    TBackdrop Backdrop = TBackdrop::GreyCard;
    TClutter Clutter = TClutter::None;
    bool Shadow = false;
    double Gradient = 0.0;  // the light varies by up to +- this fraction across the picture
    int JpegQuality = 90;   // 0: the photographs are written as PNG
    int Width = 1600;       // of each photograph
    int Height = 1200;
    bool TwoPhotographs = false;
    // Pictures with no confident specimen: none at all, or two alike.
    int Specimens = 1;
};

// Every factor drawn from the seed: the pairs, backdrops and clutter evenly,
// mixing in [0, 1], a shadow in half the pictures, a gradient up to 15 %,
// quality 80 to 95, widths 800 to 4000 in 4:3, 3:2 or upright 3:4, and two
// photographs in a quarter of them.
TSpecimenRecipe RandomRecipe(std::uint64_t seed);

// One line naming the recipe's factors, for failure messages and tables.
std::string Describe(const TSpecimenRecipe& recipe);

// The specimen's outline in one photograph: a lumpy, slightly elongated
// disc. Distances are in the photograph's pixels.
struct TOutline {
    double CentreX = 0, CentreY = 0;
    double Radius = 100;
    double Elongation = 1.0;  // the long axis over the short one
    double Angle = 0.0;       // of the long axis, in radians
    double Harmonics[6] = {};  // relative amplitudes of the lobes 2 .. 7
    double Phases[6] = {};
    // Approximately the distance to the edge, positive inside.
    double SignedDistance(double x, double y) const;
};

struct TSyntheticPhotograph {
    TBitmap24 Picture;  // empty when only the outlines were made
    int Width = 0, Height = 0;
    std::vector<TOutline> Specimens;
};

struct TSyntheticSpecimen {
    TSpecimenRecipe Recipe;
    std::vector<TSyntheticPhotograph> Photographs;  // left first

    // The true specimen on a working picture of `width` x `height`, the
    // photographs side by side as the program composes them and then
    // resampled to that size: 1 where a pixel's centre lies inside an
    // outline.
    T2DByteArray TrueMask(int width, int height) const;
    // Writes the photographs as the recipe says (JPEG of its quality, or
    // PNG) into `folder`, named `stem`-1, -2; returns their paths.
    std::vector<std::filesystem::path> WriteFiles(const std::filesystem::path& folder, const std::string& stem) const;
};

// Draws the specimen; without `render` only its outlines (for TrueMask of
// photographs written before).
TSyntheticSpecimen MakeSpecimen(const TSpecimenRecipe& recipe, bool render = true);

// A 24-bit picture as a JPEG file of `quality` (libjpeg, 4:2:0 chroma, as
// cameras write them). Throws std::runtime_error when it cannot be written.
void WriteJpeg(const std::filesystem::path& file, const TBitmap24& picture, int quality);

}  // namespace mixalys::synthetic
