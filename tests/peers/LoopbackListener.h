// Loopback listening for the scripted peers, so that no test reaches beyond 127.0.0.1: a
// listening socket at a port the system picks, a free address, and the listening half of a test
// server (LoopbackListener: one connection at a time, served on a thread of its own by the
// subclass's serveOne(); the subclass's destructor calls close() first, which unblocks the accept
// and the session's read without touching the objects of the serving thread, and joins it).
#pragma once

#include <atomic>
#include <cstdint>
#include <thread>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <boost/asio/ip/tcp.hpp>

// The listening socket (or -1), with the chosen port in *port.
inline int ListenOnLoopback(uint16_t* port, int backlog = 8)
{
    const int s = socket(AF_INET, SOCK_STREAM, 0);
    if (s < 0) return -1;
    const int on = 1;
    setsockopt(s, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t size = sizeof a;
    getsockname(s, reinterpret_cast<sockaddr*>(&a), &size);
    *port = ntohs(a.sin_port);
    listen(s, backlog);
    return s;
}

// The address of 127.0.0.1 at a port for sockets of that type (SOCK_DGRAM, SOCK_STREAM) that was
// free a moment ago: the socket that found it is closed again.
inline sockaddr_in FreeLoopbackAddress(int type)
{
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const int probe = socket(AF_INET, type, 0);
    if (probe < 0) return a;
    bind(probe, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t size = sizeof a;
    getsockname(probe, reinterpret_cast<sockaddr*>(&a), &size);
    close(probe);
    return a;
}

class LoopbackListener {
public:
    uint16_t port() const { return port_; }

protected:
    LoopbackListener()
    {
        namespace asio = boost::asio;
        acceptor.open(asio::ip::tcp::v4());
        acceptor.set_option(asio::socket_base::reuse_address(true));
        acceptor.bind({asio::ip::make_address("127.0.0.1"), 0});
        acceptor.listen();
        port_ = acceptor.local_endpoint().port();
        listenFd = acceptor.native_handle();
    }
    ~LoopbackListener() { close(); }

    // Starts the serving thread; call it at the end of the subclass's constructor.
    void begin()
    {
        thread = std::thread([this] {
            while (!stopping) {
                boost::asio::ip::tcp::socket socket(ioc);
                boost::system::error_code ec;
                acceptor.accept(socket, ec);
                if (ec || stopping) break;
                sessionFd = socket.native_handle();
                serveOne(std::move(socket));
                sessionFd = -1;
            }
        });
    }
    void close()
    {
        if (!thread.joinable()) return;
        stopping = true;
        ::shutdown(listenFd, SHUT_RDWR);
        const int fd = sessionFd.load();
        if (fd >= 0) ::shutdown(fd, SHUT_RDWR);
        thread.join();
    }
    // Serves one accepted connection until it ends.
    virtual void serveOne(boost::asio::ip::tcp::socket socket) = 0;
    // The session's socket is closed by the subclass (no shutdown by close() any more).
    void sessionClosed() { sessionFd = -1; }

private:
    boost::asio::io_context ioc;
    boost::asio::ip::tcp::acceptor acceptor{ioc};
    uint16_t port_ = 0;
    int listenFd = -1;
    std::atomic<int> sessionFd{-1};
    std::atomic<bool> stopping{false};
    std::thread thread;
};
