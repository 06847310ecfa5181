#include <GlimmeraApi/GlimmeraHttpRequestSerializer.h>
#include <GlimmeraApi/GlimmeraJSONRequestSerializer.h>
#include <GlimmeraApi/GlimmeraURLEncoding.h>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <random>
#include <sstream>

bool GlimmeraCaseInsensitiveLess::operator()(const std::string& a, const std::string& b) const
{
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](unsigned char x, unsigned char y) {
        return std::tolower(x) < std::tolower(y);
    });
}

namespace {

void appendPairs(const std::string& key, const GlimmeraValue& value, std::vector<std::string>& pairs)
{
    if (const auto* dict = value.dict()) {
        for (const auto& [name, inner] : *dict) appendPairs(key.empty() ? name : key + "[" + name + "]", inner, pairs);
    } else if (const auto* list = value.list()) {
        for (const auto& inner : *list) appendPairs(key + "[]", inner, pairs);
    } else if (const auto* json = value.json(); json && (json->is_object() || json->is_array())) {
        if (json->is_object()) {
            for (const auto& [name, inner] : json->items())
                appendPairs(key.empty() ? name : key + "[" + name + "]", GlimmeraValue(inner), pairs);
        } else {
            for (const auto& inner : *json) appendPairs(key + "[]", GlimmeraValue(inner), pairs);
        }
    } else if (value.isNone() || (value.json() && value.json()->is_null())) {
        pairs.push_back(GlimmeraPercentEscapedStringFromString(key));
    } else {
        pairs.push_back(GlimmeraPercentEscapedStringFromString(key) + "=" +
                        GlimmeraPercentEscapedStringFromString(value.description()));
    }
}

GlimmeraError serializationError(const std::string& message)
{
    return GlimmeraError{GlimmeraURLErrorDomain, -1, message, nlohmann::json::object()};
}

}  // namespace

std::string GlimmeraQueryStringFromParameters(const GlimmeraValue& parameters)
{
    std::vector<std::string> pairs;
    appendPairs("", parameters, pairs);
    std::string out;
    for (const auto& pair : pairs) out += (out.empty() ? "" : "&") + pair;
    return out;
}

GlimmeraHttpRequestSerializer::GlimmeraHttpRequestSerializer()
{
    headers_["Accept-Language"] = "en;q=1";
    headers_["User-Agent"] = "GlimmeraApi/1";
}

double GlimmeraHttpRequestSerializer::timeoutInterval() const
{
    std::lock_guard guard(lock_);
    return timeoutInterval_;
}

void GlimmeraHttpRequestSerializer::setTimeoutInterval(double seconds)
{
    std::lock_guard guard(lock_);
    timeoutInterval_ = seconds;
}

GlimmeraHeaderMap GlimmeraHttpRequestSerializer::HTTPRequestHeaders() const
{
    std::lock_guard guard(lock_);
    return headers_;
}

void GlimmeraHttpRequestSerializer::setValue_forHTTPHeaderField(const std::optional<std::string>& value,
                                                                const std::string& field)
{
    std::lock_guard guard(lock_);
    if (value)
        headers_[field] = *value;
    else
        headers_.erase(field);
}

bool GlimmeraHttpRequestSerializer::methodEncodesParametersInURI(const std::string& method)
{
    return method == "GET" || method == "HEAD" || method == "DELETE";
}

std::optional<GlimmeraHttpRequest> GlimmeraHttpRequestSerializer::requestWithMethod_URLString_parameters_error(
    const std::string& method, const std::string& URLString, const GlimmeraValue* parameters, GlimmeraError* error)
{
    if (method.empty() || URLString.empty()) {
        if (error) *error = serializationError("A request needs a method and an address");
        return std::nullopt;
    }
    GlimmeraHttpRequest request;
    request.method = method;
    request.url = URLString;
    {
        std::lock_guard guard(lock_);
        request.headers = headers_;
        request.timeoutInterval = timeoutInterval_;
    }
    return requestBySerializingRequest_withParameters_error(request, parameters, error);
}

std::optional<GlimmeraHttpRequest> GlimmeraHttpRequestSerializer::requestBySerializingRequest_withParameters_error(
    const GlimmeraHttpRequest& request, const GlimmeraValue* parameters, GlimmeraError*)
{
    GlimmeraHttpRequest out = request;
    if (!parameters || parameters->isNone()) return out;
    const std::string query = GlimmeraQueryStringFromParameters(*parameters);
    if (methodEncodesParametersInURI(out.method)) {
        if (!query.empty()) out.url += (out.url.find('?') == std::string::npos ? "?" : "&") + query;
    } else {
        if (!out.headers.count("Content-Type")) out.headers["Content-Type"] = "application/x-www-form-urlencoded";
        out.body = query;
    }
    return out;
}

std::optional<GlimmeraHttpRequest>
GlimmeraHttpRequestSerializer::multipartFormRequestWithMethod_URLString_constructingBodyWithBlock_error(
    const std::string& method, const std::string& URLString,
    const std::function<void(GlimmeraMultipartFormData&)>& block, GlimmeraError* error)
{
    auto request = requestWithMethod_URLString_parameters_error(method, URLString, nullptr, error);
    if (!request) return std::nullopt;
    std::random_device random;
    std::ostringstream boundary;
    boundary << "Boundary+" << std::hex << random() << random();
    GlimmeraMultipartFormData form(boundary.str());
    if (block) block(form);
    request->headers["Content-Type"] = "multipart/form-data; boundary=" + form.boundary();
    request->body = form.finish();
    return request;
}

void GlimmeraMultipartFormData::appendPartWithFormData_name(const std::string& data, const std::string& name)
{
    body_ += "--" + boundary_ + "\r\nContent-Disposition: form-data; name=\"" + name + "\"\r\n\r\n" + data + "\r\n";
}

bool GlimmeraMultipartFormData::appendPartWithFileURL_name_error(const std::filesystem::path& file,
                                                                 const std::string& name, GlimmeraError* error)
{
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        if (error)
            *error = GlimmeraError{GlimmeraFileErrorDomain, ENOENT, "The file cannot be read: " + file.string(), {}};
        return false;
    }
    std::ostringstream contents;
    contents << in.rdbuf();
    body_ += "--" + boundary_ + "\r\nContent-Disposition: form-data; name=\"" + name + "\"; filename=\"" +
             file.filename().string() + "\"\r\nContent-Type: application/octet-stream\r\n\r\n" + contents.str() +
             "\r\n";
    return true;
}

std::string GlimmeraMultipartFormData::finish() const { return body_ + "--" + boundary_ + "--\r\n"; }

std::optional<GlimmeraHttpRequest> GlimmeraHttpJSONRequestSerializer::requestBySerializingRequest_withParameters_error(
    const GlimmeraHttpRequest& request, const GlimmeraValue* parameters, GlimmeraError* error)
{
    if (methodEncodesParametersInURI(request.method))
        return GlimmeraHttpRequestSerializer::requestBySerializingRequest_withParameters_error(request, parameters,
                                                                                               error);
    GlimmeraHttpRequest out = request;
    if (!parameters || parameters->isNone()) return out;
    try {
        out.body = parameters->toJSON().dump();
    } catch (const nlohmann::json::exception& exception) {
        if (error)
            *error = serializationError(std::string("The parameters cannot be written as JSON: ") + exception.what());
        return std::nullopt;
    }
    if (!out.headers.count("Content-Type")) out.headers["Content-Type"] = "application/json";
    return out;
}

std::optional<GlimmeraHttpRequest> GlimmeraJSONRequestSerializer::requestBySerializingRequest_withParameters_error(
    const GlimmeraHttpRequest& request, const GlimmeraValue* parameters, GlimmeraError* error)
{
    if (!parameters || parameters->isNone()) return request;
    const auto* json = parameters->json();
    if (parameters->list() || parameters->dict() || (json && (json->is_array() || json->is_object())))
        return GlimmeraHttpJSONRequestSerializer::requestBySerializingRequest_withParameters_error(request, parameters,
                                                                                                   error);
    GlimmeraHttpRequest out = request;
    if (const auto* bytes = parameters->bytes())
        out.body = bytes->data;
    else
        out.body = parameters->description();
    return out;
}
