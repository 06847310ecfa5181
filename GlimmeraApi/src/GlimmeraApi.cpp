#include <GlimmeraApi/GlimmeraApi.h>

const int64_t kGlimmeraMissingParamErrorCodeInitial = 234513;

GlimmeraApi::GlimmeraApi() : GlimmeraApi(GlimmeraApiClient::sharedClient()) {}

GlimmeraApi::GlimmeraApi(std::shared_ptr<GlimmeraApiClient> apiClient) : apiClient_(std::move(apiClient)) {}

void GlimmeraApi::setDefaultHeaderValue_forKey(const std::optional<std::string>& value, const std::string& key)
{
    if (value)
        mutableDefaultHeaders_[key] = *value;
    else
        mutableDefaultHeaders_.erase(key);
}

std::optional<std::string> GlimmeraApi::defaultHeaderForKey(const std::string& key) const
{
    const auto found = mutableDefaultHeaders_.find(key);
    return found == mutableDefaultHeaders_.end() ? std::nullopt : std::optional<std::string>(found->second);
}

GlimmeraError GlimmeraApi::missingParameterError(const char* parameter) const
{
    const std::string message = GlimmeraFormat(GlimmeraLocalizedString("Missing required parameter '%@'"), {parameter});
    GlimmeraError error{errorDomain(), missingParamErrorCode(), message, nlohmann::json::object()};
    return error;
}

GlimmeraValue GlimmeraApi::multi(const std::vector<std::string>& values)
{
    GlimmeraList list(values.begin(), values.end());
    return GlimmeraValue(GlimmeraQueryParamCollection::initWithValuesAndFormat_format(std::move(list), "multi"));
}

GlimmeraHttpTaskPtr GlimmeraApi::send(Request request, GlimmeraErrorHandler handler) const
{
    return perform(std::move(request), nullptr, [handler](const GlimmeraValue&, const GlimmeraError* error) {
        if (handler) handler(error);
    });
}

GlimmeraHttpTaskPtr GlimmeraApi::perform(Request request, const char* responseType,
                                         GlimmeraCompletionBlock completion) const
{
    // The configuration's default headers, this object's over them, then the Accept value.
    GlimmeraDict headerParams;
    if (const auto configuration = apiClient_->configuration())
        for (const auto& [name, value] : configuration->defaultHeaders()) headerParams.set(name, value);
    for (const auto& [name, value] : mutableDefaultHeaders_) headerParams.set(name, value);
    const auto sanitizer = apiClient_->sanitizer();
    const std::string accept = sanitizer->selectHeaderAccept({kGlimmeraApplicationJSONType});
    if (!accept.empty()) headerParams.set("Accept", accept);
    const std::string responseContentType = accept.substr(0, accept.find(", "));
    const std::string requestContentType = sanitizer->selectHeaderContentType({});

    return apiClient_
        ->requestWithPath_method_pathParams_queryParams_formParams_files_body_headerParams_authSettings_requestContentType_responseContentType_responseType_completionBlock(
            request.path, request.method, request.pathParams, request.queryParams, GlimmeraDict(), {}, GlimmeraValue(),
            headerParams, {}, requestContentType, responseContentType,
            responseType ? std::optional<std::string>(responseType) : std::nullopt, std::move(completion));
}
