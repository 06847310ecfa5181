// The application's sounds, played into a fake sink: interface sounds under the sound-effects
// switch, one at a time; the looping ambient sound; the selected object's pronunciation and
// audio tour found by its designations; the tour's states, with the ambient sound lowered while
// the tour speaks.
#include "AudioPlayer.h"
#include "InfoTestFixture.h"
#include "ObjectInfoViewController.h"
#include "Paths.h"
#include "Settings.h"
#include "SoundFixtures.h"
#include "UserDefaults.h"
#include "UserProfile.h"
#include "ZenitharaAppDelegate.h"

#include <QPushButton>

#include <vector>

namespace {

using Event = dev::AudioPlayer::PlayEvent;
constexpr double kWait = 30;  // seconds of real time, only a bound on failure

class SoundsTest : public infotest::InfoScreenTest {
protected:
    void SetUp() override
    {
        infotest::InfoScreenTest::SetUp();
        if (!window) return;
        delegate =
            std::make_unique<app::ZenitharaAppDelegate>(app::UserProfile::userProfile(), fnd::UserDefaults::standard());
        delegate->setChartViewController(controller.get());
        previousBundle = fnd::Paths::bundleDirectory();
        fnd::Paths::setBundleDirectory(bundle.string());
        app::ZenitharaAppDelegate::setSoundFileFinder(&info::ObjectInfoViewController::bundleFileForDesignation);
        dev::AudioPlayer::setOutput("fakesink sync=true");
        dev::AudioPlayer::setPlayLog([this](const Event& event) { events.push_back(event); });
    }
    void TearDown() override
    {
        dev::AudioPlayer::setPlayLog(nullptr);
        delegate.reset();
        if (controller) controller->setDelegate(nullptr);
        app::ZenitharaAppDelegate::setSoundFileFinder(nullptr);
        if (!previousBundle.empty()) fnd::Paths::setBundleDirectory(previousBundle);
        infotest::InfoScreenTest::TearDown();
    }
    // Writes a tone into the bundle; its full path.
    std::string tone(const std::string& relative, double seconds) const
    {
        const auto path = bundle / relative;
        std::filesystem::create_directories(path.parent_path());
        EXPECT_TRUE(soundtest::WriteTone(path.string(), seconds)) << relative;
        return path.string();
    }
    // The play log as "started Click.wav", "cut Long.wav", "ended Click.wav".
    std::vector<std::string> log() const
    {
        std::vector<std::string> lines;
        for (const Event& e : events)
            lines.push_back(std::string(e.kind == Event::kStarted ? "started "
                                        : e.kind == Event::kEnded ? "ended "
                                                                  : "cut ") +
                            std::filesystem::path(e.path).filename().string());
        return lines;
    }
    const Event* last(const std::string& line) const
    {
        const auto lines = log();
        for (size_t i = lines.size(); i-- > 0;)
            if (lines[i] == line) return &events[i];
        return nullptr;
    }
    bool waitFor(const std::string& line)
    {
        return fnd::RunLoop::main().runUntil([&] { return last(line) != nullptr; }, kWait);
    }
    SkyObjectID select(const char* text)
    {
        SkyObjectID id = find(text);
        chart()->setSelectedObject(&id);
        delegate->getSoundFilesForSelectedObject();
        return id;
    }
    std::vector<std::string> designations()
    {
        std::vector<char> buffers(16 * 256);
        const int n = chart()->objectInfo().getObjectDesignations(chart()->selectedObject(), buffers.data(), 16, 256);
        std::vector<std::string> names;
        for (int i = 0; i < n; i++) names.emplace_back(buffers.data() + i * 256);
        return names;
    }
    float ambientVolume() const { return delegate->ambientAudioPlayer()->volume(); }

    std::unique_ptr<app::ZenitharaAppDelegate> delegate;
    std::string previousBundle;
    std::vector<Event> events;
};

TEST_F(SoundsTest, InterfaceSoundsFollowTheSwitchUnlessForcedAndEachCutsTheOneBefore)
{
    tone("Sounds/Long.wav", 20);
    tone("Sounds/Click.wav", 0.2);
    const std::string eclipse = tone("Eclipse.wav", 0.2);
    EXPECT_FALSE(delegate->playInterfaceSound_volume("", 1));
    EXPECT_FALSE(delegate->playInterfaceSound_volume("Nothing.mp3", 1));

    controller->settings()->soundEffects = false;
    EXPECT_FALSE(delegate->playInterfaceSound_volume("Click.wav", 1));
    EXPECT_FALSE(delegate->playSoundAtPath_volume_force(eclipse, 1, false));
    EXPECT_TRUE(delegate->playSoundAtPath_volume_force(eclipse, 1, true));
    ASSERT_TRUE(waitFor("ended Eclipse.wav"));

    controller->settings()->soundEffects = true;
    EXPECT_TRUE(delegate->playInterfaceSound_volume("Long.wav", 0.05f));
    EXPECT_FLOAT_EQ(delegate->uxAudioPlayer()->volume(), 0.05f);
    EXPECT_TRUE(delegate->playInterfaceSound_volume("Click.wav", 0.15f));
    ASSERT_TRUE(waitFor("ended Click.wav"));
    EXPECT_EQ(log(), (std::vector<std::string>{"started Eclipse.wav", "ended Eclipse.wav", "started Long.wav",
                                               "cut Long.wav", "started Click.wav", "ended Click.wav"}));
    EXPECT_LT(last("cut Long.wav")->playedSeconds, 10);
    EXPECT_NEAR(last("ended Click.wav")->playedSeconds, 0.2, 0.05);
}

TEST_F(SoundsTest, AmbientSoundLoopsWhateverTheSwitchAndAMissingFileStopsThePreviousOne)
{
    tone("AmbientSounds/Crickets.wav", 0.3);
    const std::string rain = tone("user/Rain.wav", 0.3);
    controller->settings()->soundEffects = false;
    ASSERT_TRUE(delegate->playAmbientSound_volume("Crickets.wav", 0.3f));
    dev::AudioPlayer* ambient = delegate->ambientAudioPlayer();
    EXPECT_FLOAT_EQ(ambient->volume(), 0.3f);
    EXPECT_EQ(ambient->numberOfLoops(), 10000);
    // It plays on past its length.
    ASSERT_TRUE(fnd::RunLoop::main().runUntil([&] { return ambient->playedSeconds() > 0.75; }, kWait));
    EXPECT_TRUE(ambient->isPlaying());

    // A full path plays that file, in place of the one before.
    EXPECT_TRUE(delegate->playAmbientSound_volume(rain, 0.3f));
    // None stops it; the player stays.
    EXPECT_FALSE(delegate->playAmbientSound_volume("", 0.3f));
    ASSERT_NE(delegate->ambientAudioPlayer(), nullptr);
    EXPECT_FALSE(delegate->ambientAudioPlayer()->isPlaying());
    // A missing file: the playing sound goes first.
    EXPECT_TRUE(delegate->playAmbientSound_volume(rain, 0.3f));
    EXPECT_FALSE(delegate->playAmbientSound_volume("Gone.mp3", 0.3f));
    EXPECT_EQ(delegate->ambientAudioPlayer(), nullptr);
    EXPECT_EQ(log(), (std::vector<std::string>{"started Crickets.wav", "cut Crickets.wav", "started Rain.wav",
                                               "cut Rain.wav", "started Rain.wav", "cut Rain.wav"}));
}

TEST_F(SoundsTest, PronunciationAndTourComeFromTheFirstDesignationThatHasEach)
{
    select("M 42");
    const std::vector<std::string> names = designations();
    ASSERT_GE(names.size(), 3u);
    // The first designation has a pronunciation, the third a tour; a later one has both.
    const std::string pronunciation = tone("Pronunciations/" + names[0] + ".mp3", 0.2);
    const std::string tour = tone("SkyAudio/" + names[2] + ".m4a", 0.2);
    if (names.size() > 3) {
        tone("Pronunciations/" + names[3] + ".mp3", 0.2);
        tone("SkyAudio/" + names[3] + ".m4a", 0.2);
    }
    const SkyObjectID m42 = select("M 42");
    EXPECT_EQ(delegate->objectPronunciationFilePath(), pronunciation);
    EXPECT_EQ(delegate->objectAudioTourFilePath(), tour);
    EXPECT_TRUE(delegate->isCurrentAudioForObject(&m42));

    // The pronunciation is forced: it plays with sound effects off.
    controller->settings()->soundEffects = false;
    EXPECT_TRUE(delegate->playPronunciationForCurrentObject());
    ASSERT_TRUE(waitFor("ended " + names[0] + ".mp3"));

    // An object without files has neither; nothing is current.
    select("Jupiter");
    EXPECT_FALSE(delegate->hasPronunciationForCurrentObject());
    EXPECT_FALSE(delegate->hasAudioTourForCurrentObject());
    EXPECT_FALSE(delegate->isCurrentAudioForObject(&m42));
    delegate->getSoundFilesForObject(nullptr);
    EXPECT_FALSE(delegate->hasPronunciationForCurrentObject());
}

TEST_F(SoundsTest, TourStatesLowerTheAmbientSoundAndKeepTheirFilesUntilStopped)
{
    tone("AmbientSounds/Wind.wav", 0.3);
    ASSERT_TRUE(delegate->playAmbientSound_volume("Wind.wav", 0.3f));
    select("M 42");
    tone("SkyAudio/" + designations()[0] + ".m4a", 20);
    const SkyObjectID m42 = select("M 42");
    ASSERT_TRUE(delegate->hasAudioTourForCurrentObject());
    EXPECT_FALSE(delegate->isPlayingAudioTour());

    ASSERT_TRUE(delegate->playAudioTour());
    EXPECT_TRUE(delegate->isPlayingAudioTourForObject(&m42));
    EXPECT_NEAR(ambientVolume(), 0.3 * 0.33, 1e-6);
    EXPECT_FALSE(delegate->playAudioTour());

    EXPECT_TRUE(delegate->pauseAudioTour());
    EXPECT_TRUE(delegate->isAudioTourPaused());
    EXPECT_FALSE(delegate->isPlayingAudioTour());
    EXPECT_FLOAT_EQ(ambientVolume(), 0.3f);
    EXPECT_FALSE(delegate->pauseAudioTour());

    EXPECT_TRUE(delegate->resumePlayingAudioTour());
    EXPECT_TRUE(delegate->isPlayingAudioTour());
    EXPECT_NEAR(ambientVolume(), 0.3 * 0.33, 1e-6);

    // Another selection keeps the tour's files while it plays.
    const std::string tour = delegate->objectAudioTourFilePath();
    select("Jupiter");
    EXPECT_EQ(delegate->objectAudioTourFilePath(), tour);
    EXPECT_TRUE(delegate->isCurrentAudioForObject(&m42));

    // Stopped: the ambient volume is back and the new selection's files (none) are found.
    delegate->stopAudioTour();
    EXPECT_FLOAT_EQ(ambientVolume(), 0.3f);
    EXPECT_FALSE(delegate->hasAudioTourForCurrentObject());
    EXPECT_FALSE(delegate->isCurrentAudioForObject(&m42));
    EXPECT_NE(last("cut " + std::filesystem::path(tour).filename().string()), nullptr);
}

TEST_F(SoundsTest, AFinishedTourGivesTheAmbientVolumeBackAndIsReadyAgain)
{
    tone("AmbientSounds/Wind.wav", 0.3);
    ASSERT_TRUE(delegate->playAmbientSound_volume("Wind.wav", 0.5f));
    select("M 42");
    const std::string file = designations()[0] + ".m4a";
    tone("SkyAudio/" + file, 0.3);
    select("M 42");
    ASSERT_TRUE(delegate->playAudioTour());
    EXPECT_NEAR(ambientVolume(), 0.5 * 0.33, 1e-6);
    ASSERT_TRUE(waitFor("ended " + file));
    EXPECT_FLOAT_EQ(ambientVolume(), 0.5f);
    EXPECT_FALSE(delegate->isPlayingAudioTour());
    EXPECT_FALSE(delegate->isAudioTourPaused());
    EXPECT_TRUE(delegate->hasAudioTourForCurrentObject());
    EXPECT_TRUE(delegate->playAudioTour());
}

// The object information screen shows the buttons of the files the object has and drives the
// tour (start, pause, resume) and the pronunciation through the delegate's players.
TEST_F(SoundsTest, TheInformationScreenShowsAndDrivesTheTourAndThePronunciation)
{
    select("M 42");
    const std::string name = designations()[0];
    tone("SkyAudio/" + name + ".m4a", 20);
    tone("Pronunciations/" + name + ".mp3", 0.2);
    const SkyObjectID m42 = find("M 42");
    std::unique_ptr<info::ObjectInfoViewController> screen(info::ObjectInfoViewController::create(
        {*model, app::UserProfile::userProfile(), fnd::UserDefaults::standard(), delegate.get()}));
    screen->setObjectID(m42);
    screen->show();
    ASSERT_TRUE(screen->audioBtn()->isVisibleTo(screen.get()));
    ASSERT_TRUE(screen->pronunciationBtn()->isVisibleTo(screen.get()));

    screen->audioBtn()->click();
    EXPECT_TRUE(delegate->isPlayingAudioTourForObject(&m42));
    EXPECT_TRUE(screen->audioBtnPlaying());
    screen->audioBtn()->click();
    EXPECT_TRUE(delegate->isAudioTourPaused());
    EXPECT_FALSE(screen->audioBtnPlaying());
    screen->audioBtn()->click();
    EXPECT_TRUE(delegate->isPlayingAudioTour());

    screen->pronunciationBtn()->click();
    ASSERT_TRUE(waitFor("ended " + name + ".mp3"));
    EXPECT_EQ(log().front(), "started " + name + ".m4a");
}

// The chart's selection menus offer the selection's pronunciation and audio tour when it has
// them; the tour's entry starts, pauses and resumes the tour and reads "Stop Audio Tour" with the
// muted image while it plays. Chosen for another selection it stops the tour.
TEST_F(SoundsTest, TheChartSelectionMenusPronounceAndToggleTheTour)
{
    select("M 42");
    const std::string name = designations()[0];
    tone("SkyAudio/" + name + ".m4a", 20);
    tone("Pronunciations/" + name + ".mp3", 0.2);
    const SkyObjectID m42 = find("M 42");
    chart()->setSelectedObject(&m42);
    controller->updateSelectedObject();
    const auto entries = [&] {
        std::vector<std::string> lines;
        for (const auto& a : controller->selectedObjectMenuActions())
            lines.push_back(a.identifier.substr(a.identifier.find('-') + 1) + " " + a.image);
        return lines;
    };
    EXPECT_EQ(entries(), (std::vector<std::string>{"Center v7-Center", "Orbit v7-Orbit", "Info v7-Info",
                                                   "Galaxy v7-Galaxy", "ShowObservations v7-Observations",
                                                   "Pronounce v7-Pronounce", "AudioTour v7-Sound"}));
    EXPECT_DOUBLE_EQ(controller->selectionMenuEndAngle(), 120);
    EXPECT_EQ(controller->selectedObjectMenuActionsWithTitles(true)[5].title, "Pronounce Object");

    controller->handleSelectedObjectMenuAction("Selection-Pronounce");
    ASSERT_TRUE(waitFor("ended " + name + ".mp3"));

    const auto tourTitle = [&] { return controller->selectedObjectMenuActionsWithTitles(true).back().title; };
    EXPECT_EQ(tourTitle(), "Audio Tour");
    controller->handleSelectedObjectMenuAction("Selection-AudioTour");
    EXPECT_TRUE(delegate->isPlayingAudioTourForObject(&m42));
    EXPECT_EQ(tourTitle(), "Stop Audio Tour");
    EXPECT_EQ(entries().back(), "AudioTour v7-Sound-mute");
    controller->handleSelectedObjectMenuAction("Selection-AudioTour");
    EXPECT_TRUE(delegate->isAudioTourPaused());
    EXPECT_EQ(entries().back(), "AudioTour v7-Sound");
    controller->handleSelectedObjectMenuAction("Selection-AudioTour");
    EXPECT_TRUE(delegate->isPlayingAudioTourForObject(&m42));

    // Jupiter has no files: while the tour plays its menu still offers to stop it, which ends the
    // tour; then Jupiter's menu has neither entry.
    const SkyObjectID jupiter = find("Jupiter");
    chart()->setSelectedObject(&jupiter);
    controller->updateSelectedObject();
    EXPECT_EQ(entries().back(), "AudioTour v7-Sound-mute");
    controller->handleSelectedObjectMenuAction("Selection-AudioTour");
    EXPECT_FALSE(delegate->isPlayingAudioTour());
    EXPECT_FALSE(delegate->isAudioTourPaused());
    EXPECT_EQ(controller->selectedObjectMenuActions().size(), 5u);
    EXPECT_NE(last("cut " + name + ".m4a"), nullptr);
}

}  // namespace
