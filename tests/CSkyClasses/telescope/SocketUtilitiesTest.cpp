// URL splitting, HTTP header reading and a whole GET against a one-shot HTTP peer on 127.0.0.1.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <cstring>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

#include "SocketUtilities.h"

namespace {

// Accepts one connection on 127.0.0.1, records the request head and answers with `response`.
struct OneShotHttpPeer {
    int listener = -1;
    uint16_t port = 0;
    std::string request;
    std::thread thread;

    explicit OneShotHttpPeer(std::string response)
    {
        listener = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(listener, reinterpret_cast<sockaddr*>(&a), sizeof a);
        listen(listener, 1);
        socklen_t size = sizeof a;
        getsockname(listener, reinterpret_cast<sockaddr*>(&a), &size);
        port = ntohs(a.sin_port);
        thread = std::thread([this, response] {
            const int c = accept(listener, nullptr, nullptr);
            char byte;
            while (request.find("\r\n\r\n") == std::string::npos && recv(c, &byte, 1, 0) == 1) request += byte;
            send(c, response.data(), response.size(), MSG_NOSIGNAL);
            close(c);
        });
    }
    ~OneShotHttpPeer()
    {
        thread.join();
        close(listener);
    }
};

}  // namespace

TEST(SocketUtilities, SplitsUrls)
{
    std::string scheme, host, path;
    uint16_t port = 1234;
    SplitURL("http://192.168.4.1/api/v1/x?y=1", scheme, host, path, port);
    EXPECT_EQ(scheme, "http");
    EXPECT_EQ(host, "192.168.4.1");
    EXPECT_EQ(port, 80);
    EXPECT_EQ(path, "/api/v1/x?y=1");

    SplitURL("http://10.0.0.2:11111/setserial", scheme, host, path, port);
    EXPECT_EQ(host, "10.0.0.2");
    EXPECT_EQ(port, 11111);

    port = 4030;
    SplitURL("mount.local:4030", scheme, host, path, port);
    EXPECT_EQ(host, "mount.local:4030");
    EXPECT_EQ(path, "/");
    EXPECT_EQ(port, 4030);
}

TEST(SocketUtilities, HeaderFields)
{
    EXPECT_EQ(HttpStatusCode("HTTP/1.0 404 Not Found\r\n"), 404);
    EXPECT_EQ(HttpStatusCode("garbage"), 0);
    EXPECT_EQ(HttpContentLength("HTTP/1.1 200 OK\r\nContent-Length: 17\r\n\r\n"), 17);
    EXPECT_EQ(HttpContentLength("HTTP/1.1 200 OK\r\n\r\n"), -1);
    in_addr out[1];
    EXPECT_EQ(ResolveHostIPv4("127.0.0.1", out, 0), 0);
    EXPECT_EQ(ResolveHostIPv4("127.0.0.1", out, 1), 1);
}

TEST(SocketUtilities, GetReadsHeaderAndBodyWithEitherLineEnding)
{
    for (const char* head :
         {"HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\n", "HTTP/1.1 200 OK\nContent-Length: 5\n\n"}) {
        OneShotHttpPeer peer(std::string(head) + "hello");
        char header[512], body[64];
        int status = 0;
        long length = 0;
        const std::string url = "http://127.0.0.1:" + std::to_string(peer.port) + "/status?x=1";
        HttpGet(url, header, sizeof header, &status, body, &length, 2);
        EXPECT_EQ(status, 200);
        EXPECT_EQ(length, 5);
        EXPECT_STREQ(body, "hello");
        peer.thread.join();
        peer.thread = std::thread([] {});
        EXPECT_EQ(peer.request.rfind("GET /status?x=1 HTTP/1.1\r\n", 0), 0u) << peer.request;
        EXPECT_NE(peer.request.find("\r\nHost: 127.0.0.1"), std::string::npos) << peer.request;
        EXPECT_NE(std::string(header).find("Content-Length: 5"), std::string::npos) << header;
    }
    // A server that hangs up without a header gives a failed status, well within the time-out.
    OneShotHttpPeer hangsUp("");
    int status = 0;
    long length = 0;
    const double start = GetTimeMs();
    HttpGet("http://127.0.0.1:" + std::to_string(hangsUp.port) + "/", nullptr, 0, &status, nullptr, &length, 1);
    EXPECT_EQ(status, -1);
    EXPECT_LT(GetTimeMs() - start, 3000);
}
