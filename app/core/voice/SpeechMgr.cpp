/*
 * Turns spoken phrases into chart, telescope and screen actions. Microphone buffers go straight to
 * a recognition task, and its final transcriptions pass through three interpreters in turn: simple
 * commands, show/hide/toggle commands, then sky-object commands. Delayed calls on the main run
 * loop, cancelled by name, open the recording, end a phrase after a silence and stop at the
 * listening limit. After a final result recording starts again unless stopOnFinal_ is set. An
 * object command leaves its matches in found_ and numObjects_ and its prefix in deferredCommand_,
 * which handleSingleSkyObjectID reads afterwards. The recognizer's grammar draws on the same
 * phrase tables the interpreters match against.
 */
#include "SpeechMgr.h"

#include "ChartHost.h"
#include "ChartView.h"
#include "ChartViewController.h"
#include "CSkyChart.h"
#include "CSkyDatabase.h"
#include "ListMgr.h"
#include "ObjectSearch.h"
#include "ObserverState.h"
#include "RunLoop.h"
#include "SkyConstants.h"
#include "SpokenNamesTable.h"
#include "VoiceControlTarget.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <numbers>
#include <set>
#include <sstream>

namespace app {

namespace {

// Compared with the chart's current system and passed to setDisplayCoordSystem, so it must agree
// with the chart's own numbering.
constexpr int kHorizonCoordinates = 2;
constexpr int kSortNumberThenName = 3;

std::string Lower(std::string text)
{
    // The parameter is unsigned char because std::tolower is undefined for negative values, which
    // a plain char above 127 can be.
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

// Searching backwards from position 0 can match only at index 0, so the rest of the text is not
// scanned.
bool StartsWith(const std::string& text, const std::string& prefix) { return text.rfind(prefix, 0) == 0; }

// Each search resumes after the text just inserted, so a replacement that itself contains the
// searched text is not replaced again.
std::string ReplaceAll(std::string text, const std::string& from, const std::string& to)
{
    // An empty search string matches at any position, so the loop below would never end.
    if (from.empty()) return text;
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

std::string Trim(const std::string& text)
{
    const auto first = text.find_first_not_of(" \t\r\n");
    // Text that is empty or all white space has no first character to keep; without this return,
    // substr would be given npos and throw.
    if (first == std::string::npos) return "";
    const auto last = text.find_last_not_of(" \t\r\n");
    return text.substr(first, last - first + 1);
}

// What a sky-object command does with the object found.
enum class ObjectAction { kCenter, kInfo, kSelect, kGoTo, kOrbit };

// Ties the opening words of an object command to its action. The prefix text is also the key:
// interpretSkyObjectCommands stores it in deferredCommand_ and handleSingleSkyObjectID looks the
// action up by it, so no two entries may share a prefix.
struct ObjectPrefix {
    // Ends in a space, so that "find" matches only as a whole word with something after it.
    const char* prefix;
    ObjectAction action;
};

// In the order they are tried: longer phrases before the shorter ones they begin with.
constexpr ObjectPrefix kObjectPrefixes[] = {
    {"center on ", ObjectAction::kCenter},
    {"center ", ObjectAction::kCenter},
    {"find information for ", ObjectAction::kInfo},
    {"find info for ", ObjectAction::kInfo},
    {"find ", ObjectAction::kInfo},
    {"select ", ObjectAction::kSelect},
    {"go to ", ObjectAction::kGoTo},
    {"orbit ", ObjectAction::kOrbit},
    {"search for ", ObjectAction::kInfo},
    {"search ", ObjectAction::kInfo},
    {"show information for ", ObjectAction::kInfo},
    {"show info for ", ObjectAction::kInfo},
    {"show info ", ObjectAction::kInfo},
    {"show me information for ", ObjectAction::kInfo},
    {"show me info for ", ObjectAction::kInfo},
    {"show me info ", ObjectAction::kInfo},
    {"show ", ObjectAction::kInfo},
};

// The simple commands, each phrase on its own, in the order they are tried.
const std::vector<std::pair<std::vector<const char*>, const char*>>& ChartButtonPhrases()
{
    // A phrase must equal the whole transcription, so "center" presses the button here while
    // "center vega" passes on to the object commands. "sights" stands beside "sites" because the
    // two sound alike.
    static const std::vector<std::pair<std::vector<const char*>, const char*>> phrases = {
        {{"search"}, "searchButton"},
        {{"selection"}, "selectionButton"},
        {{"info", "information", "object info"}, "infoButton"},
        {{"center", "center object"}, "centerButton"},
        {{"graph", "graph object"}, "graphButton"},
        {{"menu", "main menu"}, "mainMenuButton"},
        {{"settings"}, "settingsButton"},
        {{"time"}, "timeButton"},
        {{"scope"}, "scopeButton"},
        {{"focus"}, "focuserButton"},
        {{"observe"}, "observingButton"},
        {{"planner"}, "plannerButton"},
        {{"observing lists"}, "observingListsButton"},
        {{"observations"}, "observationsButton"},
        {{"sessions"}, "observingSessionsButton"},
        {{"sites", "sights"}, "sitesButton"},
        {{"scope display"}, "scopeDisplayButton"},
        {{"equipment"}, "equipmentButton"},
    };
    return phrases;
}

// Phrases of the simple commands that are not plain button presses (for the grammar).
constexpr const char* kOtherSimplePhrases[] = {"orbit",   "orbit object",   "home",     "go home", "earth", "compass",
                                               "night",   "night vision",   "sky week", "tonight", "share", "help",
                                               "connect", "disconnect",     "go to",    "stop",    "align", "lock",
                                               "unlock",  "zoom in",        "zoom out", "north",   "east",  "south",
                                               "west",    "stop recording", "done",     "down"};

// The index is the number of quarter turns from north that doAzimuthCommand expects, so the order
// matters: "south" is 2.
constexpr const char* kCompassPoints[] = {"north", "east", "south", "west"};

// Further pronunciations of command words, beside the dictionary's: "help" with its L said as a
// vowel, as a dark L before a consonant often is, which the model otherwise hears as two vowels
// of other speech; "orbit" with the short I of its second syllable (the dictionary has only the
// reduced vowel), which the model otherwise hears as other speech.
constexpr std::pair<const char*, const char*> kCommandPronunciations[] = {{"help(2)", "HH EH OW P"},
                                                                          {"orbit(2)", "AO R B IH T"}};

// Maps a spoken rate to its number. "to" and "for" sound like "two" and "four", so they carry the
// same values, 2 and 4.
const std::vector<std::pair<const char*, int>>& RateWords()
{
    static const std::vector<std::pair<const char*, int>> words = {{"one", 1},   {"two", 2},  {"to", 2},
                                                                   {"three", 3}, {"four", 4}, {"for", 4}};
    return words;
}

}  // namespace

// Adds the missing pronunciations before building the grammar, because commandGrammar leaves out
// phrases with words the recognizer doesn't know. Without a recognizer this setup is skipped, and
// voice control reports itself unavailable when started.
SpeechMgr::SpeechMgr(ChartViewController* controller, VoiceControlTarget* target, dev::SpeechRecognizer* recognizer,
                     dev::AudioInput* microphone)
    : controller_(controller), target_(target), recognizer_(recognizer), audioEngine_(microphone)
{
    if (recognizer_) {
        // Object names the dictionary lacks, by their generated pronunciations.
        for (const auto& [word, phones] : SpokenNamePronunciations())
            if (!recognizer_->knowsWord(word)) recognizer_->addWord(word, phones);
        // The key looked up includes the suffix, as in "help(2)", so knowing plain "help" is a
        // separate question from having this second pronunciation.
        for (const auto& [word, phones] : kCommandPronunciations)
            if (!recognizer_->knowsWord(word)) recognizer_->addWord(word, phones);
        recognizer_->setGrammar(commandGrammar(*recognizer_));
        // The callback holds a bare this pointer, so the destructor has to clear it.
        recognizer_->availabilityDidChange = [this](bool available) {
            speechRecognizer_availabilityDidChange(available);
        };
    }
    log(std::string("Speech recognizer available:") + (recognizer_ && recognizer_->isAvailable() ? "YES" : "NO"));
}

// Cuts the ways back into this object before it goes: the delayed calls and the availability
// callback both capture this. The microphone is stopped before the task is cancelled, so the tap
// is shut off first.
SpeechMgr::~SpeechMgr()
{
    fnd::RunLoop::main().cancelPreviousPerformRequests(this);
    if (recognizer_) recognizer_->availabilityDidChange = nullptr;
    if (audioEngine_ && audioEngine_->isRunning()) audioEngine_->stop();
    if (recognitionTask_) recognitionTask_->cancel();
}

// Sends the line to log_ when one is set, otherwise to standard error.
void SpeechMgr::log(const std::string& line) const
{
    if (log_)
        log_(line);
    else
        std::fprintf(stderr, "voice control: %s\n", line.c_str());
}

// An explicitly set database_ wins. Otherwise the controller's delegate is asked on each call and
// nothing is cached, so callers must handle null when there is no controller, delegate or data.
CSkyDatabase* SpeechMgr::database() const
{
    if (database_) return database_;
    const ChartHost* delegate = controller_ ? controller_->delegate() : nullptr;
    return delegate ? delegate->skyData() : nullptr;
}

// Asks the engine itself rather than a flag. It is therefore false during the opening delay, and
// also after endAudio while the final result is still awaited.
bool SpeechMgr::isRecording() const { return audioEngine_ && audioEngine_->isRunning(); }

// Plays the opening sound and starts listening kOpeningDelay later through the run loop, so on
// return the recording has not begun yet. When no recognizer is available the user gets an alert
// instead.
void SpeechMgr::startRecordingWithInitialSound()
{
    if (recognizer_ && recognizer_->isAvailable()) {
        // Drops a start still waiting from an earlier call, so two quick calls lead to one
        // recording.
        fnd::RunLoop::main().cancelPreviousPerformRequests(this, "startRecording");
        if (target_) target_->playInterfaceSound("RecordOn.mp3", 0.2f);
        fnd::RunLoop::main().performAfter(kOpeningDelay, this, "startRecording", [this] { startRecording(); });
        return;
    }
    if (target_) {
        target_->showAlert("Voice Control",
                           "Voice Control is not currently available.\n\n1. Check your iOS Privacy > Microphone "
                           "settings.\n\n2. Make sure \"Enable Dictation\" is ON in the iOS Keyboard settings.\n\n3. "
                           "Some older devices may not have voice control when offline.");
        // startRecording refreshes the button on the normal path; this path never gets there, so
        // it is done here.
        target_->updateRecordButton();
    }
}

// Opens a fresh recognition session. It runs after the opening sound and again from
// didFinishRecognition, which is how listening continues from one phrase to the next.
void SpeechMgr::startRecording()
{
    // Clears the mark left by an earlier stopRecording; otherwise listening would end after the
    // first phrase of this session.
    stopOnFinal_ = false;
    // Removes the limit set for the previous session, which could otherwise cut this one short.
    // Each successful restart gets a full kListeningLimit.
    fnd::RunLoop::main().cancelPreviousPerformRequests(this, "stopRecording");
    // A task still held here belongs to an unfinished session, so it is cancelled before a new one
    // is requested.
    if (recognitionTask_) {
        recognitionTask_->cancel();
        recognitionTask_.reset();
    }
    std::shared_ptr<dev::SpeechRecognitionTask> task = recognizer_ ? recognizer_->recognitionTask(this) : nullptr;
    if (!task) log("Unable to created a SFSpeechAudioBufferRecognitionRequest object");
    if (!audioEngine_) log("Unable to created a inputNode object");
    // Both a task and a microphone are needed. If either is missing, the log line above is the
    // only report and the button is still refreshed below.
    if (task && audioEngine_) {
        recognitionTask_ = task;
        // Stops the engine first so that the start below installs a tap feeding the new task, not
        // the old one.
        if (audioEngine_->isRunning()) audioEngine_->stop();
        // The tap only hands the buffers to the task, whatever thread it runs on.
        std::string error;
        // The tap captures its own shared pointer to the task and not this, so the task stays
        // alive while buffers arrive even if recognitionTask_ has been reset.
        const bool started = audioEngine_->start(
            [task](const int16_t* samples, size_t count, int rate) { task->appendAudio(samples, count, rate); },
            &error);
        if (!started)
            log("Error " + error);
        else
            fnd::RunLoop::main().performAfter(kListeningLimit, this, "stopRecording", [this] { stopRecording(); });
    }
    if (target_) target_->updateRecordButton();
}

// Stops the microphone before telling the task that its audio has ended, so no buffers are sent
// after the end. recognitionTask_ is kept, because the final result is still to come. The closing
// flag affects only the log.
void SpeechMgr::endAudio(bool closing)
{
    // Makes a second call harmless, for example a stop that follows a phrase already ended by
    // silence.
    if (!isRecording()) return;
    if (closing) log("Stop Recording");
    audioEngine_->stop();
    if (recognitionTask_) recognitionTask_->endAudio();
}

// Runs when kPhraseSilence has passed since the last hypothesis. It leaves stopOnFinal_ alone, so
// the phrase is interpreted and listening then resumes.
void SpeechMgr::phraseFinished()
{
    log("phraseFinished");
    endAudio(false);
}

// Ends listening for good, by command, time limit or loss of the recognizer. Audio already heard
// is still finished by the task, so a last phrase can be interpreted after this returns.
void SpeechMgr::stopRecording()
{
    // Set before endAudio and even when nothing is recording: a spoken "stop recording" is
    // interpreted after the microphone has stopped, and this flag is then what prevents the
    // restart.
    stopOnFinal_ = true;
    fnd::RunLoop::main().cancelPreviousPerformRequests(this, "stopRecording");
    fnd::RunLoop::main().cancelPreviousPerformRequests(this, "phraseFinished");
    endAudio(true);
    if (target_) {
        target_->updateRecordButton();
        target_->playInterfaceSound("RecordOff.mp3", 0.2f);
    }
}

// Restarts the silence timer on each partial result, so a phrase ends only when no new hypothesis
// has come for kPhraseSilence. The text itself is not used; commands are taken from the final
// result.
void SpeechMgr::speechRecognitionTask_didHypothesizeTranscription(const std::string& /*text*/)
{
    // A late hypothesis after the microphone has stopped must not set a new timer.
    if (!isRecording()) return;
    log("didHypothesizeTranscription:");
    fnd::RunLoop::main().cancelPreviousPerformRequests(this, "phraseFinished");
    fnd::RunLoop::main().performAfter(kPhraseSilence, this, "phraseFinished", [this] { phraseFinished(); });
}

// Interprets the finished phrase, then either starts the next recording or lets listening end.
void SpeechMgr::speechRecognitionTask_didFinishRecognition(const std::vector<std::string>& transcriptions)
{
    log("didFinishRecognition:");
    for (const std::string& text : transcriptions) log("Translated string: " + text);
    // Released first, so that startRecording finds no old task and does not cancel one that has
    // already finished.
    recognitionTask_.reset();
    // Must come before stopOnFinal_ is tested, because the phrase may itself be "stop recording"
    // or "done", which sets that flag.
    interpret(transcriptions);
    // A silence timer left over from this phrase would otherwise end the next recording early.
    fnd::RunLoop::main().cancelPreviousPerformRequests(this, "phraseFinished");
    if (stopOnFinal_)
        log("Really stopping");
    else
        startRecording();
}

void SpeechMgr::speechRecognitionTaskWasCancelled() { log("speechRecognitionTaskWasCancelled:"); }

// Losing the recognizer during a recording stops it. The button is refreshed in either case, since
// it may have to change while nothing is recording.
void SpeechMgr::speechRecognizer_availabilityDidChange(bool available)
{
    log("speechRecognizer: availabilityDidChange: " + std::to_string(available ? 1 : 0));
    if (!available && isRecording()) stopRecording();
    if (target_) target_->updateRecordButton();
}

// The order decides between overlapping phrases: "show info" must be taken as a panel command
// before the object commands see "show " and search for an object called "info". An interpreter
// returns true when it knows the phrase, even if there was nothing to do.
void SpeechMgr::interpret(const std::vector<std::string>& transcriptions)
{
    if (interpretSimpleCommands(transcriptions))
        log("Processed simple command");
    else if (interpretShowHideToggleCommands(transcriptions))
        log("Processed show/hide command");
    else if (interpretSkyObjectCommands(transcriptions))
        log("Processed skyObject command");
    else
        commandNotUnderstood();
}

// Takes the transcriptions in order and acts on the first whose whole text is a known phrase. A
// request for a state that already holds, such as "connect" with the telescope connected, counts
// as understood but presses nothing.
bool SpeechMgr::interpretSimpleCommands(const std::vector<std::string>& transcriptions)
{
    auto press = [this](const char* button) {
        if (target_) target_->pressButton(button);
    };
    // The states are read once, before the loop, since at most one command is carried out per
    // call. Without a chart or target they are false.
    CSkyChart* chart = controller_ ? controller_->pSkyChart() : nullptr;
    const bool orbiting = chart && chart->isInOrbitMode();
    const bool open = target_ && target_->telescopeOpen();
    const bool slewing = target_ && target_->telescopeSlewing();
    const bool locked = chart && chart->telescopeLocked();
    for (const std::string& transcription : transcriptions) {
        const std::string text = Lower(transcription);
        for (const auto& [phrases, button] : ChartButtonPhrases())
            for (const char* phrase : phrases)
                if (text == phrase) {
                    press(button);
                    return true;
                }
        if (text == "orbit" || text == "orbit object") {
            if (!orbiting) press("orbitModeButton");
            return true;
        }
        if (text == "home" || text == "go home" || text == "earth") {
            if (orbiting) press("homeButton");
            return true;
        }
        static const std::vector<std::pair<const char*, const char*>> plain = {{"compass", "compassButton"},
                                                                               {"night", "nightVisionButton"},
                                                                               {"night vision", "nightVisionButton"},
                                                                               {"sky week", "calendarButton"},
                                                                               {"tonight", "tonightAtAGlanceButton"},
                                                                               {"share", "shareButton"},
                                                                               {"help", "helpButton"}};
        for (const auto& [phrase, button] : plain)
            if (text == phrase) {
                press(button);
                return true;
            }
        if (text == "connect") {
            if (!open) press("connectButton");
            return true;
        }
        if (text == "disconnect") {
            if (open) press("disconnectButton");
            return true;
        }
        // One button both starts and stops a slew, so the state decides which phrase is valid. "go
        // to" during a slew, or "stop" without one, matches nothing here and is reported as not
        // recognized unless another transcription fits.
        if (text == "go to" && !slewing) {
            press("goToButton");
            return true;
        }
        if (text == "stop" && slewing) {
            press("goToButton");
            return true;
        }
        if (text == "align") {
            press("alignButton");
            return true;
        }
        if (text == "lock" || text == "unlock") {
            // Presses only when the wish differs from the state: "lock" while unlocked compares
            // true with false and presses, while "lock" when already locked compares true with
            // true and does not.
            if ((text == "lock") != locked) press("lockButton");
            return true;
        }
        if (text == "zoom in" || text == "zoom out") {
            if (controller_ && controller_->chartView()) {
                if (text == "zoom in")
                    controller_->chartView()->zoomIn();
                else
                    controller_->chartView()->zoomOut();
            }
            return true;
        }
        for (int point = 0; point < 4; ++point)
            if (text == kCompassPoints[point]) {
                doAzimuthCommand(point);
                return true;
            }
        if (text == "stop recording") {
            stopRecording();
            return true;
        }
        // "down" is accepted as a hearing of "done". With the chart in front, or with no target to
        // ask, it ends the recording; otherwise it is passed to the screen in front.
        if (text == "done" || text == "down") {
            if (!target_ || target_->chartScreenInFront())
                stopRecording();
            else
                target_->performDoneOnFrontScreen();
            return true;
        }
        // "read" is accepted as a hearing of "rate".
        if (StartsWith(text, "rate ") || StartsWith(text, "read ")) {
            std::vector<std::string> parts;
            // Splits at single spaces: "rate two" gives "rate" and "two". A doubled space would
            // give an empty part, and so a count other than two.
            for (size_t start = 0;;) {
                const size_t space = text.find(' ', start);
                parts.push_back(text.substr(start, space == std::string::npos ? std::string::npos : space - start));
                if (space == std::string::npos) break;
                start = space + 1;
            }
            // Exactly one word may follow, so "read to" sets rate 2 while "rate two three" has
            // three parts and is ignored. An unknown rate word lets the loop go on to the next
            // transcription.
            if (parts.size() == 2)
                for (const auto& [word, rate] : RateWords())
                    if (parts[1] == word) {
                        if (target_) target_->setScopeMotionRate(rate);
                        return true;
                    }
        }
    }
    return false;
}

// Splits a phrase into a verb and an object, then checks which pairs are allowed. Pairs not
// handled here return false, so "show compass" goes on to the object search, while "hide help"
// ends up as not recognized.
bool SpeechMgr::interpretShowHideToggleCommands(const std::vector<std::string>& transcriptions)
{
    auto press = [this](const char* button) {
        if (target_) target_->pressButton(button);
    };
    for (const std::string& transcription : transcriptions) {
        // "hide" can be heard as "hi", so "hi time" becomes "hide time".
        const std::string text = replacePrefix_with_inString("hi ", "hide ", Lower(transcription));
        std::string verb;
        for (const char* candidate : {"show", "hide", "toggle"})
            if (StartsWith(text, std::string(candidate) + " ")) verb = candidate;
        // "hide time" leaves "time". Without a verb the object is empty and none of the tests
        // below can match.
        const std::string object = verb.empty() ? "" : ReplaceAll(text, verb + " ", "");
        const bool show = verb == "show", hide = verb == "hide", toggle = verb == "toggle";
        if (show && object == "search") return press("searchButton"), true;
        if (show && (object == "info" || object == "information")) return press("infoButton"), true;
        if (show && object == "settings") return press("settingsButton"), true;
        // The two panels whose shown state can be asked, and so the only ones that accept all
        // three verbs.
        for (const auto& [panel, button] : {std::pair{"time", "timeButton"}, std::pair{"scope", "scopeButton"}}) {
            if (verb.empty() || object != panel) continue;
            const bool shown =
                target_ && (object == "time" ? target_->timeFlowViewShown() : target_->scopePanelShown());
            // The button flips the panel, so it is pressed only when the state has to change:
            // "show time" with the time panel already up presses nothing, yet still counts as
            // understood.
            if ((show && !shown) || (hide && shown) || toggle) press(button);
            return true;
        }
        if (show) {
            static const std::vector<std::pair<const char*, const char*>> shows = {
                {"focus", "focuserButton"},
                {"sky week", "calendarButton"},
                {"tonight", "tonightAtAGlanceButton"},
                {"share", "shareButton"},
                {"help", "helpButton"}};
            for (const auto& [phrase, button] : shows)
                if (object == phrase) return press(button), true;
        }
        // The compass and night vision are known only to "toggle" here, as no state is read that
        // could tell show from hide.
        if (toggle && object == "compass") return press("compassButton"), true;
        if (toggle && (object == "night" || object == "night vision")) return press("nightVisionButton"), true;
    }
    return false;
}

// Replaces only at the start of the text, and returns it unchanged when the prefix isn't there, so
// calls can be chained.
std::string SpeechMgr::replacePrefix_with_inString(const std::string& prefix, const std::string& replacement,
                                                   const std::string& text)
{
    return StartsWith(text, prefix) ? replacement + text.substr(prefix.size()) : text;
}

// Repairs misheard verbs, strips the command prefix, normalizes the name and searches for it. The
// first transcription that finds an object wins; one without a known prefix or a match is passed
// over. For example, "send her the moon" becomes "center the moon", then the name "moon".
bool SpeechMgr::interpretSkyObjectCommands(const std::vector<std::string>& transcriptions)
{
    numObjects_ = 0;
    for (const std::string& transcription : transcriptions) {
        std::string text = Lower(transcription);
        text = replacePrefix_with_inString("send her ", "center ", text);
        text = replacePrefix_with_inString("central ", "center ", text);
        text = replacePrefix_with_inString("elect ", "select ", text);
        const ObjectPrefix* found = nullptr;
        for (const ObjectPrefix& candidate : kObjectPrefixes)
            if (StartsWith(text, candidate.prefix)) {
                found = &candidate;
                break;
            }
        if (!found) continue;
        std::string name = ReplaceAll(text, found->prefix, "");
        // Applied in order, each to the result of the one before. "him gc " must precede "him ",
        // or "him gc 7" would become "m gc 7" instead of "ngc 7". "the " goes before the last two
        // entries, so "the your in us" still ends as "uranus".
        static const std::pair<const char*, const char*> leading[] = {
            {"him gc ", "ngc "}, {"him ", "m "},           {"in gc ", "ngc "},     {"in ", "m "},
            {"the ", ""},        {"your in us", "uranus"}, {"your anus", "uranus"}};
        for (const auto& [from, to] : leading) name = replacePrefix_with_inString(from, to, name);
        // Turns number words into digits for the search, so "m five" becomes "m 5". The leading
        // space keeps a name's first word untouched, and "tin" is taken as a hearing of "ten".
        static const std::pair<const char*, const char*> digits[] = {
            {" one", " 1"}, {" two", " 2"},   {" three", " 3"}, {" four", " 4"}, {" five", " 5"},
            {" six", " 6"}, {" seven", " 7"}, {" eight", " 8"}, {" nine", " 9"}, {" tin", " 10"}};
        for (const auto& [from, to] : digits) name = ReplaceAll(name, from, to);
        numObjects_ = searchFor(name);
        if (numObjects_ == 1) {
            // Must be set before the call, which finds the action by this text.
            deferredCommand_ = found->prefix;
            handleSingleSkyObjectID();
            return true;
        }
        if (numObjects_ > 1) {
            deferredCommand_ = found->prefix;
            // The command is completed later, when the callback runs, which is why the prefix is
            // kept in a member. The list is given a pointer into found_, so found_ must not be
            // reassigned while the list still uses it.
            if (target_) target_->showSearchResults(found_.data(), numObjects_, [this] { handleSingleSkyObjectID(); });
            return true;
        }
    }
    // Reached only when no transcription gave a match, so the count is 0 and the result false.
    return numObjects_ > 0;
}

// Looks for objects by whole name, up to kMaxObjects, and leaves them in found_ with their count
// in numObjects_.
int SpeechMgr::searchFor(const std::string& text)
{
    const std::string name = Trim(text);
    CSkyDatabase* sky = database();
    // Reset before the early return, which leaves earlier matches in found_; a count of 0 keeps
    // handleSingleSkyObjectID from acting on them.
    numObjects_ = 0;
    if (!sky || name.empty()) return 0;
    SearchQuery query;
    query.listAllMatches = false;
    query.wholeName = true;
    found_ = sky->findByText(query, name.c_str(), kMaxObjects);
    const int count = static_cast<int>(found_.size());
    CSkyChart* chart = controller_ ? controller_->pSkyChart() : nullptr;
    // Sorting needs the chart's database and an observer built from its mechanics. Without them
    // the matches keep the order the search gave.
    if (count > 1 && chart && chart->mechanics().database()) {
        const ObserverState observer(chart->mechanics());
        SortSkyObjectIDs(*chart->mechanics().database(), &observer, found_.data(), found_.size(),
                         SortOrder{kSortNumberThenName, 0.0});
    }
    numObjects_ = count;
    return count;
}

// Carries out the remembered command on found_[0]. It is called at once for a single match, or
// from the search results callback when there were several.
void SpeechMgr::handleSingleSkyObjectID()
{
    if (numObjects_ == 0) return;
    // Stands when deferredCommand_ matches no prefix, so the fallback is to show information.
    ObjectAction action = ObjectAction::kInfo;
    for (const ObjectPrefix& candidate : kObjectPrefixes)
        if (deferredCommand_ == candidate.prefix) action = candidate.action;
    CSkyChart* chart = controller_ ? controller_->pSkyChart() : nullptr;
    auto select = [&] {
        if (chart && !found_.empty()) chart->setSelectedObject(&found_[0]);
    };
    auto label = [&] {
        if (controller_) controller_->showStatusObjectInfo();
    };
    auto press = [this](const char* button) {
        if (target_) target_->pressButton(button);
    };
    // Where an object is selected, that comes before the button press, so the button's action
    // finds the new selection in place.
    switch (action) {
    case ObjectAction::kCenter:
        select();
        label();
        press("centerButton");
        break;
    case ObjectAction::kInfo:
        select();
        label();
        press("infoButton");
        break;
    case ObjectAction::kSelect:
        select();
        label();
        break;
    case ObjectAction::kGoTo:
        // Checked before selecting, so a refused "go to" leaves the current selection as it was
        // and reports the command as not recognized.
        if (target_ && target_->goToButtonEnabled()) {
            select();
            press("goToButton");
        } else {
            commandNotUnderstood();
        }
        break;
    case ObjectAction::kOrbit:
        select();
        press("orbitModeButton");
        break;
    }
}

// Turns the chart to face a compass point, given as 0 to 3 quarter turns from north; other values
// are ignored.
void SpeechMgr::doAzimuthCommand(int point)
{
    if (!controller_ || point < 0 || point > 3) return;
    CSkyChart* chart = controller_->pSkyChart();
    // The centre set below is an azimuth and altitude, so the chart must be in horizon coordinates
    // first. With no chart to ask, the switch is made anyway.
    if (!chart || chart->mechanics().getDisplayCoordSystem() != kHorizonCoordinates)
        controller_->setDisplayCoordSystem(kHorizonCoordinates);
    controller_->setDisplayFOV(90.0);
    // Releases the lock on the selected object, so that the chart isn't held there instead of
    // turning.
    if (chart) chart->setSelectedObjectLocked(false);
    // Each point adds half of kPiFull: north is 0, east kPiFull / 2, south kPiFull and west 1.5
    // times kPiFull.
    controller_->setDisplayCenterLon_lat(point * kPiFull / 2, kAzimuthCommandAltitude);
}

// Tells the user by message and sound. It serves phrases that no interpreter took and also a "go
// to" while its button is disabled.
void SpeechMgr::commandNotUnderstood()
{
    if (!target_) return;
    target_->showMessage("Command Not Recognized.", kMessageSeconds);
    target_->playInterfaceSound("Understand_Failure.mp3", 0.5f);
}

// Star names for the recognizer, except for the first entry, "toolbar". commandGrammar skips index
// 0, so a name placed there would be missing from the grammar.
const std::vector<std::string>& SpeechMgr::contextualStrings()
{
    static const std::vector<std::string> strings = {"toolbar",     "Sirius",         "Canopus",    "Rigil Kentaurus",
                                                     "Arcturus",    "Vega",           "Capella",    "Rigel",
                                                     "Procyon",     "Achernar",       "Betelgeuse", "Hadar",
                                                     "Altair",      "Acrux",          "Aldebaran",  "Antares",
                                                     "Spica",       "Pollux",         "Fomalhaut",  "Deneb",
                                                     "Mimosa",      "Regulus",        "Adhara",     "Shaula",
                                                     "Castor",      "Gacrux",         "Bellatrix",  "Elnath",
                                                     "Miaplacidus", "Alnilam",        "Alnair",     "Alioth",
                                                     "Alnitak",     "Dubhe",          "Mirfak",     "Wezen",
                                                     "Sargas",      "Kaus Australis", "Avior",      "Alkaid",
                                                     "Menkalinan",  "Atria",          "Alhena",     "Peacock",
                                                     "Mirzam",      "Alphard",        "Polaris",    "Hamal",
                                                     "Algieba",     "Diphda",         "Nunki",      "Menkent",
                                                     "Mirach",      "Alpheratz",      "Rasalhague", "Kochab",
                                                     "Saiph",       "Denebola",       "Algol",      "Aspidiske",
                                                     "Suhail",      "Alphecca",       "Mintaka",    "Sadr",
                                                     "Eltanin",     "Schedar",        "Naos",       "Almach",
                                                     "Mizar",       "Caph",           "Izar",       "Dschubba",
                                                     "Merak",       "Ankaa",          "Enif",       "Scheat",
                                                     "Sabik",       "Phecda",         "Aludra",     "Markab",
                                                     "Acrab"};
    return strings;
}

// Builds the JSGF text that limits what the recognizer can hear. It is wider than the
// interpreters: it allows "hide share", for instance, which they then reject. New words have to be
// known to the recognizer before this runs, or their phrases are dropped.
std::string SpeechMgr::commandGrammar(const dev::SpeechRecognizer& recognizer)
{
    // Only phrases of words the recognizer knows can be in the grammar.
    auto known = [&recognizer](const std::string& phrase) {
        // One unknown word rules out the whole phrase, so a two-word star name needs both words
        // known.
        std::istringstream words(phrase);
        for (std::string word; words >> word;)
            if (!recognizer.knowsWord(word)) return false;
        return !phrase.empty();
    };
    // Joins the usable phrases with " | ". Trimming matters for the command prefixes, which end in
    // a space, and repeated phrases are kept once.
    auto alternatives = [&known](const std::vector<std::string>& phrases) {
        std::string rule;
        std::set<std::string> seen;
        for (const std::string& phrase : phrases) {
            const std::string trimmed = Trim(phrase);
            if (!known(trimmed) || !seen.insert(trimmed).second) continue;
            rule += (rule.empty() ? "" : " | ") + trimmed;
        }
        // <VOID> is JSGF's rule that can never be spoken. It keeps the grammar well formed when no
        // phrase is left, where an empty rule would be a syntax error.
        return rule.empty() ? std::string("<VOID>") : rule;
    };
    std::vector<std::string> simple;
    for (const auto& [phrases, button] : ChartButtonPhrases())
        for (const char* phrase : phrases) simple.push_back(phrase);
    for (const char* phrase : kOtherSimplePhrases) simple.push_back(phrase);
    std::vector<std::string> panels = {"search", "info",    "information", "settings",    "time",
                                       "scope",  "focus",   "sky week",    "tonight",     "share",
                                       "help",   "compass", "night",       "night vision"};
    std::vector<std::string> prefixes;
    for (const ObjectPrefix& prefix : kObjectPrefixes) prefixes.push_back(prefix.prefix);
    // Solar system names, added here because contextualStrings holds only stars after its first
    // entry.
    std::vector<std::string> names = {"sun",     "moon",   "mercury", "venus",   "mars",
                                      "jupiter", "saturn", "uranus",  "neptune", "pluto"};
    // Starts at 1 to leave out "toolbar".
    for (size_t i = 1; i < contextualStrings().size(); ++i) names.push_back(Lower(contextualStrings()[i]));
    std::vector<std::string> rateWords;
    for (const auto& [word, rate] : RateWords()) rateWords.push_back(word);

    std::string grammar = "#JSGF V1.0;\ngrammar voicecontrol;\n";
    // The only public rule, so a spoken phrase has to match one of these four forms.
    grammar += "public <command> = <simple> | <rate> | <panel> | <object>;\n";
    grammar += "<simple> = " + alternatives(simple) + ";\n";
    // The parentheses are needed because "|" binds loosest in JSGF: "rate | read one" would mean
    // either "rate" alone or "read one".
    grammar += "<rate> = (" + alternatives({"rate", "read"}) + ") (" + alternatives(rateWords) + ");\n";
    grammar += "<panel> = (" + alternatives({"show", "hide", "hi", "toggle"}) + ") (" + alternatives(panels) + ");\n";
    grammar += "<object> = (" + alternatives(prefixes) + ") [" + alternatives({"the"}) + "] <name>;\n";
    // Catalogue names are built from letters and a number. "n g c" and "i c" are written as
    // separate letters, so each letter is looked up as a word of its own.
    grammar += "<name> = " + alternatives(names) + " | " + alternatives({"m"}) + " <number> | (" +
               alternatives({"n g c", "i c"}) + ") <number>;\n";
    grammar +=
        "<unit> = " + alternatives({"one", "two", "three", "four", "five", "six", "seven", "eight", "nine"}) + ";\n";
    grammar += "<teen> = " +
               alternatives({"ten", "eleven", "twelve", "thirteen", "fourteen", "fifteen", "sixteen", "seventeen",
                             "eighteen", "nineteen"}) +
               ";\n";
    grammar +=
        "<tens> = " + alternatives({"twenty", "thirty", "forty", "fifty", "sixty", "seventy", "eighty", "ninety"}) +
        ";\n";
    // Covers 1 to 99: "seven" is a unit, "twelve" a teen, and "forty two" a tens word with its
    // optional unit.
    grammar += "<belowHundred> = <unit> | <teen> | <tens> [<unit>];\n";
    // Allows a number as words or digit by digit: 104 can be "one hundred four" or "one zero
    // four". The last form needs at least two digits, as a single one is already covered by
    // <belowHundred>, and it can't begin with zero.
    grammar += "<number> = <belowHundred> | <unit> " + alternatives({"hundred"}) +
               " [<belowHundred>] | <unit> (<unit> | " + alternatives({"zero"}) + ")+;\n";
    return grammar;
}

}  // namespace app
