// Haptic feedback: shared impact, selection and notification wrappers, each keeping its
// generator prepared after every use so that the next tick plays at once. A desktop has no haptic
// engine: the default backend makes generators that do nothing; tests install a recording one.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

namespace kit {

// One feedback generator of the platform.
class HapticGenerator {
public:
    enum class Kind { Impact, Selection, Notification };
    virtual ~HapticGenerator() = default;
    virtual Kind kind() const = 0;
    virtual void prepare() = 0;
    // Impact: the impact; selection: a selection change; notification: the notification of the
    // given type.
    virtual void fire(int value) = 0;
};

class TapticEngine {
public:
    TapticEngine() = delete;

    // Makes a generator of a kind (with the impact style for impacts). The default makes silent
    // generators; set before the shared wrappers are first used.
    using GeneratorFactory = std::function<std::shared_ptr<HapticGenerator>(HapticGenerator::Kind, int style)>;
    static void setGeneratorFactory(GeneratorFactory factory);

    class Impact {
    public:
        enum class ImpactStyle : uint8_t { light = 0, medium = 1, heavy = 2 };
        Impact();
        void play(ImpactStyle style);
        void prepare(ImpactStyle style);
        ImpactStyle style() const { return style_; }
        void setGenerator(std::shared_ptr<HapticGenerator> generator) { generator_ = std::move(generator); }

    private:
        void switchStyle(ImpactStyle style);
        ImpactStyle style_ = ImpactStyle::light;
        std::shared_ptr<HapticGenerator> generator_;
    };

    class Selection {
    public:
        Selection();
        void play();
        void prepare();
        void setGenerator(std::shared_ptr<HapticGenerator> generator) { generator_ = std::move(generator); }

    private:
        std::shared_ptr<HapticGenerator> generator_;
    };

    class Notification {
    public:
        enum class NotificationType : uint8_t { success = 0, warning = 1, error = 2 };
        Notification();
        void play(NotificationType type);
        void prepare();
        void setGenerator(std::shared_ptr<HapticGenerator> generator) { generator_ = std::move(generator); }

    private:
        std::shared_ptr<HapticGenerator> generator_;
    };

    // Made on first use, once, thread-safely, and kept for the life of the process.
    static Impact& sharedImpact();
    static Selection& sharedSelection();
    static Notification& sharedNotification();
};

}  // namespace kit
