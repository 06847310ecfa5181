// Discovery through the loopback seam: the query goes to a scripted adapter on 127.0.0.2 and the
// answer comes back to 127.0.0.1; nothing leaves the machine.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <cstring>
#include <map>
#include <random>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

#include "NetworkDiscovery.h"
#include "ScriptedMount.h"
#include "SocketUtilities.h"

namespace {

struct LoopbackDiscovery : ::testing::Test {
    uint16_t port = 0;
    void SetUp() override
    {
        port = static_cast<uint16_t>(std::random_device{}() % 20000 + 40000);
        GetDiscoverySettings().interfaceAddresses = [] { return std::vector<std::string>{"127.0.0.1"}; };
        GetDiscoverySettings().wirloPort = port;
        GetBroadcastSettings().address = "127.0.0.2";
        GetBroadcastSettings().interfaceName.clear();
    }
    void TearDown() override
    {
        GetDiscoverySettings() = DiscoverySettings{};
        GetBroadcastSettings() = BroadcastSettings{};
    }
};

// An adapter on 127.0.0.2 that answers each query it hears with the next of `answers`, after
// delayUs microseconds (a real adapter takes a moment; a fast one answers at once).
void RunAdapter(int s, std::vector<std::string> answers, std::vector<std::string>* heard, useconds_t delayUs)
{
    for (const std::string& answer : answers) {
        char buffer[128] = {};
        sockaddr_in from{};
        socklen_t size = sizeof from;
        const ssize_t n = recvfrom(s, buffer, sizeof buffer - 1, 0, reinterpret_cast<sockaddr*>(&from), &size);
        if (n < 0) break;
        heard->push_back(buffer);
        if (delayUs > 0) usleep(delayUs);
        sendto(s, answer.data(), answer.size(), 0, reinterpret_cast<sockaddr*>(&from), size);
    }
    close(s);
}

}  // namespace

TEST_F(LoopbackDiscovery, WirloAdapterAnswersWithItsAddress)
{
    std::vector<std::string> heard;
    std::thread adapter(RunAdapter, BindUdpResponder("127.0.0.2", port),
                        std::vector<std::string>{"wirlo:Other@127.0.0.9", "garbage", "wirlo:Scope1@127.0.0.5"}, &heard,
                        50000u);
    char address[32] = {};
    EXPECT_TRUE(DiscoverWirloAddress("Scope1", address, sizeof address));
    adapter.join();
    EXPECT_STREQ(address, "127.0.0.5");
    ASSERT_EQ(heard.size(), 3u);
    EXPECT_EQ(heard[0], "wirlo:Scope1?");
}

// The answer comes back before the asker could have opened a second socket to listen: it must
// still be heard, on the first attempt.
TEST_F(LoopbackDiscovery, AnAnswerThatComesAtOnceIsHeard)
{
    for (int round = 0; round < 20; round++) {
        std::vector<std::string> heard;
        std::thread adapter(RunAdapter, BindUdpResponder("127.0.0.2", port),
                            std::vector<std::string>{"wirlo:Scope1@127.0.0.5"}, &heard, 0u);
        char address[32] = {};
        EXPECT_TRUE(DiscoverWirloAddress("Scope1", address, sizeof address)) << "round " << round;
        adapter.join();
        EXPECT_STREQ(address, "127.0.0.5");
        EXPECT_EQ(heard.size(), 1u);
    }
}

TEST_F(LoopbackDiscovery, NoAnswerIsFalse)
{
    char address[32] = {};
    const double start = GetTimeMs();
    EXPECT_FALSE(DiscoverWirloAddress("", address, sizeof address));
    EXPECT_LT(GetTimeMs() - start, 4000);
}

// Multicast-DNS names go through a resolver put in the seam: it answers names from a table with
// loopback addresses (through the socket helpers' resolution of dotted text) and records what was
// asked. No name query leaves the machine.
TEST(MdnsNames, NumberedNamesUntilTheFirstThatDoesNotResolve)
{
    struct Case {
        std::map<std::string, std::string> known;
        int maxCount;
        int count;
        std::vector<std::string> asked;
    } cases[] = {
        {{{"scope.local", "127.0.0.5"}, {"scope-2.local", "127.0.0.6"}, {"scope-3.local", "127.0.0.7"}},
         3,
         3,
         {"scope.local", "scope-2.local", "scope-3.local"}},
        {{{"scope.local", "127.0.0.5"}, {"scope-3.local", "127.0.0.7"}}, 3, 1, {"scope.local", "scope-2.local"}},
        {{{"scope-2.local", "127.0.0.6"}}, 3, 0, {"scope.local"}},
        {{{"scope.local", "127.0.0.5"}, {"scope-2.local", "127.0.0.6"}, {"scope-3.local", "127.0.0.7"}},
         2,
         2,
         {"scope.local", "scope-2.local"}},
        {{{"scope.local", "127.0.0.5"}}, 0, 0, {}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> asked;
        GetDiscoverySettings().resolveHost = [&](const char* name, in_addr* out, int maxCount) {
            asked.push_back(name);
            auto found = c.known.find(name);
            return found == c.known.end() ? 0 : ResolveHostIPv4(found->second.c_str(), out, maxCount);
        };
        std::map<std::string, std::string> hosts;
        EXPECT_EQ(ResolveMdnsHosts("scope", hosts, c.maxCount), c.count);
        EXPECT_EQ(asked, c.asked);
        for (const auto& [name, address] : hosts) EXPECT_EQ(address, c.known.at(name)) << name;
    }
    // A prefix longer than the name buffer is cut to 1023 characters, never written past it.
    std::vector<std::string> asked;
    GetDiscoverySettings().resolveHost = [&](const char* name, in_addr*, int) {
        asked.push_back(name);
        return 0;
    };
    std::map<std::string, std::string> hosts;
    EXPECT_EQ(ResolveMdnsHosts(std::string(2000, 'a').c_str(), hosts, 3), 0);
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0], std::string(1023, 'a'));
    GetDiscoverySettings() = DiscoverySettings{};
}
