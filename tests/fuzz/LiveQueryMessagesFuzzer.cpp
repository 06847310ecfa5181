// libFuzzer target over the live-query client's reading of the server's messages: every message
// of the input (one per line) reaches a client subscribed as request 1, as from its socket, with
// the size and nesting bounds of the socket's messages. Every event must be handed over with a
// record, and the client must stay usable.
#include <LiveQueryClient.h>
#include <Query.h>

#include <cstdio>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // An address the client never connects to: the subscription is kept, nothing is sent.
    auto client = cloud::LiveQueryClient::make("ws://example.invalid/1/", "app", "key", "");
    auto subscription = client->subscribe(cloud::Query("ObservingStatus"));
    subscription->handleEvents([](cloud::LiveQueryEvent event, const cloud::Object::Ptr& object) {
        if (event != cloud::LiveQueryEvent::Subscribed && !object) {
            std::fprintf(stderr, "an event without its record\n");
            std::abort();
        }
    });
    subscription->handleError([](const fnd::Error&) {});
    const std::string input(reinterpret_cast<const char*>(data), size);
    for (size_t start = 0; start <= input.size();) {
        const size_t end = std::min(input.find('\n', start), input.size());
        client->receive(input.substr(start, end - start));
        start = end + 1;
    }
    client->unsubscribe(subscription);
    client->disconnect();
    return 0;
}
