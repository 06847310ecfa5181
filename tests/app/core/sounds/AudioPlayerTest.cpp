// The sound player on GStreamer, into a fake sink that plays in real time: files of each format
// the application ships play for their length, loops repeat, and what is no sound is refused.
#include "AudioPlayer.h"
#include "RunLoop.h"
#include "SoundFixtures.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

namespace {

namespace fs = std::filesystem;

// Counts the calls as well as keeping the last result, so a test can tell a single report at the
// end from one report per pass.
struct Finished : dev::AudioPlayer::Delegate {
    int count = 0;
    bool successfully = false;
    void audioPlayerDidFinishPlaying_successfully(dev::AudioPlayer&, bool ok) override
    {
        count++;
        successfully = ok;
    }
};

class AudioPlayerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The output is set for the class, not for one player, so it is chosen before a test makes
        // any.
        dev::AudioPlayer::setOutput("fakesink sync=true");
        // The process id keeps test processes running at the same time out of each other's folder,
        // which TearDown deletes whole.
        folder = fs::temp_directory_path() / ("zenithara-audio-" + std::to_string(::getpid()));
        fs::create_directories(folder);
    }
    void TearDown() override { fs::remove_all(folder); }
    fs::path folder;
};

TEST_F(AudioPlayerTest, EachFormatPlaysForItsLengthAndLoopsRepeatIt)
{
    const struct {
        const char* file;
        // The number counts repeats after the first pass: 2 means the tone is heard three times.
        int loops;
    } cases[] = {{"tone.wav", 0}, {"tone.mp3", 0}, {"tone.m4a", 0}, {"tone.caf", 0}, {"loop.wav", 2}, {"loop.caf", 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const std::string path = (folder / c.file).string();
        ASSERT_TRUE(soundtest::WriteTone(path, 0.3));
        std::string error;
        auto player = dev::AudioPlayer::initWithContentsOfFile(path, &error);
        ASSERT_NE(player, nullptr) << error;
        Finished finished;
        player->setDelegate(&finished);
        player->setNumberOfLoops(c.loops);
        ASSERT_TRUE(player->play());
        EXPECT_TRUE(player->isPlaying());
        ASSERT_TRUE(fnd::RunLoop::main().runUntil([&] { return finished.count > 0; }, 30));
        EXPECT_TRUE(finished.successfully);
        // A looped sound reports its end once, after the last pass: loop.wav plays three times and
        // the count is still 1.
        EXPECT_EQ(finished.count, 1);
        EXPECT_FALSE(player->isPlaying());
        // The tolerance grows with the passes: loop.wav with 2 loops must play 0.3 * 3 = 0.9
        // seconds, give or take 0.24. The duration below stays that of one pass.
        EXPECT_NEAR(player->playedSeconds(), 0.3 * (c.loops + 1), 0.08 * (c.loops + 1));
        EXPECT_NEAR(player->duration(), 0.3, 0.06);
    }
}

TEST_F(AudioPlayerTest, MissingFilesAndFilesThatAreNoSoundAreRefusedWithAReason)
{
    std::ofstream(folder / "notes.mp3") << "not a sound";
    // Core Audio Format files cut inside their data, or holding no linear PCM (the format
    // identifier of the description changed to AAC's).
    ASSERT_TRUE(soundtest::WriteTone((folder / "tone.caf").string(), 0.3));
    std::ifstream in(folder / "tone.caf", std::ios::binary);
    std::string caf((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const size_t lpcm = caf.find("lpcm");
    ASSERT_NE(lpcm, std::string::npos);
    // Written before the replace below, which changes caf in place, so this file differs from the
    // good one only by its missing half. Each temporary stream closes at the end of its statement,
    // so the files are complete when the player opens them.
    std::ofstream(folder / "cut.caf", std::ios::binary) << caf.substr(0, caf.size() / 2);
    // The new identifier is padded with a space to four characters, so no later byte of the file
    // moves.
    std::ofstream(folder / "aac.caf", std::ios::binary) << caf.replace(lpcm, 4, "aac ");
    for (const fs::path& path :
         {folder / "missing.wav", folder / "notes.mp3", folder, folder / "cut.caf", folder / "aac.caf"}) {
        std::string error;
        EXPECT_EQ(dev::AudioPlayer::initWithContentsOfFile(path.string(), &error), nullptr) << path;
        EXPECT_FALSE(error.empty()) << path;
    }
}

}  // namespace
