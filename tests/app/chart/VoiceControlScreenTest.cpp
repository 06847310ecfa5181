// Voice control on the chart screen: the record button and the speech manager exist only while
// the user has voice control on, spoken button names press the screen's own buttons, and, end to
// end, a phrase synthesised by espeak-ng and fed through the microphone after the record button
// was pressed changes the chart (build/pictures/voice-control/ shows the button).
#include "ChartScreenFixture.h"
#include "ChartScreenToolbar.h"
#include "ChartScreenVoice.h"
#include "KVToolbarButton.h"
#include "ListMgr.h"
#include "MissingPeer.h"
#include "NightVisionPicture.h"
#include "PocketSphinxRecognizer.h"
#include "ScreenPicture.h"
#include "Settings.h"
#include "SpeechMgr.h"
#include "SpokenPhrases.h"
#include "TimeFlowView.h"

#include <QDialog>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>

#include <algorithm>
#include <filesystem>

namespace {

using chartscreen::ChartScreenFixture;

// A recognizer that hears nothing: the tests without speech need only a manager.
struct DeafRecognizer : dev::SpeechRecognizer {
    bool isAvailable() const override { return true; }
    bool setGrammar(const std::string&) override { return true; }
    bool knowsWord(const std::string&) const override { return true; }
    std::shared_ptr<dev::SpeechRecognitionTask> recognitionTask(dev::SpeechRecognitionTaskDelegate*) override
    {
        struct Task : dev::SpeechRecognitionTask {
            void appendAudio(const int16_t*, size_t, int) override {}
            void endAudio() override {}
            void cancel() override {}
        };
        return std::make_shared<Task>();
    }
};

class VoiceControlScreen : public ChartScreenFixture {
protected:
    void SetUp() override
    {
        ChartScreenFixture::SetUp();
        if (!window) return;
        controller->settings()->showAnimation = false;
        ListMgr::setSkyDatabase(sky.database());
        ListMgr::setChart(&chart()->editableMechanics());
        voice()->setDeviceMaker([this] { return makeDevices(); });
    }
    void TearDown() override
    {
        fnd::UserDefaults::standard().removeObjectForKey(app::ChartScreenVoice::kEnabledKey);
        ListMgr::setChart(nullptr);
        ListMgr::setSkyDatabase(nullptr);
        ChartScreenFixture::TearDown();
    }
    app::ChartScreenVoice* voice() const { return screen->voice(); }
    void setVoiceControl(bool on) { fnd::UserDefaults::standard().setBool(app::ChartScreenVoice::kEnabledKey, on); }
    app::ChartScreenVoice::Devices makeDevices()
    {
        app::ChartScreenVoice::Devices devices;
        if (realRecognizer)
            devices.recognizer = std::make_unique<dev::PocketSphinxRecognizer>();
        else
            devices.recognizer = std::make_unique<DeafRecognizer>();
        auto feeding = std::make_unique<voicetest::FeedingMicrophone>();
        microphone = feeding.get();
        devices.microphone = std::move(feeding);
        ++devicesMade;
        return devices;
    }
    // The manager's log, kept from when it was made.
    void keepLog()
    {
        ASSERT_TRUE(voice()->speechMgr());
        voice()->speechMgr()->setSkyDatabase(sky.database());
        voice()->speechMgr()->setLog([this](const std::string& line) { log.push_back(line); });
    }
    long logged(const char* line) const { return std::count(log.begin(), log.end(), line); }

    bool realRecognizer = false;
    voicetest::FeedingMicrophone* microphone = nullptr;
    int devicesMade = 0;
    std::vector<std::string> log;
};

TEST_F(VoiceControlScreen, TheManagerAndTheRecordButtonExistOnlyWhileVoiceControlIsOn)
{
    setVoiceControl(false);
    showAt(1000, 700);
    EXPECT_FALSE(voice()->speechMgr());
    EXPECT_FALSE(voice()->recordButton()->isVisible());
    EXPECT_EQ(devicesMade, 0);  // the microphone is not even made

    // The settings' switch takes effect at once.
    setVoiceControl(true);
    ASSERT_TRUE(voice()->speechMgr());
    EXPECT_TRUE(voice()->recordButton()->isVisible());
    EXPECT_FALSE(microphone->running);
    // The button stands under the compass, inside the screen.
    EXPECT_TRUE(screen->rect().contains(voice()->recordButton()->geometry()));
    EXPECT_FALSE(voice()->recordButton()->geometry().intersects(screen->compassButton()->geometry()));

    // The record button opens the microphone after the opening sound, and closes it again.
    voice()->recordButton()->click();
    EXPECT_FALSE(microphone->running);
    fnd::RunLoop::main().runFor(app::SpeechMgr::kOpeningDelay + 0.05);
    EXPECT_TRUE(microphone->running);
    std::filesystem::create_directories(ZENITHARA_BINARY_DIR "/pictures/voice-control");
    std::string error;
    EXPECT_TRUE(ui::ScreenPicture::write(*screen, ZENITHARA_BINARY_DIR "/pictures/voice-control/listening.png", &error))
        << error;
    // In night vision the button is red on black like the rest of the screen.
    kit::AppTheme::setAppTheme(kit::AppTheme::kNightVision);
    screen->adjustColorScheme();
    EXPECT_TRUE(nighttest::ShowsOnlyRedOnBlack(voice()->recordButton()->grab().toImage()));
    EXPECT_TRUE(
        ui::ScreenPicture::write(*screen, ZENITHARA_BINARY_DIR "/pictures/voice-control/listening-night.png", &error))
        << error;

    // Live adjust hides the button; voice control switched off while listening closes the
    // microphone and lets the manager go.
    controller->setDoingLiveAdjust(true);
    EXPECT_FALSE(voice()->recordButton()->isVisible());
    controller->setDoingLiveAdjust(false);
    EXPECT_TRUE(voice()->recordButton()->isVisible());
    setVoiceControl(false);
    EXPECT_FALSE(voice()->speechMgr());
    EXPECT_FALSE(voice()->recordButton()->isVisible());
    EXPECT_EQ(devicesMade, 1);
}

TEST_F(VoiceControlScreen, ButtonNamesPressTheScreensOwnButtons)
{
    setVoiceControl(true);
    showAt(1000, 700);
    // The time button opens and closes the time-flow bar; the panels the voice asks about follow.
    ASSERT_FALSE(voice()->timeFlowViewShown());
    EXPECT_TRUE(voice()->pressButton("timeButton"));
    EXPECT_TRUE(voice()->timeFlowViewShown());
    voice()->speechMgr()->interpret({"hide time"});
    EXPECT_FALSE(voice()->timeFlowViewShown());
    voice()->speechMgr()->interpret({"toggle time"});
    EXPECT_TRUE(voice()->timeFlowViewShown());

    // A button whose screen cannot open here is disabled and answers false, as do the telescope
    // panel's buttons while the program has joined no panel.
    const bool helpOpens = app::ScreenDirectory::shared().isAvailable("help");
    EXPECT_EQ(voice()->pressButton("helpButton"), helpOpens);
    EXPECT_FALSE(voice()->pressButton("connectButton"));
    EXPECT_FALSE(voice()->pressButton("noSuchButton"));

    // "rate" reaches the selected preset through the program's panel functions.
    int rate = 0;
    app::ChartScreenVoice::ScopePanel panel;
    panel.setScopeMotionRate = [&rate](int r) { rate = r; };
    voice()->setScopePanel(panel);
    voice()->speechMgr()->interpret({"rate to"});
    EXPECT_EQ(rate, 2);
}

TEST_F(VoiceControlScreen, DoneClosesTheFrontScreenOrEndsListeningOnTheChart)
{
    setVoiceControl(true);
    showAt(1000, 700);
    voice()->speechMgr()->startRecording();
    ASSERT_TRUE(microphone->running);
    // A screen over the chart closes as its Done button would; listening goes on.
    auto* dialog = new QDialog(screen.get());
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    QPointer<QDialog> front(dialog);
    dialog->show();
    dialog->activateWindow();
    QCoreApplication::processEvents();
    voice()->speechMgr()->interpret({"done"});
    QCoreApplication::processEvents();
    EXPECT_TRUE(!front || !front->isVisible());
    EXPECT_TRUE(microphone->running);
    // On the chart screen itself "done" ends listening.
    screen->activateWindow();
    QCoreApplication::processEvents();
    voice()->speechMgr()->interpret({"done"});
    EXPECT_FALSE(microphone->running);
}

TEST_F(VoiceControlScreen, ASpokenPhraseAfterTheRecordButtonChangesTheChart)
{
    const QString espeak = voicetest::EspeakPath();
    if (espeak.isEmpty()) SKIP_MISSING_PEER() << "espeak-ng is not installed";
    if (const std::string why = dev::PocketSphinxRecognizer().error(); !why.empty()) SKIP_MISSING_PEER() << why;
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    realRecognizer = true;
    setVoiceControl(true);
    showAt(1000, 700);
    keepLog();
    auto& loop = fnd::RunLoop::main();

    voice()->recordButton()->click();
    loop.runFor(app::SpeechMgr::kOpeningDelay + 0.05);
    ASSERT_TRUE(microphone->running);
    // One phrase: its partial transcriptions come from the recognizer's thread, it ends a second
    // after the last one and its final result is acted on; listening goes on.
    auto say = [&](const std::string& phrase) {
        int rate = 0;
        std::vector<int16_t> audio =
            voicetest::Speak(espeak, folder.filePath("phrase.wav"), "en-us+f2", 150, phrase, &rate);
        ASSERT_FALSE(audio.empty());
        const long finished = logged("didFinishRecognition:");
        microphone->say(std::move(audio), rate);
        ASSERT_TRUE(loop.runUntil([&] { return logged("didHypothesizeTranscription:") > 0; }, 120)) << phrase;
        loop.runFor(app::SpeechMgr::kPhraseSilence + 0.05);
        ASSERT_TRUE(loop.runUntil([&] { return logged("didFinishRecognition:") > finished; }, 120)) << phrase;
        log.erase(std::remove(log.begin(), log.end(), "didHypothesizeTranscription:"), log.end());
        EXPECT_TRUE(microphone->running) << phrase;
    };

    say("time");
    EXPECT_TRUE(voice()->timeFlowViewShown());
    say("select jupiter");
    EXPECT_STREQ(chart()->selectedObjectID().name, "Jupiter");

    // The record button ends listening.
    voice()->recordButton()->click();
    EXPECT_FALSE(microphone->running);
    EXPECT_FALSE(voice()->speechMgr()->isRecording());
}

}  // namespace
