// The interface sounds the build makes: each sound the application plays by name is found through
// the bundle lookup (the build folder beside the resources) and plays to its end through the
// application delegate at its volume, into a fake sink.
#include "AudioPlayer.h"
#include "ChartView.h"
#include "ChartViewController.h"
#include "CoreAudioFile.h"
#include "LocalNotifications.h"
#include "Paths.h"
#include "PocketSphinxRecognizer.h"
#include "RunLoop.h"
#include "SpokenPhrases.h"
#include "UserDefaults.h"
#include "UserProfile.h"
#include "ZenitharaAppDelegate.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <cctype>
#include <filesystem>
#include <map>
#include <set>

namespace {

using Event = dev::AudioPlayer::PlayEvent;

// The sounds the application plays, with the volume its events play them at.
const struct {
    const char* name;
    float volume;
} kInterfaceSounds[] = {{"ObjectSelectMod1.mp3", 0.15f},  {"ObjectSelectMod2.mp3", 0.15f},
                        {"ObjectSelectMod3.mp3", 0.15f},  {"ObjectSelectMod4.mp3", 0.15f},
                        {"ObjectSelectMod5.mp3", 0.15f},  {"ObjectSelectMod6.mp3", 0.15f},
                        {"ZoomIn2.mp3", 0.05f},           {"ZoomOut2.mp3", 0.05f},
                        {"ScopeGoTo.mp3", 1.0f},          {"ScopeError.mp3", 1.0f},
                        {"ScopeDisconnect.caf", 1.0f},    {"LocalNotification.mp3", 1.0f},
                        {"Understand_Failure.mp3", 0.5f}, {"RecordOn.mp3", 0.2f},
                        {"RecordOff.mp3", 0.2f},          {"Silence.caf", 0.0f}};

class InterfaceSoundsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        dev::AudioPlayer::setOutput("fakesink sync=true");
        dev::AudioPlayer::setPlayLog([this](const Event& event) { events.push_back(event); });
    }
    void TearDown() override { dev::AudioPlayer::setPlayLog(nullptr); }
    // A sink that takes the sound as fast as it comes, for the cases that only play sounds to
    // their end: the played seconds add up the buffers' durations, not the clock's time, so they
    // are those of a real-time sink.
    static void playWithoutWaiting() { dev::AudioPlayer::setOutput("fakesink sync=false"); }
    // Waits for the sound at the path to end; the seconds it played, or -1 when it did not end.
    double playedToItsEnd(const std::string& path)
    {
        const auto ended = [&]() -> const Event* {
            for (const Event& e : events)
                if (e.kind == Event::kEnded && e.path == path) return &e;
            return nullptr;
        };
        if (!fnd::RunLoop::main().runUntil([&] { return ended() != nullptr; }, 30)) return -1;
        return ended()->playedSeconds;
    }
    std::vector<Event> events;
};

TEST_F(InterfaceSoundsTest, EveryNamedSoundIsInTheBundleAndPlaysToItsEnd)
{
    playWithoutWaiting();
    app::ZenitharaAppDelegate delegate{app::UserProfile::userProfile(), fnd::UserDefaults::standard()};
    for (const auto& [name, volume] : kInterfaceSounds) {
        SCOPED_TRACE(name);
        const std::string path = fnd::Paths::bundleFilePath(std::string("Sounds/") + name);
        ASSERT_TRUE(std::filesystem::is_regular_file(path)) << path;
        std::string error;
        const auto player = dev::AudioPlayer::initWithContentsOfFile(path, &error);
        ASSERT_NE(player, nullptr) << error;
        // As its event plays it: an interface sound of the delegate, by name; every sound is
        // short (the silence a tenth of a second).
        ASSERT_TRUE(delegate.playInterfaceSound_volume(name, volume));
        const double played = playedToItsEnd(path);
        EXPECT_GT(played, 0.05);
        EXPECT_LT(played, 3.0);
    }
    // The eclipse notifications' tone lies in the bundle's top folder and is played by its path.
    const std::string tone = fnd::Paths::bundleFilePath("Tone.caf");
    ASSERT_TRUE(delegate.playSoundAtPath_volume_force(tone, 1.0f, true)) << tone;
    EXPECT_GT(playedToItsEnd(tone), 0.05);
}

// The notification's body text as words: lower case, without the full stop.
std::string SpokenWords(const std::string& body)
{
    std::string words;
    for (char c : body)
        if (c != '.') words += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return words;
}

// Every sound the eclipse notifications name, of every kind, stage and type, is in the bundle's top
// folder and plays to its end through the delegate; each spoken one says the body text of the
// notifications that play it, as a recognizer that knows only the ten body texts hears it.
TEST_F(InterfaceSoundsTest, EveryEclipseNotificationSoundIsInTheBundleAndSaysItsText)
{
    // The file names with the body texts of the notifications that carry them.
    std::map<std::string, std::set<std::string>> bodies;
    for (const uint64_t kind : {0x10, 0x40, 0x20, 0x08}) {
        SkyEvent eclipse;
        eclipse.type = 1;
        eclipse.subType = kind;
        for (int stage = 0; stage < 5; stage++) {
            for (int type = 0; type < 2; type++) {
                const std::string body = app::LocalNotifications::notificationBodyForEvent(eclipse, stage, type);
                for (const std::string& name :
                     {app::LocalNotifications::descriptionSoundFileNameForEvent(eclipse, stage, type),
                      app::LocalNotifications::notificationSoundFileNameForEvent(eclipse, stage, type)})
                    if (!name.empty()) bodies[name].insert(SpokenWords(body));
            }
        }
    }
    ASSERT_EQ(bodies.size(), 16u);  // fifteen spoken files and the tone
    playWithoutWaiting();

    dev::PocketSphinxRecognizer recognizer;
    const bool canListen = recognizer.error().empty();
    if (canListen) {
        // The ten body texts (the same for every eclipse kind).
        SkyEvent total;
        total.type = 1;
        total.subType = 0x10;
        std::string grammar = "#JSGF V1.0;\ngrammar bodies;\npublic <body> = ";
        for (int stage = 0; stage < 5; stage++)
            for (int type = 0; type < 2; type++)
                grammar += std::string(stage + type ? " | " : "") +
                           SpokenWords(app::LocalNotifications::notificationBodyForEvent(total, stage, type));
        ASSERT_TRUE(recognizer.setGrammar(grammar + ";\n")) << recognizer.error();
    }
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    app::ZenitharaAppDelegate delegate{app::UserProfile::userProfile(), fnd::UserDefaults::standard()};
    for (const auto& [name, said] : bodies) {
        SCOPED_TRACE(name);
        const std::string path = fnd::Paths::bundleFilePath(name);
        ASSERT_TRUE(std::filesystem::is_regular_file(path)) << path;
        // As a notification plays its in-application sound: forced, at full volume.
        ASSERT_TRUE(delegate.playSoundAtPath_volume_force(path, 1.0f, true));
        const double played = playedToItsEnd(path);
        EXPECT_GT(played, 0.05);
        EXPECT_LT(played, 5.0);
        if (name == "Tone.caf" || !canListen) continue;
        ASSERT_EQ(said.size(), 1u) << "one file for notifications of different texts";
        const std::string wav = folder.filePath("spoken.wav").toStdString();
        std::string error;
        ASSERT_TRUE(dev::WriteCoreAudioFileAsWav(path, wav, &error)) << error;
        int rate = 0;
        const std::vector<int16_t> samples = voicetest::ReadWav(wav, &rate);
        const auto heard = recognizer.recognize(samples, rate).transcriptions;
        EXPECT_EQ(heard.empty() ? "(nothing)" : heard.front(), *said.begin());
    }
}

// A file the bundle folder has itself comes first; a bundle named by the program has no build
// folder beside it.
TEST_F(InterfaceSoundsTest, TheBundleFolderComesBeforeTheBuildFolder)
{
    const std::string built = fnd::Paths::bundleFilePath("Sounds/RecordOn.mp3");
    EXPECT_NE(built.find(ZENITHARA_BUILD_DIR), std::string::npos) << built;
    const std::string previous = fnd::Paths::bundleDirectory();
    const auto own = std::filesystem::temp_directory_path() / ("zenithara-bundle-" + std::to_string(::getpid()));
    std::filesystem::create_directories(own / "Sounds");
    fnd::Paths::setBundleDirectory(own.string());
    EXPECT_EQ(fnd::Paths::bundleFilePath("Sounds/RecordOn.mp3"), (own / "Sounds/RecordOn.mp3").string());
    fnd::Paths::setBundleDirectory(previous);
    std::filesystem::remove_all(own);
}

// The events' own sounds: the silence after launch, a zoom button's sound by its direction, and a
// selection's pitch drawn anew each time, never the last one again.
TEST_F(InterfaceSoundsTest, LaunchZoomButtonsAndSelectionsPlayTheirSounds)
{
    app::ZenitharaAppDelegate delegate{app::UserProfile::userProfile(), fnd::UserDefaults::standard()};
    const auto started = [&] {
        std::vector<std::string> names;
        for (const Event& e : events)
            if (e.kind == Event::kStarted) names.push_back(std::filesystem::path(e.path).filename().string());
        return names;
    };
    delegate.initSound();
    app::ChartViewController controller(nullptr, app::UserProfile::userProfile(), fnd::UserDefaults::standard());
    delegate.setChartViewController(&controller);
    controller.startZoomWithSign(2);
    controller.startZoomWithSign(-1);
    EXPECT_EQ(started(), (std::vector<std::string>{"Silence.caf", "ZoomIn2.mp3", "ZoomOut2.mp3"}));

    events.clear();
    std::vector<int> drawn;
    for (int i = 0; i < 24; i++) drawn.push_back(app::ChartView::playSelectedObjectSound(&delegate));
    const std::vector<std::string> names = started();
    ASSERT_EQ(names.size(), drawn.size());
    for (size_t i = 0; i < drawn.size(); i++) {
        SCOPED_TRACE(i);
        ASSERT_GE(drawn[i], 1);
        ASSERT_LE(drawn[i], 6);
        EXPECT_EQ(names[i], "ObjectSelectMod" + std::to_string(drawn[i]) + ".mp3");
        if (i > 0) {
            EXPECT_NE(drawn[i], drawn[i - 1]);
        }
    }
}

}  // namespace
