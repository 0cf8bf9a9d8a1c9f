/*
 * Measures stroke proposals against a synthetic specimen whose true outline is known.
 * ScoreProposal writes the photographs and hands them to ScoreProposalOnFiles, which opens them
 * into one ProgramState, rasterises the truth at the size the state works at, proposes strokes and
 * lets OverlapFrom calculate a mask from them. Strokes, mask and truth are compared pixel by pixel
 * under one index, so all three must have the working picture's size. The ideal strokes, when
 * asked for, go through the same OverlapFrom and so give a comparable figure.
 */
#include "support/ProposalScore.h"

#include "app/specimen/AnalysisCommands.h"
#include "app/specimen/ImageCommands.h"
#include "app/specimen/StrokeProposalCommand.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <stdexcept>
#include <utility>

namespace mixalys::synthetic {

namespace {

// Calculate's specimen from `strokes` (constriction 0) and its overlap with
// the truth.
double OverlapFrom(ProgramState& state, T2DIntegerArray strokes, const T2DByteArray& truth) {
    state.ScribbleMap = std::move(strokes);
    ++state.ScribbleSerial;
    state.ErodeForeground = 0;
    Calculate(state);
    std::int64_t both = 0, either = 0;
    for (std::size_t i = 0; i < truth.Size(); ++i) {
        // Mask values other than 1 count as not found. The loop runs over the truth's size, so the
        // mask must be at least as large.
        const bool found = state.ForegroundMask.Data()[i] == 1, real = truth.Data()[i] != 0;
        both += found && real;
        either += found || real;
    }
    // For example, 90 pixels in both and 120 in either give 0.75. When neither mask holds a pixel
    // the result is 0, not a division by zero.
    return either ? static_cast<double>(both) / static_cast<double>(either) : 0.0;
}

// The distance of every pixel to the nearest pixel where `mask` differs
// from `inside`, by two chamfer passes (steps 1 and sqrt 2): within a few
// per cent of the true distance, enough for placing ideal strokes.
std::vector<float> ChamferDistance(const T2DByteArray& mask, bool inside) {
    const int w = mask.Width(), h = mask.Height();
    constexpr float kFar = 1e9f, kDiagonal = 1.41421356f;
    std::vector<float> d(static_cast<std::size_t>(w) * h);
    // Pixels on the `inside` side start far and the others at 0, the sources from which distances
    // spread. If there is no source, everything stays at 1e9.
    for (std::size_t i = 0; i < d.size(); ++i) d[i] = (mask.Data()[i] != 0) == inside ? kFar : 0.0f;
    auto at = [&](int x, int y) -> float& { return d[static_cast<std::size_t>(y) * w + x]; };
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            float& v = at(x, y);
            if (x > 0) v = std::min(v, at(x - 1, y) + 1);
            if (y > 0) {
                v = std::min(v, at(x, y - 1) + 1);
                if (x > 0) v = std::min(v, at(x - 1, y - 1) + kDiagonal);
                if (x < w - 1) v = std::min(v, at(x + 1, y - 1) + kDiagonal);
            }
        }
    // The first pass only carries distances right and down; this one runs backwards to bring them
    // from the right and below.
    for (int y = h - 1; y >= 0; --y)
        for (int x = w - 1; x >= 0; --x) {
            float& v = at(x, y);
            if (x < w - 1) v = std::min(v, at(x + 1, y) + 1);
            if (y < h - 1) {
                v = std::min(v, at(x, y + 1) + 1);
                if (x < w - 1) v = std::min(v, at(x + 1, y + 1) + kDiagonal);
                if (x > 0) v = std::min(v, at(x - 1, y + 1) + kDiagonal);
            }
        }
    return d;
}

}  // namespace

T2DIntegerArray IdealStrokes(const T2DByteArray& truth) {
    const double side = std::min(truth.Width(), truth.Height());
    const auto in = ChamferDistance(truth, true), out = ChamferDistance(truth, false);
    T2DIntegerArray strokes(truth.Width(), truth.Height(), 0);
    // With a smaller side of 1000, gum lies more than 20 pixels inside and background more than 40
    // outside; the pixels between keep label 0.
    for (std::size_t i = 0; i < truth.Size(); ++i) {
        if (truth.Data()[i] && in[i] > 0.02 * side) strokes.Data()[i] = 1;
        if (!truth.Data()[i] && out[i] > 0.04 * side) strokes.Data()[i] = 2;
    }
    return strokes;
}

TProposalScore ScoreProposal(const TSyntheticSpecimen& specimen, const std::filesystem::path& folder, bool rescale) {
    TScoreOptions options;
    options.Rescale = rescale;
    return ScoreProposalOnFiles(specimen, specimen.WriteFiles(folder, "specimen"), options);
}

TProposalScore ScoreProposalOnFiles(const TSyntheticSpecimen& specimen, const std::vector<std::filesystem::path>& files,
                                    const TScoreOptions& options) {
    using Clock = std::chrono::steady_clock;
    TProposalScore score;
    ProgramState state;
    state.RescaleImage = options.Rescale;
    const TOpenReport report = OpenImages(state, files, std::nullopt);
    // One unused file stops the run, because the truth is laid out over all the photographs and
    // would not match a picture composed of fewer.
    for (const TOpenedFile& file : report)
        if (!file.Used) throw std::runtime_error(file.Failure.Message);
    score.Width = state.ImageWidth, score.Height = state.ImageHeight;
    const T2DByteArray truth = specimen.TrueMask(state.ImageWidth, state.ImageHeight);
    if (options.Pictures) {
        options.Pictures->Picture = state.SourceBitmap;
        options.Pictures->Truth = truth;
    }
    if (options.Ideal) score.IdealOverlap = OverlapFrom(state, IdealStrokes(truth), truth);

    const auto start = Clock::now();
    TStrokeProposal proposal = ProposeStrokesFor(state);
    score.ProposeSeconds = std::chrono::duration<double>(Clock::now() - start).count();
    score.Proposed = proposal.Made();
    score.Refusal = proposal.Refusal;
    // A refusal leaves overlap, clearances and stroke counts at 0, and Strokes and Found in the
    // pictures as they were.
    if (!score.Proposed) return score;

    const auto in = ChamferDistance(truth, true), out = ChamferDistance(truth, false);
    float gum = 1e9f, background = 1e9f;
    for (std::size_t i = 0; i < truth.Size(); ++i) {
        const std::int32_t label = proposal.Strokes.Data()[i];
        score.GumOutside += label == 1 && !truth.Data()[i];
        score.BackgroundInside += label == 2 && truth.Data()[i];
        // A pixel's centre lies half a pixel from the edge between it and
        // its neighbour across.
        const float inside = truth.Data()[i] ? in[i] - 0.5f : 0.5f - out[i];
        if (label == 1) gum = std::min(gum, inside);
        if (label == 2) background = std::min(background, -inside);
    }
    const double side = std::min(truth.Width(), truth.Height()) / 100.0;
    score.GumClearance = gum / side, score.BackgroundClearance = background / side;
    // The copy has to come before the strokes are moved into the state below.
    if (options.Pictures) options.Pictures->Strokes = proposal.Strokes;
    const auto calculated = Clock::now();
    score.Overlap = OverlapFrom(state, std::move(proposal.Strokes), truth);
    score.CalculateSeconds = std::chrono::duration<double>(Clock::now() - calculated).count();
    if (options.Pictures) options.Pictures->Found = state.ForegroundMask;
    return score;
}

}  // namespace mixalys::synthetic
