/*
 * Runs HTTP requests through libcurl, either on a session's worker thread or blocking on the
 * caller's. A task call wraps its request in a Transfer, queues it under the mutex and wakes the
 * worker, which alone drives the curl multi handle. Curl's callbacks store the reply, enforce the
 * bounds and record in flags why they aborted; ErrorFor later turns flags and curl code into one
 * error. finish then settles the file, frees the curl handle and posts the completion to the
 * delivery loop. The blocking path shares the same setup, callbacks and error mapping but needs no
 * worker.
 */
#include "URLSession.h"

#include "URLError.h"

#include <RunLoop.h>

#include <curl/curl.h>

#include <cctype>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <list>
#include <mutex>
#include <strings.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace net {

// The session's side of a task's counters and flags.
struct TaskAccess {
    static void addReceived(URLSessionTask& task, int64_t bytes) { task.received_ += bytes; }
    static void setExpected(URLSessionTask& task, int64_t bytes) { task.expected_ = bytes; }
    static void markCancelled(URLSessionTask& task) { task.cancelled_ = true; }
    static void markFinished(URLSessionTask& task) { task.finished_ = true; }
};

namespace {

using Clock = std::chrono::steady_clock;

// In seconds, so a transfer posts at most about ten progress reports a second, however often curl
// calls back.
constexpr double kProgressInterval = 0.1;
// 65536 bytes, counted for each reply on its own, since ReadHeader empties the text at every
// status line.
constexpr size_t kMaxHeaderBytes = 64u << 10;

// Everything one request needs from queueing to delivery. Curl keeps this object's address for its
// callbacks, and pointers into the request body, so it must stay in place until the easy handle is
// cleaned up. The session's queues hold it by unique_ptr for that reason: moving the pointer
// leaves the object where it is.
struct Transfer {
    std::shared_ptr<URLSessionTask> task;
    HTTPRequest request;
    URLSession::DataCompletion dataCompletion;
    URLSession::DownloadCompletion downloadCompletion;
    URLSession::Progress progress;

    CURL* easy = nullptr;
    curl_slist* headerList = nullptr;
    HTTPResponse response;
    size_t limit = 0;  // 0: none
    bool tooLarge = false;
    bool stalled = false;  // no byte moved for longer than the request's time-out
    bool headerTooLong = false;
    long status = 0;  // of the reply whose headers arrive
    bool redirectRefused = false;

    // Downloads.
    std::string destinationPath;
    // Non-empty only while a temporary file still has to be renamed or removed; discard unlinks
    // whatever is named here.
    std::string temporaryPath;
    int fd = -1;
    bool writeFailed = false;

    Clock::time_point lastActivity;
    // Starting at -1 makes the first progress call differ from both, so it counts as activity even
    // when nothing has moved yet.
    int64_t lastDownloaded = -1, lastUploaded = -1;
    Clock::time_point lastProgressPost;
    // Set by enqueue. It stays null for a blocking request, which has no progress callback and so
    // never posts.
    fnd::RunLoop* loop = nullptr;

    bool isDownload() const { return !destinationPath.empty(); }
};

// Curl's body callback. Returning anything but the full length makes curl abort the transfer, so
// each refusal first sets the flag from which ErrorFor tells the reason.
size_t WriteBody(char* data, size_t size, size_t count, void* user)
{
    auto* transfer = static_cast<Transfer*>(user);
    const size_t length = size * count;
    transfer->lastActivity = Clock::now();
    // Checked before anything is stored, so the kept body never passes the limit: with a limit of
    // 1000 and 900 bytes received, a block of 200 is refused whole. This also covers replies that
    // announce no length, which CURLOPT_MAXFILESIZE_LARGE cannot stop beforehand.
    if (transfer->limit &&
        transfer->task->bytesReceived() + static_cast<int64_t>(length) > static_cast<int64_t>(transfer->limit)) {
        transfer->tooLarge = true;
        return 0;
    }
    if (transfer->isDownload()) {
        size_t written = 0;
        // write may take only part of the block or be interrupted by a signal; the loop continues
        // from the first byte not yet written.
        while (written < length) {
            const ssize_t n = ::write(transfer->fd, data + written, length - written);
            if (n < 0) {
                if (errno == EINTR) continue;
                transfer->writeFailed = true;
                return 0;
            }
            written += static_cast<size_t>(n);
        }
    } else {
        transfer->response.body.append(data, length);
    }
    // Counted only after the block is stored, so the task's count never includes refused data.
    TaskAccess::addReceived(*transfer->task, static_cast<int64_t>(length));
    return length;
}

// "scheme://host:port" of an absolute address (location) or of one relative to base, lower-case
// and with the scheme's default port; none when it cannot be read.
std::optional<std::string> OriginOf(const std::string& location, const std::string& base)
{
    std::unique_ptr<CURLU, decltype(&curl_url_cleanup)> url(curl_url(), curl_url_cleanup);
    // Setting the base first lets the second call resolve a relative location such as "/next"
    // against it; an absolute location replaces it entirely.
    if (!url || curl_url_set(url.get(), CURLUPART_URL, base.c_str(), 0) != CURLUE_OK ||
        curl_url_set(url.get(), CURLUPART_URL, location.c_str(), 0) != CURLUE_OK)
        return std::nullopt;
    std::string origin;
    for (const auto part : {CURLUPART_SCHEME, CURLUPART_HOST, CURLUPART_PORT}) {
        char* text = nullptr;
        // CURLU_DEFAULT_PORT fills in the scheme's port, so an https address without a port
        // compares equal to one that spells out 443.
        if (curl_url_get(url.get(), part, &text, CURLU_DEFAULT_PORT) != CURLUE_OK) return std::nullopt;
        std::string piece(text);
        curl_free(text);
        for (char& c : piece) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        origin += (part == CURLUPART_SCHEME ? "" : part == CURLUPART_HOST ? "://" : ":") + piece;
    }
    return origin;
}

// Curl's header callback, called once for each header line, status lines and the closing blank
// line included. As in WriteBody, a short return aborts the transfer.
size_t ReadHeader(char* data, size_t size, size_t count, void* user)
{
    auto* transfer = static_cast<Transfer*>(user);
    const size_t length = size * count;
    transfer->lastActivity = Clock::now();
    std::string line(data, length);
    if (line.rfind("HTTP/", 0) == 0) {
        // A new reply (after a redirect or a 100 Continue): only the last one's headers count.
        transfer->response.headers.clear();
        transfer->response.headerText.clear();
        const auto space = line.find(' ');
        // Parses the number after the first space: "HTTP/1.1 302 Found" gives 302. The redirect
        // check below needs it before curl reports the final status.
        transfer->status = space == std::string::npos ? 0 : std::strtol(line.c_str() + space + 1, nullptr, 10);
    }
    // A reply whose header never ends is refused like a body past its bound.
    if (transfer->response.headerText.size() + length > kMaxHeaderBytes) {
        transfer->headerTooLong = true;
        return 0;
    }
    transfer->response.headerText.append(data, length);
    while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.pop_back();
    // A status line may contain a colon in its reason text, so it is kept out of the name and
    // value split.
    if (line.rfind("HTTP/", 0) == 0) return length;
    const auto colon = line.find(':');
    if (colon == std::string::npos) return length;
    std::string value = line.substr(colon + 1);
    const auto first = value.find_first_not_of(" \t");
    value = first == std::string::npos ? std::string() : value.substr(first);
    std::string name = line.substr(0, colon);
    // Only a 3xx reply is checked, because other replies, such as a 201, may carry a Location that
    // curl does not follow.
    if (transfer->request.sameOriginRedirectsOnly && transfer->status >= 300 && transfer->status <= 399 &&
        strcasecmp(name.c_str(), "Location") == 0) {
        // The redirect is checked before curl follows it; every hop so far stayed at the origin.
        const auto target = OriginOf(value, transfer->request.url);
        // An address that cannot be read counts as foreign, so the request fails instead of
        // following it.
        if (!target || target != OriginOf(transfer->request.url, transfer->request.url)) {
            transfer->redirectRefused = true;
            return 0;
        }
    }
    // Repeated headers stay as separate entries in order of arrival.
    transfer->response.headers.emplace_back(std::move(name), value);
    return length;
}

// Curl calls this regularly during a transfer, even when no data moves, which makes it the place
// to notice cancellation and stalls. A non-zero return aborts the transfer. The blocking path
// depends on it for its idle time-out, having no worker loop to watch the clock.
int ReportProgress(void* user, curl_off_t downloadTotal, curl_off_t downloaded, curl_off_t, curl_off_t uploaded)
{
    auto* transfer = static_cast<Transfer*>(user);
    if (transfer->task->isCancelled()) return 1;
    // Only a changed count renews the activity time; renewing it on every call would keep a dead
    // connection from ever timing out.
    if (downloaded != transfer->lastDownloaded || uploaded != transfer->lastUploaded) {
        transfer->lastDownloaded = downloaded;
        transfer->lastUploaded = uploaded;
        transfer->lastActivity = Clock::now();
    }
    if (transfer->request.timeout > 0 &&
        Clock::now() - transfer->lastActivity > std::chrono::duration<double>(transfer->request.timeout)) {
        transfer->stalled = true;
        return 1;
    }
    // Curl reports a total of 0 when the length is unknown; callers get -1 instead.
    const int64_t expected = downloadTotal > 0 ? downloadTotal : -1;
    TaskAccess::setExpected(*transfer->task, expected);
    if (transfer->progress && downloaded > 0 &&
        Clock::now() - transfer->lastProgressPost >= std::chrono::duration<double>(kProgressInterval)) {
        transfer->lastProgressPost = Clock::now();
        // The closure copies the callback and the task because it may run after the Transfer is
        // gone. Cancellation is tested again on the loop, so a report already queued is dropped
        // once the task is cancelled.
        transfer->loop->post([progress = transfer->progress, task = transfer->task, received = downloaded, expected] {
            if (!task->isCancelled()) progress(received, expected);
        });
    }
    return 0;
}

// The status is added only when it is known, so callers must store statusCode in the response
// before asking for an error.
fnd::Error MakeError(long code, const std::string& message, const Transfer& transfer)
{
    fnd::Error error{URLError::kDomain, code, message, {{"url", transfer.request.url}}};
    if (transfer.response.statusCode) error.userInfo["status"] = transfer.response.statusCode;
    return error;
}

// The error of a finished transfer, or none.
std::optional<fnd::Error> ErrorFor(CURLcode code, const Transfer& transfer, const char* detail)
{
    const std::string text = detail && *detail ? detail : curl_easy_strerror(code);
    // The flags come before the curl code: an abort from a callback reaches us only as a general
    // write or callback error, which would end as kUnknown below. Cancellation is tested first and
    // so wins over a reason recorded at the same time.
    if (transfer.task->isCancelled()) return MakeError(URLError::kCancelled, "cancelled", transfer);
    if (transfer.stalled) return MakeError(URLError::kTimedOut, "timed out", transfer);
    if (transfer.tooLarge || code == CURLE_FILESIZE_EXCEEDED)
        return MakeError(URLError::kDataLengthExceedsMaximum,
                         "reply larger than " + std::to_string(transfer.limit) + " bytes", transfer);
    if (transfer.headerTooLong)
        return MakeError(URLError::kDataLengthExceedsMaximum,
                         "reply header longer than " + std::to_string(kMaxHeaderBytes) + " bytes", transfer);
    if (transfer.redirectRefused)
        return MakeError(URLError::kHTTPTooManyRedirects, "the reply redirects to another origin", transfer);
    if (transfer.writeFailed) return MakeError(URLError::kCannotWriteToFile, "cannot write the download", transfer);
    switch (code) {
    case CURLE_OK: break;
    // Reached through the connect limit or the limit on the whole transfer; a transfer without
    // activity is reported by the stalled flag instead.
    case CURLE_OPERATION_TIMEDOUT: return MakeError(URLError::kTimedOut, "timed out", transfer);
    case CURLE_COULDNT_RESOLVE_HOST: return MakeError(URLError::kCannotFindHost, text, transfer);
    case CURLE_COULDNT_CONNECT: return MakeError(URLError::kCannotConnectToHost, text, transfer);
    case CURLE_TOO_MANY_REDIRECTS: return MakeError(URLError::kHTTPTooManyRedirects, text, transfer);
    case CURLE_PEER_FAILED_VERIFICATION: return MakeError(URLError::kServerCertificateUntrusted, text, transfer);
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_CACERT_BADFILE: return MakeError(URLError::kSecureConnectionFailed, text, transfer);
    case CURLE_UNSUPPORTED_PROTOCOL: return MakeError(URLError::kUnsupportedURL, text, transfer);
    case CURLE_URL_MALFORMAT: return MakeError(URLError::kBadURL, text, transfer);
    case CURLE_GOT_NOTHING:
    case CURLE_WEIRD_SERVER_REPLY: return MakeError(URLError::kBadServerResponse, text, transfer);
    case CURLE_RECV_ERROR:
    case CURLE_SEND_ERROR:
    case CURLE_PARTIAL_FILE: return MakeError(URLError::kNetworkConnectionLost, text, transfer);
    default: return MakeError(URLError::kUnknown, text, transfer);
    }
    // Reached only when the transfer itself succeeded. The response is still delivered beside this
    // error, so callers can read the body of a 404.
    if (transfer.response.statusCode >= 400) {
        fnd::Error error{URLError::kHTTPDomain,
                         transfer.response.statusCode,
                         "HTTP status " + std::to_string(transfer.response.statusCode),
                         {{"url", transfer.request.url}, {"status", transfer.response.statusCode}}};
        return error;
    }
    return std::nullopt;
}

// Sets every option of one transfer on its handle: the request, the bounds and the callbacks.
void ConfigureEasy(CURL* easy, Transfer& transfer, const URLSession::Configuration& configuration)
{
    const HTTPRequest& request = transfer.request;
    transfer.easy = easy;
    // The same address goes to all three callbacks below as their user data.
    curl_easy_setopt(easy, CURLOPT_PRIVATE, &transfer);
    curl_easy_setopt(easy, CURLOPT_URL, request.url.c_str());
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    // Judged by the scheme of the address asked. With redirects held to https, curl fails a
    // redirect to http as an unsupported protocol, which ErrorFor reports as kUnsupportedURL.
    const bool secure = strncasecmp(request.url.c_str(), "https:", 6) == 0;
    curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, request.noLessSafeRedirects && secure ? "https" : "http,https");
    // With no redirects allowed, a 3xx reply becomes the final response and, being below 400, is
    // no error.
    curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, request.maxRedirects > 0 ? 1L : 0L);
    curl_easy_setopt(easy, CURLOPT_MAXREDIRS, static_cast<long>(request.maxRedirects));
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
    // The value 2 demands that the certificate match the host name.
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!configuration.caBundlePath.empty()) curl_easy_setopt(easy, CURLOPT_CAINFO, configuration.caBundlePath.c_str());
    // Curl must not use signals for its time-outs here, because transfers run in a process with
    // several threads.
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_USERAGENT, configuration.userAgent.c_str());
    curl_easy_setopt(easy, CURLOPT_ACCEPT_ENCODING, "");
    const long timeoutMs = static_cast<long>(request.timeout * 1000.0);
    // Bounds only the connecting phase: 1.5 seconds becomes 1500 ms. With 0 nothing is set and
    // curl's own default applies. Idle time after connecting is watched through lastActivity.
    if (timeoutMs > 0) curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, timeoutMs);
    if (request.resourceTimeout > 0)
        curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, static_cast<long>(request.resourceTimeout * 1000.0));
    // Lets curl refuse a reply at once when its announced length is over the limit, before any
    // body arrives.
    if (transfer.limit) curl_easy_setopt(easy, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(transfer.limit));
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, WriteBody);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, &transfer);
    curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, ReadHeader);
    curl_easy_setopt(easy, CURLOPT_HEADERDATA, &transfer);
    curl_easy_setopt(easy, CURLOPT_XFERINFOFUNCTION, ReportProgress);
    curl_easy_setopt(easy, CURLOPT_XFERINFODATA, &transfer);
    // Curl calls the progress function only with this switched off, and cancelling and stall
    // detection depend on it.
    curl_easy_setopt(easy, CURLOPT_NOPROGRESS, 0L);

    if (request.method == "GET") {
        curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L);
    } else if (request.method == "HEAD") {
        // Without NOBODY curl would wait for a body that a reply to HEAD does not have.
        curl_easy_setopt(easy, CURLOPT_NOBODY, 1L);
    } else {
        if (request.method == "POST")
            curl_easy_setopt(easy, CURLOPT_POST, 1L);
        else
            curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, request.method.c_str());
        // The explicit size lets a body contain zero bytes. Curl does not copy POSTFIELDS, so
        // request.body must stay unchanged until the transfer ends. For methods such as PUT, these
        // options make curl send the body while CUSTOMREQUEST replaces the verb.
        curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body.size()));
        curl_easy_setopt(easy, CURLOPT_POSTFIELDS, request.body.data());
    }
    for (const auto& [name, value] : request.headers)
        transfer.headerList = curl_slist_append(transfer.headerList, (name + ": " + value).c_str());
    // curl would otherwise wait for "100 Continue" before sending a larger body.
    transfer.headerList = curl_slist_append(transfer.headerList, "Expect:");
    // Curl refers to the list without copying it, so it is freed only after the easy handle.
    curl_easy_setopt(easy, CURLOPT_HTTPHEADER, transfer.headerList);
    // Both clocks start here: a transfer is not stalled from the outset, and the first progress
    // report comes no sooner than one interval later.
    transfer.lastActivity = Clock::now();
    transfer.lastProgressPost = Clock::now();
}

// Global initialisation must happen once in the process, while sessions and blocking requests may
// start on several threads; call_once makes the others wait until it is done.
void InitialiseCurl()
{
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// Used for error text: "/tmp/a" gives "/tmp", "/a" gives "/", and a bare "a" gives ".".
std::string ParentOf(const std::string& path)
{
    const auto slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

}  // namespace

// Shared by the session's callers and its worker. Callers touch only the queue and flags under the
// mutex, the identifier counter and wake; the configuration is set before the worker starts and
// only read afterwards. Tasks refer to it weakly, so a task kept after its session does not keep
// the state alive.
struct URLSession::State {
    Configuration configuration;
    CURLM* multi = nullptr;
    std::thread thread;
    std::mutex mutex;  // guards incoming and stopping
    std::vector<std::unique_ptr<Transfer>> incoming;
    bool stopping = false;
    // Read and written under the mutex too, and reset by the worker once taken.
    bool cancelAll = false;
    std::atomic<uint64_t> nextIdentifier{1};

    std::list<std::unique_ptr<Transfer>> active;  // worker thread only

    // curl_multi_wakeup may be called from any thread and ends the worker's current or next poll
    // early.
    void wake() { curl_multi_wakeup(multi); }
    void run();
    bool begin(Transfer& transfer, std::optional<fnd::Error>& failure);
    void finish(std::unique_ptr<Transfer> transfer, std::optional<fnd::Error> error);
    std::shared_ptr<URLSessionTask> enqueue(std::unique_ptr<Transfer> transfer, HTTPRequest request,
                                            const std::shared_ptr<State>& self);
    void discard(Transfer& transfer);
};

// Opens the temporary file and hands the transfer to the multi handle. On false the caller must
// pass the transfer to finish, which cleans up whatever had been created by then.
bool URLSession::State::begin(Transfer& transfer, std::optional<fnd::Error>& failure)
{
    if (transfer.isDownload()) {
        // The file is made beside its destination so that the later rename stays within one file
        // system and replaces the target in one step. mkostemp writes the chosen name over the X's
        // in this string.
        transfer.temporaryPath = transfer.destinationPath + ".download-XXXXXX";
        transfer.fd = mkostemp(transfer.temporaryPath.data(), O_CLOEXEC);
        if (transfer.fd < 0) {
            // No file was made, so the name is cleared to keep discard from unlinking it.
            transfer.temporaryPath.clear();
            failure = MakeError(URLError::kCannotCreateFile,
                                "cannot create a file in " + ParentOf(transfer.destinationPath), transfer);
            return false;
        }
        // mkostemp creates files readable by their owner alone; the finished download gets
        // ordinary permissions.
        fchmod(transfer.fd, 0644);
    }
    CURL* easy = curl_easy_init();
    if (!easy) {
        failure = MakeError(URLError::kUnknown, "cannot start a transfer", transfer);
        return false;
    }
    ConfigureEasy(easy, transfer, configuration);
    curl_multi_add_handle(multi, easy);
    return true;
}

// Frees what a transfer still holds and resets each field, so calling it again does nothing. The
// easy handle must leave the multi handle before its cleanup, and the header list goes after the
// handle that refers to it.
void URLSession::State::discard(Transfer& transfer)
{
    if (transfer.easy) {
        curl_multi_remove_handle(multi, transfer.easy);
        curl_easy_cleanup(transfer.easy);
        transfer.easy = nullptr;
    }
    if (transfer.headerList) {
        curl_slist_free_all(transfer.headerList);
        transfer.headerList = nullptr;
    }
    if (transfer.fd >= 0) {
        close(transfer.fd);
        transfer.fd = -1;
    }
    if (!transfer.temporaryPath.empty()) {
        unlink(transfer.temporaryPath.c_str());
        transfer.temporaryPath.clear();
    }
}

// The one exit for queued transfers, successful or not, while the session runs; it takes ownership
// and is called on the worker. A null easy handle or an unopened file is fine, as after a failed
// begin.
void URLSession::State::finish(std::unique_ptr<Transfer> transfer, std::optional<fnd::Error> error)
{
    if (transfer->easy) {
        char* effective = nullptr;
        curl_easy_getinfo(transfer->easy, CURLINFO_EFFECTIVE_URL, &effective);
        // The string belongs to the easy handle, so it is copied before discard frees that.
        if (effective) transfer->response.url = effective;
    }
    std::string file;
    if (transfer->isDownload() && transfer->fd >= 0) {
        // Closed before the rename because close can still report a failed write; a file with such
        // an error must not replace the destination.
        const bool closed = close(transfer->fd) == 0;
        transfer->fd = -1;
        if (!error && !closed) error = MakeError(URLError::kCannotWriteToFile, "cannot write the download", *transfer);
        if (!error) {
            if (rename(transfer->temporaryPath.c_str(), transfer->destinationPath.c_str()) == 0) {
                // Clearing the name tells discard that the file is now the result and must stay.
                transfer->temporaryPath.clear();
                file = transfer->destinationPath;
            } else {
                error =
                    MakeError(URLError::kCannotWriteToFile,
                              std::string("cannot move the download into place: ") + std::strerror(errno), *transfer);
            }
        }
    }
    discard(*transfer);  // removes the temporary file of a failed download
    TaskAccess::markFinished(*transfer->task);
    // The closure owns the transfer, so response and error live until the completion returns; the
    // error pointer is valid only during that call. Sharing the ownership also keeps the closure
    // copyable. For a failed download the file argument is empty.
    auto deliver = [transfer = std::shared_ptr<Transfer>(std::move(transfer)), error = std::move(error), file] {
        const fnd::Error* reported = error ? &*error : nullptr;
        if (transfer->dataCompletion) transfer->dataCompletion(transfer->response, reported);
        if (transfer->downloadCompletion) transfer->downloadCompletion(transfer->response, file, reported);
    };
    fnd::RunLoop* loop = configuration.deliveryLoop ? configuration.deliveryLoop : &fnd::RunLoop::main();
    loop->post(std::move(deliver));
}

// The worker's loop: take new transfers, let curl work, finish those that are done, drop cancelled
// or stalled ones, then sleep until something happens. Only this thread uses the active list, so
// that needs no lock.
void URLSession::State::run()
{
    for (;;) {
        std::vector<std::unique_ptr<Transfer>> arrived;
        bool cancelEverything;
        {
            std::lock_guard lock(mutex);
            if (stopping) break;
            // Swapping keeps the lock short; starting and finishing transfers happens without it,
            // so callers are not held up by file or curl work.
            arrived.swap(incoming);
            cancelEverything = cancelAll;
            cancelAll = false;
        }
        for (auto& transfer : arrived) {
            std::optional<fnd::Error> failure;
            // Cancelled while still queued: it is finished without creating a file or a
            // connection.
            if (transfer->task->isCancelled()) {
                auto error = MakeError(URLError::kCancelled, "cancelled", *transfer);
                finish(std::move(transfer), std::move(error));
                continue;
            }
            if (!begin(*transfer, failure)) {
                finish(std::move(transfer), failure);
                continue;
            }
            active.push_back(std::move(transfer));
        }
        if (cancelEverything)
            for (auto& transfer : active) TaskAccess::markCancelled(*transfer->task);

        int running = 0;
        curl_multi_perform(multi, &running);
        int queued = 0;
        while (CURLMsg* message = curl_multi_info_read(multi, &queued)) {
            if (message->msg != CURLMSG_DONE) continue;
            for (auto it = active.begin(); it != active.end(); ++it) {
                if ((*it)->easy != message->easy_handle) continue;
                auto transfer = std::move(*it);
                active.erase(it);
                // Stored first because ErrorFor reads the status from the response.
                curl_easy_getinfo(transfer->easy, CURLINFO_RESPONSE_CODE, &transfer->response.statusCode);
                // The message is read before finish, since curl's message does not outlive the
                // removal of its handle.
                auto error = ErrorFor(message->data.result, *transfer, nullptr);
                finish(std::move(transfer), std::move(error));
                // The iterator became invalid with the erase, so the search must end here.
                break;
            }
        }
        // Cancelled transfers and transfers with no byte moving for longer than their time-out.
        const auto now = Clock::now();
        for (auto it = active.begin(); it != active.end();) {
            Transfer& transfer = **it;
            const bool cancelled = transfer.task->isCancelled();
            // Repeats ReportProgress's tests so that a time-out or cancellation also ends a
            // transfer while curl is not calling back.
            const bool stalled = transfer.request.timeout > 0 &&
                                 now - transfer.lastActivity > std::chrono::duration<double>(transfer.request.timeout);
            if (!cancelled && !stalled) {
                ++it;
                continue;
            }
            auto owned = std::move(*it);
            it = active.erase(it);
            curl_easy_getinfo(owned->easy, CURLINFO_RESPONSE_CODE, &owned->response.statusCode);
            auto error = cancelled ? MakeError(URLError::kCancelled, "cancelled", *owned)
                                   : MakeError(URLError::kTimedOut, "timed out", *owned);
            finish(std::move(owned), std::move(error));
        }
        // While transfers are active the wait is at most 50 ms, which bounds how late a stall is
        // noticed; an idle worker sleeps up to a second. Socket activity or wake ends either wait
        // sooner.
        curl_multi_poll(multi, nullptr, 0, active.empty() ? 1000 : 50, nullptr);
    }
    // When the session ends, remaining transfers are released without running their completions.
    // This happens before the destructor cleans up the multi handle, which the easy handles must
    // have left by then.
    for (auto& transfer : active) discard(*transfer);
    active.clear();
    std::lock_guard lock(mutex);
    for (auto& transfer : incoming) discard(*transfer);
    incoming.clear();
}

URLSession& URLSession::shared()
{
    static URLSession session;
    return session;
}

URLSession::URLSession() : URLSession(Configuration{}) {}

// The thread starts last, because run uses the configuration and the multi handle at once. A
// delivery loop given in the configuration is kept as a plain pointer, so it must outlive the
// session's use of it.
URLSession::URLSession(Configuration configuration) : state_(std::make_shared<State>())
{
    InitialiseCurl();
    fnd::RunLoop::main();  // outlives the shared session, which may deliver to it until it goes
    state_->configuration = std::move(configuration);
    state_->multi = curl_multi_init();
    if (state_->configuration.maxConnectionsPerHost > 0)
        curl_multi_setopt(state_->multi, CURLMOPT_MAX_HOST_CONNECTIONS, state_->configuration.maxConnectionsPerHost);
    state_->thread = std::thread([state = state_.get()] { state->run(); });
}

// The order matters: the flag is set, wake ends a poll that could last a second, and join
// guarantees that the worker has stopped using the multi handle before it is cleaned up.
URLSession::~URLSession()
{
    {
        std::lock_guard lock(state_->mutex);
        state_->stopping = true;
    }
    state_->wake();
    state_->thread.join();
    curl_multi_cleanup(state_->multi);
}

std::shared_ptr<URLSessionTask> URLSession::State::enqueue(std::unique_ptr<Transfer> transfer, HTTPRequest request,
                                                           const std::shared_ptr<State>& self)
{
    transfer->loop = configuration.deliveryLoop ? configuration.deliveryLoop : &fnd::RunLoop::main();
    std::weak_ptr<State> weak = self;
    // The task is built from the request before the request is moved into the transfer. Its
    // callback holds the state weakly and does nothing once the state is gone.
    transfer->task = std::make_shared<URLSessionTask>(nextIdentifier++, request, [weak] {
        if (auto state = weak.lock()) state->wake();
    });
    transfer->request = std::move(request);
    // Copied now, because after the push the worker may finish and free the transfer at any
    // moment.
    auto task = transfer->task;
    {
        std::lock_guard lock(mutex);
        incoming.push_back(std::move(transfer));
    }
    wake();
    return task;
}

std::shared_ptr<URLSessionTask> URLSession::dataTask(HTTPRequest request, DataCompletion completion, Progress progress)
{
    auto transfer = std::make_unique<Transfer>();
    // Read before the request is moved away in the enqueue call.
    transfer->limit = request.maxResponseBytes.value_or(kDefaultMaxDataBytes);
    transfer->dataCompletion = std::move(completion);
    transfer->progress = std::move(progress);
    return state_->enqueue(std::move(transfer), std::move(request), state_);
}

std::shared_ptr<URLSessionTask> URLSession::downloadTask(HTTPRequest request, std::string destinationPath,
                                                         DownloadCompletion completion, Progress progress)
{
    auto transfer = std::make_unique<Transfer>();
    // Without a bound of its own a download gets 0, meaning no limit, as its data goes to disk and
    // not into memory.
    transfer->limit = request.maxResponseBytes.value_or(0);
    transfer->destinationPath = std::move(destinationPath);
    transfer->downloadCompletion = std::move(completion);
    transfer->progress = std::move(progress);
    return state_->enqueue(std::move(transfer), std::move(request), state_);
}

// Blocks the calling thread until the reply or an error is there. The transfer can live on the
// stack because its handle is cleaned up before the function returns. Its task has identifier 0,
// which no queued task starts with, and is not handed out.
URLSession::Result URLSession::perform(HTTPRequest request, const Configuration& configuration)
{
    InitialiseCurl();
    Transfer transfer;
    transfer.limit = request.maxResponseBytes.value_or(kDefaultMaxDataBytes);
    transfer.task = std::make_shared<URLSessionTask>(0, request, [] {});
    transfer.request = std::move(request);
    Result result;
    CURL* easy = curl_easy_init();
    if (!easy) {
        result.error = MakeError(URLError::kUnknown, "cannot start a transfer", transfer);
        return result;
    }
    ConfigureEasy(easy, transfer, configuration);
    // Curl writes its detailed message here, so the buffer must live as long as the handle;
    // ErrorFor prefers it to the general text for the code.
    char detail[CURL_ERROR_SIZE] = {};
    curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, detail);
    const CURLcode code = curl_easy_perform(easy);
    curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &transfer.response.statusCode);
    char* effective = nullptr;
    curl_easy_getinfo(easy, CURLINFO_EFFECTIVE_URL, &effective);
    if (effective) transfer.response.url = effective;
    // Made while the handle and the response are intact: the error needs the status, and the
    // response is moved out below.
    result.error = ErrorFor(code, transfer, detail);
    curl_easy_cleanup(easy);
    curl_slist_free_all(transfer.headerList);
    result.response = std::move(transfer.response);
    return result;
}

URLSession::Result URLSession::perform(HTTPRequest request) { return perform(std::move(request), Configuration{}); }

std::shared_ptr<URLSessionTask> URLSession::get(const std::string& url, DataCompletion completion)
{
    return dataTask(HTTPRequest("GET", url), std::move(completion));
}

// A convenience over dataTask, so the default memory limit and time-outs of HTTPRequest apply.
std::shared_ptr<URLSessionTask> URLSession::post(const std::string& url, std::string body,
                                                 const std::string& contentType, DataCompletion completion)
{
    HTTPRequest request("POST", url);
    request.body = std::move(body);
    request.header("Content-Type", contentType);
    return dataTask(std::move(request), std::move(completion));
}

// Queued transfers are marked here under the lock. Running ones belong to the worker, which marks
// them when it sees the flag; their completions then report kCancelled.
void URLSession::cancelAll()
{
    {
        std::lock_guard lock(state_->mutex);
        state_->cancelAll = true;
        for (auto& transfer : state_->incoming) TaskAccess::markCancelled(*transfer->task);
    }
    state_->wake();
}

}  // namespace net
