// An ASCOM Alpaca server on 127.0.0.1 that keeps a simulated equatorial mount: the management API
// ("/management/apiversions", "/management/v1/configureddevices") and the telescope members of
// device 0 that the drivers use, with ClientID and ClientTransactionID checked and echoed,
// form-encoded PUTs (parameter names exact, GET query names in any case), HTTP 400 for malformed
// requests and Alpaca error numbers in the reply (0x400 not implemented, 0x401 invalid value,
// 0x40B invalid operation). A GoTo slews at slewDegreesPerSecond of real time. A test can make the
// server slow (delayMs before each reply) or silent (no reply at all), and turn members off
// (notImplemented) to see them answered with 0x400. Its discovery responder answers
// "alpacadiscovery1" on a loopback UDP port with the server's port.
#pragma once

#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <cmath>
#include <mutex>
#include <netinet/in.h>
#include <optional>
#include <poll.h>
#include <set>
#include <string>
#include <strings.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include <nlohmann/json.hpp>

// Runs one background thread that polls the HTTP listener and the discovery socket and handles one
// request at a time. A connection is read whole by serve(), which hands verb, path and parameters
// to answer() and sends back the JSON it returns. The mount has no clock of its own: answer()
// first calls advance(), which moves it by the time passed since the request before. The test and
// the thread share the public mount fields, so a test holds the mutex to touch them while the
// server runs; the two behaviour switches are atomic and need no lock.
class AlpacaServerPeer {
public:
    // address: a loopback address of 127.0.0.0/8 for both the HTTP server and the responder.
    explicit AlpacaServerPeer(const char* address = "127.0.0.1")
    {
        // Both sockets are bound and their ports known before the thread starts, so a test can
        // read the ports and connect as soon as the constructor returns. Connections made while
        // another is served wait in the listen queue.
        listener_ = Bind(SOCK_STREAM, address, &port);
        listen(listener_, 8);
        udp_ = Bind(SOCK_DGRAM, address, &discoveryPort);
        thread_ = std::thread([this] { run(); });
    }
    ~AlpacaServerPeer()
    {
        // The order matters: the flag ends the thread's loops, which look at it at least every 20
        // ms while polling, and the sockets are closed only after the join, when nothing polls
        // them any more.
        stopping_ = true;
        thread_.join();
        close(listener_);
        close(udp_);
    }

    // The mount, guarded by mutex.
    std::mutex mutex;
    double ra = 3.0, dec = 20.0;  // hours, degrees
    double targetRa = 0, targetDec = 0;
    bool slewing = false, tracking = false, connected = false;
    int equatorialSystem = 2, alignmentMode = 2;
    // A hostile server's values: the alignment mode as any number (when set), and the error
    // number of every reply of the mount's members (when not null).
    std::optional<double> alignmentModeValue;
    // Goes into successful replies beside their Value; a reply made by fail() overwrites it with
    // its own number.
    nlohmann::json errorNumber;
    double slewDegreesPerSecond = 30;
    double siteLatitude = 0, siteLongitude = 0;
    std::string utcDate;
    // A list of one range object. PUT moveaxis does not consult it: its limit of 4 is fixed in
    // answer(), so changing this alters only what clients are told.
    nlohmann::json axisRates = nlohmann::json::array({{{"Minimum", 0.0}, {"Maximum", 4.0}}});
    // Records the last accepted rate per axis for a test to look at; advance() does not use it, so
    // moveaxis leaves ra and dec as they are.
    double axisRate[2] = {0, 0};
    // Bare member names as they stand in the path, such as "altitude". A listed name is refused
    // for GET and PUT alike.
    std::set<std::string> notImplemented;
    // Holds telescope requests that passed the ID check, including those then answered with an
    // error. It grows until takeRequests() empties it.
    std::vector<std::string> requests;  // "GET member" / "PUT member"
    // Behaviour: delay before every reply, or no reply at all.
    std::atomic<int> delayMs{0};
    std::atomic<bool> silent{false};

    uint16_t port = 0, discoveryPort = 0;

    // Hands over the requests so far and leaves the list empty, so each call gives only what came
    // since the last. It locks the mutex itself: a caller already holding it would deadlock.
    std::vector<std::string> takeRequests()
    {
        std::lock_guard<std::mutex> lock(mutex);
        std::vector<std::string> out;
        out.swap(requests);
        return out;
    }

private:
    // The address starts zeroed, so port 0 is asked for and the system picks a free one;
    // getsockname then tells which, converted to host byte order.
    static int Bind(int type, const char* host, uint16_t* port)
    {
        const int s = socket(AF_INET, type, 0);
        const int on = 1;
        setsockopt(s, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
        // The discovery client sends from the discovery port and listens on it for the answer.
        if (type == SOCK_DGRAM) setsockopt(s, SOL_SOCKET, SO_REUSEPORT, &on, sizeof on);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        inet_pton(AF_INET, host, &address.sin_addr);
        bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address);
        socklen_t size = sizeof address;
        getsockname(s, reinterpret_cast<sockaddr*>(&address), &size);
        *port = ntohs(address.sin_port);
        return s;
    }

    // Undoes form encoding: "a%20b+c" gives "a b c", and a literal plus must come as %2B. A
    // percent sign without two characters after it is kept as it is.
    static std::string Decode(const std::string& text)
    {
        std::string out;
        for (size_t i = 0; i < text.size(); i++) {
            if (text[i] == '+') {
                out += ' ';
            } else if (text[i] == '%' && i + 2 < text.size()) {
                out += static_cast<char>(std::stoi(text.substr(i + 1, 2), nullptr, 16));
                i += 2;
            } else {
                out += text[i];
            }
        }
        return out;
    }

    // Splits at & and at the first = before decoding, so encoded separators stay inside their
    // value: "a=1&b&c=x%26y" gives (a, 1) and (c, x&y). The piece without = is dropped.
    static std::vector<std::pair<std::string, std::string>> Form(const std::string& text)
    {
        std::vector<std::pair<std::string, std::string>> out;
        size_t start = 0;
        while (start < text.size()) {
            size_t end = text.find('&', start);
            if (end == std::string::npos) end = text.size();
            const std::string pair = text.substr(start, end - start);
            const size_t equals = pair.find('=');
            if (equals != std::string::npos)
                out.emplace_back(Decode(pair.substr(0, equals)), Decode(pair.substr(equals + 1)));
            start = end + 1;
        }
        return out;
    }

    // The first match wins when a name is repeated, and value is left untouched when there is
    // none.
    static bool Lookup(const std::vector<std::pair<std::string, std::string>>& form, const std::string& name,
                       bool anyCase, std::string* value)
    {
        for (const auto& [key, text] : form)
            if (key == name || (anyCase && strcasecmp(key.c_str(), name.c_str()) == 0)) {
                *value = text;
                return true;
            }
        return false;
    }

    void run()
    {
        while (!stopping_) {
            pollfd watch[2] = {{listener_, POLLIN, 0}, {udp_, POLLIN, 0}};
            // The short timeout lets the loop notice stopping_ when no client comes.
            if (poll(watch, 2, 20) <= 0) continue;
            if (watch[1].revents & POLLIN) answerDiscovery();
            if (!(watch[0].revents & POLLIN)) continue;
            const int client = accept(listener_, nullptr, nullptr);
            if (client < 0) continue;
            serve(client);
            close(client);
        }
    }

    void answerDiscovery()
    {
        char buffer[64] = {};
        sockaddr_in from{};
        socklen_t size = sizeof from;
        const ssize_t n = recvfrom(udp_, buffer, sizeof buffer - 1, 0, reinterpret_cast<sockaddr*>(&from), &size);
        // The buffer is longer than the 16-byte query, so a longer datagram shows a larger n and
        // is ignored instead of matching by its beginning.
        if (n != 16 || std::string(buffer, 16) != "alpacadiscovery1") return;
        const std::string reply = "{\"AlpacaPort\":" + std::to_string(port) + "}";
        // The client opens its listening socket after sending: answer a moment later.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        sendto(udp_, reply.data(), reply.size(), 0, reinterpret_cast<sockaddr*>(&from), size);
    }

    void serve(int client)
    {
        std::string text;
        char chunk[1024];
        size_t bodyStart = std::string::npos, length = 0;
        while (!stopping_) {
            // Tested before polling, because headers and body may arrive in one piece and waiting
            // for more would then hang. Without a Content-Length the length stays 0 and the
            // request ends with its headers.
            if (bodyStart != std::string::npos && text.size() >= bodyStart + length) break;
            pollfd watch{client, POLLIN, 0};
            if (poll(&watch, 1, 20) <= 0) continue;
            const ssize_t n = recv(client, chunk, sizeof chunk, 0);
            if (n <= 0) return;
            text.append(chunk, static_cast<size_t>(n));
            if (bodyStart == std::string::npos && text.find("\r\n\r\n") != std::string::npos) {
                bodyStart = text.find("\r\n\r\n") + 4;
                const size_t at = text.find("Content-Length: ");
                // The number starts 16 characters on, past the header's name, colon and space. A
                // match beyond bodyStart belongs to the body and is not taken.
                if (at != std::string::npos && at < bodyStart) length = std::stoul(text.substr(at + 16));
            }
        }
        if (silent) {
            // Keeps the connection open and discards what comes, so the client runs into its own
            // timeout instead of seeing a close. Until the client leaves or the server stops, the
            // thread serves nobody else, discovery included.
            while (!stopping_) {
                pollfd watch{client, POLLIN, 0};
                if (poll(&watch, 1, 20) > 0 && recv(client, chunk, sizeof chunk, 0) <= 0) return;
            }
            return;
        }
        if (delayMs > 0) std::this_thread::sleep_for(std::chrono::milliseconds(delayMs.load()));
        const std::string verb = text.substr(0, text.find(' '));
        // For "PUT /api/v1/telescope/0/tracking HTTP/1.1" the verb has 3 characters, so the target
        // starts at 4 and ends before the next space.
        std::string target = text.substr(verb.size() + 1, text.find(' ', verb.size() + 1) - verb.size() - 1);
        std::string query;
        if (const size_t q = target.find('?'); q != std::string::npos) {
            query = target.substr(q + 1);
            target.resize(q);
        }
        const bool put = verb == "PUT";
        // A PUT's parameters come from its body alone; a query on its path is cut off and not
        // used.
        const auto form = Form(put ? text.substr(bodyStart) : query);
        int status = 200;
        const std::string body = answer(put, target, form, &status);
        const std::string reply =
            "HTTP/1.1 " + std::to_string(status) + (status == 200 ? " OK" : " Bad Request") +
            "\r\nContent-Type: application/json\r\nContent-Length: " + std::to_string(body.size()) +
            "\r\nConnection: close\r\n\r\n" + body;
        // MSG_NOSIGNAL keeps a client that has already gone from raising SIGPIPE, which would end
        // the whole test process.
        send(client, reply.data(), reply.size(), MSG_NOSIGNAL);
    }

    // Moves the mount toward its target for the time since the last look.
    void advance()
    {
        const auto now = std::chrono::steady_clock::now();
        const double seconds = std::chrono::duration<double>(now - lastStep_).count();
        // Updated even when the mount is idle; otherwise a new slew would be credited with all the
        // idle time before it and jump ahead.
        lastStep_ = now;
        if (!slewing) return;
        const double step = slewDegreesPerSecond * seconds;
        // Right ascension is turned from hours into degrees to share one distance with
        // declination. At 30 degrees per second, 0.1 s gives a step of 3; from 3 h to 4 h at equal
        // declination the distance is 15, so ra grows by 3 / 15 = 0.2 h.
        const double dRa = (targetRa - ra) * 15, dDec = targetDec - dec;
        const double distance = std::hypot(dRa, dDec);
        // Also catches a target equal to the position, so the division below does not meet a zero
        // distance.
        if (distance <= step) {
            ra = targetRa;
            dec = targetDec;
            slewing = false;
        } else {
            ra += dRa / distance * step / 15;
            dec += dDec / distance * step;
        }
    }

    std::string answer(bool put, const std::string& target,
                       const std::vector<std::pair<std::string, std::string>>& form, int* status)
    {
        // Held for the whole request, so a test that takes the mutex sees the mount before or
        // after a request, not halfway. advance() relies on this lock and takes none.
        std::lock_guard<std::mutex> lock(mutex);
        advance();
        std::string clientId, transaction;
        // Passing !put as anyCase applies the naming rule: a GET finds "clientid", while in a PUT
        // that spelling counts as absent. Absent IDs are allowed, and a missing transaction is
        // echoed as 0.
        const bool hasId = Lookup(form, "ClientID", !put, &clientId);
        const bool hasTransaction = Lookup(form, "ClientTransactionID", !put, &transaction);
        auto isNumber = [](const std::string& s) {
            return !s.empty() && s.find_first_not_of("0123456789") == std::string::npos;
        };
        if ((hasId && !isNumber(clientId)) || (hasTransaction && !isNumber(transaction))) {
            *status = 400;
            return "ClientID and ClientTransactionID must be unsigned integers";
        }
        nlohmann::json reply = {{"ClientTransactionID", hasTransaction ? std::stoul(transaction) : 0},
                                {"ServerTransactionID", ++serverTransaction_},
                                {"ErrorNumber", 0},
                                {"ErrorMessage", ""}};
        if (target == "/management/apiversions") {
            reply["Value"] = {1};
            return reply.dump();
        }
        if (target == "/management/v1/configureddevices") {
            reply["Value"] = {{{"DeviceName", "Loopback Mount"},
                               {"DeviceType", "Telescope"},
                               {"DeviceNumber", 0},
                               {"UniqueID", "loopback-mount-0"}}};
            return reply.dump();
        }
        const std::string prefix = "/api/v1/telescope/0/";
        // rfind from position 0 can match only at the start, so this tests for the prefix without
        // searching further.
        if (target.rfind(prefix, 0) != 0) {
            *status = 400;
            return "Unknown device";
        }
        const std::string member = target.substr(prefix.size());
        requests.push_back((put ? "PUT " : "GET ") + member);
        if (!errorNumber.is_null()) reply["ErrorNumber"] = errorNumber;
        // Mount errors travel in the JSON body: status is not touched and the HTTP reply stays
        // 200.
        auto fail = [&](int number, const std::string& message) {
            reply["ErrorNumber"] = number;
            reply["ErrorMessage"] = message;
            return reply.dump();
        };
        if (notImplemented.count(member)) return fail(0x400, member + " is not implemented");
        // The whole text must be a number: "12x" is refused because parsing stops early, and "nan"
        // or "inf" because they are not finite.
        auto number = [&](const char* name, double* out) {
            std::string text;
            if (!Lookup(form, name, !put, &text)) return false;
            char* end = nullptr;
            *out = strtod(text.c_str(), &end);
            return end && *end == '\0' && std::isfinite(*out);
        };
        // Read up front for both verbs; members that take no axis ignore it. A GET of canmoveaxis
        // or axisrates with a missing or wrong axis falls through the first tests to the 0x401
        // near the end of the chain.
        double axis = -1;
        const bool hasAxis = number("Axis", &axis);
        if (!put) {
            nlohmann::json value;
            if (member == "connected")
                value = connected;
            else if (member == "canslewasync" || member == "cansync" || member == "canpark" ||
                     member == "cansettracking")
                value = true;
            else if (member == "canslewaltazasync" || member == "cansyncaltaz")
                value = false;
            else if (member == "canmoveaxis" && hasAxis && (axis == 0 || axis == 1))
                value = true;
            else if (member == "axisrates" && hasAxis && (axis == 0 || axis == 1))
                value = axisRates;
            else if (member == "alignmentmode")
                value = alignmentModeValue ? nlohmann::json(*alignmentModeValue) : nlohmann::json(alignmentMode);
            else if (member == "equatorialsystem")
                value = equatorialSystem;
            else if (member == "tracking")
                value = tracking;
            else if (member == "slewing")
                value = slewing;
            else if (member == "rightascension")
                value = ra;
            else if (member == "declination")
                value = dec;
            else if (member == "altitude")
                value = 45.0;
            else if (member == "azimuth")
                value = 180.0;
            else if (member == "sitelatitude")
                value = siteLatitude;
            else if (member == "sitelongitude")
                value = siteLongitude;
            else if (member == "utcdate")
                value = utcDate;
            else if (member == "canmoveaxis" || member == "axisrates")
                return fail(0x401, "Axis must be 0 or 1");
            else
                return fail(0x400, member + " is not implemented");
            reply["Value"] = value;
            return reply.dump();
        }
        std::string text;
        // Handled ahead of the connection check, as otherwise no client could ever connect. GETs
        // returned above, so they are answered without a connection too.
        if (member == "connected") {
            if (!Lookup(form, "Connected", false, &text) || (text != "true" && text != "false"))
                return fail(0x401, "Connected must be true or false");
            connected = text == "true";
            return reply.dump();
        }
        if (!connected) return fail(0x407, "Not connected");
        double a = 0, b = 0;
        if (member == "tracking") {
            if (!Lookup(form, "Tracking", false, &text) || (text != "true" && text != "false"))
                return fail(0x401, "Tracking must be true or false");
            tracking = text == "true";
        } else if (member == "slewtocoordinatesasync" || member == "synctocoordinates") {
            // Both coordinates are checked before either is used, so a refused request leaves
            // position and target alone. 24 h is out of range, while both poles are allowed.
            if (!number("RightAscension", &a) || !number("Declination", &b) || a < 0 || a >= 24 || b < -90 || b > 90)
                return fail(0x401, "Coordinates out of range");
            if (member == "synctocoordinates") {
                // A sync moves the position at once and needs no tracking. It does not clear
                // slewing, so a slew under way carries on from the new place.
                ra = a;
                dec = b;
            } else {
                if (!tracking) return fail(0x40B, "Not tracking");
                targetRa = a;
                targetDec = b;
                // The reply goes out at once; the movement happens in advance() on later requests.
                // A second GoTo during a slew simply replaces the target.
                slewing = true;
            }
        } else if (member == "abortslew") {
            // advance() has already run for this request, so the mount stops where it had got to
            // by now.
            slewing = false;
        } else if (member == "moveaxis") {
            // The axis is compared as a double, so 0.5 is refused, and the cast below can only
            // give index 0 or 1.
            if (!hasAxis || (axis != 0 && axis != 1) || !number("Rate", &a) || std::abs(a) > 4)
                return fail(0x401, "Invalid axis or rate");
            axisRate[static_cast<int>(axis)] = a;
        } else if (member == "sitelatitude") {
            if (!number("SiteLatitude", &siteLatitude)) return fail(0x401, "Invalid latitude");
        } else if (member == "sitelongitude") {
            if (!number("SiteLongitude", &siteLongitude)) return fail(0x401, "Invalid longitude");
        } else if (member == "utcdate") {
            // The date is stored as the text sent and given back unchanged by GET utcdate; it is
            // not parsed.
            if (!Lookup(form, "UTCDate", false, &utcDate)) return fail(0x401, "Invalid date");
        } else {
            return fail(0x400, member + " is not implemented");
        }
        return reply.dump();
    }

    int listener_ = -1, udp_ = -1;
    // Atomic because the destructor sets it on the test's thread while the server thread reads it.
    std::atomic<bool> stopping_{false};
    std::thread thread_;
    uint32_t serverTransaction_ = 0;
    std::chrono::steady_clock::time_point lastStep_ = std::chrono::steady_clock::now();
};
