// A WebSocket server over TLS for tests on 127.0.0.1 (a free port), one connection at a time, on
// a thread of its own, with the certificate and key given as PEM files. It answers each text "X"
// with "echo:X". It counts the TLS handshakes that failed and the WebSocket upgrades it
// accepted, and records the texts received.
#pragma once

#include "LoopbackListener.h"

#include <atomic>
#include <mutex>
#include <string>
#include <vector>

#include <boost/asio/ssl.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/ssl.hpp>
#include <boost/beast/websocket.hpp>
#include <boost/beast/websocket/ssl.hpp>

class TlsWebSocketPeer : public LoopbackListener {
public:
    TlsWebSocketPeer(const std::string& certificateFile, const std::string& keyFile)
    {
        tls.use_certificate_chain_file(certificateFile);
        tls.use_private_key_file(keyFile, boost::asio::ssl::context::pem);
        begin();
    }
    ~TlsWebSocketPeer() { close(); }

    std::string url(const std::string& host = "127.0.0.1", const std::string& target = "/") const
    {
        return "wss://" + host + ":" + std::to_string(port()) + target;
    }
    int failedHandshakes() const { return failedHandshakes_; }
    int upgrades() const { return upgrades_; }
    std::vector<std::string> received() const
    {
        std::lock_guard lock(mutex);
        return texts;
    }

private:
    void serveOne(boost::asio::ip::tcp::socket socket) override
    {
        namespace asio = boost::asio;
        namespace beast = boost::beast;
        namespace websocket = beast::websocket;
        beast::error_code ec;
        websocket::stream<beast::ssl_stream<asio::ip::tcp::socket>> ws(std::move(socket), tls);
        ws.next_layer().handshake(asio::ssl::stream_base::server, ec);
        if (ec) {
            ++failedHandshakes_;
            return;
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
    }

    boost::asio::ssl::context tls{boost::asio::ssl::context::tls_server};
    std::atomic<int> failedHandshakes_{0};
    std::atomic<int> upgrades_{0};
    mutable std::mutex mutex;
    std::vector<std::string> texts;
};
