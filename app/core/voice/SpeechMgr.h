// Voice control of the chart screen: listens to the microphone while the user has it on, has
// the speech recognizer transcribe each phrase, and matches the transcription against three
// vocabularies: simple commands that press a button of the chart screen or the telescope panel,
// show/hide/toggle commands for panels, and sky-object commands that search the catalogues for a
// spoken name and then select, centre, orbit, go to or show information for it. Anything else is
// answered with "Command Not Recognized." and the failure sound.
//
// Listening is continuous: a phrase ends one second after its last partial transcription, its
// final result is interpreted and the next recognition starts at once. It ends with the record
// button, "stop recording", "done"/"down" on the chart screen, the recognizer becoming
// unavailable, or 60 s after the latest start of a recognition. Every command runs on the main
// run loop; only the microphone's tap runs elsewhere, and it only appends audio to the task.
#pragma once

#include "AudioInput.h"
#include "SkyConstants.h"
#include "SkyObjectID.h"
#include "SpeechRecognizer.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

class CSkyDatabase;

namespace app {

class ChartViewController;
class VoiceControlTarget;

class SpeechMgr : public dev::SpeechRecognitionTaskDelegate {
public:
    static constexpr double kOpeningDelay = 1.0;
    static constexpr double kPhraseSilence = 1.0;
    static constexpr double kListeningLimit = 60.0;
    static constexpr double kMessageSeconds = 2.0;
    static constexpr int kMaxObjects = 10000;
    // Altitude of the view after a compass-point command: 25 degrees.
    static constexpr double kAzimuthCommandAltitude = 25.0 * kDegToRad;

    // The recognizer, microphone and screen are borrowed. The recognizer gets the command grammar
    // (unless keepGrammar: tests that set their own).
    SpeechMgr(ChartViewController* controller, VoiceControlTarget* target, dev::SpeechRecognizer* recognizer,
              dev::AudioInput* microphone);
    ~SpeechMgr() override;
    SpeechMgr(const SpeechMgr&) = delete;
    SpeechMgr& operator=(const SpeechMgr&) = delete;

    // The catalogues sky-object commands search (by default the application delegate's).
    void setSkyDatabase(CSkyDatabase* database) { database_ = database; }
    // Where the log lines go (by default standard error).
    void setLog(std::function<void(const std::string&)> log) { log_ = std::move(log); }

    // Listening (the microphone is open only while recording).
    bool isRecording() const;
    void startRecordingWithInitialSound();
    void startRecording();
    void stopRecording();
    void phraseFinished();

    // Interpretation of one phrase's transcriptions (recognizer's order).
    void interpret(const std::vector<std::string>& transcriptions);
    bool interpretSimpleCommands(const std::vector<std::string>& transcriptions);
    bool interpretShowHideToggleCommands(const std::vector<std::string>& transcriptions);
    bool interpretSkyObjectCommands(const std::vector<std::string>& transcriptions);
    static std::string replacePrefix_with_inString(const std::string& prefix, const std::string& replacement,
                                                   const std::string& text);
    int searchFor(const std::string& text);
    void handleSingleSkyObjectID();
    void doAzimuthCommand(int point);
    void commandNotUnderstood();
    const std::string& deferredCommand() const { return deferredCommand_; }
    int numObjects() const { return numObjects_; }

    // Recognition callbacks.
    void speechRecognitionTask_didHypothesizeTranscription(const std::string& text) override;
    void speechRecognitionTask_didFinishRecognition(const std::vector<std::string>& transcriptions) override;
    void speechRecognitionTaskWasCancelled() override;
    void speechRecognizer_availabilityDidChange(bool available);

    // The 81 hint strings: "toolbar" and the 80 brightest stars' names.
    static const std::vector<std::string>& contextualStrings();
    // Every phrase the three vocabularies accept, as a JSGF grammar with the public rule
    // <command>, built from the words the recognizer knows (object names: the hint stars, the
    // planets, Sun and Moon, and Messier, NGC and IC numbers).
    static std::string commandGrammar(const dev::SpeechRecognizer& recognizer);

private:
    void log(const std::string& line) const;
    void endAudio(bool closing);
    CSkyDatabase* database() const;

    ChartViewController* controller_;
    VoiceControlTarget* target_;
    dev::SpeechRecognizer* recognizer_;
    dev::AudioInput* audioEngine_;
    std::shared_ptr<dev::SpeechRecognitionTask> recognitionTask_;
    std::string deferredCommand_;
    // The objects the last search found; the first is the one a single-object command acts on.
    std::vector<SkyObjectID> found_;
    int numObjects_ = 0;
    bool stopOnFinal_ = false;
    CSkyDatabase* database_ = nullptr;
    std::function<void(const std::string&)> log_;
};

}  // namespace app
