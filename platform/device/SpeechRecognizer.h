// Speech recognition as the voice control uses it: a recognizer that is available or not, and
// recognition tasks that take microphone audio while a phrase is spoken, report partial
// transcriptions while it goes on and the final transcriptions once its audio has ended. Task
// callbacks arrive on the main run loop; audio may be appended from any thread (the microphone's).
// The real recognizer is PocketSphinxRecognizer; tests script one.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace dev {

class SpeechRecognitionTaskDelegate {
public:
    virtual ~SpeechRecognitionTaskDelegate() = default;
    // The phrase so far (lower-case words) changed.
    virtual void speechRecognitionTask_didHypothesizeTranscription(const std::string& /*text*/) {}
    // The final transcriptions of the phrase, best first; empty when nothing recognisable was said.
    virtual void speechRecognitionTask_didFinishRecognition(const std::vector<std::string>& /*transcriptions*/) {}
    virtual void speechRecognitionTaskWasCancelled() {}
};

class SpeechRecognitionTask {
public:
    virtual ~SpeechRecognitionTask() = default;
    // 16-bit mono samples at the given rate; any thread.
    virtual void appendAudio(const int16_t* samples, size_t count, int sampleRate) = 0;
    // No more audio: the final result follows.
    virtual void endAudio() = 0;
    // Stops the task; no result follows (a recognizer may report the cancel).
    virtual void cancel() = 0;
};

class SpeechRecognizer {
public:
    virtual ~SpeechRecognizer() = default;
    virtual bool isAvailable() const = 0;
    // Restricts recognition to the phrases of a JSGF grammar whose public rule is <command>.
    // False (and the recognizer unavailable) when the grammar does not compile.
    virtual bool setGrammar(const std::string& jsgf) = 0;
    // Whether a (lower-case) word can be recognised at all; a grammar may use only such words.
    virtual bool knowsWord(const std::string& word) const = 0;
    // Teaches a word by its pronunciation (the recognizer's phones, space-separated) before a
    // grammar uses it; false when the recognizer takes no new words or not these phones.
    virtual bool addWord(const std::string& /*word*/, const std::string& /*phones*/) { return false; }
    // A new task; the delegate is borrowed until the task is cancelled or has finished.
    virtual std::shared_ptr<SpeechRecognitionTask> recognitionTask(SpeechRecognitionTaskDelegate* delegate) = 0;
    // Called (main run loop) when the availability changes.
    std::function<void(bool available)> availabilityDidChange;
};

}  // namespace dev
