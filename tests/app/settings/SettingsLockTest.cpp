// The settings file's lock: writers in other programs and threads.
#include "app/settings/CalibrationGums.h"
#include "app/settings/Settings.h"

#include "common/NumberFormat.h"
#include "common/StrRes.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <optional>
#include <ostream>
#include <thread>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace mixalys {
namespace {

namespace fs = std::filesystem;
using test::ReadFileBytes;
using test::TTempDir;
using test::WriteFileBytes;

// Each test works on a settings file in a temporary folder of its own. The final Listing checks
// expect that one name alone, so a lock file or temporary file left behind by a writer fails the
// test.
class SettingsFileLock : public ::testing::Test {
protected:
    std::string Path() const { return (dir / "Mixalys.INI").string(); }
    std::string Contents() const { return ReadFileBytes(dir / "Mixalys.INI"); }
    std::vector<std::string> Listing() const { return test::FilesIn(dir.Path()); }
    std::optional<TMessage> NotSaved(const std::string& file, const std::string& reason) const {
        return TMessage{TMessageKind::Error, TMessageButton::Close,
                        std::string(StrRes::CouldNotSaveSettings) + "\n\"" + file + "\": " + reason};
    }

    TTempDir dir;
};

// The lock of the settings file, as another program holds it.
class HeldLock {
public:
    // flock ties a lock to the open file description, not to the process. Opening the file anew
    // here therefore makes a rival even for code in the same process, which lets one test program
    // play two.
    explicit HeldLock(const fs::path& lockFile) : m_fd(::open(lockFile.c_str(), O_RDWR | O_CREAT, 0600)) {
        EXPECT_EQ(::flock(m_fd, LOCK_EX), 0);
    }
    // Closing the only descriptor gives the lock up but leaves the file on disk, so the Listing
    // check further down also shows that a later writer removes it.
    ~HeldLock() { ::close(m_fd); }

private:
    int m_fd;
};

TEST_F(SettingsFileLock, AWriterThatCannotHaveTheLockWritesNothingAndSaysWhy) {
    const std::string original = "[General]\nRescaleImage=0\n\n[Calibration 1]\nName=Gum A\nData1=5 0.25 0.125\n";
    WriteFileBytes(dir / "Mixalys.INI", original);
    const fs::path lockFile = dir / "Mixalys.INI.lock";
    TFileStore store;
    const TGumFileRead opened = ReadGumFile({Path(), Path()}, store);
    ASSERT_FALSE(opened.Failure);
    std::vector<TGumDraft> gums = opened.Content.Gums;
    gums.push_back({"Gum B", "HSI", 0, {{5, 0.3f, 0.1f}, {10, 0.2f, 0.1f}}, std::nullopt});
    const std::string busy = Format(StrRes::SettingsLockBusyFormat, {lockFile.string(), TSettingsFileLock::WaitSeconds});
    {
        const HeldLock other(lockFile);
        // Both writers have to fail while other is in scope, and the bytes must not change.
        EXPECT_EQ(WriteIniSettings(Path(), TGeneralSettings{}), NotSaved(Path(), busy));
        const TGumFileSave save = SaveGumFile({Path(), Path()}, opened.Content, gums, store);
        ASSERT_TRUE(save.Failure);
        EXPECT_EQ(save.Failure->Text, GumSaveFailure(Path(), busy).Text);
        EXPECT_EQ(Contents(), original);
    }
    // Once it is given up both write, and the lock file goes with the lock.
    EXPECT_FALSE(SaveGumFile({Path(), Path()}, opened.Content, gums, store).Failure);
    EXPECT_EQ(WriteIniSettings(Path(), TGeneralSettings{}), std::nullopt);
    TSettings read;
    ASSERT_EQ(ReadIniSettings(Path(), read), std::nullopt);
    // One gum was there and one was saved. The close came after that save, so finding two also
    // shows that it kept the new one.
    EXPECT_EQ(read.CalibrationGums.size(), 2u);
    EXPECT_TRUE(read.General.RescaleImage);
    EXPECT_EQ(Listing(), std::vector<std::string>{"Mixalys.INI"});
}

// The window's close and two gum writers at once, each in a thread of its
// own: every gum each adds stays, whatever the close writes meanwhile.
TEST_F(SettingsFileLock, WritersAtOnceKeepEachOthersChanges) {
    WriteFileBytes(dir / "Mixalys.INI", "[General]\nRescaleImage=1\n");
    constexpr int kGumsEach = 8;
    std::atomic<bool> done{false};
    std::atomic<int> failures{0};
    const auto addGums = [&](const std::string& prefix) {
        TFileStore store;
        for (int k = 0; k < kGumsEach; ++k) {
            {
                // As the calibrate command does: read and save under one lock.
                const TSettingsFileLock lock(Path(), 60000);
                // Reading has to come after the lock is taken: a gum the other thread saved
                // between this read and the save would otherwise be missing from the list written
                // back. SaveGumFile needs the same lock, so it must also succeed while this thread
                // already holds it.
                const TGumFileRead read = ReadGumFile({Path(), Path()}, store);
                std::vector<TGumDraft> gums = read.Content.Gums;
                gums.push_back({prefix + std::to_string(k), "HSI", 0, {{5, 0.3f, 0.1f}, {10, 0.2f, 0.1f}}, std::nullopt});
                if (!lock.Held() || read.Failure || SaveGumFile({Path(), Path()}, read.Content, gums, store).Failure)
                    ++failures;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    };
    std::thread closing([&] {
        TGeneralSettings g;
        for (int k = 0; !done; ++k) {
            g.ChewCyclesText = std::to_string(k);
            if (WriteIniSettings(Path(), g)) ++failures;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    });
    std::thread first(addGums, "A");
    std::thread second(addGums, "B");
    first.join();
    second.join();
    // Set only after both gum writers have ended, so the closing thread keeps writing for as long
    // as they do. Joining it before this line would wait forever, since done is what ends its
    // loop.
    done = true;
    closing.join();
    EXPECT_EQ(failures, 0);
    TSettings read;
    ASSERT_EQ(ReadIniSettings(Path(), read), std::nullopt);
    // 8 gums from each of two threads make 16; a single lost update would leave fewer.
    EXPECT_EQ(read.CalibrationGums.size(), 2u * kGumsEach);
    EXPECT_EQ(Listing(), std::vector<std::string>{"Mixalys.INI"});
}

}  // namespace
}  // namespace mixalys
