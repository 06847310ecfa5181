/*
 * A thread of its own listens on loopback, serves one client at a time and cuts the received bytes
 * into commands, sending back what the responder returns for them. Bytes enter the transcript on
 * arrival and count as framed once cut into a command; comparing the two tells whether work is
 * still pending. The test's thread reads copies of this record under the mutex shared with the
 * serving thread.
 */
#include "FramedMount.h"

#include "CTelescope.h"

#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

FramedMount::FramedMount(Framer framer, ScriptedMount::Responder responder)
    : framer_(std::move(framer)), responder_(std::move(responder))
{
    listener_ = ListenOnLoopback(&port_);
    thread_ = std::thread([this] { serve(); });
}

FramedMount::~FramedMount()
{
    // The serving thread sees the flag after at most one 10 ms poll once it is idle; joining
    // before the close keeps it from polling a closed descriptor.
    stopping_ = true;
    thread_.join();
    close(listener_);
}

std::string FramedMount::transcript()
{
    std::lock_guard<std::mutex> lock(mutex_);
    return transcript_;
}

std::vector<std::string> FramedMount::commands()
{
    std::lock_guard<std::mutex> lock(mutex_);
    return commands_;
}

std::string FramedMount::waitForTranscript(size_t length, int timeoutMs)
{
    for (int waited = 0; waited < timeoutMs; waited++) {
        if (transcript().size() >= length) break;
        usleep(1000);
    }
    return transcript();
}

void FramedMount::waitUntilQuiet()
{
    size_t seen = 0;
    int quietMs = 0;
    for (int waited = 0; waited < 3000 && quietMs < 100; waited += 10) {
        usleep(10000);
        std::lock_guard<std::mutex> lock(mutex_);
        // Ten settled looks in a row make the 100 ms; new or unframed bytes start the count again.
        // A mount that received nothing also counts as settled.
        const bool settled = framed_ >= transcript_.size() && transcript_.size() == seen;
        quietMs = settled ? quietMs + 10 : 0;
        seen = transcript_.size();
    }
}

void FramedMount::clear()
{
    std::lock_guard<std::mutex> lock(mutex_);
    transcript_.clear();
    commands_.clear();
    // Reset with the transcript: a stale count would make new, unframed bytes look handled.
    framed_ = 0;
}

void FramedMount::answer(int& client, std::string& pending, size_t length)
{
    const std::string command = pending.substr(0, length);
    pending.erase(0, length);
    {
        // Recorded before the reply goes out, so a client holding its reply finds its command
        // listed. The lock ends before the responder runs, which may take a lock of its own.
        std::lock_guard<std::mutex> lock(mutex_);
        commands_.push_back(command);
        framed_ += command.size();
    }
    const MountAnswer reply = responder_(command);
    if (!reply.reply.empty()) send(client, reply.reply.data(), reply.reply.size(), MSG_NOSIGNAL);
    if (reply.dropConnection) {
        close(client);
        // The caller's descriptor changes too, which ends its framing loop and returns it to
        // accepting.
        client = -1;
        pending.clear();
    }
}

void FramedMount::serve()
{
    int client = -1;
    std::string pending;
    while (!stopping_) {
        pollfd watch{client >= 0 ? client : listener_, POLLIN, 0};
        const int ready = poll(&watch, 1, 10);
        if (client < 0) {
            if (ready > 0 && (client = accept(listener_, nullptr, nullptr)) >= 0) connections_++;
            pending.clear();
            continue;
        }
        if (ready <= 0) {
            // A quiet moment ends whatever the framer could not frame.
            if (!pending.empty()) answer(client, pending, pending.size());
            continue;
        }
        char bytes[256];
        const ssize_t n = recv(client, bytes, sizeof bytes, 0);
        if (n <= 0) {
            close(client);
            client = -1;
            continue;
        }
        {
            std::lock_guard<std::mutex> lock(mutex_);
            transcript_.append(bytes, static_cast<size_t>(n));
        }
        pending.append(bytes, static_cast<size_t>(n));
        size_t length;
        // One read may hold several commands, or part of one: 10 bytes of a 16-byte frame stay
        // pending for the next read or a quiet moment.
        while (client >= 0 && framer_ && !pending.empty() && (length = framer_(pending)) > 0 &&
               length <= pending.size())
            answer(client, pending, length);
    }
    if (client >= 0) close(client);
}

FramedMount::Framer FrameUpTo(char terminator)
{
    return [terminator](const std::string& pending) {
        // The terminator counts: "L99 06.000 +45.000\rqG" gives 19, leaving "qG".
        const size_t end = pending.find(terminator);
        return end == std::string::npos ? size_t{0} : end + 1;
    };
}

ScriptedMount::Responder AnswerTable(std::map<std::string, MountAnswer> table)
{
    return [table](const std::string& command) {
        auto found = table.find(command);
        return found == table.end() ? MountAnswer{} : found->second;
    };
}

void ConnectTo(CTelescope& t, const FramedMount& mount, uint16_t id, uint32_t timeoutMs)
{
    t.scopeId = id;
    t.protocolId = id;
    t.setHost("127.0.0.1", mount.port());
    t.timeoutMs = timeoutMs;
    t.commLogFlags = 0;
}
