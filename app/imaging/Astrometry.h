// The client of the astrometry.net web API: log in with an API key, upload a picture as a JPEG
// with solve parameters, wait for the service's job, wait for the job's success and hand back the
// job's information (the calibration: "ra", "dec", "orientation", "pixscale" and the "status").
//
// Class operations only; all state of one solve lives in the completions of its chain of
// requests, which runs to its end once started. Each operation calls its completion exactly once.
// Completions run where the URL session delivers (the main run loop unless configured); repeats of
// the polling steps are timers of the main run loop, so tests run them on its virtual clock.
//
// Error domains: "AstrometryUploader" 100 (no JPEG data), "AstrometryLogin" 101 (no session in
// the login reply), "AstrometryQuery" 102 (no job after the submission's retries); transport
// errors of the URL session (domain "URLError") and reply parse errors (domain "JSON") are handed
// on. HTTP status codes are not examined: a reply counts by its JSON content.
#pragma once

#include <Bitmap.h>
#include <Error.h>
#include <HTTPRequest.h>

#include <functional>
#include <nlohmann/json.hpp>
#include <string>

namespace net {
class URLSession;
}

class Astrometry {
public:
    static constexpr const char* kDefaultBaseURL = "https://nova.astrometry.net/api/";
    static constexpr const char* kUploaderDomain = "AstrometryUploader";
    static constexpr const char* kLoginDomain = "AstrometryLogin";
    static constexpr const char* kQueryDomain = "AstrometryQuery";
    static constexpr const char* kJSONDomain = "JSON";
    static constexpr double kSubmissionDelay = 3;
    static constexpr double kJobStatusDelay = 1;
    static constexpr double kJobResultsDelay = 3;

    using InfoCompletion = std::function<void(const nlohmann::json* info, const fnd::Error* error)>;
    using SessionCompletion = std::function<void(const std::string* session, const fnd::Error* error)>;
    using SubmissionCompletion = std::function<void(const nlohmann::json* submissionId, const fnd::Error* error)>;
    using JobsCompletion = std::function<void(const nlohmann::json* jobs, const fnd::Error* error)>;
    using StatusCompletion = std::function<void(bool success, const fnd::Error* error)>;

    // Configuration: the web API's base address (ending in "/api/"), the URL session (null: the
    // shared one) and the maker of multipart boundaries (default: a new random UUID in upper case).
    static void setBaseURL(std::string base);
    static const std::string& baseURL();
    static void setSession(net::URLSession* session);
    static void setBoundaryMaker(std::function<std::string()> maker);

    static std::string astrometryNetURLWithService(const std::string& endpoint);
    static net::HTTPRequest requestWithMethod_andEndpoint(const std::string& method, const std::string& endpoint);

    // Login, upload, then the submission (10 retries), the first job's status (10 retries) and its
    // information (30 retries).
    static void platesolveAstrometryNetOnline_params_apiKey_completion(const gfx::Bitmap& image,
                                                                       const nlohmann::json& params,
                                                                       const std::string& apiKey,
                                                                       InfoCompletion completion);
    static void loginToAstrometryNetWithApiKey_completion(const std::string& apiKey, SessionCompletion completion);
    static void uploadImageToAstrometryNet_params_withSessionKey_completion(const gfx::Bitmap& image,
                                                                            const nlohmann::json& params,
                                                                            const std::string& sessionKey,
                                                                            SubmissionCompletion completion);
    static void querySubmissionStatusWithSubId_retries_completion(const nlohmann::json& submissionId, int retries,
                                                                  JobsCompletion completion);
    static void queryJobStatusWithJobId_retries_completion(const nlohmann::json& jobId, int retries,
                                                           StatusCompletion completion);
    static void fetchJobResultsWithJobId_retries_completion(const nlohmann::json& jobId, int retries,
                                                            InfoCompletion completion);

    // The upload body for a boundary, the parameters (with "session" already added) and JPEG data.
    static std::string multipartBody(const std::string& boundary, const std::string& requestJSON,
                                     const std::string& jpeg);
};
