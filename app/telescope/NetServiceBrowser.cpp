/*
 * Keeps one replaceable maker for the whole process; make() asks it for a browser and otherwise
 * returns one that reports a failed search.
 */
#include "NetServiceBrowser.h"

#include <RunLoop.h>

namespace app {

namespace {

// The browser of a machine without a browsing service: every search fails at once.
class UnavailableBrowser : public NetServiceBrowser {
public:
    void searchForServicesOfType_inDomain(const std::string&, const std::string&) override
    {
        std::weak_ptr<NetServiceBrowserDelegate> weak = delegate();
        // Posting lets the search call return before the delegate hears of the failure; a delegate
        // gone by then is skipped.
        fnd::RunLoop::main().post([this, weak] {
            if (auto d = weak.lock())
                d->netServiceBrowser_didNotSearch(*this, {"NetServices", -72000, "No service browsing on this system"});
        });
    }
    void stop() override {}
};

NetServiceBrowser::Maker& CurrentMaker()
{
    static NetServiceBrowser::Maker maker;
    return maker;
}

}  // namespace

std::unique_ptr<NetServiceBrowser> NetServiceBrowser::make()
{
    // An empty maker tests false, so setMaker with an empty function restores the fallback.
    if (const Maker& maker = CurrentMaker()) return maker();
    return std::make_unique<UnavailableBrowser>();
}

void NetServiceBrowser::setMaker(Maker maker) { CurrentMaker() = std::move(maker); }

}  // namespace app
