// The quality of proposed strokes on synthetic specimens: for each seed of a
// range, a specimen drawn at random (every factor: colours, mixing,
// backdrop, label or ruler, shadow, light, JPEG quality, size, one or two
// photographs), its strokes proposed and Calculate run on them. Prints one
// line per specimen that misses (refused, a stroke across the true edge, or
// an overlap below 0.97), then the figures per kind of specimen.
//
//   proposal-quality FIRST_SEED COUNT [--keep FOLDER] [--cache FOLDER] [--show FOLDER] [--ideal] [--full-size]
//                    [--all]
//
// --keep writes the photographs of the specimens that miss into FOLDER;
// --cache keeps every specimen's photographs in FOLDER and uses them again
// on the next run; --show draws each miss into FOLDER (the picture dimmed,
// gum strokes yellow, background strokes red, the true outline green,
// Calculate's outline magenta); --ideal also calculates from ideal strokes
// (the whole specimen but a 2 % rim, the background beyond 4 %), which
// tells a miss of the proposal from what the segmentation itself reaches;
// --full-size analyses the photographs as they are (rescaling off); --all
// prints every specimen's line.

#include "image/PngWriter.h"
#include "support/ProposalScore.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <string>
#include <vector>

using namespace mixalys::synthetic;

namespace {

struct TTally {
    int Count = 0, Refused = 0, Crossing = 0, Good = 0, Fair = 0;
    double Lowest = 1.0;
    double GumClearance = 100, BackgroundClearance = 100;
    void Add(const TProposalScore& s) {
        ++Count;
        if (!s.Proposed) {
            ++Refused;
            Lowest = 0;
            return;
        }
        Crossing += s.Crosses();
        Good += s.Overlap >= 0.97;
        Fair += s.Overlap >= 0.90;
        Lowest = std::min(Lowest, s.Overlap);
        GumClearance = std::min(GumClearance, s.GumClearance);
        BackgroundClearance = std::min(BackgroundClearance, s.BackgroundClearance);
    }
};

// The miss as a picture: see the head.
void Show(const std::filesystem::path& file, const TProposalPictures& p) {
    const int w = p.Picture.Width(), h = p.Picture.Height();
    std::vector<std::uint8_t> rgb(static_cast<std::size_t>(w) * h * 3);
    auto edge = [&](const mixalys::T2DByteArray& m, int x, int y) {
        if (m.Empty() || m(x, y) != 1) return false;
        return (x > 0 && m(x - 1, y) != 1) || (y > 0 && m(x, y - 1) != 1) || (x < w - 1 && m(x + 1, y) != 1) ||
               (y < h - 1 && m(x, y + 1) != 1);
    };
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const std::uint8_t* bgr = p.Picture.ScanLine(y) + 3 * x;
            std::uint8_t* out = rgb.data() + (static_cast<std::size_t>(y) * w + x) * 3;
            const int label = p.Strokes.Empty() ? 0 : p.Strokes(x, y);
            int r = bgr[2], g = bgr[1], b = bgr[0];
            if (label == 1) r = (r + 255) / 2, g = (g + 255) / 2, b = b / 2;
            if (label == 2) r = (r + 255) / 2, g = g / 2, b = b / 2;
            if (edge(p.Truth, x, y)) r = 0, g = 255, b = 0;
            if (edge(p.Found, x, y)) r = 255, g = 0, b = 255;
            out[0] = static_cast<std::uint8_t>(r), out[1] = static_cast<std::uint8_t>(g), out[2] = static_cast<std::uint8_t>(b);
        }
    mixalys::WritePng(file, w, h, mixalys::TPngColour::RGB, rgb.data());
}

std::string Bucket(double v, const std::vector<std::pair<double, const char*>>& edges) {
    for (const auto& [limit, name] : edges)
        if (v <= limit) return name;
    return edges.back().second;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: proposal-quality FIRST_SEED COUNT [--keep FOLDER] [--cache FOLDER] [--show FOLDER] [--ideal] [--full-size] [--all]\n");
        return 2;
    }
    const std::uint64_t first = std::strtoull(argv[1], nullptr, 10);
    const int count = std::atoi(argv[2]);
    std::filesystem::path keep, cache, show;
    bool all = false, ideal = false, fullSize = false;
    for (int i = 3; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--keep" && i + 1 < argc) keep = argv[++i];
        else if (a == "--cache" && i + 1 < argc) cache = argv[++i];
        else if (a == "--show" && i + 1 < argc) show = argv[++i];
        else if (a == "--ideal") ideal = true;
        else if (a == "--full-size") fullSize = true;
        else if (a == "--all") all = true;
    }
    const auto folder = std::filesystem::temp_directory_path() / ("mixalys-proposal-quality-" + std::to_string(first));
    std::filesystem::create_directories(folder);
    if (!keep.empty()) std::filesystem::create_directories(keep);
    if (!cache.empty()) std::filesystem::create_directories(cache);
    if (!show.empty()) std::filesystem::create_directories(show);

    std::map<std::string, std::map<std::string, TTally>> families;
    TTally total;
    double proposeSeconds = 0, calculateSeconds = 0;
    for (int k = 0; k < count; ++k) {
        const TSpecimenRecipe recipe = RandomRecipe(first + static_cast<std::uint64_t>(k));
        const std::string stem = "seed" + std::to_string(recipe.Seed);
        const std::string extension = recipe.JpegQuality ? ".jpg" : ".png";
        std::vector<std::filesystem::path> cached;
        for (int p = 1; p <= (recipe.TwoPhotographs ? 2 : 1); ++p)
            cached.push_back(cache / (stem + "-" + std::to_string(p) + extension));
        const bool reuse = !cache.empty() && std::all_of(cached.begin(), cached.end(), [](const auto& f) {
            return std::filesystem::exists(f);
        });
        const TSyntheticSpecimen specimen = MakeSpecimen(recipe, !reuse);
        if (!cache.empty() && !reuse) specimen.WriteFiles(cache, stem);
        TProposalPictures pictures;
        TScoreOptions options;
        options.Ideal = ideal;
        options.Rescale = !fullSize;
        options.Pictures = show.empty() ? nullptr : &pictures;
        const TProposalScore s = ScoreProposalOnFiles(specimen, cache.empty() ? specimen.WriteFiles(folder, stem) : cached, options);
        proposeSeconds += s.ProposeSeconds, calculateSeconds += s.CalculateSeconds;
        total.Add(s);
        const std::string keys[][2] = {
            {"colours", NameOf(recipe.Pair)},
            {"mixing", Bucket(recipe.Mixing, {{0.0, "0 (halves)"}, {0.34, "1-34 %"}, {0.67, "35-67 %"}, {0.999, "68-99 %"}, {1.0, "100 (blend)"}})},
            {"backdrop", NameOf(recipe.Backdrop)},
            {"beside", NameOf(recipe.Clutter)},
            {"shadow", recipe.Shadow ? "shadow" : "no shadow"},
            {"light", Bucket(recipe.Gradient, {{0.05, "+-0-5 %"}, {0.10, "+-5-10 %"}, {0.15, "+-10-15 %"}})},
            {"file", recipe.JpegQuality == 0 ? "PNG" : recipe.JpegQuality < 88 ? "JPEG 80-87" : "JPEG 88-95"},
            {"width", Bucket(recipe.Width, {{1599, "800-1599"}, {2799, "1600-2799"}, {4000, "2800-4000"}})},
            {"photographs", recipe.TwoPhotographs ? "two" : "one"},
        };
        for (const auto& key : keys) families[key[0]][key[1]].Add(s);
        const bool miss = !s.Proposed || s.Crosses() || s.Overlap < 0.97;
        if (miss || all) {
            const std::string idealText = ideal ? "  ideal " + std::to_string(s.IdealOverlap).substr(0, 6) : "";
            std::printf("%-6s IoU %.4f%s  gum outside %lld  background inside %lld  clearance %.2f %% / %.2f %% of %d  %s%s%s\n",
                        miss ? "MISS" : "ok", s.Overlap, idealText.c_str(), static_cast<long long>(s.GumOutside),
                        static_cast<long long>(s.BackgroundInside), s.GumClearance, s.BackgroundClearance,
                        std::min(s.Width, s.Height), Describe(recipe).c_str(), s.Proposed ? "" : "  refused: ",
                        s.Refusal.c_str());
            std::fflush(stdout);
        }
        if (miss && !show.empty()) Show(show / (stem + ".png"), pictures);
        if (miss && !keep.empty()) {
            if (reuse)
                for (const auto& f : cached) std::filesystem::copy_file(f, keep / f.filename(), std::filesystem::copy_options::overwrite_existing);
            else
                specimen.WriteFiles(keep, stem);
        }
    }
    std::filesystem::remove_all(folder);

    auto line = [](const std::string& name, const TTally& t) {
        std::printf("  %-16s %4d  %5.1f %%  %5.1f %%  %6.4f  %5.1f %%  %7d  %5.2f %%  %5.2f %%\n", name.c_str(), t.Count,
                    100.0 * t.Good / t.Count, 100.0 * t.Fair / t.Count, t.Lowest,
                    100.0 * (t.Count - t.Crossing - t.Refused) / t.Count, t.Refused, t.GumClearance,
                    t.BackgroundClearance);
    };
    // The clearances are the least over the group: how near a stroke of
    // each kind came to the true edge (per cent of the smaller side).
    std::printf("\n  %-16s %4s  %7s  %7s  %6s  %7s  %s  %7s  %7s\n", "", "n", ">=0.97", ">=0.90", "lowest", "clean",
                "refused", "gum cl.", "bg cl.");
    line("all", total);
    for (const auto& [family, groups] : families) {
        std::printf("%s\n", family.c_str());
        for (const auto& [name, tally] : groups) line(name, tally);
    }
    std::printf("\nproposing %.3f s, calculating %.3f s in all\n", proposeSeconds, calculateSeconds);
    return 0;
}
