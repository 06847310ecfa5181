// Records every notification haptic the panels play while it lives (they make their generators
// when they are made, so make the recorder first).
#pragma once

#include "TapticEngine.h"

#include <memory>
#include <vector>

namespace imagingtest {

struct RecordingHaptics {
    using Type = kit::TapticEngine::Notification::NotificationType;
    struct Generator : kit::HapticGenerator {
        explicit Generator(std::vector<int>* played) : played(played) {}
        Kind kind() const override { return Kind::Notification; }
        void prepare() override {}
        void fire(int value) override { played->push_back(value); }
        std::vector<int>* played;
    };
    RecordingHaptics()
    {
        kit::TapticEngine::setGeneratorFactory(
            [this](kit::HapticGenerator::Kind, int) { return std::make_shared<Generator>(&played); });
    }
    ~RecordingHaptics() { kit::TapticEngine::setGeneratorFactory(nullptr); }
    RecordingHaptics(const RecordingHaptics&) = delete;
    RecordingHaptics& operator=(const RecordingHaptics&) = delete;
    int last() const { return played.empty() ? -1 : played.back(); }
    std::vector<int> played;
};

}  // namespace imagingtest
