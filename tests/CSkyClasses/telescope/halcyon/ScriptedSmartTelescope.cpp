/*
 * Runs a WebSocket server whose asynchronous handlers form two chains on one thread: accepting
 * re-arms itself after each connection, and reading after each message. A received text is stored
 * under the mutex, waiters are woken, and then the script runs on that same thread. Calls that
 * touch the connection are posted to the io_context, so the session needs no lock; only the texts
 * and the script are shared under the mutex, and the counter and the refusing flag are atomic. The
 * destructor posts the shutdown and then joins the thread.
 */
#include "ScriptedSmartTelescope.h"

#include <atomic>
#include <deque>

#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/websocket.hpp>

#include "HalcyonJson.h"

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace websocket = beast::websocket;
using tcp = asio::ip::tcp;

namespace {

struct Session {
    explicit Session(tcp::socket socket) : ws(std::move(socket)) {}
    websocket::stream<tcp::socket> ws;
    beast::flat_buffer buffer;
    // Beast allows one write at a time on a stream, so texts wait here while writing is true.
    std::deque<std::string> outbox;
    bool writing = false;
};

}  // namespace

// Everything but the recorded texts and the script is touched only on the peer's thread.
struct ScriptedSmartTelescope::Impl {
    explicit Impl(ScriptedSmartTelescope& owner, Mode mode) : owner(owner), mode(mode) {}

    ScriptedSmartTelescope& owner;
    Mode mode;
    asio::io_context ioc;
    // Keeps run() from returning when no operation is pending, so that later posts are still
    // carried out.
    asio::executor_work_guard<asio::io_context::executor_type> work{ioc.get_executor()};
    tcp::acceptor acceptor{ioc};
    uint16_t port = 0;
    std::shared_ptr<Session> session;
    // Held only to keep the connections open, since destroying a socket closes it.
    std::vector<std::shared_ptr<tcp::socket>> silentSockets;
    std::atomic<int> connections{0};
    std::atomic<bool> refusing{false};
    std::thread thread;

    mutable std::mutex mutex;
    mutable std::condition_variable changed;
    std::vector<std::string> texts;
    Script script;

    void accept()
    {
        acceptor.async_accept([this](beast::error_code ec, tcp::socket socket) {
            if (ec) return;
            if (refusing) {
                beast::error_code ignored;
                socket.close(ignored);
            } else if (mode == Mode::Silent) {
                silentSockets.push_back(std::make_shared<tcp::socket>(std::move(socket)));
            } else {
                auto next = std::make_shared<Session>(std::move(socket));
                next->ws.async_accept([this, next](beast::error_code ec) {
                    if (ec) return;
                    ++connections;
                    next->ws.text(true);
                    // The newest client takes over as the target of write(). An older one lives on
                    // only through its pending handlers.
                    session = next;
                    read(next);
                });
            }
            accept();
        });
    }

    void read(const std::shared_ptr<Session>& s)
    {
        s->ws.async_read(s->buffer, [this, s](beast::error_code ec, size_t) {
            if (ec) {
                // A late error from an older connection must not clear the session that replaced
                // it.
                if (session == s) session.reset();
                return;
            }
            const std::string text = beast::buffers_to_string(s->buffer.data());
            // Without this the next message would be appended to the present one.
            s->buffer.consume(s->buffer.size());
            Script current;
            {
                std::lock_guard lock(mutex);
                texts.push_back(text);
                // The script is copied and called after the lock is released, because it may call
                // setScript() or received(), which lock the same mutex.
                current = script;
            }
            changed.notify_all();
            nlohmann::json command;
            if (!HalcyonParseJson(text, command)) command = nullptr;
            if (current) current(owner, command);
            read(s);
        });
    }

    void write(const std::string& text)
    {
        if (!session) return;
        session->outbox.push_back(text);
        if (!session->writing) writeNext(session);
    }

    void writeNext(const std::shared_ptr<Session>& s)
    {
        s->writing = true;
        // The buffer only points at the front string, so that string stays in the queue until the
        // handler runs. Adding to the end of a deque does not move it.
        s->ws.async_write(asio::buffer(s->outbox.front()), [this, s](beast::error_code ec, size_t) {
            s->writing = false;
            s->outbox.pop_front();
            if (!ec && !s->outbox.empty()) writeNext(s);
        });
    }
};

ScriptedSmartTelescope::ScriptedSmartTelescope(Mode mode) : impl(std::make_unique<Impl>(*this, mode))
{
    impl->acceptor.open(tcp::v4());
    impl->acceptor.set_option(asio::socket_base::reuse_address(true));
    // Port 0 lets the system choose a free one, which is read back below.
    impl->acceptor.bind({asio::ip::make_address("127.0.0.1"), 0});
    impl->acceptor.listen();
    impl->port = impl->acceptor.local_endpoint().port();
    // The first accept is armed before the thread starts, so nothing runs at the same time as this
    // set-up.
    impl->accept();
    impl->thread = std::thread([this] { impl->ioc.run(); });
}

ScriptedSmartTelescope::~ScriptedSmartTelescope()
{
    asio::post(impl->ioc, [this] {
        beast::error_code ignored;
        impl->acceptor.close(ignored);
        if (impl->session) beast::get_lowest_layer(impl->session->ws).close(ignored);
        for (auto& socket : impl->silentSockets) socket->close(ignored);
        impl->session.reset();
        impl->silentSockets.clear();
        impl->work.reset();
        impl->ioc.stop();
    });
    impl->thread.join();
}

uint16_t ScriptedSmartTelescope::port() const { return impl->port; }
std::string ScriptedSmartTelescope::url() const { return "ws://127.0.0.1:" + std::to_string(impl->port) + "/"; }

void ScriptedSmartTelescope::setScript(Script script)
{
    std::lock_guard lock(impl->mutex);
    impl->script = std::move(script);
}

void ScriptedSmartTelescope::send(const std::string& text, std::chrono::milliseconds delay)
{
    asio::post(impl->ioc, [this, text, delay] {
        if (delay.count() <= 0) return impl->write(text);
        // The handler holds the timer, which would otherwise be destroyed and cancelled on return.
        // Delays run independently, so a text sent later with a shorter delay arrives first, and
        // it goes to whichever client is connected when the time is up.
        auto timer = std::make_shared<asio::steady_timer>(impl->ioc, delay);
        timer->async_wait([this, text, timer](beast::error_code ec) {
            if (!ec) impl->write(text);
        });
    });
}

void ScriptedSmartTelescope::sendMessage(const nlohmann::json& message, std::chrono::milliseconds delay)
{
    send(message.dump(), delay);
}

void ScriptedSmartTelescope::drop()
{
    asio::post(impl->ioc, [this] {
        if (!impl->session) return;
        beast::error_code ignored;
        beast::get_lowest_layer(impl->session->ws).close(ignored);
        // Cleared at once, so texts written after the drop are discarded until a new client
        // connects.
        impl->session.reset();
    });
}

void ScriptedSmartTelescope::setRefusing(bool refusing) { impl->refusing = refusing; }

std::vector<std::string> ScriptedSmartTelescope::received() const
{
    std::lock_guard lock(impl->mutex);
    return impl->texts;
}

bool ScriptedSmartTelescope::waitForReceived(size_t count, std::chrono::milliseconds timeout) const
{
    std::unique_lock lock(impl->mutex);
    return impl->changed.wait_for(lock, timeout, [&] { return impl->texts.size() >= count; });
}

int ScriptedSmartTelescope::connections() const { return impl->connections; }
