#pragma once
// Builds requests from a method, an address and parameters. The plain serializer sends
// parameters form-encoded (in the query for GET, HEAD and DELETE); the JSON serializer sends
// them as a JSON body.

#include <GlimmeraApi/GlimmeraError.h>
#include <GlimmeraApi/GlimmeraHttpRequest.h>
#include <GlimmeraApi/GlimmeraValue.h>

#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>

// The body of a multipart/form-data request, built part by part.
class GlimmeraMultipartFormData {
public:
    explicit GlimmeraMultipartFormData(std::string boundary) : boundary_(std::move(boundary)) {}
    void appendPartWithFormData_name(const std::string& data, const std::string& name);
    // Adds the file's contents; false (and nothing added) when the file cannot be read.
    bool appendPartWithFileURL_name_error(const std::filesystem::path& file, const std::string& name,
                                          GlimmeraError* error);
    std::string finish() const;
    const std::string& boundary() const { return boundary_; }

private:
    std::string boundary_;
    std::string body_;
};

class GlimmeraHttpRequestSerializer {
public:
    GlimmeraHttpRequestSerializer();
    virtual ~GlimmeraHttpRequestSerializer() = default;

    double timeoutInterval() const;
    void setTimeoutInterval(double seconds);
    // Headers put on every request this serializer builds. Requests may be built from several
    // threads at once, so the table is guarded.
    GlimmeraHeaderMap HTTPRequestHeaders() const;
    void setValue_forHTTPHeaderField(const std::optional<std::string>& value, const std::string& field);

    // A request for the method and address with the parameters (nullptr: none); nothing, with
    // the error filled, when it cannot be built.
    std::optional<GlimmeraHttpRequest> requestWithMethod_URLString_parameters_error(const std::string& method,
                                                                                    const std::string& URLString,
                                                                                    const GlimmeraValue* parameters,
                                                                                    GlimmeraError* error);
    // A POST-style multipart request whose parts the block adds.
    std::optional<GlimmeraHttpRequest> multipartFormRequestWithMethod_URLString_constructingBodyWithBlock_error(
        const std::string& method, const std::string& URLString,
        const std::function<void(GlimmeraMultipartFormData&)>& block, GlimmeraError* error);

    // Puts the parameters into the request.
    virtual std::optional<GlimmeraHttpRequest> requestBySerializingRequest_withParameters_error(
        const GlimmeraHttpRequest& request, const GlimmeraValue* parameters, GlimmeraError* error);

protected:
    static bool methodEncodesParametersInURI(const std::string& method);

private:
    mutable std::mutex lock_;
    double timeoutInterval_ = 60;
    GlimmeraHeaderMap headers_;
};

class GlimmeraHttpJSONRequestSerializer : public GlimmeraHttpRequestSerializer {
public:
    std::optional<GlimmeraHttpRequest> requestBySerializingRequest_withParameters_error(
        const GlimmeraHttpRequest& request, const GlimmeraValue* parameters, GlimmeraError* error) override;
};

// Form-encodes a dictionary: key=value pairs joined by "&", nested dictionaries as key[sub],
// lists as key[]; keys and values percent-escaped.
std::string GlimmeraQueryStringFromParameters(const GlimmeraValue& parameters);
