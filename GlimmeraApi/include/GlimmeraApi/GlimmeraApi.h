#pragma once
// The common part of the resource classes: each holds a client and its own default headers,
// checks an operation's required parameters, and hands the request to the client. The
// completion handler gets the decoded reply (typed) and the error, once.

#include <GlimmeraApi/GlimmeraApiClient.h>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

using GlimmeraErrorHandler = std::function<void(const GlimmeraError* error)>;
template <class Model>
using GlimmeraModelHandler = std::function<void(std::shared_ptr<Model> object, const GlimmeraError* error)>;
template <class Element>
using GlimmeraListHandler = std::function<void(std::optional<std::vector<Element>> list, const GlimmeraError* error)>;

extern const int64_t kGlimmeraMissingParamErrorCodeInitial;  // 234513

class GlimmeraApi {
public:
    // With the shared client.
    GlimmeraApi();
    explicit GlimmeraApi(std::shared_ptr<GlimmeraApiClient> apiClient);
    virtual ~GlimmeraApi() = default;

    const std::shared_ptr<GlimmeraApiClient>& apiClient() const { return apiClient_; }
    // Stores the value under the header name; nothing removes the header.
    void setDefaultHeaderValue_forKey(const std::optional<std::string>& value, const std::string& key);
    std::optional<std::string> defaultHeaderForKey(const std::string& key) const;
    // The live table of this object's default headers.
    std::map<std::string, std::string>& defaultHeaders() { return mutableDefaultHeaders_; }
    std::map<std::string, std::string>& mutableDefaultHeaders() { return mutableDefaultHeaders_; }
    void setMutableDefaultHeaders(std::map<std::string, std::string> headers)
    {
        mutableDefaultHeaders_ = std::move(headers);
    }

protected:
    // The class's error domain and missing-parameter code, read at each call.
    virtual std::string errorDomain() const = 0;
    virtual int64_t missingParamErrorCode() const = 0;

    struct Request {
        const char* method;
        const char* path;
        GlimmeraDict pathParams;
        GlimmeraDict queryParams;
    };

    // Reports a missing required parameter to the handler (when there is one); sends nothing.
    template <class Handler>
    GlimmeraHttpTaskPtr missing(const char* parameter, const Handler& handler) const
    {
        if (handler) {
            const GlimmeraError error = missingParameterError(parameter);
            if constexpr (std::is_invocable_v<Handler, const GlimmeraError*>)
                handler(&error);
            else
                handler({}, &error);
        }
        return nullptr;
    }

    // Operations without a response type.
    GlimmeraHttpTaskPtr send(Request request, GlimmeraErrorHandler handler) const;
    // Operations whose reply is one model.
    template <class Model>
    GlimmeraHttpTaskPtr send(Request request, const char* responseType, GlimmeraModelHandler<Model> handler) const
    {
        return perform(std::move(request), responseType,
                       [handler](const GlimmeraValue& object, const GlimmeraError* error) {
                           if (handler) handler(object.as<Model>(), error);
                       });
    }
    // Operations whose reply is a list of models or texts.
    template <class Element>
    GlimmeraHttpTaskPtr send(Request request, const char* responseType, GlimmeraListHandler<Element> handler) const
    {
        return perform(std::move(request), responseType,
                       [handler](const GlimmeraValue& object, const GlimmeraError* error) {
                           if (handler) handler(listOf<Element>(object), error);
                       });
    }

    // Stores a flag the way the device reads it: "true" or "false".
    static GlimmeraValue flag(bool value) { return GlimmeraValue(value ? "true" : "false"); }
    // Wraps a text list for the query with the key repeated once per item.
    static GlimmeraValue multi(const std::vector<std::string>& values);

private:
    GlimmeraError missingParameterError(const char* parameter) const;
    GlimmeraHttpTaskPtr perform(Request request, const char* responseType, GlimmeraCompletionBlock completion) const;

    template <class Element>
    static std::optional<std::vector<Element>> listOf(const GlimmeraValue& object)
    {
        const auto* list = object.list();
        if (!list) return std::nullopt;
        std::vector<Element> out;
        out.reserve(list->size());
        for (const auto& item : *list) {
            if constexpr (std::is_same_v<Element, std::string>)
                out.push_back(item.description());
            else if (auto model = item.as<typename Element::element_type>())
                out.push_back(std::move(model));
        }
        return out;
    }

    std::shared_ptr<GlimmeraApiClient> apiClient_;
    std::map<std::string, std::string> mutableDefaultHeaders_;
};
