/*
 * Hands a service to the current publisher and passes the publisher's confirmation on to the
 * delegate.
 */
#include "NetService.h"

namespace fnd {

namespace {

// Linux has no local-network permission to ask for: a publication is granted at once.
class ImmediatePublisher : public NetServicePublisher {
public:
    void publish(NetService& service) override { service.didPublish(); }
    void stop(NetService&) override {}
};

ImmediatePublisher gDefaultPublisher;
NetServicePublisher* gPublisher = &gDefaultPublisher;

}  // namespace

void SetNetServicePublisher(NetServicePublisher* publisher) { gPublisher = publisher ? publisher : &gDefaultPublisher; }

NetServicePublisher& CurrentNetServicePublisher() { return *gPublisher; }

NetService::NetService(std::string domain, std::string type, std::string name, int port)
    : domain_(std::move(domain)), type_(std::move(type)), name_(std::move(name)), port_(port)
{}

NetService::~NetService() { stop(); }

void NetService::publish()
{
    if (publishing_) return;
    publishing_ = true;
    // Remembered so that stop() reaches the publisher that began the work, even if another was set
    // since. Both members are set before the call because the default publisher confirms inside
    // it, and the delegate may then call stop().
    publisher_ = &CurrentNetServicePublisher();
    publisher_->publish(*this);
}

void NetService::stop()
{
    if (!publishing_) return;
    // Cleared before the call, so a nested stop() returns at once.
    publishing_ = false;
    publisher_->stop(*this);
    publisher_ = nullptr;
}

void NetService::didPublish()
{
    if (delegate_) delegate_->netServiceDidPublish(*this);
}

}  // namespace fnd
