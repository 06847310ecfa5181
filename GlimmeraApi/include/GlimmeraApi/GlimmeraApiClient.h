#pragma once
// Turns one call of a resource class into an HTTP request to the device, sends it, and decodes
// the reply into a model through the response deserializer. Every operation reports exactly
// once through its completion, on a worker thread of the transfer layer.

#include <GlimmeraApi/GlimmeraConfiguration.h>
#include <GlimmeraApi/GlimmeraHttpRequestSerializer.h>
#include <GlimmeraApi/GlimmeraHttpSessionManager.h>
#include <GlimmeraApi/GlimmeraQueryParamCollection.h>
#include <GlimmeraApi/GlimmeraResponseDeserializer.h>
#include <GlimmeraApi/GlimmeraSanitizer.h>
#include <GlimmeraApi/GlimmeraURLEncoding.h>

#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

// User-info key of the raw reply body in errors: "GlimmeraResponseObject".
extern const char* const GlimmeraResponseObjectErrorKey;

using GlimmeraCompletionBlock = std::function<void(const GlimmeraValue& object, const GlimmeraError* error)>;

class GlimmeraApiClient : public GlimmeraHttpSessionManager, public std::enable_shared_from_this<GlimmeraApiClient> {
public:
    // The shared client, made with the shared configuration on first use.
    static std::shared_ptr<GlimmeraApiClient> sharedClient();
    static std::shared_ptr<GlimmeraApiClient> init();
    static std::shared_ptr<GlimmeraApiClient> initWithConfiguration(
        std::shared_ptr<GlimmeraConfiguration> configuration);
    static std::shared_ptr<GlimmeraApiClient> initWithBaseURL(const std::string& baseURL);
    static std::shared_ptr<GlimmeraApiClient> initWithBaseURL_configuration(
        const std::string& baseURL, std::shared_ptr<GlimmeraConfiguration> configuration);

    // Prefer the factories above: the decoding of replies holds the client weakly.
    GlimmeraApiClient(const std::string& baseURL, std::shared_ptr<GlimmeraConfiguration> configuration);

    std::shared_ptr<GlimmeraConfiguration> configuration() const { return configuration_; }
    void setConfiguration(std::shared_ptr<GlimmeraConfiguration> configuration)
    {
        configuration_ = std::move(configuration);
    }
    const std::vector<std::string>& downloadTaskResponseTypes() const { return downloadTaskResponseTypes_; }
    void setDownloadTaskResponseTypes(std::vector<std::string> types) { downloadTaskResponseTypes_ = std::move(types); }
    double timeoutInterval() const { return timeoutInterval_; }
    void setTimeoutInterval(double seconds) { timeoutInterval_ = seconds; }
    // Read by the completions on worker threads, so guarded.
    std::shared_ptr<GlimmeraResponseDeserializer> responseDeserializer() const;
    void setResponseDeserializer(std::shared_ptr<GlimmeraResponseDeserializer> deserializer);
    std::shared_ptr<GlimmeraSanitizer> sanitizer() const { return sanitizer_; }
    void setSanitizer(std::shared_ptr<GlimmeraSanitizer> sanitizer) { sanitizer_ = std::move(sanitizer); }
    std::map<std::string, std::shared_ptr<GlimmeraHttpRequestSerializer>>& requestSerializerForContentType()
    {
        return requestSerializerForContentType_;
    }

    // Builds, sends and decodes one request. The path holds placeholders "{name}" for the path
    // parameters; formParams nothing means no form parameters at all; body nothing means no
    // body. Returns the started task, or nothing when the request cannot be built (the
    // completion has then already been called). A parameter of a kind that cannot be sent
    // raises GlimmeraInvalidArgumentException before anything is sent.
    GlimmeraHttpTaskPtr
    requestWithPath_method_pathParams_queryParams_formParams_files_body_headerParams_authSettings_requestContentType_responseContentType_responseType_completionBlock(
        const std::string& path, const std::string& method, const GlimmeraDict& pathParams,
        const GlimmeraDict& queryParams, const std::optional<GlimmeraDict>& formParams,
        const std::map<std::string, std::filesystem::path>& files, const GlimmeraValue& body,
        const GlimmeraDict& headerParams, const std::vector<std::string>& authSettings,
        const std::string& requestContentType, const std::string& responseContentType,
        const std::optional<std::string>& responseType, GlimmeraCompletionBlock completionBlock);

    virtual std::shared_ptr<GlimmeraHttpRequestSerializer> requestSerializerForRequestContentType(
        const std::string& contentType);
    virtual void postProcessRequest(GlimmeraHttpRequest& request);
    virtual std::string pathWithQueryParamsToString_queryParams(const std::string& path,
                                                                const GlimmeraDict& queryParams) const;
    virtual void updateHeaderParams_queryParams_WithAuthSettings(GlimmeraDict& headers, GlimmeraDict& querys,
                                                                 const std::vector<std::string>& authSettings) const;
    virtual std::shared_ptr<GlimmeraSecurityPolicy> createSecurityPolicy() const;
    // A data task (not started) whose completion gets the raw reply body or the wrapped error.
    virtual GlimmeraHttpTaskPtr taskWithCompletionBlock_completionBlock(const GlimmeraHttpRequest& request,
                                                                        GlimmeraCompletionBlock completionBlock);
    // A data task (not started) whose reply is stored as a file; the completion gets its path.
    virtual GlimmeraHttpTaskPtr downloadTaskWithCompletionBlock_completionBlock(
        const GlimmeraHttpRequest& request, GlimmeraCompletionBlock completionBlock);

private:
    // Builds the request from the form parameters, the files or the body; nothing when none
    // of them is given or the serializer fails (its error, when it gave one, is kept).
    std::optional<GlimmeraHttpRequest> serializeRequest(GlimmeraHttpRequestSerializer& serializer,
                                                        const std::string& method, const std::string& urlString,
                                                        const std::optional<GlimmeraDict>& formParams,
                                                        const std::map<std::string, std::filesystem::path>& files,
                                                        const GlimmeraValue& body,
                                                        std::optional<GlimmeraError>& serializerError) const;

    std::shared_ptr<GlimmeraConfiguration> configuration_;
    std::vector<std::string> downloadTaskResponseTypes_{"NSURL*", "NSURL"};
    double timeoutInterval_ = 60;
    mutable std::mutex deserializerLock_;
    std::shared_ptr<GlimmeraResponseDeserializer> responseDeserializer_;
    std::shared_ptr<GlimmeraSanitizer> sanitizer_;
    std::map<std::string, std::shared_ptr<GlimmeraHttpRequestSerializer>> requestSerializerForContentType_;
};

// The file name a download is stored under: the Content-Disposition file name when it is a
// plain name (no separator, not "." or ".."), else a new unique name.
std::string GlimmeraDownloadFileName(const GlimmeraHttpResponse* response);
