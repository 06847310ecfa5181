// The astrometry.net client: request building, the solve chain and the polling steps.
#include "Astrometry.h"

#include <DispatchQueue.h>
#include <ImageFiles.h>
#include <OutsideJSON.h>
#include <URLError.h>
#include <URLSession.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <random>

namespace {

using nlohmann::json;

// Process-wide settings, read afresh for each request, so a change during a solve affects its
// remaining steps. Endpoints are appended to the base URL without a separator, so it must end with
// a slash.
std::string gBaseURL = Astrometry::kDefaultBaseURL;
// Not owned: a session set here must outlive its use. Null selects the shared session.
net::URLSession* gSession = nullptr;
// When empty, each upload gets a random UUID as its boundary; a maker that returns a fixed text
// makes the body reproducible.
std::function<std::string()> gBoundaryMaker;

net::URLSession& Session() { return gSession ? *gSession : net::URLSession::shared(); }

// A version-4 UUID in upper-case hexadecimal with hyphens.
std::string RandomUUID()
{
    std::random_device device;
    uint8_t bytes[16];
    for (uint8_t& b : bytes) b = uint8_t(device());
    // Sets the high half of byte 6 to the version digit 4, so 0xAB becomes 0x4B.
    bytes[6] = uint8_t((bytes[6] & 0x0F) | 0x40);
    // Sets the top two bits to binary 10, the UUID variant, so 0xFF becomes 0xBF and the first
    // digit of this group is 8, 9, A or B.
    bytes[8] = uint8_t((bytes[8] & 0x3F) | 0x80);
    // 32 digits, 4 hyphens and the terminating zero make 37.
    char text[37];
    std::snprintf(text, sizeof text, "%02X%02X%02X%02X-%02X%02X-%02X%02X-%02X%02X-%02X%02X%02X%02X%02X%02X", bytes[0],
                  bytes[1], bytes[2], bytes[3], bytes[4], bytes[5], bytes[6], bytes[7], bytes[8], bytes[9], bytes[10],
                  bytes[11], bytes[12], bytes[13], bytes[14], bytes[15]);
    return text;
}

fnd::Error MakeError(const char* domain, long code, const char* message) { return fnd::Error{domain, code, message}; }

// Used for JSON that cannot be written as well as for replies that cannot be read; domain and code
// are the same, and only the detail text tells them apart.
fnd::Error ParseError(const std::string& what)
{
    return fnd::Error{Astrometry::kJSONDomain, 3840,
                      "The data couldn't be read because it isn't in the correct format.", json{{"detail", what}}};
}

// Compact JSON text, or the error when the value cannot be written (texts that are not UTF-8).
bool Serialise(const json& value, std::string* text, fnd::Error* error)
{
    try {
        *text = value.dump();
        return true;
    } catch (const json::exception& e) {
        *error = ParseError(e.what());
        return false;
    }
}

// A reply: a transport error (a status code is no error here), or the parsed body, or the parse
// error. Returns true with parsed set when the body is JSON.
bool ReadReply(const net::HTTPResponse& response, const fnd::Error* error, json* parsed, fnd::Error* failure)
{
    // Errors in the HTTP domain fall through to the parser, so a JSON body sent with an error
    // status is treated as an ordinary reply and judged by its contents.
    if (error && error->domain != net::URLError::kHTTPDomain) {
        *failure = *error;
        return false;
    }
    *parsed = fnd::parseOutsideJSON(response.body);
    // A parse failure shows up as a discarded value, so it has to be tested before the reply is
    // used.
    if (parsed->is_discarded()) {
        *failure = ParseError("reply is not JSON");
        return false;
    }
    return true;
}

// The decimal text of a service identifier; false for anything but a whole number, which never
// reaches a request path.
bool IdentifierText(const json& id, std::string* text)
{
    // Must come before the signed test, which nlohmann::json also answers with true for unsigned
    // numbers; values above the int64_t range would otherwise be converted wrongly.
    if (id.is_number_unsigned()) {
        *text = std::to_string(id.get<uint64_t>());
        return true;
    }
    if (id.is_number_integer()) {
        *text = std::to_string(id.get<int64_t>());
        return true;
    }
    if (id.is_number_float()) {
        const double v = id.get<double>();
        // Accepts 12345.0 as "12345" and refuses 12.5. Below 1e15 a double holds whole numbers
        // exactly, and the text of at most 15 digits and a sign fits the buffer.
        if (std::isfinite(v) && v == std::floor(v) && std::fabs(v) < 1e15) {
            char buffer[32];
            std::snprintf(buffer, sizeof buffer, "%.0f", v);
            *text = buffer;
            return true;
        }
    }
    // Strings end here too, even "123", as do null, arrays and objects.
    return false;
}

// One polling step: the request is sent again after the delay, with the count decreased, while an
// attempt fails (transport error, no JSON, or the step's own test) and the count is above 0.
struct Poll : std::enable_shared_from_this<Poll> {
    // Kept for the whole poll and passed by name, not moved, because a later attempt sends it
    // again.
    net::HTTPRequest request;
    double delay = 0;
    std::function<bool(const json&)> test;
    std::function<void(const json& reply)> succeed;
    // The last attempt's transport or parse error, or null with the last parsed reply.
    std::function<void(const fnd::Error* error, const json* reply)> fail;

    // The count is the number of repeats after the first request: attempt(10) sends at most 11
    // requests, attempt(0) exactly one.
    void attempt(int retries)
    {
        // The callbacks hold this pointer, which keeps the Poll alive between request, reply and
        // delay after the starting function has returned. It requires a Poll created through
        // make_shared.
        auto self = shared_from_this();
        Session().dataTask(request, [self, retries](const net::HTTPResponse& response, const fnd::Error* error) {
            json reply;
            fnd::Error failure;
            const bool parsed = ReadReply(response, error, &reply, &failure);
            // The reply is a local of this callback, so the pointers and references handed on are
            // valid only during the call; whoever needs the data later must copy it.
            if (parsed && self->test(reply)) return self->succeed(reply);
            // Tells the two ways of running out apart: a parsed reply that failed the test arrives
            // without an error, any other failure with the last attempt's error.
            if (retries <= 0) return parsed ? self->fail(nullptr, &reply) : self->fail(&failure, nullptr);
            // The delay starts when the reply has arrived, so attempts of one poll never overlap.
            fnd::DispatchQueue::main().after(self->delay, [self, retries] { self->attempt(retries - 1); });
        });
    }
};

}  // namespace

void Astrometry::setBaseURL(std::string base) { gBaseURL = std::move(base); }
const std::string& Astrometry::baseURL() { return gBaseURL; }
void Astrometry::setSession(net::URLSession* session) { gSession = session; }
void Astrometry::setBoundaryMaker(std::function<std::string()> maker) { gBoundaryMaker = std::move(maker); }

std::string Astrometry::astrometryNetURLWithService(const std::string& endpoint) { return gBaseURL + endpoint; }

net::HTTPRequest Astrometry::requestWithMethod_andEndpoint(const std::string& method, const std::string& endpoint)
{
    // Every request carries the session or the key: none follows a redirect to another server.
    net::HTTPRequest request(method, astrometryNetURLWithService(endpoint));
    request.sameOriginRedirectsOnly = true;
    return request;
}

// Builds two parts, the JSON first and then the picture. The boundary must not occur inside either
// of them and must be the one named in the Content-Type header.
std::string Astrometry::multipartBody(const std::string& boundary, const std::string& requestJSON,
                                      const std::string& jpeg)
{
    std::string body;
    body += "--" + boundary + "\r\n";
    // The empty line after the headers marks the start of the part's content.
    body += "Content-Disposition: form-data; name=\"request-json\"\r\n\r\n";
    body += requestJSON;
    body += "\r\n";
    body += "--" + boundary + "\r\n";
    body += "Content-Disposition: form-data; name=\"file\"; filename=\"image.jpg\"\r\n";
    body += "Content-Type: image/jpeg\r\n\r\n";
    // The picture is appended by length, so zero bytes in it do not cut it short.
    body += jpeg;
    body += "\r\n";
    // The two extra hyphens after the boundary mark the end of the whole body.
    body += "--" + boundary + "--\r\n";
    return body;
}

void Astrometry::loginToAstrometryNetWithApiKey_completion(const std::string& apiKey, SessionCompletion completion)
{
    std::string text;
    fnd::Error error;
    // On this path the completion runs before the function returns, and no request is sent.
    if (!Serialise(json{{"apikey", apiKey}}, &text, &error)) return completion(nullptr, &error);
    net::HTTPRequest request = requestWithMethod_andEndpoint("POST", "login");
    request.header("Content-Type", "application/x-www-form-urlencoded");
    request.body = "request-json=" + text;
    Session().dataTask(std::move(request), [completion](const net::HTTPResponse& response, const fnd::Error* error) {
        json reply;
        fnd::Error failure;
        if (!ReadReply(response, error, &reply, &failure)) return completion(nullptr, &failure);
        // The type is checked before the text is taken, so a reply with no session, or one that is
        // not a string, ends in error 101.
        if (reply.is_object() && reply.contains("session") && reply["session"].is_string()) {
            const std::string session = reply["session"].get<std::string>();
            return completion(&session, nullptr);
        }
        const fnd::Error missing = MakeError(kLoginDomain, 101, "Session key not found in response.");
        completion(nullptr, &missing);
    });
}

void Astrometry::uploadImageToAstrometryNet_params_withSessionKey_completion(const gfx::Bitmap& image,
                                                                             const nlohmann::json& params,
                                                                             const std::string& sessionKey,
                                                                             SubmissionCompletion completion)
{
    // A null image skips the encoder and gives an empty vector, so it shares the error below with
    // a picture that could not be encoded.
    const std::vector<uint8_t> jpeg = image.isNull() ? std::vector<uint8_t>() : gfx::encodeJPEG(image, 0.9);
    if (jpeg.empty()) {
        const fnd::Error error = MakeError(kUploaderDomain, 100, "Failed to convert UIImage to JPEG data.");
        return completion(nullptr, &error);
    }
    // Parameters that are not an object, null included, are replaced by an empty one, since
    // setting a key on another JSON type would throw.
    json request = params.is_object() ? params : json::object();
    // Written after the parameters are copied, so it replaces a "session" entry the caller may
    // have supplied.
    request["session"] = sessionKey;
    std::string text;
    fnd::Error error;
    if (!Serialise(request, &text, &error)) return completion(nullptr, &error);
    // Taken once and used for both header and body, which have to agree.
    const std::string boundary = gBoundaryMaker ? gBoundaryMaker() : RandomUUID();
    net::HTTPRequest upload = requestWithMethod_andEndpoint("POST", "upload");
    upload.header("Content-Type", "multipart/form-data; boundary=" + boundary);
    upload.body = multipartBody(boundary, text, std::string(jpeg.begin(), jpeg.end()));
    Session().dataTask(std::move(upload), [completion](const net::HTTPResponse& response, const fnd::Error* error) {
        json reply;
        fnd::Error failure;
        if (!ReadReply(response, error, &reply, &failure)) return completion(nullptr, &failure);
        if (reply.is_object() && reply.contains("subid") && !reply["subid"].is_null())
            return completion(&reply["subid"], nullptr);
        // A JSON reply without a usable subid gives neither result nor error, so the completion
        // must expect both pointers to be null.
        completion(nullptr, nullptr);
    });
}

void Astrometry::querySubmissionStatusWithSubId_retries_completion(const nlohmann::json& submissionId, int retries,
                                                                   JobsCompletion completion)
{
    std::string id;
    // An identifier that is not a whole number ends the step without a request, and without an
    // error.
    if (!IdentifierText(submissionId, &id)) return completion(nullptr, nullptr);
    auto poll = std::make_shared<Poll>();
    poll->request = requestWithMethod_andEndpoint("GET", "submissions/" + id);
    poll->delay = kSubmissionDelay;
    // Both [] and [null] mean polling goes on; [123] ends it. Only the first entry is tested, so
    // later ones may still be null.
    poll->test = [](const json& reply) {
        return reply.is_object() && reply.contains("jobs") && reply["jobs"].is_array() && !reply["jobs"].empty() &&
               !reply["jobs"][0].is_null();
    };
    // The test has already proved that "jobs" exists, so at() cannot throw here. The whole array
    // is passed on, not just its first entry.
    poll->succeed = [completion](const json& reply) { completion(&reply.at("jobs"), nullptr); };
    poll->fail = [completion](const fnd::Error* error, const json*) {
        // A transport or parse error of the last attempt is passed on unchanged; error 102 stands
        // for a readable reply that still listed no job.
        if (error) return completion(nullptr, error);
        const fnd::Error missing = MakeError(kQueryDomain, 102, "Jobs array not found in response.");
        completion(nullptr, &missing);
    };
    poll->attempt(retries);
}

void Astrometry::queryJobStatusWithJobId_retries_completion(const nlohmann::json& jobId, int retries,
                                                            StatusCompletion completion)
{
    std::string id;
    if (!IdentifierText(jobId, &id)) return completion(false, nullptr);
    auto poll = std::make_shared<Poll>();
    poll->request = requestWithMethod_andEndpoint("GET", "jobs/" + id);
    poll->delay = kJobStatusDelay;
    // A missing status reads as null and fails the comparison. Any status other than "success" is
    // polled again until the count runs out. The object check must come first, because value()
    // throws on other types.
    poll->test = [](const json& reply) { return reply.is_object() && reply.value("status", json()) == "success"; };
    poll->succeed = [completion](const json&) { completion(true, nullptr); };
    // If the last reply was readable but not a success, the error is null, and the completion gets
    // false alone.
    poll->fail = [completion](const fnd::Error* error, const json*) { completion(false, error); };
    poll->attempt(retries);
}

void Astrometry::fetchJobResultsWithJobId_retries_completion(const nlohmann::json& jobId, int retries,
                                                             InfoCompletion completion)
{
    std::string id;
    if (!IdentifierText(jobId, &id)) return completion(nullptr, nullptr);
    auto poll = std::make_shared<Poll>();
    poll->request = requestWithMethod_andEndpoint("GET", "jobs/" + id + "/info/");
    poll->delay = kJobResultsDelay;
    // Any JSON reply is accepted as the result, so repeats are spent on transport and parse errors
    // alone, and the content is left to the completion to judge.
    poll->test = [](const json&) { return true; };
    poll->succeed = [completion](const json& reply) { completion(&reply, nullptr); };
    poll->fail = [completion](const fnd::Error* error, const json*) { completion(nullptr, error); };
    poll->attempt(retries);
}

void Astrometry::platesolveAstrometryNetOnline_params_apiKey_completion(const gfx::Bitmap& image,
                                                                        const nlohmann::json& params,
                                                                        const std::string& apiKey,
                                                                        InfoCompletion completion)
{
    // The picture is kept (a copy) by the chain until the upload is sent.
    auto picture = std::make_shared<gfx::Bitmap>(image.clone());
    // Runs five steps in turn: login, upload, waiting for a job, waiting for its success, and
    // fetching its info. Each starts in the completion of the one before, and the first failure
    // skips the rest. A result of null with a null error means that a step ended without an answer
    // but with no error to report.
    loginToAstrometryNetWithApiKey_completion(
        apiKey, [picture, params, completion](const std::string* session, const fnd::Error* error) {
            if (error || !session) return completion(nullptr, error);
            uploadImageToAstrometryNet_params_withSessionKey_completion(
                *picture, params, *session, [completion](const json* submission, const fnd::Error* error) {
                    if (error || !submission) return completion(nullptr, error);
                    querySubmissionStatusWithSubId_retries_completion(
                        *submission, 10, [completion](const json* jobs, const fnd::Error* error) {
                            if (error || !jobs || jobs->empty()) return completion(nullptr, error);
                            // Copied because the array belongs to a reply that is gone once this
                            // callback returns, while the job number is still needed for two more
                            // steps. Only the first job is followed.
                            const json job = (*jobs)[0];
                            queryJobStatusWithJobId_retries_completion(
                                job, 10, [job, completion](bool success, const fnd::Error* error) {
                                    if (error) return completion(nullptr, error);
                                    if (!success) return completion(nullptr, nullptr);
                                    // The caller's completion goes straight to the last step. With
                                    // 30 repeats, up to 31 requests are made for the info.
                                    fetchJobResultsWithJobId_retries_completion(job, 30, completion);
                                });
                        });
                });
        });
}
