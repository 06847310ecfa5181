// The cloud client against a hostile server on 127.0.0.1: members of the wrong type, replies
// nested deeper than any record, a count no integer holds, replies that trickle or overflow, and
// redirects to another server, which must not receive the session. Every case fails its request
// with an error and the program goes on.
#include "CloudServer.h"
#include "PeakMemory.h"

#include <CloudError.h>
#include <Object.h>
#include <Query.h>

#include <httplib.h>

#include <gtest/gtest.h>

#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <mutex>
#include <thread>

using cloud::Object;

namespace {

// An HTTP server on a port of its own that answers every request with the handler.
class Peer {
public:
    using Handler = std::function<void(const httplib::Request&, httplib::Response&)>;
    explicit Peer(Handler handler)
    {
        auto serve = [this, handler](const httplib::Request& req, httplib::Response& res) {
            {
                std::lock_guard lock(mutex_);
                requests_.push_back(req);
            }
            handler(req, res);
        };
        server_.Get(".*", serve);
        server_.Post(".*", serve);
        server_.set_keep_alive_max_count(1);
        port_ = server_.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server_.listen_after_bind(); });
        while (!server_.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ~Peer()
    {
        stopping = true;
        server_.stop();
        thread_.join();
    }
    std::string base() const { return "http://127.0.0.1:" + std::to_string(port_) + "/1/"; }
    std::vector<httplib::Request> requests()
    {
        std::lock_guard lock(mutex_);
        return requests_;
    }
    std::atomic<bool> stopping{false};

private:
    httplib::Server server_;
    int port_ = 0;
    std::thread thread_;
    std::mutex mutex_;
    std::vector<httplib::Request> requests_;
};

class CloudHostileServer : public ::testing::Test {
protected:
    void configure(const std::string& server, double timeout = 10, size_t maxReply = 1u << 20)
    {
        cloud::Client::Configuration c;
        c.server = server;
        c.retryDelay = 0.05;
        c.timeout = timeout;
        c.maxReplyBytes = maxReply;
        cloud::Client::configure(c);
        auto user = cloud::User::create();
        user->mergeFromServer({{"objectId", "u1"}, {"username", "someone"}}, true);
        cloud::Client::shared().setCurrentUser(user);
    }
    void TearDown() override { cloud::Client::reset(); }

    // A raw request through the client: its error, none when it succeeded.
    std::optional<fnd::Error> request(const std::string& path, double wait = 20)
    {
        std::optional<fnd::Error> error;
        bool done = false;
        cloud::Client::shared().request("GET", path, nullptr, [&](const nlohmann::json&, const fnd::Error* e) {
            if (e) error = *e;
            done = true;
        });
        cloudtest::waitFor([&] { return done; }, wait);
        return error;
    }
};

constexpr const char* kToken = "r:hostile-test-session";

TEST_F(CloudHostileServer, RepliesWithMembersOfTheWrongTypeFailTheirRequests)
{
    std::string body;
    int status = 200;
    Peer peer([&](const httplib::Request&, httplib::Response& res) {
        res.status = status;
        res.set_content(body, "application/json");
    });
    configure(peer.base());
    struct Case {
        int status;
        std::string body;
        long code;  // of the error the fetch reports
    };
    const Case cases[] = {
        // The server's error text is a number: the server's code stands, with a text of the client's.
        {400, R"({"code":101,"error":5})", cloud::kObjectNotFound},
        {200, R"({"objectId":"a1","createdAt":{"__type":1}})", cloud::kUnreadableReply},
        {200, R"({"objectId":"a1","updatedAt":{"__type":"Date","iso":7}})", cloud::kUnreadableReply},
        {200, R"({"objectId":["a1"]})", cloud::kUnreadableReply},
        {200, R"({"objectId":"a1","createdAt":"2026-12-15T01:13:55.791Z","note":{"__type":1}})", 0},
    };
    for (const Case& k : cases) {
        status = k.status;
        body = k.body;
        auto record = Object::objectWithoutData("Site", "a1");
        bool done = false;
        std::optional<fnd::Error> error;
        record->fetchInBackground([&](const Object::Ptr&, const fnd::Error* e) {
            if (e) error = *e;
            done = true;
        });
        cloudtest::waitFor([&] { return done; }, 20);
        if (k.code == 0) {
            EXPECT_FALSE(error) << k.body;
            EXPECT_TRUE(record->createdAt()) << k.body;
            continue;
        }
        ASSERT_TRUE(error) << k.body;
        EXPECT_EQ(error->code, k.code) << k.body;
        EXPECT_FALSE(error->message.empty());
    }
    // A pointer whose type marker is a number is not a pointer, and a stored record whose flags
    // have other types reads as a record without them.
    EXPECT_FALSE(Object::isPointer({{"__type", 1}, {"className", "Site"}}));
    auto stored = Object::decodeFromStore(
        {{"className", "_User"}, {"objectId", "u9"}, {"dataAvailable", "yes"}, {"sessionToken", 12}});
    ASSERT_TRUE(stored);
    EXPECT_TRUE(std::dynamic_pointer_cast<cloud::User>(stored)->sessionToken().empty());
}

TEST_F(CloudHostileServer, ACountNoIntegerHoldsFailsTheCount)
{
    std::string body;
    Peer peer([&](const httplib::Request&, httplib::Response& res) { res.set_content(body, "application/json"); });
    configure(peer.base());
    for (const char* reply : {R"({"results":[],"count":1e300})", R"({"results":[],"count":-3})",
                              R"({"results":[],"count":"12"})", R"({"results":[],"count":12})"}) {
        body = reply;
        bool done = false;
        long count = -2;
        std::optional<fnd::Error> error;
        cloud::Query("Site").countObjectsInBackground([&](long n, const fnd::Error* e) {
            count = n;
            if (e) error = *e;
            done = true;
        });
        cloudtest::waitFor([&] { return done; }, 20);
        if (std::string(reply).find(":12}") != std::string::npos) {
            EXPECT_EQ(count, 12);
            EXPECT_FALSE(error);
        } else {
            EXPECT_EQ(count, -1) << reply;
            ASSERT_TRUE(error) << reply;
            EXPECT_EQ(error->code, cloud::kUnreadableReply) << reply;
        }
    }
}

TEST_F(CloudHostileServer, DeeplyNestedRepliesAreRefusedBeforeTheyAreParsed)
{
    // One member nested 100,000 levels deep (200 kB): parsed and copied recursively it overflows
    // the main thread's stack. In a record of a query's results the record is left out unread and
    // named, its neighbour kept; anywhere else the reply is refused. A record nested 50 deep is kept.
    const std::string levels = std::string(100000, '[') + std::string(100000, ']');
    const std::string deepRecord = R"({"results":[{"objectId":"a1","v":)" + levels + R"(},{"objectId":"a2","v":1}]})";
    const std::string deepElsewhere = R"({"v":)" + levels + R"(,"results":[{"objectId":"a2","v":1}]})";
    const std::string shallow =
        R"({"results":[{"objectId":"a1","v":)" + std::string(50, '[') + std::string(50, ']') + "}]}";
    std::string body;
    Peer peer([&](const httplib::Request&, httplib::Response& res) { res.set_content(body, "application/json"); });
    configure(peer.base());
    for (const std::string* reply : {&deepRecord, &deepElsewhere, &shallow}) {
        body = *reply;
        bool done = false;
        std::optional<fnd::Error> error;
        std::vector<Object::Ptr> found;
        std::vector<std::string> unreadable;
        cloud::Query query("Site");
        query.setUnreadableRecordBlock(
            [&](const std::string& objectId, const std::string&) { unreadable.push_back(objectId); });
        query.findObjectsInBackground([&](const std::vector<Object::Ptr>& r, const fnd::Error* e) {
            found = r;
            if (e) error = *e;
            done = true;
        });
        cloudtest::waitFor([&] { return done; }, 20);
        if (reply == &deepElsewhere) {
            ASSERT_TRUE(error);
            EXPECT_EQ(error->code, cloud::kUnreadableReply);
            EXPECT_TRUE(found.empty());
        } else {
            EXPECT_FALSE(error);
            ASSERT_EQ(found.size(), 1u);
            EXPECT_EQ(found[0]->objectId(), reply == &deepRecord ? "a2" : "a1");
            EXPECT_EQ(unreadable, reply == &deepRecord ? std::vector<std::string>{"a1"} : std::vector<std::string>{});
        }
    }
}

TEST_F(CloudHostileServer, TheSessionFollowsNoRedirectToAnotherServer)
{
    // The second server records what reaches it; the first sends every request there, or, for
    // paths under /1/same/, to itself.
    Peer elsewhere([](const httplib::Request&, httplib::Response& res) { res.set_content("{}", "application/json"); });
    std::string home;
    Peer first([&](const httplib::Request& req, httplib::Response& res) {
        if (req.path.rfind("/1/same/", 0) == 0)
            res.set_redirect(home + "target");
        else if (req.path == "/1/target")
            res.set_content(R"({"here":true})", "application/json");
        else
            res.set_redirect(elsewhere.base() + "stolen");
    });
    home = first.base();
    configure(first.base());
    bool done = false;
    std::optional<fnd::Error> error;
    cloud::Client::shared().request(
        "GET", "classes/Site", nullptr,
        [&](const nlohmann::json&, const fnd::Error* e) {
            if (e) error = *e;
            done = true;
        },
        std::string(kToken));
    cloudtest::waitFor([&] { return done; }, 20);
    ASSERT_TRUE(error);
    EXPECT_TRUE(elsewhere.requests().empty()) << "the request (and its session) reached another server";
    for (const auto& req : first.requests()) EXPECT_EQ(req.get_header_value("X-Parse-Session-Token"), kToken);

    // A redirect within the same server is still followed.
    EXPECT_FALSE(request("same/x"));
}

TEST_F(CloudHostileServer, ARequestHasAWholeDeadlineAndATrueErrorText)
{
    // 100 bytes promised, one sent every 0.3 s: bytes keep moving, the deadline still ends it.
    Peer trickle([&](const httplib::Request&, httplib::Response& res) {
        res.set_content_provider(100, "application/json", [&](size_t, size_t, httplib::DataSink& sink) {
            if (trickle.stopping) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            return sink.write(" ", 1);
        });
    });
    const double timeout = 1.5;
    configure(trickle.base(), timeout);
    int sent = 0;
    cloud::Client::shared().setRequestObserver([&](auto&, auto&, auto&) { ++sent; });
    const auto start = std::chrono::steady_clock::now();
    auto error = request("classes/Site", 30);
    const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    ASSERT_TRUE(error);
    EXPECT_EQ(error->code, cloud::kConnectionFailed);
    EXPECT_EQ(error->message.find("status 200"), std::string::npos) << error->message;
    EXPECT_NE(error->message.find("in time"), std::string::npos) << error->message;
    // Each try ends at its deadline; the one retry of a failed connection follows.
    EXPECT_EQ(sent, 2);
    EXPECT_LT(took, 2 * (timeout + 1)) << "the two tries took " << took << " s";
}

TEST_F(CloudHostileServer, AnOversizeReplyFailsOnceWithItsReason)
{
    Peer big([](const httplib::Request&, httplib::Response& res) {
        res.set_content(R"({"results":[],"pad":")" + std::string(8000, 'x') + "\"}", "application/json");
    });
    configure(big.base(), 10, 4096);
    int sent = 0;
    cloud::Client::shared().setRequestObserver([&](auto&, auto&, auto&) { ++sent; });
    auto error = request("classes/Site");
    ASSERT_TRUE(error);
    EXPECT_EQ(error->code, cloud::kConnectionFailed);
    EXPECT_NE(error->message.find("larger"), std::string::npos) << error->message;
    EXPECT_EQ(sent, 1) << "a reply over the bound is not asked for again";
}

// A server in a process of its own that answers every request with a reply that never ends: 1 GB,
// told in its length or sent in chunks without one (gzipped as the client accepts), in pieces of
// 64 KB. The test process's memory is then the client's alone. The bytes served are counted in
// memory both processes share.
class FloodPeer {
public:
    static constexpr size_t kFlood = size_t(1) << 30, kChunk = 64 << 10;
    explicit FloodPeer(bool chunked)
    {
        void* shared =
            mmap(nullptr, sizeof(std::atomic<size_t>), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
        served_ = new (shared) std::atomic<size_t>(0);
        int ports[2];
        if (pipe(ports) != 0) return;
        pid_ = fork();
        if (pid_ == 0) {
            close(ports[0]);
            serve(chunked, ports[1]);
            _exit(0);
        }
        close(ports[1]);
        if (read(ports[0], &port_, sizeof port_) != sizeof port_) port_ = 0;
        close(ports[0]);
    }
    ~FloodPeer()
    {
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        munmap(served_, sizeof(std::atomic<size_t>));
    }
    std::string base() const { return "http://127.0.0.1:" + std::to_string(port_) + "/1/"; }
    size_t served() const { return served_->load(); }
    bool running() const { return pid_ > 0 && port_ > 0; }

private:
    void serve(bool chunked, int portPipe)
    {
        static const std::string chunk = "{\"results\":[\"" + std::string(kChunk, 'x');
        std::atomic<size_t>* served = served_;
        const auto provide = [served](size_t offset, httplib::DataSink& sink) {
            if (offset >= kFlood) return false;
            *served += kChunk;
            return sink.write(chunk.data() + (offset == 0 ? 0 : 13), kChunk);
        };
        httplib::Server server;
        server.Get(".*", [&](const httplib::Request&, httplib::Response& res) {
            if (chunked)
                res.set_chunked_content_provider("application/json", [provide](size_t offset, httplib::DataSink& sink) {
                    return provide(offset, sink);
                });
            else
                res.set_content_provider(
                    kFlood, "application/json",
                    [provide](size_t offset, size_t, httplib::DataSink& sink) { return provide(offset, sink); });
        });
        const int port = server.bind_to_any_port("127.0.0.1");
        if (write(portPipe, &port, sizeof port) != sizeof port) return;
        close(portPipe);
        server.listen_after_bind();
    }

    std::atomic<size_t>* served_ = nullptr;
    pid_t pid_ = -1;
    int port_ = 0;
};

// A reply that never ends is cut at the client's bound: the request fails with its reason, the
// server is stopped long before the end, and the client grows by less than 64 MB, whatever the
// flood's size. The server runs in a process of its own, so the figure (peak_growth_kB, the
// larger of the two kinds of flood) is the client's alone.
TEST_F(CloudHostileServer, AFloodOfAReplyIsCutAtTheBound)
{
    double largest = 0;
    for (const bool chunked : {false, true}) {
        SCOPED_TRACE(chunked ? "chunked" : "with its length");
        FloodPeer flood(chunked);
        ASSERT_TRUE(flood.running());
        configure(flood.base(), 30);
        memtest::ResetPeakResident();
        const double before = memtest::CurrentResidentMB();
        auto error = request("classes/Site", 60);
        ASSERT_TRUE(error);
        EXPECT_EQ(error->code, cloud::kConnectionFailed);
        EXPECT_NE(error->message.find("larger"), std::string::npos) << error->message;
        EXPECT_LT(flood.served(), FloodPeer::kFlood / 8) << "the client stopped reading";
        const double growth = memtest::PeakResidentMB() - before;
        std::printf("a flood %s: the client's peak memory +%.1f MB\n", chunked ? "in chunks" : "with its length",
                    growth);
        largest = std::max(largest, growth);
    }
    RecordProperty("peak_growth_kB", std::to_string(long(largest * 1024)));
    if (!peakmemory::kUnderSanitizer) EXPECT_LT(largest, 64) << "MB";
}

}  // namespace
