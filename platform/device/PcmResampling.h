// Changing the sample rate of 16-bit mono audio: the microphone delivers 44.1 or 48 kHz, the
// speech model wants 16 kHz.
#pragma once

#include <cstdint>
#include <vector>

namespace dev {

// Band-limited resampling (a Hann-windowed sinc, cut off below the lower Nyquist frequency).
std::vector<int16_t> ResamplePcm16(const std::vector<int16_t>& samples, int fromRate, int toRate);

}  // namespace dev
