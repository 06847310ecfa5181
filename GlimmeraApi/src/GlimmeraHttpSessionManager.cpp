#include <curl/curl.h>
#include <GlimmeraApi/GlimmeraHttpSessionManager.h>
#include <GlimmeraApi/GlimmeraLogger.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "GlimmeraCertificates.h"
#include "GlimmeraWorkerPool.h"

namespace {

struct Transfer {
    GlimmeraHttpResponse response;
    std::string body;
    const std::atomic<bool>* cancelled = nullptr;
    const GlimmeraTransferLimits* limits = nullptr;
    std::string requestURL;
    std::string origin;  // scheme, host and port of the request
    std::FILE* bodyFile = nullptr;  // where a successful reply goes, when it streams to a file
    long status = 0;  // of the reply being read
    size_t headerBytes = 0;  // of the reply being read
    // Why a callback stopped the exchange; reported in place of curl's own write error.
    CURLcode stopCode = CURLE_OK;
    std::string stopReason;
    int fileError = 0;  // errno of a failed write to the body file

    size_t stop(CURLcode code, std::string reason)
    {
        stopCode = code;
        stopReason = std::move(reason);
        return 0;
    }
};

// "scheme://host:port" of an address, relative ones resolved against the base; nothing
// when it cannot be read.
std::optional<std::string> originOf(const std::string& address, const std::string& base = {})
{
    std::unique_ptr<CURLU, decltype(&curl_url_cleanup)> url(curl_url(), curl_url_cleanup);
    if (!url) return std::nullopt;
    if (!base.empty() && curl_url_set(url.get(), CURLUPART_URL, base.c_str(), 0) != CURLUE_OK) return std::nullopt;
    if (curl_url_set(url.get(), CURLUPART_URL, address.c_str(), 0) != CURLUE_OK) return std::nullopt;
    std::string origin;
    for (const auto part : {CURLUPART_SCHEME, CURLUPART_HOST, CURLUPART_PORT}) {
        char* text = nullptr;
        if (curl_url_get(url.get(), part, &text, CURLU_DEFAULT_PORT) != CURLUE_OK) return std::nullopt;
        std::string piece(text);
        curl_free(text);
        std::transform(piece.begin(), piece.end(), piece.begin(), [](unsigned char c) { return std::tolower(c); });
        origin += (part == CURLUPART_SCHEME ? "" : part == CURLUPART_HOST ? "://" : ":") + piece;
    }
    return origin;
}

size_t writeBody(char* data, size_t size, size_t count, void* context)
{
    auto& transfer = *static_cast<Transfer*>(context);
    const size_t length = size * count;
    if (transfer.bodyFile && transfer.status >= 200 && transfer.status <= 299) {
        if (std::fwrite(data, 1, length, transfer.bodyFile) != length) {
            transfer.fileError = errno ? errno : EIO;
            return transfer.stop(CURLE_WRITE_ERROR, "The reply could not be written to its file");
        }
        return length;
    }
    if (transfer.body.size() + length > transfer.limits->maximumReplySize)
        return transfer.stop(CURLE_FILESIZE_EXCEEDED, "The reply is larger than " +
                                                          std::to_string(transfer.limits->maximumReplySize) + " bytes");
    transfer.body.append(data, length);
    return length;
}

bool isLocation(const std::string& name)
{
    const GlimmeraCaseInsensitiveLess less;
    return !less(name, "Location") && !less("Location", name);
}

size_t readHeader(char* data, size_t size, size_t count, void* context)
{
    auto& transfer = *static_cast<Transfer*>(context);
    auto& response = transfer.response;
    const size_t length = size * count;
    std::string line(data, length);
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
    if (line.rfind("HTTP/", 0) == 0) {
        response.headers.clear();  // a new reply after a redirect or an interim status
        transfer.headerBytes = 0;
        const auto space = line.find(' ');
        transfer.status = space == std::string::npos ? 0 : std::strtol(line.c_str() + space + 1, nullptr, 10);
    }
    transfer.headerBytes += length;
    if (length > transfer.limits->maximumHeaderLine || transfer.headerBytes > transfer.limits->maximumHeaderTotal)
        return transfer.stop(CURLE_RECV_ERROR, "The reply's header is too long");
    if (const auto colon = line.find(':'); colon != std::string::npos && line.rfind("HTTP/", 0) != 0) {
        std::string value = line.substr(colon + 1);
        value.erase(0, value.find_first_not_of(" \t"));
        const std::string name = line.substr(0, colon);
        // A redirect is followed only to the host and port asked: the request's headers may
        // carry credentials meant for the device alone.
        if (transfer.status >= 300 && transfer.status <= 399 && isLocation(name) &&
            originOf(value, transfer.requestURL) != transfer.origin)
            return transfer.stop(CURLE_TOO_MANY_REDIRECTS,
                                 "The reply redirects to another host: " + GlimmeraRedactSecrets(value));
        response.headers[name] = value;
    }
    return length;
}

int progress(void* context, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
    return static_cast<Transfer*>(context)->cancelled->load() ? 1 : 0;
}

uint64_t nextTaskIdentifier()
{
    static std::atomic<uint64_t> next{1};
    return next++;
}

void initialiseCurl()
{
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// Applies the certificate policy; false (with the reason) when it cannot be honoured.
bool applySecurityPolicy(CURL* curl, const GlimmeraSecurityPolicy* policy, std::string& why, std::string& anchors)
{
    const bool allowInvalid = policy && policy->allowInvalidCertificates();
    const bool validateName = !policy || policy->validatesDomainName();
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, allowInvalid ? 0L : 1L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, !allowInvalid && validateName ? 2L : 0L);
    if (!policy || policy->pinningMode() == GlimmeraSSLPinningMode::None) return true;

    std::string pins;
    for (const auto& bytes : policy->pinnedCertificates()) {
        if (const auto certificate = glimmera_detail::ReadPinnedCertificate(bytes)) {
            anchors += certificate->pem;
            pins += (pins.empty() ? "" : ";") + certificate->publicKeyPin;
        }
    }
    if (pins.empty()) {
        why = "No pinned certificate could be read";
        return false;
    }
    // The pinned certificates are the only trust anchors, and the server must present one of
    // their keys, whether or not invalid certificates are allowed.
    curl_blob blob{anchors.data(), anchors.size(), CURL_BLOB_NOCOPY};
    curl_easy_setopt(curl, CURLOPT_CAINFO_BLOB, &blob);
    curl_easy_setopt(curl, CURLOPT_PINNEDPUBLICKEY, pins.c_str());
    return true;
}

}  // namespace

GlimmeraHttpTask::GlimmeraHttpTask(uint64_t identifier, GlimmeraHttpRequest request,
                                   std::shared_ptr<const GlimmeraSecurityPolicy> policy,
                                   GlimmeraDataTaskCompletion completion, GlimmeraTransferLimits limits,
                                   std::optional<std::filesystem::path> bodyFile)
    : identifier_(identifier),
      request_(std::move(request)),
      policy_(std::move(policy)),
      limits_(limits),
      bodyFile_(std::move(bodyFile)),
      completion_(std::move(completion))
{}

void GlimmeraHttpTask::resume()
{
    State expected = State::Suspended;
    if (!state_.compare_exchange_strong(expected, State::Running)) return;
    glimmera_detail::PostToWorkerPool([self = shared_from_this()] { self->run(); });
}

void GlimmeraHttpTask::cancel()
{
    cancelled_.store(true);
    State expected = State::Suspended;
    if (state_.compare_exchange_strong(expected, State::Running)) {
        glimmera_detail::PostToWorkerPool([self = shared_from_this()] { self->run(); });
    }
}

void GlimmeraHttpTask::finish(const GlimmeraHttpResponse* response, const GlimmeraBytes* body,
                              const GlimmeraError* error)
{
    GlimmeraDataTaskCompletion completion;
    {
        std::lock_guard guard(completionLock_);
        completion = std::move(completion_);
        completion_ = nullptr;
    }
    state_.store(State::Completed);
    if (completion) completion(response, body, error);
}

void GlimmeraHttpTask::run()
{
    const auto failure = [this](int64_t code, const std::string& message) {
        GlimmeraError error{GlimmeraURLErrorDomain, code, message, nlohmann::json::object()};
        error.userInfo[GlimmeraFailingURLKey] = GlimmeraRedactSecrets(request_.url);
        finish(nullptr, nullptr, &error);
    };
    // A body file that cannot be made or written: a file error with the errno.
    const auto fileFailure = [this](int number) {
        GlimmeraError error{GlimmeraFileErrorDomain, number,
                            "The downloaded file could not be stored: " + std::string(std::strerror(number)),
                            nlohmann::json::object()};
        error.userInfo["GlimmeraFilePath"] = bodyFile_ ? bodyFile_->string() : std::string();
        finish(nullptr, nullptr, &error);
    };
    if (cancelled_.load()) return failure(CURLE_ABORTED_BY_CALLBACK, "The request was cancelled");

    initialiseCurl();
    std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl(curl_easy_init(), curl_easy_cleanup);
    if (!curl) return failure(CURLE_FAILED_INIT, "The transfer could not be set up");
    CURL* handle = curl.get();
    Transfer transfer;
    transfer.cancelled = &cancelled_;
    transfer.limits = &limits_;
    transfer.requestURL = request_.url;
    transfer.origin = originOf(request_.url).value_or("");
    char errorBuffer[CURL_ERROR_SIZE] = {0};
    std::unique_ptr<std::FILE, decltype(&std::fclose)> bodyFile(nullptr, std::fclose);
    if (bodyFile_) {
        bodyFile.reset(std::fopen(bodyFile_->c_str(), "wb"));
        if (!bodyFile) return fileFailure(errno ? errno : EIO);
        transfer.bodyFile = bodyFile.get();
    }

    curl_easy_setopt(handle, CURLOPT_URL, request_.url.c_str());
    curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(handle, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(handle, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(handle, CURLOPT_MAXREDIRS, 5L);
    curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(handle, CURLOPT_ERRORBUFFER, errorBuffer);
    curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, writeBody);
    curl_easy_setopt(handle, CURLOPT_WRITEDATA, &transfer);
    curl_easy_setopt(handle, CURLOPT_HEADERFUNCTION, readHeader);
    curl_easy_setopt(handle, CURLOPT_HEADERDATA, &transfer);
    curl_easy_setopt(handle, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(handle, CURLOPT_XFERINFOFUNCTION, progress);
    curl_easy_setopt(handle, CURLOPT_XFERINFODATA, &transfer);
    // The request's time-out is a deadline for the whole exchange (connecting, sending, every
    // byte of the reply): a peer that trickles bytes cannot hold it longer. The session's own
    // deadline bounds requests that set none.
    double deadline = limits_.deadline > 0 ? limits_.deadline : 0;
    if (request_.timeoutInterval > 0) {
        deadline = deadline > 0 ? std::min(deadline, request_.timeoutInterval) : request_.timeoutInterval;
        curl_easy_setopt(handle, CURLOPT_CONNECTTIMEOUT_MS,
                         static_cast<long>(std::ceil(request_.timeoutInterval * 1000)));
    }
    if (deadline > 0) curl_easy_setopt(handle, CURLOPT_TIMEOUT_MS, static_cast<long>(std::ceil(deadline * 1000)));

    if (request_.method == "HEAD") {
        curl_easy_setopt(handle, CURLOPT_NOBODY, 1L);
    } else if (request_.method != "GET" || request_.body) {
        // The body must outlive the transfer: it belongs to the task's own request.
        static const std::string kNoBody;
        const std::string& body = request_.body ? *request_.body : kNoBody;
        curl_easy_setopt(handle, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
        curl_easy_setopt(handle, CURLOPT_POSTFIELDS, body.data());
        if (request_.method != "POST") curl_easy_setopt(handle, CURLOPT_CUSTOMREQUEST, request_.method.c_str());
    }

    curl_slist* headers = nullptr;
    for (const auto& [name, value] : request_.headers)
        headers = curl_slist_append(headers, (value.empty() ? name + ";" : name + ": " + value).c_str());
    if (!request_.headers.count("Content-Type")) headers = curl_slist_append(headers, "Content-Type:");
    headers = curl_slist_append(headers, "Expect:");
    std::unique_ptr<curl_slist, decltype(&curl_slist_free_all)> headerList(headers, curl_slist_free_all);
    curl_easy_setopt(handle, CURLOPT_HTTPHEADER, headers);

    std::string why, anchors;
    if (!applySecurityPolicy(handle, policy_.get(), why, anchors)) return failure(CURLE_SSL_CACERT_BADFILE, why);

    const CURLcode code = curl_easy_perform(handle);
    if (bodyFile && std::fclose(bodyFile.release()) != 0 && !transfer.fileError)
        transfer.fileError = errno ? errno : EIO;
    if (transfer.fileError) return fileFailure(transfer.fileError);
    if (transfer.stopCode != CURLE_OK) return failure(transfer.stopCode, transfer.stopReason);
    if (code != CURLE_OK) {
        if (code == CURLE_ABORTED_BY_CALLBACK) return failure(code, "The request was cancelled");
        std::string message = curl_easy_strerror(code);
        if (errorBuffer[0]) message += std::string(": ") + errorBuffer;
        return failure(code, message);
    }
    long status = 0;
    curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &status);
    char* effective = nullptr;
    curl_easy_getinfo(handle, CURLINFO_EFFECTIVE_URL, &effective);
    transfer.response.statusCode = status;
    transfer.response.url = effective ? effective : request_.url;
    GlimmeraBytes body{std::move(transfer.body)};
    if (status < 200 || status > 299) {
        GlimmeraError error{GlimmeraHTTPResponseErrorDomain, status,
                            "Request failed with HTTP status " + std::to_string(status), nlohmann::json::object()};
        error.userInfo[GlimmeraHTTPStatusCodeKey] = status;
        error.userInfo[GlimmeraFailingURLKey] = GlimmeraRedactSecrets(request_.url);
        return finish(&transfer.response, &body, &error);
    }
    finish(&transfer.response, &body, nullptr);
}

GlimmeraHttpSessionManager::GlimmeraHttpSessionManager(const std::string& baseURL)
    : baseURL_(baseURL), securityPolicy_(GlimmeraSecurityPolicy::policyWithPinningMode(GlimmeraSSLPinningMode::None))
{
    if (!baseURL_.empty() && baseURL_.back() != '/') baseURL_ += '/';
}

GlimmeraHttpTaskPtr GlimmeraHttpSessionManager::dataTaskWithRequest_completionHandler(
    const GlimmeraHttpRequest& request, GlimmeraDataTaskCompletion completion)
{
    return std::make_shared<GlimmeraHttpTask>(nextTaskIdentifier(), request, securityPolicy_, std::move(completion),
                                              transferLimits_);
}

GlimmeraHttpTaskPtr GlimmeraHttpSessionManager::downloadTaskWithRequest_toFile_completionHandler(
    const GlimmeraHttpRequest& request, const std::filesystem::path& file, GlimmeraDataTaskCompletion completion)
{
    return std::make_shared<GlimmeraHttpTask>(nextTaskIdentifier(), request, securityPolicy_, std::move(completion),
                                              transferLimits_, file);
}

namespace {

// Removes "." and ".." segments from a path (RFC 3986, section 5.2.4).
std::string removeDotSegments(const std::string& path)
{
    std::vector<std::string> out;
    size_t start = 0;
    const bool absolute = !path.empty() && path[0] == '/';
    if (absolute) start = 1;
    bool trailingSlash = false;
    while (start <= path.size()) {
        const size_t end = std::min(path.find('/', start), path.size());
        const std::string segment = path.substr(start, end - start);
        trailingSlash = segment == "." || segment == "..";
        if (segment == "..") {
            if (!out.empty()) out.pop_back();
        } else if (segment != ".") {
            out.push_back(segment);
        }
        start = end + 1;
    }
    std::string joined = absolute ? "/" : "";
    for (size_t i = 0; i < out.size(); ++i) joined += (i ? "/" : "") + out[i];
    if (trailingSlash) joined += "/";
    return joined;
}

}  // namespace

std::string GlimmeraHttpSessionManager::absoluteURLString(const std::string& relative) const
{
    const size_t schemeEnd = relative.find(':');
    const size_t firstDelimiter = relative.find_first_of("/?#");
    if (schemeEnd != std::string::npos && schemeEnd < firstDelimiter) return relative;  // already absolute

    const size_t authorityStart = baseURL_.find("//");
    const size_t pathStart = authorityStart == std::string::npos ? 0 : baseURL_.find('/', authorityStart + 2);
    const std::string origin = baseURL_.substr(0, pathStart == std::string::npos ? baseURL_.size() : pathStart);
    if (relative.rfind("//", 0) == 0) return baseURL_.substr(0, baseURL_.find(':') + 1) + relative;

    std::string pathPart = relative, rest;
    if (const size_t cut = relative.find_first_of("?#"); cut != std::string::npos) {
        pathPart = relative.substr(0, cut);
        rest = relative.substr(cut);
    }
    std::string merged;
    if (!pathPart.empty() && pathPart[0] == '/') {
        merged = pathPart;
    } else {
        const std::string basePath = pathStart == std::string::npos ? "/" : baseURL_.substr(pathStart);
        const std::string directory = basePath.substr(0, basePath.rfind('/') + 1);
        merged = pathPart.empty() ? basePath : directory + pathPart;
    }
    return origin + removeDotSegments(merged) + rest;
}

std::shared_ptr<GlimmeraSecurityPolicy> GlimmeraSecurityPolicy::policyWithPinningMode(GlimmeraSSLPinningMode mode)
{
    auto policy = std::make_shared<GlimmeraSecurityPolicy>();
    policy->pinningMode_ = mode;
    return policy;
}
