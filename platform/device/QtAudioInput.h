// The system microphone through Qt Multimedia: the default audio input, asked for 16 kHz mono
// 16-bit samples (or its own format, turned into 16-bit mono). The tap is called on the main
// thread as buffers arrive. The microphone is open only between start and stop.
#pragma once

#include "AudioInput.h"

#include <memory>

class QAudioSource;
class QIODevice;

namespace dev {

class QtAudioInput : public AudioInput {
public:
    QtAudioInput();
    ~QtAudioInput() override;
    bool start(Tap tap, std::string* error) override;
    void stop() override;
    bool isRunning() const override { return source_ != nullptr; }

private:
    void readAvailable();
    std::unique_ptr<QAudioSource> source_;
    QIODevice* device_ = nullptr;
    Tap tap_;
};

}  // namespace dev
