// The listening half of a test server on 127.0.0.1 (a free port): one connection at a time, served
// on a thread of its own by the subclass's serveOne(). The destructor of the subclass calls
// close() first, which unblocks the accept and the session's read without touching the objects
// of the serving thread, and joins it.
#pragma once

#include <atomic>
#include <thread>

#include <sys/socket.h>

#include <boost/asio/ip/tcp.hpp>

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
