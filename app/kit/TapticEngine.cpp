#include "TapticEngine.h"

#include <mutex>

namespace kit {

namespace {

class SilentGenerator : public HapticGenerator {
public:
    explicit SilentGenerator(Kind kind) : kind_(kind) {}
    Kind kind() const override { return kind_; }
    void prepare() override {}
    void fire(int) override {}

private:
    Kind kind_;
};

std::mutex gFactoryMutex;
TapticEngine::GeneratorFactory& Factory()
{
    static TapticEngine::GeneratorFactory factory;
    return factory;
}

std::shared_ptr<HapticGenerator> MakePrepared(HapticGenerator::Kind kind, int style)
{
    TapticEngine::GeneratorFactory factory;
    {
        std::lock_guard lock(gFactoryMutex);
        factory = Factory();
    }
    std::shared_ptr<HapticGenerator> generator =
        factory ? factory(kind, style) : std::make_shared<SilentGenerator>(kind);
    if (generator) generator->prepare();
    return generator;
}

bool Holds(const std::shared_ptr<HapticGenerator>& generator, HapticGenerator::Kind kind)
{
    return generator && generator->kind() == kind;
}

}  // namespace

void TapticEngine::setGeneratorFactory(GeneratorFactory factory)
{
    std::lock_guard lock(gFactoryMutex);
    Factory() = std::move(factory);
}

TapticEngine::Impact::Impact() : generator_(MakePrepared(HapticGenerator::Kind::Impact, 0)) {}

void TapticEngine::Impact::switchStyle(ImpactStyle style)
{
    if (style == style_) return;
    generator_ = MakePrepared(HapticGenerator::Kind::Impact, static_cast<int>(style));
    style_ = style;
}

void TapticEngine::Impact::play(ImpactStyle style)
{
    switchStyle(style);
    if (!Holds(generator_, HapticGenerator::Kind::Impact)) return;
    generator_->fire(static_cast<int>(style_));
    generator_->prepare();
}

void TapticEngine::Impact::prepare(ImpactStyle style)
{
    switchStyle(style);
    if (Holds(generator_, HapticGenerator::Kind::Impact)) generator_->prepare();
}

TapticEngine::Selection::Selection() : generator_(MakePrepared(HapticGenerator::Kind::Selection, 0)) {}

void TapticEngine::Selection::play()
{
    if (!Holds(generator_, HapticGenerator::Kind::Selection)) return;
    generator_->fire(0);
    generator_->prepare();
}

void TapticEngine::Selection::prepare()
{
    if (Holds(generator_, HapticGenerator::Kind::Selection)) generator_->prepare();
}

TapticEngine::Notification::Notification() : generator_(MakePrepared(HapticGenerator::Kind::Notification, 0)) {}

void TapticEngine::Notification::play(NotificationType type)
{
    if (!Holds(generator_, HapticGenerator::Kind::Notification)) return;
    generator_->fire(static_cast<int>(type));
    generator_->prepare();
}

void TapticEngine::Notification::prepare()
{
    if (Holds(generator_, HapticGenerator::Kind::Notification)) generator_->prepare();
}

TapticEngine::Impact& TapticEngine::sharedImpact()
{
    static Impact* shared = new Impact;  // a function-local static: made once, thread-safely
    return *shared;
}

TapticEngine::Selection& TapticEngine::sharedSelection()
{
    static Selection* shared = new Selection;
    return *shared;
}

TapticEngine::Notification& TapticEngine::sharedNotification()
{
    static Notification* shared = new Notification;
    return *shared;
}

}  // namespace kit
