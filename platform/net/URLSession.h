// HTTP and HTTPS requests on libcurl, run by one background thread per session; completions and
// progress are delivered on a run loop (the main loop unless configured otherwise).
//
// Certificates and host names are always verified. Only http and https are followed, through a
// bounded number of redirects. A reply with status 400 or more completes with an error in the
// "HTTP" domain (code = status); the response, body included, is still handed over. Replies kept
// in memory are bounded (a larger reply fails with kDataLengthExceedsMaximum as soon as the
// bound is passed). A download goes to a temporary file beside the destination and is renamed
// to the destination only when it completed successfully.
#pragma once

#include "HTTPRequest.h"
#include "HTTPResponse.h"
#include "URLSessionTask.h"

#include <Error.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace fnd {
class RunLoop;
}

namespace net {

class URLSession {
public:
    // The bound of replies kept in memory when the request sets none.
    static constexpr size_t kDefaultMaxDataBytes = 32u << 20;

    struct Configuration {
        // Extra trusted certificates (PEM file) in place of the system's; empty: system store.
        std::string caBundlePath;
        std::string userAgent = "Zenithara";
        // Where completions and progress run; null: the main run loop.
        fnd::RunLoop* deliveryLoop = nullptr;
        // Connections open at once to one host; further requests to it wait for one to be free.
        // 0: no bound.
        long maxConnectionsPerHost = 0;
    };

    using DataCompletion = std::function<void(const HTTPResponse& response, const fnd::Error* error)>;
    using DownloadCompletion =
        std::function<void(const HTTPResponse& response, const std::string& filePath, const fnd::Error* error)>;
    // Bytes of the body received and expected (-1 when unknown); at most ten times a second.
    using Progress = std::function<void(int64_t received, int64_t expected)>;

    static URLSession& shared();

    URLSession();
    explicit URLSession(Configuration configuration);
    // Stops every transfer (their completions are not called) and removes partial downloads.
    ~URLSession();
    URLSession(const URLSession&) = delete;
    URLSession& operator=(const URLSession&) = delete;

    std::shared_ptr<URLSessionTask> dataTask(HTTPRequest request, DataCompletion completion, Progress progress = {});
    // Fetches into destinationPath (its folder must exist); the completion names the file.
    std::shared_ptr<URLSessionTask> downloadTask(HTTPRequest request, std::string destinationPath,
                                                 DownloadCompletion completion, Progress progress = {});

    // One exchange on the calling thread, bounded like a data task (its time-outs and reply bound)
    // and delivered to no run loop: the reply and the error, none when it succeeded.
    struct Result {
        HTTPResponse response;
        std::optional<fnd::Error> error;
    };
    static Result perform(HTTPRequest request, const Configuration& configuration);
    static Result perform(HTTPRequest request);

    std::shared_ptr<URLSessionTask> get(const std::string& url, DataCompletion completion);
    std::shared_ptr<URLSessionTask> post(const std::string& url, std::string body, const std::string& contentType,
                                         DataCompletion completion);

    void cancelAll();

    struct State;

private:
    std::shared_ptr<State> state_;
};

}  // namespace net
