// Spoken commands end to end: each phrase of the voice control's vocabularies is synthesised by
// espeak-ng (two voices, two speeds), recognised by the offline recognizer with the command
// grammar, and interpreted on the chart; the effect (buttons pressed, message, sound, motion rate,
// selection) must be the one the phrase itself has. Other speech and noise must end in the
// not-recognised answer. The recognition rates are printed.
#include "MissingPeer.h"
#include "PocketSphinxRecognizer.h"
#include "SpokenPhrases.h"
#include "VoiceControlFixture.h"

#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <ostream>

namespace {

// The simple-command vocabulary, every phrase.
const char* const kSimplePhrases[] = {
    "search",        "selection", "info",         "information",   "object info", "center",
    "center object", "graph",     "graph object", "menu",          "main menu",   "settings",
    "time",          "scope",     "focus",        "observe",       "planner",     "observing lists",
    "observations",  "sessions",  "sites",        "scope display", "equipment",   "orbit",
    "orbit object",  "home",      "go home",      "earth",         "compass",     "night",
    "night vision",  "sky week",  "tonight",      "share",         "help",        "connect",
    "disconnect",    "go to",     "align",        "lock",          "unlock",      "zoom in",
    "zoom out",      "north",     "east",         "south",         "west",        "stop recording",
    "done",          "rate one",  "rate two",     "rate three",    "rate four"};

// Show/hide/toggle and sky-object phrases (objects of the test's catalogue).
const char* const kOtherPhrases[] = {
    "show search",    "hide time",   "toggle scope",   "show tonight",           "toggle compass",    "center on mars",
    "select jupiter", "find saturn", "orbit the moon", "show me info for venus", "search for neptune"};

// Speech and sounds that are no command.
const char* const kUnknownPhrases[] = {"banana pancake recipe",  "what is the weather like today",
                                       "please call my brother", "thank you very much",
                                       "where are my keys",      "play some music",
                                       "the quick brown fox",    "yesterday"};

struct Voice {
    const char* name;
    int wordsPerMinute;
};

// The test names' parameter text (by default the structure's bytes, a pointer among them).
void PrintTo(const Voice& voice, std::ostream* out) { *out << voice.name << " at " << voice.wordsPerMinute; }

class VoiceRecognition : public voicetest::VoiceFixture, public ::testing::WithParamInterface<Voice> {
protected:
    void SetUp() override
    {
        VoiceFixture::SetUp();
        if (IsSkipped()) return;
        espeak = voicetest::EspeakPath();
        if (espeak.isEmpty()) SKIP_MISSING_PEER() << "espeak-ng is not installed";
        recognizer = std::make_unique<dev::PocketSphinxRecognizer>();
        if (!recognizer->error().empty()) SKIP_MISSING_PEER() << recognizer->error();
        makeManager(recognizer.get(), nullptr);
        ASSERT_TRUE(recognizer->isAvailable()) << recognizer->error();
        ASSERT_TRUE(folder.isValid());
    }
    std::vector<int16_t> speak(const std::string& text, int* rate)
    {
        std::vector<int16_t> audio = voicetest::Speak(espeak, folder.filePath("phrase.wav"), GetParam().name,
                                                      GetParam().wordsPerMinute, text, rate);
        EXPECT_FALSE(audio.empty()) << text;
        return audio;
    }
    // What a phrase's transcriptions do: the buttons, messages, sounds, motion rate and selection.
    std::string effect(const std::vector<std::string>& transcriptions)
    {
        const SkyObjectID none{};
        chart()->setSelectedObject(&none);
        target.clear();
        speech->interpret(transcriptions);
        std::string text;
        for (const auto& list : {target.pressed, target.messages, target.sounds}) {
            for (const std::string& item : list) text += item + ",";
            text += ";";
        }
        return text + std::to_string(target.motionRate) + ";" + chart()->selectedObjectID().name;
    }
    std::string heard(const std::vector<std::string>& transcriptions)
    {
        return transcriptions.empty() ? "(nothing)" : transcriptions.front();
    }
    // Runs the phrases; the number recognised with the right effect.
    int recognise(const std::vector<const char*>& phrases, const char* vocabulary)
    {
        int right = 0;
        for (const char* phrase : phrases) {
            int rate = 0;
            const std::vector<int16_t> audio = speak(phrase, &rate);
            const auto result = recognizer->recognize(audio, rate);
            if (effect(result.transcriptions) == effect({phrase}))
                ++right;
            else
                std::printf("  %s: \"%s\" heard as \"%s\"\n", vocabulary, phrase, heard(result.transcriptions).c_str());
        }
        std::printf("%s %s at %d words/min: %d of %zu recognised (%.0f%%)\n", vocabulary, GetParam().name,
                    GetParam().wordsPerMinute, right, phrases.size(), 100.0 * right / phrases.size());
        return right;
    }

    QString espeak;
    QTemporaryDir folder;
    std::unique_ptr<dev::PocketSphinxRecognizer> recognizer;
};

TEST_P(VoiceRecognition, PhrasesOfTheVocabulariesGiveTheirCommands)
{
    const std::vector<const char*> simple(std::begin(kSimplePhrases), std::end(kSimplePhrases));
    const std::vector<const char*> other(std::begin(kOtherPhrases), std::end(kOtherPhrases));
    const int simpleRight = recognise(simple, "simple commands");
    const int otherRight = recognise(other, "panel and object commands");
    // Every simple command in every voice and speed; of the longer phrases, whose object names
    // compete with the eighty bright stars' names, three in five.
    EXPECT_EQ(simpleRight, static_cast<int>(simple.size()));
    EXPECT_GE(otherRight * 5, static_cast<int>(other.size()) * 3);
}

// Objects by name: planets of the test's catalogue by their effect ("show me" is no prefix of
// the vocabulary, so "show me jupiter" must come out as a phrase that shows Jupiter's information),
// and bright stars, whose names are not in the test's catalogue, by the words heard; most of the
// star names are missing from the recognizer's dictionary and are taught by their generated
// pronunciations.
TEST_P(VoiceRecognition, ObjectNamesAreHeard)
{
    const std::pair<const char*, const char*> planets[] = {{"show me jupiter", "show jupiter"},
                                                           {"center on saturn", "center on saturn"},
                                                           {"select the moon", "select moon"}};
    const char* const stars[] = {"center on betelgeuse",     "find fomalhaut",     "select achernar",
                                 "show info for rasalhague", "search for polaris", "center on kaus australis",
                                 "go to aldebaran",          "select miaplacidus", "find dschubba"};
    int right = 0, total = 0;
    for (const auto& [spoken, meaning] : planets) {
        int rate = 0;
        const std::vector<int16_t> audio = speak(spoken, &rate);
        const auto result = recognizer->recognize(audio, rate);
        ++total;
        if (effect(result.transcriptions) == effect({meaning}))
            ++right;
        else
            std::printf("  \"%s\" heard as \"%s\"\n", spoken, heard(result.transcriptions).c_str());
    }
    for (const char* spoken : stars) {
        int rate = 0;
        const std::vector<int16_t> audio = speak(spoken, &rate);
        const auto result = recognizer->recognize(audio, rate);
        ++total;
        if (heard(result.transcriptions) == spoken)
            ++right;
        else
            std::printf("  \"%s\" heard as \"%s\"\n", spoken, heard(result.transcriptions).c_str());
    }
    std::printf("object names %s at %d words/min: %d of %d recognised\n", GetParam().name, GetParam().wordsPerMinute,
                right, total);
    // Two in three in each voice and speed (without the generated pronunciations no star name but
    // the few in the dictionary could be heard at all).
    EXPECT_GE(right * 3, total * 2);
}

// Each phrase is heard on its own: the first after start-up, one after a loud phrase and one after
// a quiet phrase are heard alike (the recognizer once carried the mean level of the phrases before
// into the next, and missed the first command said after start-up).
TEST_P(VoiceRecognition, APhraseIsHeardAloneWhateverCameBefore)
{
    int rate = 0, otherRate = 0;
    const std::vector<int16_t> search = speak("search", &rate);
    std::vector<int16_t> loud = speak("observing lists", &otherRate), quiet = loud;
    for (int16_t& sample : loud) sample = static_cast<int16_t>(std::clamp(sample * 4, -32768, 32767));
    for (int16_t& sample : quiet) sample = static_cast<int16_t>(sample / 8);
    EXPECT_EQ(heard(recognizer->recognize(search, rate).transcriptions), "search") << "first after start-up";
    for (const auto* before : {&loud, &quiet}) {
        recognizer->recognize(*before, otherRate);
        EXPECT_EQ(heard(recognizer->recognize(search, rate).transcriptions), "search")
            << (before == &loud ? "after a loud phrase" : "after a quiet phrase");
    }
}

TEST_P(VoiceRecognition, OtherSpeechAndNoiseAreNotRecognised)
{
    int rejected = 0;
    for (const char* phrase : kUnknownPhrases) {
        int rate = 0;
        const std::vector<int16_t> audio = speak(phrase, &rate);  // sets the rate first
        const auto result = recognizer->recognize(audio, rate);
        target.clear();
        speech->interpret(result.transcriptions);
        if (target.failed() && target.pressed.empty())
            ++rejected;
        else
            std::printf("  \"%s\" heard as \"%s\"\n", phrase, heard(result.transcriptions).c_str());
    }
    std::printf("other speech %s at %d words/min: %d of %zu answered as not recognised\n", GetParam().name,
                GetParam().wordsPerMinute, rejected, std::size(kUnknownPhrases));
    // Speech that fits the loop of phones better than any phrase is refused; at most one of these
    // may come close enough to a phrase to be heard as it.
    EXPECT_GE(rejected + 1, static_cast<int>(std::size(kUnknownPhrases)));
    // Two seconds of white noise (a fixed sequence) and two of silence.
    std::vector<int16_t> noise(32000);
    uint32_t state = 12345;
    for (int16_t& sample : noise) {
        state = state * 1664525u + 1013904223u;
        sample = static_cast<int16_t>(static_cast<int32_t>(state >> 16) - 32768) / 8;
    }
    for (const std::vector<int16_t>& sound : {noise, std::vector<int16_t>(32000)}) {
        target.clear();
        const auto result = recognizer->recognize(sound, 16000);
        speech->interpret(result.transcriptions);
        EXPECT_TRUE(target.failed()) << heard(result.transcriptions);
        EXPECT_TRUE(target.pressed.empty());
    }
}

TEST_P(VoiceRecognition, ListeningThroughTheMicrophoneActsOnThePhrase)
{
    voicetest::FeedingMicrophone microphone;
    makeManager(recognizer.get(), &microphone);
    // The manager uses the microphone until it goes: it goes first, however the case ends.
    struct ManagerFirst {
        std::unique_ptr<app::SpeechMgr>& manager;
        ~ManagerFirst() { manager.reset(); }
    } managerFirst{speech};
    auto logged = [this](const char* line) { return std::find(log.begin(), log.end(), line) != log.end(); };
    speech->startRecording();
    ASSERT_TRUE(microphone.running);
    int rate = 0;
    std::vector<int16_t> audio = speak("settings", &rate);
    microphone.say(std::move(audio), rate);
    // Partial transcriptions come from the recognizer's thread; a second later the phrase ends.
    auto& loop = fnd::RunLoop::main();
    ASSERT_TRUE(loop.runUntil([&] { return logged("didHypothesizeTranscription:"); }, 60));
    // Later partial transcriptions push the end back: the loop clock stands still while the
    // recognizer's thread decodes (until they stop coming for a second), then moves on.
    auto hypotheses = [this] { return std::count(log.begin(), log.end(), "didHypothesizeTranscription:"); };
    for (int wait = 0, still = 0; wait < 600 && still < 10; ++wait) {
        const auto before = hypotheses();
        loop.runUntil([] { return false; }, 0.1);
        still = hypotheses() == before ? still + 1 : 0;
    }
    // A second after the last one the phrase ends, the microphone closes and the final result
    // is acted on.
    loop.runFor(1.1);
    EXPECT_TRUE(logged("phraseFinished"));
    ASSERT_TRUE(loop.runUntil([&] { return logged("didFinishRecognition:"); }, 60));
    EXPECT_EQ(target.pressed, std::vector<std::string>{"settingsButton"});
    EXPECT_TRUE(microphone.running);  // listening goes on
    speech->stopRecording();
    EXPECT_FALSE(microphone.running);
}

INSTANTIATE_TEST_SUITE_P(TwoVoicesTwoSpeeds, VoiceRecognition,
                         ::testing::Values(Voice{"en-us", 140}, Voice{"en-us", 190}, Voice{"en-us+f2", 140},
                                           Voice{"en-us+f2", 190}),
                         [](const ::testing::TestParamInfo<Voice>& info) {
                             std::string name =
                                 std::string(info.param.name) + "_" + std::to_string(info.param.wordsPerMinute);
                             for (char& c : name)
                                 if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                             return name;
                         });

}  // namespace
