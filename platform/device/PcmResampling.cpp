/*
 * Resamples by computing each output sample as a weighted sum of the input samples around its
 * position in input time. Input beyond either end counts as silence.
 */
#include "PcmResampling.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace dev {

std::vector<int16_t> ResamplePcm16(const std::vector<int16_t>& samples, int fromRate, int toRate)
{
    if (fromRate <= 0 || toRate <= 0 || fromRate == toRate || samples.empty()) return samples;
    const double ratio = static_cast<double>(toRate) / fromRate;
    // Downsampling lowers the cut-off to the new Nyquist frequency.
    const double cutoff = std::min(1.0, ratio);
    constexpr int kHalfWidth = 16;
    // The kernel widens as the cut-off falls: from 48000 to 16000 the ratio is 1/3, so it reaches
    // 48 input samples each way instead of 16.
    const double halfWidth = kHalfWidth / cutoff;
    const auto count = static_cast<size_t>(std::floor(samples.size() * ratio));
    const auto last = static_cast<long>(samples.size()) - 1;
    std::vector<int16_t> out(count);
    for (size_t i = 0; i < count; ++i) {
        const double t = i / ratio;
        const long first = std::max(0L, static_cast<long>(std::ceil(t - halfWidth)));
        const long end = std::min(last, static_cast<long>(std::floor(t + halfWidth)));
        double sum = 0;
        for (long k = first; k <= end; ++k) {
            const double x = t - k;
            const double window = 0.5 + 0.5 * std::cos(std::numbers::pi * x / halfWidth);
            const double arg = std::numbers::pi * x * cutoff;
            const double sinc = arg == 0 ? 1.0 : std::sin(arg) / arg;
            // The cutoff factor offsets the wider kernel's larger sum, keeping the level about the
            // same.
            sum += samples[k] * cutoff * sinc * window;
        }
        // The kernel has negative lobes, so loud input can overshoot the 16-bit range.
        out[i] = static_cast<int16_t>(std::clamp(std::lround(sum), -32768L, 32767L));
    }
    return out;
}

}  // namespace dev
