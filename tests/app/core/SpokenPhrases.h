// Spoken phrases for the voice control's tests: espeak-ng says a phrase into a WAV file, whose
// samples are read back, and a microphone hands such samples to the listening tap.
#pragma once

#include "AudioInput.h"

#include <QProcess>
#include <QStandardPaths>
#include <QString>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace voicetest {

// The 16-bit samples of a PCM WAV file and their rate; empty when it is not one.
inline std::vector<int16_t> ReadWav(const std::string& path, int* rate)
{
    std::ifstream in(path, std::ios::binary);
    const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    auto u32 = [&](size_t at) {
        uint32_t v = 0;
        std::memcpy(&v, bytes.data() + at, 4);
        return v;
    };
    if (bytes.size() < 44 || std::memcmp(bytes.data(), "RIFF", 4) != 0) return {};
    *rate = static_cast<int>(u32(24));
    for (size_t at = 12; at + 8 <= bytes.size();) {
        const uint32_t size = u32(at + 4);
        if (std::memcmp(bytes.data() + at, "data", 4) == 0) {
            const size_t count = std::min<size_t>(size, bytes.size() - at - 8) / 2;
            std::vector<int16_t> samples(count);
            std::memcpy(samples.data(), bytes.data() + at + 8, count * 2);
            return samples;
        }
        at += 8 + size;
    }
    return {};
}

// espeak-ng's executable; empty when it is not installed.
inline QString EspeakPath() { return QStandardPaths::findExecutable("espeak-ng"); }

// The phrase said by the voice at the speed into wavPath, read back; empty when espeak failed.
inline std::vector<int16_t> Speak(const QString& espeak, const QString& wavPath, const char* voice, int wordsPerMinute,
                                  const std::string& text, int* rate)
{
    const int status = QProcess::execute(
        espeak, {"-v", voice, "-s", QString::number(wordsPerMinute), "-w", wavPath, QString::fromStdString(text)});
    if (status != 0) return {};
    return ReadWav(wavPath.toStdString(), rate);
}

// The microphone of the listening tests: while running it hands the test's audio to the tap.
struct FeedingMicrophone : dev::AudioInput {
    bool start(Tap t, std::string*) override
    {
        tap = std::move(t);
        running = true;
        return true;
    }
    void stop() override { running = false; }
    bool isRunning() const override { return running; }
    // The samples in microphone-sized buffers, then half a second of silence.
    void say(std::vector<int16_t> audio, int rate)
    {
        audio.resize(audio.size() + rate / 2);
        for (size_t at = 0; at < audio.size() && running; at += 2048)
            tap(audio.data() + at, std::min<size_t>(2048, audio.size() - at), rate);
    }
    Tap tap;
    bool running = false;
};

}  // namespace voicetest
