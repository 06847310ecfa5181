// Finds out whether the application may use the local network: it publishes a small service and
// takes a confirmed publication as permission. A publication not confirmed by the next tick of a
// 2-second timer counts as no permission. Ticks while the application is not active do nothing,
// so the question is only asked in front of the user. Runs on the main run loop.
#pragma once

#include <functional>
#include <memory>

#include "NetService.h"

namespace fnd {
class Timer;
}

class LocalNetworkPrivacy : public fnd::NetServiceDelegate {
public:
    LocalNetworkPrivacy();
    ~LocalNetworkPrivacy() override;

    // Keeps the completion and starts the timer; the completion hears the answer once.
    void checkAccessStateWithCompletion(std::function<void(bool granted)> completion);
    void netServiceDidPublish(fnd::NetService& service) override;

    // Whether the application is in front of the user; a desktop application that runs is.
    std::function<bool()> isApplicationActive = [] { return true; };

    const fnd::NetService& service() const { return service_; }

private:
    void tick();
    void finish(bool granted);

    fnd::NetService service_;
    std::function<void(bool)> completion_;
    std::shared_ptr<fnd::Timer> timer_;
    bool publishing_ = false;
};
