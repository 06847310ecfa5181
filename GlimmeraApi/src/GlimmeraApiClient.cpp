#include <GlimmeraApi/GlimmeraApiClient.h>
#include <GlimmeraApi/GlimmeraDefaultConfiguration.h>
#include <GlimmeraApi/GlimmeraJSONRequestSerializer.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstring>
#include <fstream>
#include <random>
#include <sstream>

const char* const GlimmeraResponseObjectErrorKey = "GlimmeraResponseObject";

namespace {

std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream contents;
    if (in) contents << in.rdbuf();
    return contents.str();
}

// A copy of the error with the raw reply body added to its details.
GlimmeraError wrapError(const GlimmeraError& error, const GlimmeraBytes* body)
{
    GlimmeraError wrapped = error;
    if (body && !body->data.empty())
        wrapped.userInfo[GlimmeraResponseObjectErrorKey] =
            nlohmann::json::binary(std::vector<uint8_t>(body->data.begin(), body->data.end()));
    return wrapped;
}

std::string uniqueName()
{
    static std::atomic<uint64_t> counter{0};
    static const uint64_t seed = std::random_device{}();
    std::ostringstream name;
    name << std::hex << seed << '-' << getpid() << '-' << std::chrono::steady_clock::now().time_since_epoch().count()
         << '-' << counter++;
    return name.str();
}

// Decodes a reply; a failure of any kind, even one the deserializer let escape, comes back as
// a decoding error rather than leaving the worker thread.
GlimmeraValue decodeReply(const GlimmeraResponseDeserializer& deserializer, const GlimmeraValue& data,
                          const std::string& type, GlimmeraError& error)
{
    try {
        return deserializer.deserialize_class_error(data, type, &error);
    } catch (const std::exception& failure) {
        error =
            GlimmeraError{GlimmeraDeserializationErrorDomainKey, GlimmeraUnknownResponseObjectErrorCode,
                          std::string("The reply could not be decoded: ") + failure.what(), nlohmann::json::object()};
    } catch (...) {
        error = GlimmeraError{GlimmeraDeserializationErrorDomainKey, GlimmeraUnknownResponseObjectErrorCode,
                              "The reply could not be decoded", nlohmann::json::object()};
    }
    return {};
}

// Logs an exchange; logging never takes the exchange down with it.
void logExchange(const GlimmeraHttpResponse* response, const GlimmeraValue& responseObject,
                 const GlimmeraHttpRequest& request, const GlimmeraError* error)
{
    try {
        GlimmeraLogger::sharedLogger()->logResponse_responseObject_request_error(response, responseObject, request,
                                                                                 error);
    } catch (...) {}
}

// Case-insensitive search for an ASCII word.
size_t findWord(const std::string& text, const std::string& word, size_t from)
{
    const auto found = std::search(text.begin() + static_cast<std::ptrdiff_t>(std::min(from, text.size())), text.end(),
                                   word.begin(), word.end(), [](char a, char b) {
                                       return std::tolower(static_cast<unsigned char>(a)) ==
                                              std::tolower(static_cast<unsigned char>(b));
                                   });
    return found == text.end() ? std::string::npos : static_cast<size_t>(found - text.begin());
}

}  // namespace

std::shared_ptr<GlimmeraApiClient> GlimmeraApiClient::sharedClient()
{
    static const std::shared_ptr<GlimmeraApiClient> client = init();
    return client;
}

std::shared_ptr<GlimmeraApiClient> GlimmeraApiClient::init()
{
    return initWithConfiguration(GlimmeraDefaultConfiguration::sharedConfig());
}

std::shared_ptr<GlimmeraApiClient> GlimmeraApiClient::initWithConfiguration(
    std::shared_ptr<GlimmeraConfiguration> configuration)
{
    const std::string base = configuration->basePath();
    return initWithBaseURL_configuration(base, std::move(configuration));
}

std::shared_ptr<GlimmeraApiClient> GlimmeraApiClient::initWithBaseURL(const std::string& baseURL)
{
    return initWithBaseURL_configuration(baseURL, GlimmeraDefaultConfiguration::sharedConfig());
}

std::shared_ptr<GlimmeraApiClient> GlimmeraApiClient::initWithBaseURL_configuration(
    const std::string& baseURL, std::shared_ptr<GlimmeraConfiguration> configuration)
{
    return std::make_shared<GlimmeraApiClient>(baseURL, std::move(configuration));
}

GlimmeraApiClient::GlimmeraApiClient(const std::string& baseURL, std::shared_ptr<GlimmeraConfiguration> configuration)
    : GlimmeraHttpSessionManager(baseURL),
      configuration_(std::move(configuration)),
      responseDeserializer_(std::make_shared<GlimmeraResponseDeserializer>()),
      sanitizer_(std::make_shared<GlimmeraSanitizer>())
{
    auto plain = std::make_shared<GlimmeraHttpRequestSerializer>();
    requestSerializerForContentType_["application/json"] = std::make_shared<GlimmeraJSONRequestSerializer>();
    requestSerializerForContentType_["application/x-www-form-urlencoded"] = plain;
    requestSerializerForContentType_["multipart/form-data"] = plain;
    setSecurityPolicy(createSecurityPolicy());
}

std::shared_ptr<GlimmeraResponseDeserializer> GlimmeraApiClient::responseDeserializer() const
{
    std::lock_guard guard(deserializerLock_);
    return responseDeserializer_;
}

void GlimmeraApiClient::setResponseDeserializer(std::shared_ptr<GlimmeraResponseDeserializer> deserializer)
{
    std::lock_guard guard(deserializerLock_);
    responseDeserializer_ = std::move(deserializer);
}

std::shared_ptr<GlimmeraHttpRequestSerializer> GlimmeraApiClient::requestSerializerForRequestContentType(
    const std::string& contentType)
{
    const auto found = requestSerializerForContentType_.find(contentType);
    auto serializer = found != requestSerializerForContentType_.end() && found->second
                          ? found->second
                          : std::make_shared<GlimmeraHttpRequestSerializer>();
    serializer->setTimeoutInterval(timeoutInterval_);
    return serializer;
}

void GlimmeraApiClient::postProcessRequest(GlimmeraHttpRequest&) {}

std::string GlimmeraApiClient::pathWithQueryParamsToString_queryParams(const std::string& path,
                                                                       const GlimmeraDict& queryParams) const
{
    if (queryParams.empty()) return path;
    std::string result = path;
    int counter = 0;
    const auto append = [&](const std::string& key, const std::string& value) {
        result += (counter == 0 ? "?" : "&") + key + "=" + GlimmeraPercentEscapedStringFromString(value);
        ++counter;
    };
    for (const auto& [name, value] : queryParams) {
        if (value.isNone()) continue;
        const std::string key = GlimmeraPercentEscapedStringFromString(name);
        if (const auto collection = value.collection()) {
            static const std::map<std::string, std::string> separators = {{"csv", ","}, {"tsv", "\t"}, {"pipes", "|"}};
            if (collection->format() == "multi") {
                for (const auto& item : collection->values()) append(key, item.description());
            } else {
                const auto separator = separators.find(collection->format());
                std::string joined;
                for (size_t i = 0; i < collection->values().size(); ++i)
                    joined += (i ? (separator == separators.end() ? "," : separator->second) : "") +
                              collection->values()[i].description();
                append(key, joined);
            }
        } else {
            append(key, value.description());
        }
    }
    return result;
}

void GlimmeraApiClient::updateHeaderParams_queryParams_WithAuthSettings(
    GlimmeraDict& headers, GlimmeraDict& querys, const std::vector<std::string>& authSettings) const
{
    if (authSettings.empty() || !configuration_) return;
    const nlohmann::json settings = configuration_->authSettings();
    for (const auto& name : authSettings) {
        const auto found = settings.find(name);
        if (found == settings.end() || !found->is_object()) continue;
        const std::string in = found->value("in", "");
        const std::string key = found->value("key", "");
        const GlimmeraValue value(found->value("value", nlohmann::json("")));
        if (key.empty()) continue;
        if (in == "header")
            headers.set(key, value);
        else if (in == "query")
            querys.set(key, value);
    }
}

std::shared_ptr<GlimmeraSecurityPolicy> GlimmeraApiClient::createSecurityPolicy() const
{
    const auto certificate = configuration_ ? configuration_->sslCaCert() : std::nullopt;
    // A configured certificate is really pinned: the server must present it.
    auto policy = GlimmeraSecurityPolicy::policyWithPinningMode(certificate ? GlimmeraSSLPinningMode::Certificate
                                                                            : GlimmeraSSLPinningMode::None);
    if (certificate) policy->setPinnedCertificates({readFile(*certificate)});
    const bool verify = !configuration_ || configuration_->verifySSL();
    policy->setAllowInvalidCertificates(!verify);
    if (!verify) policy->setValidatesDomainName(false);
    return policy;
}

GlimmeraHttpTaskPtr GlimmeraApiClient::taskWithCompletionBlock_completionBlock(const GlimmeraHttpRequest& request,
                                                                               GlimmeraCompletionBlock completionBlock)
{
    return dataTaskWithRequest_completionHandler(
        request, [request, completionBlock = std::move(completionBlock)](
                     const GlimmeraHttpResponse* response, const GlimmeraBytes* body, const GlimmeraError* error) {
            const GlimmeraValue responseObject = body ? GlimmeraValue(*body) : GlimmeraValue();
            logExchange(response, responseObject, request, error);
            if (!completionBlock) return;
            if (error) {
                const GlimmeraError wrapped = wrapError(*error, body);
                completionBlock(GlimmeraValue(), &wrapped);
            } else {
                completionBlock(responseObject, nullptr);
            }
        });
}

std::string GlimmeraDownloadFileName(const GlimmeraHttpResponse* response)
{
    if (response) {
        const auto header = response->headers.find("Content-Disposition");
        if (header != response->headers.end()) {
            // The first "filename=" followed, past one optional quote, by a run of characters that
            // are neither quotes nor white space.
            const std::string& text = header->second;
            static const std::string key = "filename=";
            for (size_t at = findWord(text, key, 0); at != std::string::npos; at = findWord(text, key, at + 1)) {
                size_t start = at + key.size();
                if (start < text.size() && (text[start] == '"' || text[start] == '\'')) ++start;
                size_t end = start;
                while (end < text.size() && !std::strchr("'\" \t\n\r\f\v", text[end])) ++end;
                if (end == start) continue;
                const std::string name = text.substr(start, end - start);
                // The name comes from the device: only a plain name may choose where the file goes.
                if (name != "." && name != ".." && name.size() <= 255 &&
                    name.find_first_of("/\\") == std::string::npos && name.find('\0') == std::string::npos)
                    return name;
                break;
            }
        }
    }
    return uniqueName();
}

GlimmeraHttpTaskPtr GlimmeraApiClient::downloadTaskWithCompletionBlock_completionBlock(
    const GlimmeraHttpRequest& request, GlimmeraCompletionBlock completionBlock)
{
    const auto tempFolder = configuration_ ? configuration_->tempFolderPath() : std::nullopt;
    const std::filesystem::path folder =
        tempFolder ? std::filesystem::path(*tempFolder) : std::filesystem::temp_directory_path();
    // The reply streams into a hidden file in the folder and is renamed into place once whole.
    const std::filesystem::path partial = folder / ("." + uniqueName() + ".part");
    return downloadTaskWithRequest_toFile_completionHandler(
        request, partial,
        [request, folder, partial, completionBlock = std::move(completionBlock)](
            const GlimmeraHttpResponse* response, const GlimmeraBytes* body, const GlimmeraError* error) {
            const GlimmeraValue responseObject = body ? GlimmeraValue(*body) : GlimmeraValue();
            logExchange(response, responseObject, request, error);
            std::error_code ignored;
            if (error) {
                std::filesystem::remove(partial, ignored);
                const GlimmeraError wrapped = wrapError(*error, body);
                if (completionBlock) completionBlock(GlimmeraValue(), &wrapped);
                return;
            }
            const std::filesystem::path file = folder / GlimmeraDownloadFileName(response);
            std::error_code code;
            std::filesystem::rename(partial, file, code);
            if (code) {
                // A reply that could not be stored is a failure, not a file that is not there.
                std::filesystem::remove(partial, ignored);
                GlimmeraError failure{GlimmeraFileErrorDomain, code.value(),
                                      "The downloaded file could not be stored: " + code.message(),
                                      nlohmann::json::object()};
                failure.userInfo["GlimmeraFilePath"] = file.string();
                if (completionBlock) completionBlock(GlimmeraValue(), &failure);
                return;
            }
            if (completionBlock) completionBlock(GlimmeraValue(file), nullptr);
        });
}

std::optional<GlimmeraHttpRequest> GlimmeraApiClient::serializeRequest(
    GlimmeraHttpRequestSerializer& serializer, const std::string& method, const std::string& urlString,
    const std::optional<GlimmeraDict>& formParams, const std::map<std::string, std::filesystem::path>& files,
    const GlimmeraValue& body, std::optional<GlimmeraError>& serializerError) const
{
    GlimmeraError error;
    if (!files.empty()) {
        // Files go as a multipart POST: the form parameters as text parts, then the files.
        auto request = serializer.multipartFormRequestWithMethod_URLString_constructingBodyWithBlock_error(
            "POST", urlString,
            [&](GlimmeraMultipartFormData& form) {
                if (formParams)
                    for (const auto& [key, value] : *formParams)
                        form.appendPartWithFormData_name(sanitizer_->parameterToString(value), key);
                for (const auto& [key, file] : files) form.appendPartWithFileURL_name_error(file, key, nullptr);
            },
            &error);
        if (!request) serializerError = error;
        return request;
    }
    std::optional<GlimmeraHttpRequest> request;
    if (formParams) {
        const GlimmeraValue parameters(*formParams);
        request = serializer.requestWithMethod_URLString_parameters_error(method, urlString, &parameters, &error);
        if (!request) serializerError = error;
    }
    if (!body.isNone()) {  // a body replaces what the form parameters built
        request = serializer.requestWithMethod_URLString_parameters_error(method, urlString, &body, &error);
        if (!request) serializerError = error;
    }
    return request;
}

GlimmeraHttpTaskPtr GlimmeraApiClient::
    requestWithPath_method_pathParams_queryParams_formParams_files_body_headerParams_authSettings_requestContentType_responseContentType_responseType_completionBlock(
        const std::string& path, const std::string& method, const GlimmeraDict& pathParams,
        const GlimmeraDict& queryParams, const std::optional<GlimmeraDict>& formParams,
        const std::map<std::string, std::filesystem::path>& files, const GlimmeraValue& body,
        const GlimmeraDict& headerParams, const std::vector<std::string>& authSettings,
        const std::string& requestContentType, const std::string& responseContentType,
        const std::optional<std::string>& responseType, GlimmeraCompletionBlock completionBlock)
{
    const auto serializer = requestSerializerForRequestContentType(requestContentType);

    const auto sanitizeDict = [this](const GlimmeraDict& dict) {
        const GlimmeraValue sanitized = sanitizer_->sanitizeForSerialization(GlimmeraValue(dict));
        return sanitized.dict() ? *sanitized.dict() : GlimmeraDict();
    };
    const GlimmeraDict sanitizedPathParams = sanitizeDict(pathParams);
    GlimmeraDict sanitizedQueryParams = sanitizeDict(queryParams);
    GlimmeraDict sanitizedHeaderParams = sanitizeDict(headerParams);
    std::optional<GlimmeraDict> sanitizedFormParams;
    if (formParams) sanitizedFormParams = sanitizeDict(*formParams);
    const GlimmeraValue sanitizedBody = body.bytes() ? body : sanitizer_->sanitizeForSerialization(body);

    updateHeaderParams_queryParams_WithAuthSettings(sanitizedHeaderParams, sanitizedQueryParams, authSettings);

    // Path parameters are escaped as whole segments, so a value can never reshape the path.
    std::string resourcePath = path;
    for (const auto& [name, value] : sanitizedPathParams) {
        const std::string placeholder = "{" + name + "}";
        const size_t at = resourcePath.find(placeholder);
        if (at == std::string::npos) continue;
        resourcePath.replace(at, placeholder.size(), GlimmeraPercentEscapedPathSegment(value.description()));
    }

    std::string relative = pathWithQueryParamsToString_queryParams(resourcePath, sanitizedQueryParams);
    if (!relative.empty() && relative[0] == '/') relative.erase(0, 1);
    const std::string urlString = absoluteURLString(relative);

    std::optional<GlimmeraError> serializerError;
    auto request =
        serializeRequest(*serializer, method, urlString, sanitizedFormParams, files, sanitizedBody, serializerError);
    if (!request) {
        if (completionBlock) completionBlock(GlimmeraValue(), serializerError ? &*serializerError : nullptr);
        return nullptr;
    }

    for (const auto& [name, value] : sanitizedHeaderParams) request->headers[name] = value.description();
    serializer->setValue_forHTTPHeaderField(responseContentType, "Accept");
    postProcessRequest(*request);

    GlimmeraHttpTaskPtr task;
    if (responseType && std::find(downloadTaskResponseTypes_.begin(), downloadTaskResponseTypes_.end(),
                                  *responseType) != downloadTaskResponseTypes_.end()) {
        task = downloadTaskWithCompletionBlock_completionBlock(*request, std::move(completionBlock));
    } else {
        std::weak_ptr<GlimmeraApiClient> weakClient = weak_from_this();
        // A client not owned by a shared pointer decodes with the deserializer it has now.
        auto fallbackDeserializer = weakClient.expired() ? responseDeserializer() : nullptr;
        task = taskWithCompletionBlock_completionBlock(
            *request, [weakClient, fallbackDeserializer, responseType, completionBlock = std::move(completionBlock)](
                          const GlimmeraValue& data, const GlimmeraError* error) {
                const auto client = weakClient.lock();
                const auto deserializer = client ? client->responseDeserializer() : fallbackDeserializer;
                // The sentinel code tells whether decoding reported an error.
                GlimmeraError decodeError{"", INT64_MIN, "", nlohmann::json::object()};
                GlimmeraValue decoded;
                if (deserializer && responseType)
                    decoded = decodeReply(*deserializer, data, *responseType, decodeError);
                const bool decodeFailed = decodeError.code != INT64_MIN;
                if (!completionBlock) return;
                if (error) return completionBlock(decoded, error);
                if (decoded.isNone() && decodeFailed) return completionBlock(decoded, &decodeError);
                completionBlock(decoded, nullptr);
            });
    }
    task->resume();
    return task;
}
