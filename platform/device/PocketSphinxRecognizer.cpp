#include "PocketSphinxRecognizer.h"

#include "PcmResampling.h"
#include "RunLoop.h"

#include <pocketsphinx.h>

#include <atomic>
#include <cmath>
#include <condition_variable>
#include <filesystem>
#include <map>
#include <optional>
#include <sstream>
#include <thread>

namespace dev {

namespace {

constexpr const char* kModelFolder = "/usr/share/pocketsphinx/model/en-us";
constexpr const char* kGrammarSearch = "command";
constexpr const char* kPhoneSearch = "phones";
// Below this fit (grammar score less phone-loop score per frame) a phrase is not the grammar's.
// The comparison is off by default: synthetic and real speech of the grammar's phrases overlap
// too much with other speech to draw a line, so only sound without any phrase is refused.
constexpr double kNoRejection = 1e9;
constexpr double kDefaultRejectionThreshold = -kNoRejection;

std::vector<std::string> Words(const std::string& text)
{
    std::vector<std::string> words;
    std::istringstream in(text);
    for (std::string word; in >> word;) words.push_back(word);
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
    return {folder + "/en-us", folder + "/cmudict-en-us.dict", folder + "/en-us-phone.lm.bin"};
}

PocketSphinxRecognizer::PocketSphinxRecognizer(Model model) : rejectionThreshold_(kDefaultRejectionThreshold)
{
    namespace fs = std::filesystem;
    std::error_code ec;
    if (!fs::is_directory(model.acousticModel, ec) || !fs::is_regular_file(model.dictionary, ec)) {
        error_ = "no speech model at " + model.acousticModel;
        return;
    }
    config_ = cmd_ln_init(nullptr, ps_args(), TRUE, "-hmm", model.acousticModel.c_str(), "-dict",
                          model.dictionary.c_str(), "-logfn", "/dev/null", "-allphone_ci", "yes", nullptr);
    if (config_) decoder_ = ps_init(config_);
    if (!decoder_) {
        error_ = "the speech model at " + model.acousticModel + " did not load";
        return;
    }
    hasPhoneLoop_ = fs::is_regular_file(model.phoneLanguageModel, ec) &&
                    ps_set_allphone_file(decoder_, kPhoneSearch, model.phoneLanguageModel.c_str()) == 0;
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
    hasGrammar_ =
        ps_set_jsgf_string(decoder_, kGrammarSearch, jsgf.c_str()) == 0 && ps_set_search(decoder_, kGrammarSearch) == 0;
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
    ps_set_search(decoder_, kGrammarSearch);
    ps_start_utt(decoder_);
}

void PocketSphinxRecognizer::processSamples(const int16_t* samples, size_t count)
{
    ps_process_raw(decoder_, samples, count, FALSE, FALSE);
}

std::string PocketSphinxRecognizer::partialHypothesis()
{
    int32 score = 0;
    const char* hypothesis = ps_get_hyp(decoder_, &score);
    return hypothesis ? hypothesis : "";
}

PocketSphinxRecognizer::Result PocketSphinxRecognizer::endUtterance(const std::vector<int16_t>& utterance)
{
    ps_end_utt(decoder_);
    Result result;
    int32 grammarScore = 0;
    const char* hypothesis = ps_get_hyp(decoder_, &grammarScore);
    const std::string words = hypothesis ? hypothesis : "";
    const int frames = std::max(1, ps_get_n_frames(decoder_));
    // Noise and silence hold no voiced sound; the grammar would still find its likeliest phrase.
    if (words.empty() || !HasVoicedSound(utterance)) return result;
    // The phone loop as the yardstick of how well the grammar's phrase fits the sound. It is
    // scored with context-independent phones, which keeps it fast.
    if (hasPhoneLoop_ && rejectionThreshold_ > -kNoRejection) {
        ps_set_search(decoder_, kPhoneSearch);
        ps_start_utt(decoder_);
        ps_process_raw(decoder_, utterance.data(), utterance.size(), FALSE, TRUE);
        ps_end_utt(decoder_);
        int32 phoneScore = 0;
        ps_get_hyp(decoder_, &phoneScore);
        ps_set_search(decoder_, kGrammarSearch);
        result.fit = static_cast<double>(grammarScore - phoneScore) / frames;
        if (result.fit < rejectionThreshold_) return result;
    }
    result.transcriptions.push_back(FormatTranscription(words));
    return result;
}

PocketSphinxRecognizer::Result PocketSphinxRecognizer::recognize(const std::vector<int16_t>& samples, int sampleRate)
{
    if (!isAvailable()) return {};
    const std::vector<int16_t> audio = ResamplePcm16(samples, sampleRate, kSampleRate);
    std::lock_guard lock(decoding_);
    beginUtterance();
    processSamples(audio.data(), audio.size());
    return endUtterance(audio);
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
        std::vector<int16_t> utterance;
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
                utterance.insert(utterance.end(), chunk.begin(), chunk.end());
                std::string hypothesis = recognizer_.partialHypothesis();
                if (!hypothesis.empty() && hypothesis != lastHypothesis) {
                    lastHypothesis = hypothesis;
                    std::string text = PocketSphinxRecognizer::FormatTranscription(hypothesis);
                    deliver([text](SpeechRecognitionTaskDelegate* d) {
                        d->speechRecognitionTask_didHypothesizeTranscription(text);
                    });
                }
            }
            if (ended) {
                auto result = recognizer_.endUtterance(utterance);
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
    std::vector<int16_t> pending_;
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
