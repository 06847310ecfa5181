// A WebSocket server for tests on 127.0.0.1 (a free port), one connection at a time, on a
// thread of its own. It answers each text "X" with "echo:X"; the text "drop" makes it cut the
// TCP connection without a close frame and "bye" makes it close with 1001 "going away". In the
// rejecting mode it answers every upgrade request with HTTP 404. It records the texts received,
// the pings and the close frames of the clients.
#pragma once

#include "LoopbackListener.h"

#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <vector>

#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>

class WebSocketPeer : public LoopbackListener {
public:
    enum class Mode { Echo, RejectUpgrade };

    explicit WebSocketPeer(Mode mode = Mode::Echo) : mode(mode) { begin(); }
    ~WebSocketPeer() { close(); }

    std::string url(const std::string& target = "/") const
    {
        return "ws://127.0.0.1:" + std::to_string(port()) + target;
    }
    int connections() const { return connections_; }

    std::vector<std::chrono::steady_clock::time_point> pings() const
    {
        std::lock_guard lock(mutex);
        return pingTimes;
    }
    std::vector<std::string> received() const
    {
        std::lock_guard lock(mutex);
        return texts;
    }
    std::vector<boost::beast::websocket::close_reason> closes() const
    {
        std::lock_guard lock(mutex);
        return closeFrames;
    }

private:
    void serveOne(boost::asio::ip::tcp::socket socket) override
    {
        namespace asio = boost::asio;
        namespace beast = boost::beast;
        namespace websocket = beast::websocket;
        namespace http = beast::http;
        beast::error_code ec;
        ++connections_;
        if (mode == Mode::RejectUpgrade) {
            beast::flat_buffer buffer;
            http::request<http::string_body> request;
            http::read(socket, buffer, request, ec);
            http::response<http::string_body> reply{http::status::not_found, request.version()};
            reply.body() = "no socket here";
            reply.prepare_payload();
            http::write(socket, reply, ec);
            socket.shutdown(asio::ip::tcp::socket::shutdown_both, ec);
            return;
        }
        websocket::stream<asio::ip::tcp::socket> ws(std::move(socket));
        ws.control_callback([this](websocket::frame_type kind, beast::string_view) {
            if (kind != websocket::frame_type::ping) return;
            std::lock_guard lock(mutex);
            pingTimes.push_back(std::chrono::steady_clock::now());
        });
        ws.accept(ec);
        while (!ec) {
            beast::flat_buffer buffer;
            ws.read(buffer, ec);
            if (ec == websocket::error::closed) {
                std::lock_guard lock(mutex);
                closeFrames.push_back(ws.reason());
            }
            if (ec) break;
            const std::string text = beast::buffers_to_string(buffer.data());
            {
                std::lock_guard lock(mutex);
                texts.push_back(text);
            }
            if (text == "drop") {
                sessionClosed();
                ws.next_layer().close(ec);
                break;
            }
            if (text == "bye") {
                ws.close(websocket::close_reason(websocket::close_code::going_away, "going away"), ec);
                continue;  // the next read ends with the client's answer
            }
            ws.text(true);
            ws.write(asio::buffer("echo:" + text), ec);
        }
    }

    Mode mode;
    std::atomic<int> connections_{0};
    mutable std::mutex mutex;
    std::vector<std::chrono::steady_clock::time_point> pingTimes;
    std::vector<std::string> texts;
    std::vector<boost::beast::websocket::close_reason> closeFrames;
};
