// The offline speech recognizer: CMU PocketSphinx with its US English acoustic model and
// pronouncing dictionary, restricted to a grammar of the phrases the application understands.
// Beside the grammar's phrases the search may take a free loop of phones (each phone a costly
// step): speech that no phrase fits better than the loop does is other speech and gives an empty
// result, as does sound without voiced sound (noise, silence).
#pragma once

#include "SpeechRecognizer.h"

#include <memory>
#include <mutex>
#include <string>
#include <vector>

struct ps_decoder_s;
struct cmd_ln_s;

namespace dev {

class PocketSphinxRecognizer : public SpeechRecognizer {
public:
    // Where the model lives; the default is the Debian package's folder.
    struct Model {
        std::string acousticModel, dictionary;
        static Model systemDefault();
    };
    explicit PocketSphinxRecognizer(Model model = Model::systemDefault());
    ~PocketSphinxRecognizer() override;
    PocketSphinxRecognizer(const PocketSphinxRecognizer&) = delete;
    PocketSphinxRecognizer& operator=(const PocketSphinxRecognizer&) = delete;

    // Available once the model has loaded and a grammar is set.
    bool isAvailable() const override;
    // Why the model or the grammar could not be loaded.
    const std::string& error() const { return error_; }
    bool setGrammar(const std::string& jsgf) override;
    bool knowsWord(const std::string& word) const override;
    bool addWord(const std::string& word, const std::string& phones) override;
    std::shared_ptr<SpeechRecognitionTask> recognitionTask(SpeechRecognitionTaskDelegate* delegate) override;

    // One whole phrase at once (any thread; one recognition at a time).
    struct Result {
        std::vector<std::string> transcriptions;
        // The phone loop fitted the speech better than any phrase did.
        bool otherSpeech = false;
    };
    Result recognize(const std::vector<int16_t>& samples, int sampleRate);
    static constexpr int kSampleRate = 16000;

    // The audio as the model hears it best: a low floor of noise under it, as every microphone
    // has and the model's training recordings had (digital silence makes the silence model and
    // the cepstral mean wrong), deterministic so a phrase is always heard the same way.
    static void AddNoiseFloor(std::vector<int16_t>& samples, uint32_t& state);
    // Whether a recognised word is a step of the phone loop rather than a word of the grammar.
    static bool IsPhoneLoopWord(const std::string& word);

    // The written form of recognised words, as dictation writes it: runs of two or more number
    // words become digits ("thirty one" 31, "two two four" 224, "one hundred ten" 110, a lone "ten"
    // or tens word too), runs of single letters one word ("n g c" "ngc"); a lone "one" to "nine"
    // stays a word.
    static std::string FormatTranscription(const std::string& words);
    // Whether 16 kHz audio holds voiced sound (a few loud frames with a pitch between 60 and
    // 400 Hz), as every spoken phrase does and noise and silence do not.
    static bool HasVoicedSound(const std::vector<int16_t>& samples);

private:
    friend class PocketSphinxTask;
    // Decoding of one utterance, under the lock.
    void beginUtterance();
    void processPadding();
    void processSamples(const int16_t* samples, size_t count);
    std::string partialHypothesis();
    Result endUtterance(const std::vector<int16_t>& utterance);
    Result finishUtterance(const std::vector<int16_t>& utterance);
    // The whole phrase (16 kHz) decoded as one utterance, padding included.
    Result decodeWholePhrase(const std::vector<int16_t>& audio);

    std::string error_;
    cmd_ln_s* config_ = nullptr;
    ps_decoder_s* decoder_ = nullptr;
    bool hasGrammar_ = false;
    uint32_t noiseState_ = 1;
    std::mutex decoding_;
};

}  // namespace dev
