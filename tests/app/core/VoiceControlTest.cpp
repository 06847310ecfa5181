// The voice control's interpretation of transcriptions (simple, show/hide/toggle and sky-object
// commands on the small solar-system chart) and its listening cycle on the run loop's virtual
// clock, with a scripted recognizer and microphone.
#include "VoiceControlFixture.h"

#include "CSkyChart.h"

#include <algorithm>
#include <cmath>

namespace {

using appfixture::kDegree;

struct ScriptedTask : dev::SpeechRecognitionTask {
    void appendAudio(const int16_t*, size_t count, int) override { samples += count; }
    void endAudio() override { ended = true; }
    void cancel() override { cancelled = true; }
    size_t samples = 0;
    bool ended = false, cancelled = false;
};

struct ScriptedRecognizer : dev::SpeechRecognizer {
    bool isAvailable() const override { return available; }
    bool setGrammar(const std::string& jsgf) override
    {
        grammar = jsgf;
        return true;
    }
    bool knowsWord(const std::string& word) const override { return word != "aspidiske"; }
    std::shared_ptr<dev::SpeechRecognitionTask> recognitionTask(dev::SpeechRecognitionTaskDelegate*) override
    {
        tasks.push_back(std::make_shared<ScriptedTask>());
        return tasks.back();
    }
    bool available = true;
    std::string grammar;
    std::vector<std::shared_ptr<ScriptedTask>> tasks;
};

struct ScriptedMicrophone : dev::AudioInput {
    bool start(Tap t, std::string* error) override
    {
        if (fails) {
            *error = "no microphone";
            return false;
        }
        tap = std::move(t);
        running = true;
        ++opens;
        return true;
    }
    void stop() override
    {
        running = false;
        tap = nullptr;
    }
    bool isRunning() const override { return running; }
    Tap tap;
    bool running = false, fails = false;
    int opens = 0;
};

class VoiceControl : public voicetest::VoiceFixture {
protected:
    void SetUp() override
    {
        VoiceFixture::SetUp();
        if (IsSkipped()) return;
        makeManager(&recognizer, &microphone);
    }
    // Interprets one transcription with a fresh record and no selection.
    void say(const std::string& text)
    {
        target.clear();
        log.clear();
        const SkyObjectID none{};
        chart()->setSelectedObject(&none);
        speech->interpret({text});
    }
    std::string pressed() const { return target.pressed.empty() ? "" : target.pressed.back(); }
    std::string selected() const { return chart()->selectedObjectID().name; }

    ScriptedRecognizer recognizer;
    ScriptedMicrophone microphone;
};

TEST_F(VoiceControl, SimpleCommandsPressTheirButtons)
{
    const std::pair<const char*, const char*> cases[] = {
        {"search", "searchButton"},        {"Object Info", "infoButton"},
        {"center object", "centerButton"}, {"main menu", "mainMenuButton"},
        {"focus", "focuserButton"},        {"sessions", "observingSessionsButton"},
        {"sights", "sitesButton"},         {"scope display", "scopeDisplayButton"},
        {"orbit", "orbitModeButton"},      {"night vision", "nightVisionButton"},
        {"sky week", "calendarButton"},    {"tonight", "tonightAtAGlanceButton"},
        {"connect", "connectButton"},      {"go to", "goToButton"},
        {"align", "alignButton"},          {"lock", "lockButton"}};
    for (const auto& [phrase, button] : cases) {
        say(phrase);
        EXPECT_EQ(target.pressed, std::vector<std::string>{button}) << phrase;
        EXPECT_FALSE(target.failed()) << phrase;
    }
}

TEST_F(VoiceControl, ConditionalCommandsAreHandledSilentlyOrNotMatched)
{
    // Handled without effect or message: home outside orbit mode, disconnect and unlock when
    // there is nothing to undo; connect while open.
    for (const char* phrase : {"home", "go home", "earth", "disconnect", "unlock"}) {
        say(phrase);
        EXPECT_TRUE(target.pressed.empty()) << phrase;
        EXPECT_FALSE(target.failed()) << phrase;
    }
    target.open = true;
    say("connect");
    EXPECT_TRUE(target.pressed.empty());
    EXPECT_FALSE(target.failed());
    say("disconnect");
    EXPECT_EQ(pressed(), "disconnectButton");
    // "stop" without a GoTo, and "go to" during one, match nothing: not recognised.
    say("stop");
    EXPECT_TRUE(target.failed());
    EXPECT_EQ(target.sounds, std::vector<std::string>{"Understand_Failure.mp3"});
    target.slewing = true;
    say("stop");
    EXPECT_EQ(pressed(), "goToButton");
    say("go to");
    EXPECT_TRUE(target.failed());
    chart()->setTelescopeLocked(true);
    say("unlock");
    EXPECT_EQ(pressed(), "lockButton");
    say("lock");
    EXPECT_TRUE(target.pressed.empty());
}

TEST_F(VoiceControl, MotionRateWordsAndTheirLookAlikes)
{
    const std::pair<const char*, int> cases[] = {{"rate one", 1},    {"rate to", 2},    {"read two", 2},
                                                 {"rate for", 4},    {"rate three", 3}, {"rate five", 0},
                                                 {"rate two now", 0}};
    for (const auto& [phrase, rate] : cases) {
        say(phrase);
        EXPECT_EQ(target.motionRate, rate) << phrase;
        EXPECT_EQ(target.failed(), rate == 0) << phrase;
    }
}

TEST_F(VoiceControl, CompassPointsTurnTheHorizonViewAndZoomWorks)
{
    chart()->setDisplayCoordSystem(0);
    chart()->setSelectedObjectLocked(true);
    say("west");
    EXPECT_EQ(chart()->mechanics().getDisplayCoordSystem(), 2);
    EXPECT_NEAR(chart()->mechanics().getDisplayFOV() / kDegree, 90, 1e-6);
    EXPECT_FALSE(chart()->selectedObjectLocked());
    double lon = 0, lat = 0;
    chart()->mechanics().getDisplayCenterLonLat(&lon, &lat);
    EXPECT_NEAR(std::remainder(lon - 3 * M_PI / 2, 2 * M_PI), 0, 1e-6);
    EXPECT_NEAR(lat, 25 * kDegree, 1e-6);
    const double before = chart()->mechanics().getDisplayFOV();
    say("zoom in");
    fnd::RunLoop::main().runFor(2);
    EXPECT_LT(chart()->mechanics().getDisplayFOV(), before);
}

TEST_F(VoiceControl, ShowHideAndToggle)
{
    target.timeShown = true;
    say("hi time");  // heard for "hide time": hides the shown bar
    EXPECT_EQ(pressed(), "timeButton");
    say("show time");  // already shown: nothing, and no failure
    EXPECT_TRUE(target.pressed.empty());
    EXPECT_FALSE(target.failed());
    say("toggle scope");
    EXPECT_EQ(pressed(), "scopeButton");
    say("toggle night vision");
    EXPECT_EQ(pressed(), "nightVisionButton");
    say("show help");
    EXPECT_EQ(pressed(), "helpButton");
    // No show command: it goes on to the object search, which finds nothing.
    say("show night vision");
    EXPECT_TRUE(target.pressed.empty());
    EXPECT_TRUE(target.failed());
}

TEST_F(VoiceControl, SkyObjectCommandsSearchAndAct)
{
    say("center on mars");  // "center on " before "center ": the name is Mars, not "on mars"
    EXPECT_EQ(selected(), "Mars");
    EXPECT_EQ(pressed(), "centerButton");
    EXPECT_EQ(speech->deferredCommand(), "center on ");
    say("send her the moon");  // heard for "center"; "the " dropped
    EXPECT_EQ(selected(), "Moon");
    EXPECT_EQ(pressed(), "centerButton");
    say("elect jupiter");
    EXPECT_EQ(selected(), "Jupiter");
    EXPECT_TRUE(target.pressed.empty());
    say("show me info for your anus");
    EXPECT_EQ(selected(), "Uranus");
    EXPECT_EQ(pressed(), "infoButton");
    say("orbit saturn");
    EXPECT_EQ(pressed(), "orbitModeButton");
    // Go to with the GoTo button disabled: nothing selected, not recognised.
    say("go to mars");
    EXPECT_EQ(selected(), "");
    EXPECT_TRUE(target.failed());
    target.goToEnabled = true;
    say("go to mars");
    EXPECT_EQ(selected(), "Mars");
    EXPECT_EQ(pressed(), "goToButton");
    // An unknown name, or one only a prefix of a name (whole names only): not recognised.
    for (const char* phrase : {"select vulcan", "select mar"}) {
        say(phrase);
        EXPECT_TRUE(target.failed()) << phrase;
        EXPECT_EQ(selected(), "") << phrase;
    }
    // The first transcription that finds an object wins.
    target.clear();
    speech->interpret({"select vulcan", "find neptune"});
    EXPECT_EQ(selected(), "Neptune");
}

TEST(VoiceControlNames, SpokenNumbersAndMisheardPrefixesBecomeTheSearchText)
{
    EXPECT_EQ(app::SpeechMgr::replacePrefix_with_inString("hi ", "hide ", "hi time"), "hide time");
    EXPECT_EQ(app::SpeechMgr::replacePrefix_with_inString("hi ", "hide ", "this hi"), "this hi");
}

TEST_F(VoiceControl, ListeningCycle)
{
    auto& loop = fnd::RunLoop::main();
    speech->startRecordingWithInitialSound();
    EXPECT_EQ(target.sounds, std::vector<std::string>{"RecordOn.mp3"});
    EXPECT_FALSE(microphone.running);  // the microphone opens after the opening sound
    loop.runFor(1.01);
    ASSERT_TRUE(microphone.running);
    ASSERT_EQ(recognizer.tasks.size(), 1u);
    std::vector<int16_t> buffer(2048);
    microphone.tap(buffer.data(), buffer.size(), 48000);
    EXPECT_EQ(recognizer.tasks[0]->samples, 2048u);
    // A phrase ends one second after its last partial transcription.
    speech->speechRecognitionTask_didHypothesizeTranscription("zoom");
    loop.runFor(0.8);
    speech->speechRecognitionTask_didHypothesizeTranscription("zoom in");
    loop.runFor(0.8);
    EXPECT_TRUE(microphone.running);
    loop.runFor(0.3);
    EXPECT_FALSE(microphone.running);
    EXPECT_TRUE(recognizer.tasks[0]->ended);
    // The final result is acted on and listening goes on with a new task.
    target.clear();
    speech->speechRecognitionTask_didFinishRecognition({"help"});
    EXPECT_EQ(pressed(), "helpButton");
    EXPECT_TRUE(microphone.running);
    EXPECT_EQ(recognizer.tasks.size(), 2u);
    // Nothing recognisable: the failure answer, and listening goes on.
    microphone.stop();
    speech->speechRecognitionTask_didFinishRecognition({});
    EXPECT_TRUE(target.failed());
    EXPECT_TRUE(microphone.running);
    // Sixty seconds after the latest start listening stops with the closing sound, and the final
    // result does not restart it.
    loop.runFor(59);
    EXPECT_TRUE(microphone.running);
    loop.runFor(1.1);
    EXPECT_FALSE(microphone.running);
    EXPECT_EQ(target.sounds.back(), "RecordOff.mp3");
    speech->speechRecognitionTask_didFinishRecognition({"info"});
    EXPECT_FALSE(microphone.running);
    EXPECT_EQ(log.back(), "Really stopping");
}

TEST_F(VoiceControl, SpokenStopsAndTheDoneActionOfAnotherScreen)
{
    speech->startRecording();
    ASSERT_TRUE(microphone.running);
    speech->interpret({"stop recording"});
    EXPECT_FALSE(microphone.running);
    speech->startRecording();
    speech->interpret({"down"});  // heard for "done" on the chart screen
    EXPECT_FALSE(microphone.running);
    target.chartInFront = false;
    speech->startRecording();
    speech->interpret({"done"});
    EXPECT_EQ(target.dones, 1);
    EXPECT_TRUE(microphone.running);
}

TEST_F(VoiceControl, UnavailableRecognizerAndMicrophoneFailures)
{
    recognizer.available = false;
    speech->startRecordingWithInitialSound();
    ASSERT_EQ(target.alerts.size(), 1u);
    EXPECT_EQ(target.alerts[0].substr(0, 14), "Voice Control|");
    fnd::RunLoop::main().runFor(2);
    EXPECT_EQ(microphone.opens, 0);
    // Losing the recognizer while listening stops with the closing sound.
    recognizer.available = true;
    speech->startRecording();
    ASSERT_TRUE(microphone.running);
    recognizer.availabilityDidChange(false);
    EXPECT_FALSE(microphone.running);
    EXPECT_EQ(target.sounds.back(), "RecordOff.mp3");
    // A microphone that cannot open: logged, and no automatic stop is scheduled.
    microphone.fails = true;
    log.clear();
    speech->startRecording();
    EXPECT_NE(std::find(log.begin(), log.end(), "Error no microphone"), log.end());
    target.sounds.clear();
    fnd::RunLoop::main().runFor(61);
    EXPECT_TRUE(target.sounds.empty());
}

TEST_F(VoiceControl, GrammarHoldsTheVocabulariesInKnownWordsOnly)
{
    const std::string& grammar = recognizer.grammar;
    for (const char* phrase :
         {"stop recording", "scope display", "center on", "show me info for", "sirius", "night vision", "n g c"})
        EXPECT_NE(grammar.find(phrase), std::string::npos) << phrase;
    EXPECT_EQ(grammar.find("aspidiske"), std::string::npos);
    EXPECT_EQ(app::SpeechMgr::contextualStrings().size(), 81u);
}

}  // namespace
