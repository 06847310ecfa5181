// HTTP requests against servers on 127.0.0.1: replies, error statuses, time-outs, bounded
// replies, redirects, downloads and cancellation, and certificate checking.

#include <gtest/gtest.h>
#include <httplib.h>
#include <RunLoop.h>
#include <URLError.h>
#include <URLSession.h>

#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <thread>

#include "../foundation/TemporaryFolder.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// A server on 127.0.0.1 and a free port, run on its own thread.
class LoopbackServer {
public:
    // Any httplib::Server can be passed in, so the certificate test hands over an SSLServer
    // through the same pointer. Nothing listens until start(), which leaves time to register
    // handlers through * and ->.
    explicit LoopbackServer(std::unique_ptr<httplib::Server> server = std::make_unique<httplib::Server>())
        : server_(std::move(server))
    {}
    // The order matters. Handlers stalled in stallUntilReleased() are let go first, because the
    // server waits for its running handlers before listening ends, and the join would otherwise
    // last up to their 30 s. stop() then ends the listening loop so that the join can return. A
    // server that was never started has no thread to join.
    ~LoopbackServer()
    {
        release();
        server_->stop();
        if (thread_.joinable()) thread_.join();
    }
    httplib::Server& operator*() { return *server_; }
    httplib::Server* operator->() { return server_.get(); }
    void start(bool https = false)
    {
        // Binding happens here, not on the new thread, so the port is known before base_ is built.
        // start() then returns only once the server reports that it is running, so a request sent
        // straight afterwards finds it listening.
        port_ = server_->bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server_->listen_after_bind(); });
        while (!server_->is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(2));
        base_ = std::string(https ? "https" : "http") + "://127.0.0.1:" + std::to_string(port_);
    }
    std::string url(const std::string& path) const { return base_ + path; }

    // Handlers that stall wait here until the test ends.
    void stallUntilReleased()
    {
        std::unique_lock lock(mutex_);
        // The predicate covers spurious wake-ups and a release that came before the wait, which
        // then returns at once. The 30 s limit keeps a handler from blocking forever when nobody
        // calls release().
        released_.wait_for(lock, std::chrono::seconds(30), [this] { return isReleased_; });
    }
    void release()
    {
        {
            // The flag changes under the mutex so that a handler between testing it and going to
            // sleep cannot miss the notification. It is never reset: calling release() again is
            // harmless, and later stalls pass straight through.
            std::lock_guard lock(mutex_);
            isReleased_ = true;
        }
        released_.notify_all();
    }

private:
    std::unique_ptr<httplib::Server> server_;
    std::thread thread_;
    int port_ = 0;
    std::string base_;
    std::mutex mutex_;
    std::condition_variable released_;
    bool isReleased_ = false;
};

// What a completion handler was given, copied out so that a test can examine it after the handler
// has returned. done is separate from error because a success carries no error. Only the download
// tests fill file, and only run() fills onLoopThread.
struct Outcome {
    bool done = false;
    net::HTTPResponse response;
    std::optional<fnd::Error> error;
    std::string file;
    bool onLoopThread = false;
};

class URLSessionTest : public ::testing::Test {
protected:
    // Members are built in the order of their declaration, not of this list, so loop already
    // exists when its address goes into the session's configuration.
    URLSessionTest() : session(net::URLSession::Configuration{{}, "ZenitharaTest", &loop})
    {
        // Sends the request's X-Token back as X-Echo, so a single reply shows that headers travel
        // in both directions.
        server->Get("/ok", [](const httplib::Request& request, httplib::Response& response) {
            response.set_header("X-Echo", request.get_header_value("X-Token"));
            response.set_content("hello", "text/plain");
        });
        server->Post("/echo", [](const httplib::Request& request, httplib::Response& response) {
            response.set_content(request.method + " " + request.get_header_value("Content-Type") + " " + request.body,
                                 "text/plain");
        });
        server->Put("/echo", [](const httplib::Request& request, httplib::Response& response) {
            response.set_content(request.method + " " + request.body, "text/plain");
        });
        server->Delete("/echo", [](const httplib::Request& request, httplib::Response& response) {
            response.set_content(request.method, "text/plain");
        });
        server->Get("/missing", [](const httplib::Request&, httplib::Response& response) {
            response.status = 404;
            response.set_content(R"({"error":"no such object"})", "application/json");
        });
        server->Get("/broken", [](const httplib::Request&, httplib::Response& response) { response.status = 500; });
        // Holds its reply until the fixture's server is destroyed or 30 s have passed, so a client
        // with a shorter time-out has to give up first.
        server->Get("/stall", [this](const httplib::Request&, httplib::Response& response) {
            server.stallUntilReleased();
            response.set_content("late", "text/plain");
        });
        server->Get("/redirect",
                    [](const httplib::Request&, httplib::Response& response) { response.set_redirect("/ok"); });
        // Redirects to itself, so a client that sets no limit on redirects would never finish.
        server->Get("/loop",
                    [](const httplib::Request&, httplib::Response& response) { response.set_redirect("/loop"); });
        // Two gigabytes announced with a length, and the same without one (chunked), produced
        // as they are sent: the server never holds them either.
        const size_t huge = size_t(2) << 30;
        // The server calls the provider again and again until the announced length is sent: 2 GiB
        // in blocks of 64 KiB is 32768 calls, all sharing one static block. When the client drops
        // the connection, write() returns false and the sending ends early.
        server->Get("/huge", [huge](const httplib::Request&, httplib::Response& response) {
            response.set_content_provider(huge, "application/octet-stream",
                                          [](size_t, size_t length, httplib::DataSink& sink) {
                                              static const std::string block(1 << 16, 'z');
                                              // length is what remains to be sent, so the smaller
                                              // of the two keeps the last write from passing the
                                              // announced length.
                                              return sink.write(block.data(), std::min(length, block.size()));
                                          });
        });
        server->Get("/huge-chunked", [huge](const httplib::Request&, httplib::Response& response) {
            // The provider runs after this handler has returned and is stored as a copy, so the
            // count lives on the heap, shared by the copies and separate for each request.
            auto sent = std::make_shared<size_t>(0);
            response.set_chunked_content_provider("application/octet-stream",
                                                  [huge, sent](size_t, httplib::DataSink& sink) {
                                                      static const std::string block(1 << 16, 'z');
                                                      // With no length announced, the provider itself has
                                                      // to say when the reply ends. The block size divides
                                                      // 2 GiB exactly, so the count reaches huge after
                                                      // 32768 writes and the next call finishes the
                                                      // chunked reply through done().
                                                      if (*sent >= huge) {
                                                          sink.done();
                                                          return true;
                                                      }
                                                      *sent += block.size();
                                                      return sink.write(block.data(), block.size());
                                                  });
        });
        // A slow download: 64 KiB every 20 ms, 64 MiB in all.
        server->Get("/slow", [](const httplib::Request&, httplib::Response& response) {
            // 1024 blocks at 20 ms each take at least 20 s, so a deadline or a cancellation lands
            // in the middle of the transfer, while data still arrives too often for the connection
            // to look stalled.
            response.set_content_provider(size_t(64) << 20, "application/octet-stream",
                                          [](size_t, size_t length, httplib::DataSink& sink) {
                                              static const std::string block(1 << 16, 'd');
                                              std::this_thread::sleep_for(std::chrono::milliseconds(20));
                                              return sink.write(block.data(), std::min(length, block.size()));
                                          });
        });
        server->Get("/file", [](const httplib::Request&, httplib::Response& response) {
            response.set_content(std::string(300000, 'f'), "application/octet-stream");
        });
        // Comes after the registrations because the server reads its handler tables from its own
        // threads once it is running.
        server.start();
    }

    // Starts a data task and drives the loop on the calling thread until its handler has run, for
    // at most 20 s. The wait is checked with EXPECT because gtest's ASSERT macros can only be used
    // in functions returning void.
    Outcome run(net::HTTPRequest request)
    {
        Outcome outcome;
        // The handler compares its thread with this one, which is the thread running the loop, to
        // show that replies are not delivered on some transfer thread.
        const auto self = std::this_thread::get_id();
        session.dataTask(std::move(request), [&](const net::HTTPResponse& response, const fnd::Error* error) {
            outcome.done = true;
            outcome.response = response;
            // A null error means success and leaves the optional empty. Otherwise the error itself
            // is copied, so the outcome does not depend on how long the pointer stays valid.
            if (error) outcome.error = *error;
            outcome.onLoopThread = std::this_thread::get_id() == self;
        });
        EXPECT_TRUE(loop.runUntil([&] { return outcome.done; }, 20));
        return outcome;
    }

    LoopbackServer server;
    fnd::RunLoop loop;
    net::URLSession session;
};

TEST_F(URLSessionTest, MethodsHeadersAndBodiesReachTheServerAndTheReplyComesBackOnTheLoop)
{
    auto get = run(net::HTTPRequest("GET", server.url("/ok")).header("X-Token", "abc"));
    EXPECT_FALSE(get.error);
    EXPECT_TRUE(get.onLoopThread);
    EXPECT_EQ(get.response.statusCode, 200);
    EXPECT_EQ(get.response.body, "hello");
    // The server set "X-Echo"; finding it as "x-echo" shows that header names are looked up
    // without regard to case.
    EXPECT_EQ(get.response.header("x-echo"), "abc");
    EXPECT_EQ(get.response.header("Content-Type"), "text/plain");

    net::HTTPRequest post("POST", server.url("/echo"));
    post.body = R"({"a":1})";
    post.header("Content-Type", "application/json");
    // The handler joins method, content type and body with spaces, so one comparison checks all
    // three. run() takes its request by value, so post itself stays unchanged.
    EXPECT_EQ(run(post).response.body, R"(POST application/json {"a":1})");
    net::HTTPRequest put("PUT", server.url("/echo"));
    put.body = "new";
    EXPECT_EQ(run(put).response.body, "PUT new");
    EXPECT_EQ(run(net::HTTPRequest("DELETE", server.url("/echo"))).response.body, "DELETE");
    // httplib answers HEAD through the GET handler and leaves out the body. The headers still
    // announce the five bytes of "hello", and the client must not wait for them.
    const auto head = run(net::HTTPRequest("HEAD", server.url("/ok")));
    EXPECT_FALSE(head.error);
    EXPECT_EQ(head.response.statusCode, 200);
    EXPECT_TRUE(head.response.body.empty());
}

TEST_F(URLSessionTest, ErrorStatusesReachTheCallerAsErrorsWithTheirStatusAndBody)
{
    // /missing replies with a body, /broken with a bare status, and /nowhere has no handler, so
    // its 404 comes from the server itself.
    const std::pair<const char*, long> cases[] = {{"/missing", 404}, {"/broken", 500}, {"/nowhere", 404}};
    for (const auto& [path, status] : cases) {
        SCOPED_TRACE(path);
        const auto outcome = run(net::HTTPRequest("GET", server.url(path)));
        ASSERT_TRUE(outcome.error);
        EXPECT_EQ(outcome.error->domain, net::URLError::kHTTPDomain);
        EXPECT_EQ(outcome.error->code, status);
        EXPECT_EQ(outcome.error->userInfo["status"], status);
        // The response is delivered alongside the error, so a caller can still read what the
        // server said about the failure.
        EXPECT_EQ(outcome.response.statusCode, status);
    }
    EXPECT_EQ(run(net::HTTPRequest("GET", server.url("/missing"))).response.body, R"({"error":"no such object"})");
}

TEST_F(URLSessionTest, StalledServerTimesOut)
{
    net::HTTPRequest request("GET", server.url("/stall"));
    // Far below the handler's 30 s stall. The lower time check below rules out an immediate
    // failure of another kind, and the upper one shows that the client did not wait for the
    // handler.
    request.timeout = 0.3;
    const auto start = std::chrono::steady_clock::now();
    const auto outcome = run(request);
    ASSERT_TRUE(outcome.error);
    EXPECT_EQ(outcome.error->domain, net::URLError::kDomain);
    EXPECT_EQ(outcome.error->code, net::URLError::kTimedOut);
    EXPECT_GE(std::chrono::steady_clock::now() - start,
              std::chrono::milliseconds(295));  // the transfer counts whole milliseconds
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
}

TEST_F(URLSessionTest, HugeReplyToASmallDocumentRequestIsRefusedAtTheBound)
{
    for (const char* path : {"/huge", "/huge-chunked"}) {
        SCOPED_TRACE(path);
        net::HTTPRequest request("GET", server.url(path));
        // 1 MiB, or 16 of the server's blocks. For /huge the announced length alone shows that the
        // reply is too large; for /huge-chunked this can only be found by counting the bytes
        // received.
        request.maxResponseBytes = 1 << 20;
        const auto outcome = run(request);
        ASSERT_TRUE(outcome.error);
        EXPECT_EQ(outcome.error->code, net::URLError::kDataLengthExceedsMaximum);
        // Even a refused reply may carry the part received so far, but never more than the bound.
        EXPECT_LE(outcome.response.body.size(), size_t(1) << 20);
    }
    // Without a bound of its own a request still has the session's default one.
    const auto outcome = run(net::HTTPRequest("GET", server.url("/huge-chunked")));
    ASSERT_TRUE(outcome.error);
    EXPECT_EQ(outcome.error->code, net::URLError::kDataLengthExceedsMaximum);
}

// perform() runs on the calling thread with the bounds of a data task: the reply and its header
// text, the largest reply, and a whole-exchange deadline that a steady slow reply cannot pass.
TEST_F(URLSessionTest, PerformRunsOnTheCallingThreadWithTheSameBounds)
{
    // perform() is static and returns its result directly, so neither the fixture's session nor
    // its loop takes part.
    const auto ok = net::URLSession::perform(net::HTTPRequest("GET", server.url("/ok")));
    ASSERT_FALSE(ok.error) << ok.error->message;
    EXPECT_EQ(ok.response.statusCode, 200);
    EXPECT_EQ(ok.response.body, "hello");
    // rfind() with position 0 can only match at the very start, so this tests that the header text
    // begins with the status line.
    EXPECT_EQ(ok.response.headerText.rfind("HTTP/1.1 200", 0), 0u) << ok.response.headerText;

    net::HTTPRequest huge("GET", server.url("/huge"));
    huge.maxResponseBytes = 1 << 20;
    const auto refused = net::URLSession::perform(huge);
    ASSERT_TRUE(refused.error);
    EXPECT_EQ(refused.error->code, net::URLError::kDataLengthExceedsMaximum);

    net::HTTPRequest slow("GET", server.url("/slow"));
    // Leaves one possible cause of failure: the bound of 128 MiB is twice the reply's 64 MiB, and
    // blocks every 20 ms keep the 5 s time-out from expiring. Only the 0.5 s resourceTimeout is
    // left, by which time about 25 blocks have been sent.
    slow.maxResponseBytes = size_t(128) << 20;
    slow.timeout = 5;
    slow.resourceTimeout = 0.5;
    const auto start = std::chrono::steady_clock::now();
    const auto late = net::URLSession::perform(slow);
    ASSERT_TRUE(late.error);
    EXPECT_EQ(late.error->code, net::URLError::kTimedOut);
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(495));
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));  // not the 5 s time-out
}

TEST_F(URLSessionTest, RedirectsAreFollowedButBounded)
{
    const auto followed = run(net::HTTPRequest("GET", server.url("/redirect")));
    EXPECT_FALSE(followed.error);
    EXPECT_EQ(followed.response.body, "hello");
    // The response reports the address that finally answered, not the one requested.
    EXPECT_EQ(followed.response.url, server.url("/ok"));
    const auto looping = run(net::HTTPRequest("GET", server.url("/loop")));
    ASSERT_TRUE(looping.error);
    EXPECT_EQ(looping.error->code, net::URLError::kHTTPTooManyRedirects);
}

// A session bounded to two connections a host never has more open at once: eight requests
// whose handlers wait for a third to arrive (or give up after a while) all complete, two at a time.
TEST_F(URLSessionTest, ConnectionsToAHostAreBounded)
{
    LoopbackServer busy;
    std::mutex mutex;
    std::condition_variable changed;
    // open and most are changed on the server's threads and guarded by mutex. completed and failed
    // below need no lock, because the session's handlers run on the loop, on this thread.
    int open = 0, most = 0;
    busy->Get("/wait", [&](const httplib::Request&, httplib::Response& response) {
        std::unique_lock lock(mutex);
        most = std::max(most, ++open);
        changed.notify_all();
        // Waiting gives up the mutex, so other handlers can enter and be counted. With two
        // connections nobody wakes it early and each pair lasts about 200 ms, so the eight
        // requests need roughly 0.8 s. A third arrival would raise most to 3 and let the waiting
        // handlers go at once.
        changed.wait_for(lock, std::chrono::milliseconds(200), [&] { return open > 2; });
        --open;
        response.set_content("done", "text/plain");
    });
    busy.start();
    // The last value is the number of connections allowed to one host.
    net::URLSession bounded(net::URLSession::Configuration{{}, "ZenitharaTest", &loop, 2});
    int completed = 0, failed = 0;
    for (int i = 0; i < 8; ++i)
        bounded.get(busy.url("/wait"), [&](const net::HTTPResponse&, const fnd::Error* error) {
            ++completed;
            failed += error != nullptr;
        });
    EXPECT_TRUE(loop.runUntil([&] { return completed == 8; }, 30));
    EXPECT_EQ(failed, 0);
    std::lock_guard lock(mutex);
    // Equality checks both sides: 3 or more would break the bound, while 1 would mean that the
    // requests were sent one after another.
    EXPECT_EQ(most, 2);
}

TEST_F(URLSessionTest, UnreachableHostAndUnsupportedSchemeFail)
{
    // A port that was just free: nothing listens there.
    const int probe = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // sin_port is still zero from the initialisation, so the system picks a free port;
    // getsockname() then tells which. The socket never listens, and closing it gives the port
    // back, so a connection there is refused.
    ASSERT_EQ(bind(probe, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    socklen_t length = sizeof address;
    getsockname(probe, reinterpret_cast<sockaddr*>(&address), &length);
    const int port = ntohs(address.sin_port);
    close(probe);
    const auto refused = run(net::HTTPRequest("GET", "http://127.0.0.1:" + std::to_string(port) + "/"));
    ASSERT_TRUE(refused.error);
    EXPECT_EQ(refused.error->code, net::URLError::kCannotConnectToHost);
    // A scheme other than HTTP must fail before anything is read, so the empty body below matters
    // as much as the error code.
    const auto file = run(net::HTTPRequest("GET", "file:///etc/passwd"));
    ASSERT_TRUE(file.error);
    EXPECT_EQ(file.error->code, net::URLError::kUnsupportedURL);
    EXPECT_TRUE(file.response.body.empty());
}

TEST_F(URLSessionTest, DownloadLandsUnderItsNameOnlyWhenComplete)
{
    TemporaryFolder folder;
    const std::string destination = folder.path + "/SolarSystem.skydat";
    Outcome done;
    std::vector<int64_t> progress;
    session.downloadTask(net::HTTPRequest("GET", server.url("/file")), destination,
                         [&](const net::HTTPResponse& response, const std::string& file, const fnd::Error* error) {
                             done.done = true;
                             done.response = response;
                             done.file = file;
                             if (error) done.error = *error;
                         });
    ASSERT_TRUE(loop.runUntil([&] { return done.done; }, 20));
    EXPECT_FALSE(done.error);
    EXPECT_EQ(done.file, destination);
    EXPECT_EQ(std::filesystem::file_size(destination), 300000u);
    // The folder holds exactly one entry, so no partial file under another name was left beside
    // the finished one.
    EXPECT_EQ(folder.names(), std::vector<std::string>{"SolarSystem.skydat"});

    // A failed download leaves the old file alone.
    Outcome failed;
    // The destination still holds the 300000 bytes of the first download. The 404 reply has a
    // 26-byte JSON body, so the size check below would notice if that had been written over it.
    session.downloadTask(net::HTTPRequest("GET", server.url("/missing")), destination,
                         [&](const net::HTTPResponse&, const std::string& file, const fnd::Error* error) {
                             failed.done = true;
                             failed.file = file;
                             if (error) failed.error = *error;
                         });
    ASSERT_TRUE(loop.runUntil([&] { return failed.done; }, 20));
    ASSERT_TRUE(failed.error);
    EXPECT_EQ(failed.error->code, 404);
    // The file argument is empty on failure, so a caller cannot mistake the old file for the
    // result of this download.
    EXPECT_TRUE(failed.file.empty());
    EXPECT_EQ(std::filesystem::file_size(destination), 300000u);
    EXPECT_EQ(folder.names(), std::vector<std::string>{"SolarSystem.skydat"});
}

TEST_F(URLSessionTest, CancelledDownloadLeavesNoFileBehind)
{
    TemporaryFolder folder;
    const std::string destination = folder.path + "/Stars.skydat";
    Outcome outcome;
    int64_t lastProgress = 0;
    // The task is kept so that it can be cancelled later. The progress handler gets the bytes
    // received so far and the announced total, here 67108864.
    auto task = session.downloadTask(
        net::HTTPRequest("GET", server.url("/slow")), destination,
        [&](const net::HTTPResponse&, const std::string& file, const fnd::Error* error) {
            outcome.done = true;
            outcome.file = file;
            if (error) outcome.error = *error;
        },
        [&](int64_t received, int64_t expected) {
            lastProgress = received;
            EXPECT_EQ(expected, int64_t(64) << 20);
        });
    // Waits for the first bytes, so that the cancellation meets a transfer in progress with a
    // partial file already on disk.
    ASSERT_TRUE(loop.runUntil([&] { return lastProgress > 0; }, 20));
    EXPECT_FALSE(folder.names().empty());  // the partial file exists, under another name
    EXPECT_FALSE(std::filesystem::exists(destination));
    task->cancel();
    // Cancelling still leads to a call of the completion handler, with kCancelled, so the loop has
    // to run again to deliver it. By then the partial file must be gone as well.
    ASSERT_TRUE(loop.runUntil([&] { return outcome.done; }, 20));
    ASSERT_TRUE(outcome.error);
    EXPECT_EQ(outcome.error->code, net::URLError::kCancelled);
    EXPECT_TRUE(outcome.file.empty());
    EXPECT_TRUE(folder.names().empty());
}

// Certificates are always checked: a server with a certificate nobody vouches for is refused,
// the same server is accepted once its certificate is trusted.
TEST(URLSessionTLS, CertificatesAreVerified)
{
    TemporaryFolder folder;
    const std::string certificate = folder.path + "/cert.pem", key = folder.path + "/key.pem";
    // Makes a self-signed certificate, which can therefore serve as its own authority when given
    // as the CA bundle. The address is in subjectAltName because the client compares the host in
    // the URL with it, and -nodes leaves the key without a passphrase so that the server can load
    // it. The openssl tool has to be on the path.
    const std::string command =
        "openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj /CN=127.0.0.1 "
        "-addext subjectAltName=IP:127.0.0.1 -keyout '" +
        key + "' -out '" + certificate + "' >/dev/null 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0);
    // The http target of the /down redirect. It is declared before the TLS server, whose handler
    // refers to it, and so outlives that server.
    LoopbackServer plain;
    plain->Get("/ok", [](const httplib::Request&, httplib::Response& response) {
        response.set_content("plain", "text/plain");
    });
    plain.start();
    LoopbackServer server(std::make_unique<httplib::SSLServer>(certificate.c_str(), key.c_str()));
    server->Get("/ok", [](const httplib::Request&, httplib::Response& response) {
        response.set_content("secure", "text/plain");
    });
    server->Get("/down",
                [&](const httplib::Request&, httplib::Response& response) { response.set_redirect(plain.url("/ok")); });
    server.start(true);

    fnd::RunLoop loop;
    // Each call builds its own session, since the CA bundle is part of a session's configuration.
    // The two fetches differ in nothing else, so the bundle alone decides between refusal and
    // success.
    auto fetch = [&](const std::string& caBundle) {
        net::URLSession session(net::URLSession::Configuration{caBundle, "ZenitharaTest", &loop});
        Outcome outcome;
        session.get(server.url("/ok"), [&](const net::HTTPResponse& response, const fnd::Error* error) {
            outcome.done = true;
            outcome.response = response;
            if (error) outcome.error = *error;
        });
        EXPECT_TRUE(loop.runUntil([&] { return outcome.done; }, 20));
        return outcome;
    };
    const auto untrusted = fetch("");
    ASSERT_TRUE(untrusted.error);
    EXPECT_EQ(untrusted.error->code, net::URLError::kServerCertificateUntrusted);
    const auto trusted = fetch(certificate);
    EXPECT_FALSE(trusted.error);
    EXPECT_EQ(trusted.response.body, "secure");

    // A redirect from there to plain http (/down) is followed unless the request asks for no less
    // safe redirects.
    for (const bool noLessSafe : {false, true}) {
        net::HTTPRequest request("GET", server.url("/down"));
        request.noLessSafeRedirects = noLessSafe;
        // Only the CA bundle is set: perform() needs no loop, and the bundle lets the first, https
        // step succeed. Any error therefore comes from the redirect.
        const auto outcome = net::URLSession::perform(request, net::URLSession::Configuration{certificate});
        // With false the redirect is followed and the body is "plain"; with true the request ends
        // in an error and nothing from the http server reaches the caller.
        EXPECT_EQ(outcome.error.has_value(), noLessSafe) << noLessSafe;
        EXPECT_EQ(outcome.response.body, noLessSafe ? "" : "plain") << noLessSafe;
    }
}

}  // namespace
