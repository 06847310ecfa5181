#include "PocketSphinxRecognizer.h"

#include "PcmResampling.h"
#include "RunLoop.h"

#include <pocketsphinx.h>
#include <sphinxbase/fsg_model.h>
#include <sphinxbase/jsgf.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <map>
#include <optional>
#include <sstream>
#include <thread>

namespace dev {

namespace {

constexpr const char* kModelFolder = "/usr/share/pocketsphinx/model/en-us";
constexpr const char* kGrammarSearch = "command";
// The phones of the model, each a word of the phone loop named with the prefix.
constexpr const char* kPhones[] = {"AA", "AE", "AH", "AO", "AW", "AY", "B",  "CH", "D", "DH", "EH", "ER", "EY",
                                   "F",  "G",  "HH", "IH", "IY", "JH", "K",  "L",  "M", "N",  "NG", "OW", "OY",
                                   "P",  "R",  "S",  "SH", "T",  "TH", "UH", "UW", "V", "W",  "Y",  "Z",  "ZH"};
constexpr const char* kPhoneLoopPrefix = "phoneloop-";
// Weights of the phone loop against the grammar, whose choices are each as likely as the others at
// every point: entering the loop (against the grammar's first words, each of which has one over
// their number, about 1/75 for the commands) and each further phone, both shared by the phones.
// A larger entry weight refuses more commands said unclearly (short ones first: the loop needs few
// steps to imitate them), a smaller step weight lets more long other speech pass as some phrase.
constexpr double kPhoneLoopEntry = 0.002;
constexpr double kPhoneLoopStep = 2.0;
// The front end: a floor of white noise about 40 dB below full scale and 0.3 s of it before and
// after the phrase, which the model's silence expects.
constexpr int kNoiseFloor = 450;
constexpr int kPaddingSamples = PocketSphinxRecognizer::kSampleRate * 3 / 10;
// The probability of silence between words, above the default (0.005): synthesised and clipped
// phrases have short pauses the search otherwise fills with short words.
constexpr const char* kSilenceProbability = "0.1";
// Beams of the search (the library's defaults are 1e-48, 7e-29 and 1e-48): the phone loop's many
// short paths otherwise crowd a phrase's path out of the beam in its first frames, and a command
// is lost before its end is heard.
constexpr const char* kBeam = "1e-80";
constexpr const char* kWordBeam = "1e-60";
constexpr const char* kPhoneBeam = "1e-80";
// The front end's frequency warp: frequencies are stretched by 1/0.92 before the filter bank, which
// brings voices whose formants lie lower than the model's speakers' (the synthesised voices, male
// and female alike) to where the model expects them; without it the female voice's short vowels
// were heard as other words ("done" as "go to").
constexpr const char* kWarpType = "inverse_linear";
constexpr const char* kWarpParameter = "0.92";

std::string PhoneLoopWord(const char* phone)
{
    std::string word = kPhoneLoopPrefix;
    for (const char* c = phone; *c; ++c) word += static_cast<char>(std::tolower(static_cast<unsigned char>(*c)));
    return word;
}

// The grammar's finite-state form as text, every choice of a state as likely as the others, with a
// loop of phones from the start state to the final state beside the grammar's phrases. The grammar
// compiler gives every alternative the probability 1, so a long phrase cost no more than a short
// one and a single command ("sessions") could be heard as a three-word phrase ("search m two")
// that imitated it a little better; with each choice weighed, every word a phrase adds must be
// heard.
std::string WithPhoneLoop(fsg_model_t* fsg)
{
    char* buffer = nullptr;
    size_t size = 0;
    FILE* out = open_memstream(&buffer, &size);
    if (!out) return "";
    fsg_model_write(fsg, out);
    std::fclose(out);
    const std::string text(buffer, size);
    std::free(buffer);
    const int loop = fsg_model_n_state(fsg), start = fsg_model_start_state(fsg), final = fsg_model_final_state(fsg);
    const double phones = std::size(kPhones);
    // The number of transitions (words and empty ones) leaving each state.
    std::map<int, int> choices;
    {
        std::istringstream lines(text);
        for (std::string line; std::getline(lines, line);) {
            std::istringstream fields(line);
            std::string keyword;
            int from = -1;
            if (fields >> keyword >> from && keyword == "TRANSITION") choices[from]++;
        }
    }
    std::istringstream lines(text);
    std::ostringstream result;
    for (std::string line; std::getline(lines, line);) {
        std::istringstream fields(line);
        std::string keyword, word;
        int from = -1, to = -1;
        double probability = 0;
        if (fields >> keyword >> from >> to >> probability && keyword == "TRANSITION") {
            fields >> word;
            result << "TRANSITION " << from << " " << to << " " << 1.0 / choices[from];
            result << (word.empty() ? "" : " ") << word << "\n";
        } else if (line.rfind("NUM_STATES", 0) == 0) {
            result << "NUM_STATES " << loop + 1 << "\n";
        } else if (line.rfind("FSG_END", 0) == 0) {
            for (const char* phone : kPhones) {
                const std::string word = PhoneLoopWord(phone);
                result << "TRANSITION " << start << " " << loop << " " << kPhoneLoopEntry / phones << " " << word
                       << "\n";
                result << "TRANSITION " << loop << " " << loop << " " << kPhoneLoopStep / phones << " " << word << "\n";
            }
            result << "TRANSITION " << loop << " " << final << " 1.0\n" << line << "\n";
        } else {
            result << line << "\n";
        }
    }
    return result.str();
}

std::vector<std::string> Words(const std::string& text)
{
    std::vector<std::string> words;
    std::istringstream in(text);
    for (std::string word; in >> word;) words.push_back(word);
    return words;
}

// The words of a hypothesis without the phone loop's.
std::string GrammarWords(const std::string& hypothesis)
{
    std::string words;
    for (const std::string& word : Words(hypothesis))
        if (word.rfind(kPhoneLoopPrefix, 0) != 0) words += (words.empty() ? "" : " ") + word;
    return words;
}

// Values of the number words: units and teens, tens, and the multipliers 100 and 1000.
std::optional<int> NumberWordValue(const std::string& word)
{
    static const std::map<std::string, int> values = {
        {"zero", 0},      {"one", 1},       {"two", 2},       {"three", 3},    {"four", 4},      {"five", 5},
        {"six", 6},       {"seven", 7},     {"eight", 8},     {"nine", 9},     {"ten", 10},      {"eleven", 11},
        {"twelve", 12},   {"thirteen", 13}, {"fourteen", 14}, {"fifteen", 15}, {"sixteen", 16},  {"seventeen", 17},
        {"eighteen", 18}, {"nineteen", 19}, {"twenty", 20},   {"thirty", 30},  {"forty", 40},    {"fifty", 50},
        {"sixty", 60},    {"seventy", 70},  {"eighty", 80},   {"ninety", 90},  {"hundred", 100}, {"thousand", 1000}};
    auto found = values.find(word);
    if (found == values.end()) return std::nullopt;
    return found->second;
}

// A run of number words as digits: "thirty one" 31, "one hundred ten" 110, "two two four" 224
// (a unit after a complete unit or teen starts a new group of digits).
std::string NumberRunDigits(const std::vector<int>& values)
{
    std::string digits;
    long total = 0, group = 0;
    bool open = false;  // a group is being built
    int lastSmall = -1;  // the last unit, teen or tens value of the group, -1 after a multiplier
    auto flush = [&] {
        if (open) digits += std::to_string(total + group);
        total = group = 0;
        open = false;
        lastSmall = -1;
    };
    for (int value : values) {
        if (value == 100) {
            group = (group == 0 ? 1 : group) * 100;
            lastSmall = -1;
        } else if (value == 1000) {
            total += (group == 0 ? 1 : group) * 1000;
            group = 0;
            lastSmall = -1;
        } else {
            const bool tensThenUnit = lastSmall >= 20 && lastSmall % 10 == 0 && value < 10;
            if (open && lastSmall >= 0 && !tensThenUnit) flush();
            group += value;
            lastSmall = value;
        }
        open = true;
    }
    flush();
    return digits;
}

}  // namespace

bool PocketSphinxRecognizer::HasVoicedSound(const std::vector<int16_t>& samples)
{
    // 30 ms frames every 20 ms; a frame is voiced when it is louder than a whisper and repeats
    // itself (normalised autocorrelation above 0.6) at a pitch period of 2.5 to 16 ms.
    constexpr size_t kFrame = kSampleRate * 3 / 100, kHop = kSampleRate / 50;
    constexpr size_t kShortestPeriod = kSampleRate / 400, kLongestPeriod = kSampleRate / 60;
    constexpr double kMinimumRms = 300, kMinimumCorrelation = 0.6;
    constexpr int kVoicedFramesNeeded = 3;
    int voiced = 0;
    for (size_t start = 0; start + kFrame + kLongestPeriod <= samples.size(); start += kHop) {
        const int16_t* frame = samples.data() + start;
        double energy = 0;
        for (size_t i = 0; i < kFrame; ++i) energy += static_cast<double>(frame[i]) * frame[i];
        if (std::sqrt(energy / kFrame) < kMinimumRms) continue;
        for (size_t lag = kShortestPeriod; lag <= kLongestPeriod; ++lag) {
            double cross = 0, lagged = 0;
            for (size_t i = 0; i < kFrame; ++i) {
                cross += static_cast<double>(frame[i]) * frame[i + lag];
                lagged += static_cast<double>(frame[i + lag]) * frame[i + lag];
            }
            if (cross > kMinimumCorrelation * std::sqrt(energy * lagged)) {
                if (++voiced >= kVoicedFramesNeeded) return true;
                break;
            }
        }
    }
    return false;
}

bool PocketSphinxRecognizer::IsPhoneLoopWord(const std::string& word) { return word.rfind(kPhoneLoopPrefix, 0) == 0; }

void PocketSphinxRecognizer::AddNoiseFloor(std::vector<int16_t>& samples, uint32_t& state)
{
    for (int16_t& sample : samples) {
        state = state * 1664525u + 1013904223u;
        const int noise = static_cast<int>((state >> 16) % (2 * kNoiseFloor + 1)) - kNoiseFloor;
        sample = static_cast<int16_t>(std::clamp(sample + noise, -32768, 32767));
    }
}

std::string PocketSphinxRecognizer::FormatTranscription(const std::string& text)
{
    const std::vector<std::string> words = Words(text);
    std::vector<std::string> out;
    for (size_t i = 0; i < words.size();) {
        size_t j = i;
        std::vector<int> values;
        for (; j < words.size(); ++j) {
            auto value = NumberWordValue(words[j]);
            if (!value) break;
            values.push_back(*value);
        }
        if (j > i) {
            const bool loneUnit = values.size() == 1 && values[0] >= 1 && values[0] <= 9;
            out.push_back(loneUnit ? words[i] : NumberRunDigits(values));
            i = j;
            continue;
        }
        for (; j < words.size() && words[j].size() == 1; ++j) {}
        if (j - i >= 2) {
            std::string joined;
            for (size_t k = i; k < j; ++k) joined += words[k];
            out.push_back(joined);
            i = j;
            continue;
        }
        out.push_back(words[i++]);
    }
    std::string joined;
    for (const std::string& word : out) joined += (joined.empty() ? "" : " ") + word;
    return joined;
}

PocketSphinxRecognizer::Model PocketSphinxRecognizer::Model::systemDefault()
{
    const std::string folder = kModelFolder;
    return {folder + "/en-us", folder + "/cmudict-en-us.dict"};
}

PocketSphinxRecognizer::PocketSphinxRecognizer(Model model)
{
    namespace fs = std::filesystem;
    std::error_code ec;
    if (!fs::is_directory(model.acousticModel, ec) || !fs::is_regular_file(model.dictionary, ec)) {
        error_ = "no speech model at " + model.acousticModel;
        return;
    }
    config_ =
        cmd_ln_init(nullptr, ps_args(), TRUE, "-hmm", model.acousticModel.c_str(), "-dict", model.dictionary.c_str(),
                    "-logfn", "/dev/null", "-silprob", kSilenceProbability, "-beam", kBeam, "-wbeam", kWordBeam,
                    "-pbeam", kPhoneBeam, "-warp_type", kWarpType, "-warp_params", kWarpParameter, nullptr);
    if (config_) decoder_ = ps_init(config_);
    if (!decoder_) {
        error_ = "the speech model at " + model.acousticModel + " did not load";
        return;
    }
    for (const char* phone : kPhones) ps_add_word(decoder_, PhoneLoopWord(phone).c_str(), phone, FALSE);
}

PocketSphinxRecognizer::~PocketSphinxRecognizer()
{
    std::lock_guard lock(decoding_);
    if (decoder_) ps_free(decoder_);
    if (config_) cmd_ln_free_r(config_);
}

bool PocketSphinxRecognizer::isAvailable() const { return decoder_ && hasGrammar_; }

bool PocketSphinxRecognizer::setGrammar(const std::string& jsgf)
{
    if (!decoder_) return false;
    std::lock_guard lock(decoding_);
    const bool was = hasGrammar_;
    hasGrammar_ = false;
    logmath_t* logMath = ps_get_logmath(decoder_);
    const float languageWeight = cmd_ln_float32_r(config_, "-lw");
    if (fsg_model_t* grammar = jsgf_read_string(jsgf.c_str(), logMath, languageWeight)) {
        const std::string text = WithPhoneLoop(grammar);
        fsg_model_free(grammar);
        FILE* in = fmemopen(const_cast<char*>(text.data()), text.size(), "r");
        fsg_model_t* withLoop = in ? fsg_model_read(in, logMath, languageWeight) : nullptr;
        if (in) std::fclose(in);
        // The search keeps its own reference.
        if (withLoop) {
            hasGrammar_ =
                ps_set_fsg(decoder_, kGrammarSearch, withLoop) == 0 && ps_set_search(decoder_, kGrammarSearch) == 0;
            fsg_model_free(withLoop);
        }
    }
    if (!hasGrammar_) error_ = "the command grammar did not compile";
    if (was != hasGrammar_ && availabilityDidChange) availabilityDidChange(hasGrammar_);
    return hasGrammar_;
}

bool PocketSphinxRecognizer::knowsWord(const std::string& word) const
{
    if (!decoder_) return false;
    char* phones = ps_lookup_word(decoder_, word.c_str());
    const bool known = phones != nullptr;
    ckd_free(phones);
    return known;
}

bool PocketSphinxRecognizer::addWord(const std::string& word, const std::string& phones)
{
    if (!decoder_ || word.empty() || phones.empty()) return false;
    std::lock_guard lock(decoding_);
    // The grammar set afterwards takes the word; the current search is not rebuilt.
    return ps_add_word(decoder_, word.c_str(), phones.c_str(), FALSE) >= 0;
}

void PocketSphinxRecognizer::beginUtterance()
{
    noiseState_ = 1;
    ps_set_search(decoder_, kGrammarSearch);
    ps_start_utt(decoder_);
    processPadding();
}

void PocketSphinxRecognizer::processPadding()
{
    std::vector<int16_t> padding(kPaddingSamples);
    AddNoiseFloor(padding, noiseState_);
    ps_process_raw(decoder_, padding.data(), padding.size(), FALSE, FALSE);
}

void PocketSphinxRecognizer::processSamples(const int16_t* samples, size_t count)
{
    std::vector<int16_t> audio(samples, samples + count);
    AddNoiseFloor(audio, noiseState_);
    ps_process_raw(decoder_, audio.data(), audio.size(), FALSE, FALSE);
}

std::string PocketSphinxRecognizer::partialHypothesis()
{
    int32 score = 0;
    const char* hypothesis = ps_get_hyp(decoder_, &score);
    return hypothesis ? hypothesis : "";
}

PocketSphinxRecognizer::Result PocketSphinxRecognizer::endUtterance(const std::vector<int16_t>& utterance)
{
    processPadding();
    return finishUtterance(utterance);
}

PocketSphinxRecognizer::Result PocketSphinxRecognizer::finishUtterance(const std::vector<int16_t>& utterance)
{
    ps_end_utt(decoder_);
    Result result;
    int32 score = 0;
    const char* hypothesis = ps_get_hyp(decoder_, &score);
    const std::vector<std::string> words = Words(hypothesis ? hypothesis : "");
    // Noise and silence hold no voiced sound; the search would still find its likeliest path.
    if (words.empty() || !HasVoicedSound(utterance)) return result;
    // Speech through the phone loop is no phrase of the grammar.
    if (std::any_of(words.begin(), words.end(), IsPhoneLoopWord)) {
        result.otherSpeech = true;
        return result;
    }
    std::string text;
    for (const std::string& word : words) text += (text.empty() ? "" : " ") + word;
    result.transcriptions.push_back(FormatTranscription(text));
    return result;
}

PocketSphinxRecognizer::Result PocketSphinxRecognizer::decodeWholePhrase(const std::vector<int16_t>& audio)
{
    // Padding, phrase and padding as one utterance given at once: its cepstral mean is then its
    // own, not a running mean carried over from the phrases before (which left the first phrase
    // heard after start-up, and any phrase after a louder or quieter one, with a wrong mean).
    noiseState_ = 1;
    std::vector<int16_t> whole(kPaddingSamples);
    whole.insert(whole.end(), audio.begin(), audio.end());
    whole.resize(whole.size() + kPaddingSamples);
    AddNoiseFloor(whole, noiseState_);
    ps_set_search(decoder_, kGrammarSearch);
    ps_start_utt(decoder_);
    ps_process_raw(decoder_, whole.data(), whole.size(), FALSE, TRUE);
    return finishUtterance(audio);
}

PocketSphinxRecognizer::Result PocketSphinxRecognizer::recognize(const std::vector<int16_t>& samples, int sampleRate)
{
    if (!isAvailable()) return {};
    const std::vector<int16_t> audio = ResamplePcm16(samples, sampleRate, kSampleRate);
    std::lock_guard lock(decoding_);
    return decodeWholePhrase(audio);
}

// One phrase decoded on its own thread while its audio arrives; results go to the main run loop.
class PocketSphinxTask : public SpeechRecognitionTask, public std::enable_shared_from_this<PocketSphinxTask> {
public:
    PocketSphinxTask(PocketSphinxRecognizer& recognizer, SpeechRecognitionTaskDelegate* delegate)
        : recognizer_(recognizer), delegate_(delegate)
    {}
    ~PocketSphinxTask() override
    {
        {
            std::lock_guard lock(mutex_);
            cancelled_ = true;
        }
        wake_.notify_all();
        if (worker_.joinable()) worker_.join();
    }
    void start()
    {
        worker_ = std::thread([this] { run(); });
    }
    void appendAudio(const int16_t* samples, size_t count, int sampleRate) override
    {
        {
            std::lock_guard lock(mutex_);
            if (ended_ || cancelled_) return;
            // Each buffer is resampled alone: microphone buffers are long enough that the edges
            // do not matter to the recognizer.
            std::vector<int16_t> buffer(samples, samples + count);
            std::vector<int16_t> converted = ResamplePcm16(buffer, sampleRate, PocketSphinxRecognizer::kSampleRate);
            pending_.insert(pending_.end(), converted.begin(), converted.end());
            // The whole phrase at its own rate, for the final decoding.
            if (sampleRate == rawRate_ || raw_.empty()) {
                rawRate_ = sampleRate;
                raw_.insert(raw_.end(), samples, samples + count);
            }
        }
        wake_.notify_all();
    }
    void endAudio() override
    {
        {
            std::lock_guard lock(mutex_);
            ended_ = true;
        }
        wake_.notify_all();
    }
    // No callback follows a cancel: the delegate may be going away with it.
    void cancel() override
    {
        {
            std::lock_guard lock(mutex_);
            cancelled_ = true;
        }
        wake_.notify_all();
    }

private:
    void run()
    {
        std::lock_guard decoding(recognizer_.decoding_);
        recognizer_.beginUtterance();
        std::string lastHypothesis;
        for (;;) {
            std::vector<int16_t> chunk;
            bool ended = false;
            {
                std::unique_lock lock(mutex_);
                wake_.wait(lock, [this] { return !pending_.empty() || ended_ || cancelled_; });
                if (cancelled_) {
                    recognizer_.endUtterance({});
                    return;
                }
                chunk.swap(pending_);
                ended = ended_;
            }
            if (!chunk.empty()) {
                recognizer_.processSamples(chunk.data(), chunk.size());
                std::string hypothesis = recognizer_.partialHypothesis();
                if (!hypothesis.empty() && hypothesis != lastHypothesis) {
                    lastHypothesis = hypothesis;
                    // Other speech (the phone loop's words) still shows that a phrase goes on.
                    std::string text = PocketSphinxRecognizer::FormatTranscription(GrammarWords(hypothesis));
                    deliver([text](SpeechRecognitionTaskDelegate* d) {
                        d->speechRecognitionTask_didHypothesizeTranscription(text);
                    });
                }
            }
            if (ended) {
                // The final result comes from the whole phrase resampled and decoded at once:
                // buffers resampled one by one have small steps at their edges, which the phone
                // loop would take for other speech, and the whole phrase has its own mean.
                recognizer_.endUtterance({});
                std::vector<int16_t> whole;
                {
                    std::lock_guard lock(mutex_);
                    whole = ResamplePcm16(raw_, rawRate_, PocketSphinxRecognizer::kSampleRate);
                }
                auto result = recognizer_.decodeWholePhrase(whole);
                deliver([result](SpeechRecognitionTaskDelegate* d) {
                    d->speechRecognitionTask_didFinishRecognition(result.transcriptions);
                });
                return;
            }
        }
    }
    // Calls the delegate on the main run loop unless the task was cancelled meanwhile.
    void deliver(std::function<void(SpeechRecognitionTaskDelegate*)> call)
    {
        std::weak_ptr<PocketSphinxTask> weak = weak_from_this();
        fnd::RunLoop::main().post([weak, call = std::move(call)] {
            auto task = weak.lock();
            if (!task || !task->delegate_) return;
            {
                std::lock_guard lock(task->mutex_);
                if (task->cancelled_) return;
            }
            call(task->delegate_);
        });
    }

    PocketSphinxRecognizer& recognizer_;
    SpeechRecognitionTaskDelegate* delegate_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::vector<int16_t> pending_, raw_;
    int rawRate_ = PocketSphinxRecognizer::kSampleRate;
    bool ended_ = false, cancelled_ = false;
    std::thread worker_;
};

std::shared_ptr<SpeechRecognitionTask> PocketSphinxRecognizer::recognitionTask(SpeechRecognitionTaskDelegate* delegate)
{
    if (!isAvailable()) return nullptr;
    auto task = std::make_shared<PocketSphinxTask>(*this, delegate);
    task->start();
    return task;
}

}  // namespace dev
