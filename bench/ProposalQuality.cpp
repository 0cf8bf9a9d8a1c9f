// The quality of proposed strokes on synthetic specimens: for each seed of a
// range, a specimen drawn at random (every factor: colours, mixing,
// backdrop, label or ruler, shadow, light, JPEG quality, size, one or two
// photographs), its strokes proposed and Calculate run on them. Prints one
// line per specimen that misses (refused, a stroke across the true edge, or
// an overlap below 0.97), then the figures per kind of specimen.
//
//   proposal-quality FIRST_SEED COUNT [--keep FOLDER] [--cache FOLDER] [--all]
//
// --keep writes the photographs of the specimens that miss into FOLDER;
// --cache keeps every specimen's photographs in FOLDER and uses them again
// on the next run; --all prints every specimen's line.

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
    }
};

std::string Bucket(double v, const std::vector<std::pair<double, const char*>>& edges) {
    for (const auto& [limit, name] : edges)
        if (v <= limit) return name;
    return edges.back().second;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: proposal-quality FIRST_SEED COUNT [--keep FOLDER] [--all]\n");
        return 2;
    }
    const std::uint64_t first = std::strtoull(argv[1], nullptr, 10);
    const int count = std::atoi(argv[2]);
    std::filesystem::path keep, cache;
    bool all = false;
    for (int i = 3; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--keep" && i + 1 < argc) keep = argv[++i];
        else if (a == "--cache" && i + 1 < argc) cache = argv[++i];
        else if (a == "--all") all = true;
    }
    const auto folder = std::filesystem::temp_directory_path() / ("mixalys-proposal-quality-" + std::to_string(first));
    std::filesystem::create_directories(folder);
    if (!keep.empty()) std::filesystem::create_directories(keep);
    if (!cache.empty()) std::filesystem::create_directories(cache);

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
        const TProposalScore s =
            cache.empty() ? ScoreProposal(specimen, folder) : ScoreProposalOnFiles(specimen, cached);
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
            std::printf("%-6s IoU %.4f  gum outside %lld  background inside %lld  %s%s%s\n", miss ? "MISS" : "ok",
                        s.Overlap, static_cast<long long>(s.GumOutside), static_cast<long long>(s.BackgroundInside),
                        Describe(recipe).c_str(), s.Proposed ? "" : "  refused: ", s.Refusal.c_str());
            std::fflush(stdout);
        }
        if (miss && !keep.empty()) {
            if (reuse)
                for (const auto& f : cached) std::filesystem::copy_file(f, keep / f.filename(), std::filesystem::copy_options::overwrite_existing);
            else
                specimen.WriteFiles(keep, stem);
        }
    }
    std::filesystem::remove_all(folder);

    auto line = [](const std::string& name, const TTally& t) {
        std::printf("  %-16s %4d  %5.1f %%  %5.1f %%  %6.4f  %5.1f %%  %d\n", name.c_str(), t.Count,
                    100.0 * t.Good / t.Count, 100.0 * t.Fair / t.Count, t.Lowest,
                    100.0 * (t.Count - t.Crossing - t.Refused) / t.Count, t.Refused);
    };
    std::printf("\n  %-16s %4s  %7s  %7s  %6s  %7s  %s\n", "", "n", ">=0.97", ">=0.90", "lowest", "clean", "refused");
    line("all", total);
    for (const auto& [family, groups] : families) {
        std::printf("%s\n", family.c_str());
        for (const auto& [name, tally] : groups) line(name, tally);
    }
    std::printf("\nproposing %.3f s, calculating %.3f s in all\n", proposeSeconds, calculateSeconds);
    return 0;
}
