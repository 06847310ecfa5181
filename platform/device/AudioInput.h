// The microphone as the voice control uses it: while running, it hands every buffer of 16-bit
// mono samples to a tap (on the audio thread, or the main thread for the Qt backend). The system
// backend is QtAudioInput; tests feed recorded samples through their own.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

namespace dev {

class AudioInput {
public:
    using Tap = std::function<void(const int16_t* samples, size_t count, int sampleRate)>;
    virtual ~AudioInput() = default;
    // Opens the microphone and starts calling the tap; false with a reason when it cannot.
    virtual bool start(Tap tap, std::string* error) = 0;
    // Closes the microphone; no tap call follows.
    virtual void stop() = 0;
    virtual bool isRunning() const = 0;
};

}  // namespace dev
