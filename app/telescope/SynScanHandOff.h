// The connection hand-off of a SynScanLink preset: the mount maker's own app, installed beside
// this one, is asked for connection data by opening its URL scheme with a return URL of this
// application, and answers by opening the return URL with the data. The application's URL
// handler offers each URL of its own scheme to handleSynScanAppConnectionReturn before it looks
// for its own commands in it; a true answer ends the handling of that URL.
#pragma once

#include <functional>
#include <string>

namespace app {

class TelescopeSession;

class SynScanHandOff {
public:
    static constexpr const char* kBundleIdentifier = "org.zenithara.Zenithara";
    static constexpr const char* kScheme = "zenithara";
    // Asks the system to open a URL; answers whether it did (default: the desktop's URL opener).
    using URLOpener = std::function<bool(const std::string& url)>;

    explicit SynScanHandOff(TelescopeSession& session) : session_(session) {}
    void setURLOpener(URLOpener opener) { opener_ = std::move(opener); }

    // "/synscan-connect-return/<bundle identifier>".
    static std::string synScanAppConnectReturnEndpoint();
    // "zenithara://local/synscan-connect-return/<bundle identifier>".
    static std::string returnURL();
    // "com-skywatcher-synscan://local/connect?returnUrl=<return URL>".
    static std::string requestURL();

    // Opens the request URL; when it cannot be opened the attempt ends with -212.
    void requestSynScanAppConnectionData();
    // True when the URL was a valid answer and a connection was started. An answer for this
    // endpoint without data or without the result "ok", or with data that is not Base64, ends
    // the attempt with -213; any other URL is left alone (false).
    bool handleSynScanAppConnectionReturn(const std::string& url);

private:
    TelescopeSession& session_;
    URLOpener opener_;
};

}  // namespace app
