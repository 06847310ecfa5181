// Browsing the services that devices advertise on the local network (DNS service discovery):
// a browser searches for one service type in one domain and tells its delegate what it finds;
// each found service is resolved to a host name, a port and addresses. The program's browser
// comes from a maker that can be replaced, so tests script what the network advertises and no
// query leaves the machine.
#pragma once

#include <Error.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace app {

class NetService;
class NetServiceBrowser;

// What a browser and its services report. Every call arrives on the main run loop.
class NetServiceBrowserDelegate {
public:
    virtual ~NetServiceBrowserDelegate() = default;
    virtual void netServiceBrowserWillSearch(NetServiceBrowser&) {}
    virtual void netServiceBrowser_didFindService_moreComing(NetServiceBrowser&, const std::shared_ptr<NetService>&,
                                                             bool /*moreComing*/)
    {}
    virtual void netServiceBrowser_didNotSearch(NetServiceBrowser&, const fnd::Error&) {}
    virtual void netServiceBrowserDidStopSearch(NetServiceBrowser&) {}
    virtual void netServiceDidResolveAddress(const std::shared_ptr<NetService>&) {}
    virtual void netService_didNotResolve(const std::shared_ptr<NetService>&, const fnd::Error&) {}
};

// One advertised service. Its host name, port and addresses are known once it resolved.
class NetService {
public:
    virtual ~NetService() = default;
    const std::string& name() const { return name_; }
    const std::string& hostName() const { return hostName_; }
    int port() const { return port_; }
    // The IPv4 addresses, as dotted text.
    const std::vector<std::string>& ipv4Addresses() const { return ipv4Addresses_; }
    void setDelegate(std::weak_ptr<NetServiceBrowserDelegate> delegate) { delegate_ = std::move(delegate); }
    // Resolves within timeout seconds; the delegate hears netServiceDidResolveAddress or
    // netService_didNotResolve.
    virtual void resolveWithTimeout(double timeout) = 0;

protected:
    std::string name_;
    std::string hostName_;
    int port_ = 0;
    std::vector<std::string> ipv4Addresses_;
    std::weak_ptr<NetServiceBrowserDelegate> delegate_;
};

class NetServiceBrowser {
public:
    virtual ~NetServiceBrowser() = default;
    void setDelegate(std::weak_ptr<NetServiceBrowserDelegate> delegate) { delegate_ = std::move(delegate); }
    // Starts searching for services of the type (e.g. "_http._tcp.") in the domain ("local.").
    virtual void searchForServicesOfType_inDomain(const std::string& type, const std::string& domain) = 0;
    // Ends the search; the delegate hears netServiceBrowserDidStopSearch once.
    virtual void stop() = 0;

    // The maker of the program's browsers. Without a browsing service on the machine the browser
    // it makes reports that it did not search.
    using Maker = std::function<std::unique_ptr<NetServiceBrowser>()>;
    static std::unique_ptr<NetServiceBrowser> make();
    static void setMaker(Maker maker);

protected:
    std::shared_ptr<NetServiceBrowserDelegate> delegate() const { return delegate_.lock(); }

private:
    std::weak_ptr<NetServiceBrowserDelegate> delegate_;
};

}  // namespace app
