// A service published on the local network under a domain, a type, a name and a port. The work of
// publishing is done by a publisher that can be swapped: the system's, or a fake in tests. On Linux
// an application needs no permission to use the local network, so the default publisher puts
// nothing on the wire and confirms every publication at once; the service's delegate then hears
// that it was published.
#pragma once

#include <string>

namespace fnd {

class NetService;

class NetServiceDelegate {
public:
    virtual ~NetServiceDelegate() = default;
    virtual void netServiceDidPublish(NetService&) {}
};

class NetServicePublisher {
public:
    virtual ~NetServicePublisher() = default;
    // Starts publishing; the publisher calls service.didPublish() once the service is out.
    virtual void publish(NetService& service) = 0;
    virtual void stop(NetService& service) = 0;
};

// The publisher services use; nullptr restores the default one.
void SetNetServicePublisher(NetServicePublisher* publisher);
NetServicePublisher& CurrentNetServicePublisher();

class NetService {
public:
    NetService(std::string domain, std::string type, std::string name, int port);
    ~NetService();
    NetService(const NetService&) = delete;
    NetService& operator=(const NetService&) = delete;

    const std::string& domain() const { return domain_; }
    const std::string& type() const { return type_; }
    const std::string& name() const { return name_; }
    int port() const { return port_; }

    // Not owned.
    NetServiceDelegate* delegate() const { return delegate_; }
    void setDelegate(NetServiceDelegate* delegate) { delegate_ = delegate; }

    void publish();
    void stop();
    bool isPublishing() const { return publishing_; }

    // For publishers: the service is out; tells the delegate.
    void didPublish();

private:
    std::string domain_, type_, name_;
    int port_;
    NetServiceDelegate* delegate_ = nullptr;
    NetServicePublisher* publisher_ = nullptr;
    bool publishing_ = false;
};

}  // namespace fnd
