// The speech layer's own pieces: the written form of recognised words, and the resampling of
// microphone audio to the model's rate.
#include "PcmResampling.h"
#include "PocketSphinxRecognizer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace {

TEST(SpeechTranscription, NumberWordsAndLettersAreWrittenAsDictationWould)
{
    const std::pair<const char*, const char*> cases[] = {
        {"center on m thirty one", "center on m 31"},
        {"find n g c two two four", "find ngc 224"},
        {"select m one hundred ten", "select m 110"},
        {"select i c four thousand six hundred five", "select ic 4605"},
        {"find m ten", "find m 10"},
        {"select m one", "select m one"},  // a lone unit stays a word
        {"rate two", "rate two"},
        {"zoom in", "zoom in"},
        {"m twenty", "m 20"},
    };
    for (const auto& [words, written] : cases)
        EXPECT_EQ(dev::PocketSphinxRecognizer::FormatTranscription(words), written) << words;
}

// Power of a frequency in a signal (one bin of a discrete Fourier transform).
double Power(const std::vector<int16_t>& samples, int rate, double frequency)
{
    double re = 0, im = 0;
    for (size_t i = 0; i < samples.size(); ++i) {
        const double phase = 2 * std::numbers::pi * frequency * i / rate;
        re += samples[i] * std::cos(phase);
        im += samples[i] * std::sin(phase);
    }
    return (re * re + im * im) / samples.size();
}

TEST(SpeechResampling, KeepsToneAndLengthAndRemovesWhatTheNewRateCannotHold)
{
    // 1 kHz (kept) plus 10 kHz (above the 8 kHz limit of 16 kHz audio) at 48 kHz.
    std::vector<int16_t> in(48000);
    for (size_t i = 0; i < in.size(); ++i)
        in[i] = static_cast<int16_t>(8000 * std::sin(2 * std::numbers::pi * 1000 * i / 48000.0) +
                                     8000 * std::sin(2 * std::numbers::pi * 10000 * i / 48000.0));
    const std::vector<int16_t> out = dev::ResamplePcm16(in, 48000, 16000);
    ASSERT_EQ(out.size(), 16000u);
    const double tone = Power(out, 16000, 1000);
    // 10 kHz would fold back to 6 kHz without the low-pass filter.
    EXPECT_LT(Power(out, 16000, 6000), tone * 1e-3);
    const double inTone = Power(in, 48000, 1000) / 3;  // a third of the samples
    EXPECT_NEAR(tone / inTone, 1.0, 0.05);
    EXPECT_EQ(dev::ResamplePcm16(in, 16000, 16000), in);
}

TEST(SpeechRecognizerModel, MissingModelMakesAnUnavailableRecognizer)
{
    dev::PocketSphinxRecognizer recognizer({"/nonexistent/model", "/nonexistent/dict"});
    EXPECT_FALSE(recognizer.isAvailable());
    EXPECT_FALSE(recognizer.error().empty());
    EXPECT_FALSE(recognizer.setGrammar("#JSGF V1.0;\ngrammar g;\npublic <command> = help;\n"));
    EXPECT_EQ(recognizer.recognitionTask(nullptr), nullptr);
}

}  // namespace
