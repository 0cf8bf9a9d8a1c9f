#include "image/PngWriter.h"

#include "common/AtomicFile.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <exception>
#include <random>
#include <vector>

#include <sys/resource.h>

namespace mixalys {
namespace {

// The disk refuses more bytes in the middle of the encoding (a file size
// limit, as a full disk would): the write fails cleanly, leaves no file and
// no exception active afterwards. Run in a child process, whose limit does
// not reach the other tests.
TEST(PngWriterDeathTest, AFailureInTheMiddleOfEncodingLeavesNothingBehind) {
    test::TTempDir dir;
    // Noise compresses badly, so the encoding passes the limit half-way.
    std::vector<std::uint8_t> noise(512 * 512 * 3);
    std::mt19937 rng(7);
    for (auto& b : noise) b = static_cast<std::uint8_t>(rng());
    const auto writeUnderALimit = [&] {
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{256 * 1024, 256 * 1024};
        setrlimit(RLIMIT_FSIZE, &limit);
        int status = 1;
        try {
            WritePng(dir / "noise.png", 512, 512, TPngColour::RGB, noise.data());
        } catch (const EFileError&) {
            status = 0;
        }
        if (std::current_exception()) status = 2;
        if (!std::filesystem::is_empty(dir.Path())) status = 3;
        std::_Exit(status);
    };
    EXPECT_EXIT(writeUnderALimit(), ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace mixalys
