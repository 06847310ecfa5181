// A WebSocket server over TLS for tests on 127.0.0.1 (a free port), one connection at a time, on
// a thread of its own, with the certificate and key given as PEM files. It answers each text "X"
// with "echo:X". It counts the TLS handshakes that failed and the WebSocket upgrades it
// accepted, and records the texts received.
#pragma once

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <sys/socket.h>

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/ssl.hpp>
#include <boost/beast/websocket.hpp>
#include <boost/beast/websocket/ssl.hpp>

class TlsWebSocketPeer {
public:
    TlsWebSocketPeer(const std::string& certificateFile, const std::string& keyFile)
    {
        namespace asio = boost::asio;
        tls.use_certificate_chain_file(certificateFile);
        tls.use_private_key_file(keyFile, asio::ssl::context::pem);
        acceptor.open(asio::ip::tcp::v4());
        acceptor.set_option(asio::socket_base::reuse_address(true));
        acceptor.bind({asio::ip::make_address("127.0.0.1"), 0});
        acceptor.listen();
        port_ = acceptor.local_endpoint().port();
        listenFd = acceptor.native_handle();
        thread = std::thread([this] { serve(); });
    }

    ~TlsWebSocketPeer()
    {
        // Unblock the accept and the read of the server thread without touching its objects.
        stopping = true;
        ::shutdown(listenFd, SHUT_RDWR);
        const int fd = sessionFd.load();
        if (fd >= 0) ::shutdown(fd, SHUT_RDWR);
        thread.join();
    }

    std::string url(const std::string& host = "127.0.0.1", const std::string& target = "/") const
    {
        return "wss://" + host + ":" + std::to_string(port_) + target;
    }
    int failedHandshakes() const { return failedHandshakes_; }
    int upgrades() const { return upgrades_; }
    std::vector<std::string> received() const
    {
        std::lock_guard lock(mutex);
        return texts;
    }

private:
    void serve()
    {
        namespace asio = boost::asio;
        namespace beast = boost::beast;
        namespace websocket = beast::websocket;
        while (!stopping) {
            asio::ip::tcp::socket socket(ioc);
            beast::error_code ec;
            acceptor.accept(socket, ec);
            if (ec || stopping) break;
            sessionFd = socket.native_handle();
            websocket::stream<beast::ssl_stream<asio::ip::tcp::socket>> ws(std::move(socket), tls);
            ws.next_layer().handshake(asio::ssl::stream_base::server, ec);
            if (ec) {
                ++failedHandshakes_;
                sessionFd = -1;
                continue;
            }
            ws.accept(ec);
            if (!ec) ++upgrades_;
            while (!ec) {
                beast::flat_buffer buffer;
                ws.read(buffer, ec);
                if (ec) break;
                const std::string text = beast::buffers_to_string(buffer.data());
                {
                    std::lock_guard lock(mutex);
                    texts.push_back(text);
                }
                ws.text(true);
                ws.write(asio::buffer("echo:" + text), ec);
            }
            sessionFd = -1;
        }
    }

    boost::asio::ssl::context tls{boost::asio::ssl::context::tls_server};
    boost::asio::io_context ioc;
    boost::asio::ip::tcp::acceptor acceptor{ioc};
    uint16_t port_ = 0;
    int listenFd = -1;
    std::atomic<int> sessionFd{-1};
    std::atomic<bool> stopping{false};
    std::atomic<int> failedHandshakes_{0};
    std::atomic<int> upgrades_{0};
    mutable std::mutex mutex;
    std::vector<std::string> texts;
    std::thread thread;
};
