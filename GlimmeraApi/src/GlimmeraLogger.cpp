#include <GlimmeraApi/GlimmeraLogger.h>

#include <algorithm>
#include <cctype>
#include <string>

#include "GlimmeraJSONLimits.h"

std::shared_ptr<GlimmeraLogger> GlimmeraLogger::sharedLogger()
{
    static const std::shared_ptr<GlimmeraLogger> logger = std::make_shared<GlimmeraLogger>();
    return logger;
}

GlimmeraLogger::~GlimmeraLogger()
{
    if (loggingFileHandler_) std::fclose(loggingFileHandler_);
}

std::optional<std::string> GlimmeraLogger::loggingFile() const
{
    std::lock_guard guard(lock_);
    return loggingFile_;
}

bool GlimmeraLogger::hasLoggingFileHandler() const
{
    std::lock_guard guard(lock_);
    return loggingFileHandler_ != nullptr;
}

void GlimmeraLogger::setLoggingFile(const std::optional<std::string>& path)
{
    std::lock_guard guard(lock_);
    if (path == loggingFile_ && (loggingFileHandler_ || !path)) return;
    if (loggingFileHandler_) std::fclose(loggingFileHandler_);
    loggingFileHandler_ = nullptr;
    loggingFile_ = path;
    // Appending opens an existing file without truncating it and creates a missing one.
    if (path) loggingFileHandler_ = std::fopen(path->c_str(), "ab");
}

void GlimmeraLogger::debugLog_message(const std::optional<std::string>& method, const std::string& message)
{
    if (!isEnabled()) return;
    const std::string text = (method ? *method + ": " : std::string()) + message;
    std::lock_guard guard(lock_);
    std::FILE* out = loggingFileHandler_ ? loggingFileHandler_ : stderr;
    std::fwrite(text.data(), 1, text.size(), out);
    if (out == stderr) std::fputc('\n', out);
    std::fflush(out);
}

namespace {

bool isValidUTF8(const std::string& text)
{
    size_t i = 0;
    while (i < text.size()) {
        const auto c = static_cast<unsigned char>(text[i]);
        const size_t length = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
        if (length == 0 || i + length > text.size()) return false;
        for (size_t k = 1; k < length; ++k)
            if ((static_cast<unsigned char>(text[i + k]) >> 6) != 2) return false;
        i += length;
    }
    return true;
}

bool isSecretKey(std::string key)
{
    std::transform(key.begin(), key.end(), key.begin(), [](unsigned char c) { return std::tolower(c); });
    static const char* const words[] = {"pass",    "secret",        "token",      "apikey",
                                        "api_key", "authorization", "credential", "psk"};
    return std::any_of(std::begin(words), std::end(words),
                       [&](const char* word) { return key.find(word) != std::string::npos; });
}

constexpr const char* kMasked = "********";

void redactJSON(nlohmann::json& json)
{
    if (json.is_object()) {
        for (auto& [key, value] : json.items()) {
            if (isSecretKey(key) && !value.is_null())
                value = kMasked;
            else
                redactJSON(value);
        }
    } else if (json.is_array()) {
        for (auto& value : json) redactJSON(value);
    }
}

// Masks the values of secret keys in "k=v&k=v" text (a query or a form body): a key is a run
// of characters other than "&=?#" just before "=", its value runs to the next "&" or "#".
// One pass over the text, however long.
std::string redactPairs(const std::string& text)
{
    std::string out;
    out.reserve(text.size());
    size_t at = 0;
    while (at < text.size()) {
        const size_t keyEnd = text.find_first_of("&=?#", at);
        if (keyEnd == std::string::npos) {
            out.append(text, at, std::string::npos);
            break;
        }
        if (text[keyEnd] != '=' || keyEnd == at) {  // no pair starts here
            out.append(text, at, keyEnd + 1 - at);
            at = keyEnd + 1;
            continue;
        }
        const size_t valueEnd = std::min(text.find_first_of("&#", keyEnd + 1), text.size());
        out.append(text, at, keyEnd + 1 - at);
        if (isSecretKey(text.substr(at, keyEnd - at)))
            out += kMasked;
        else
            out.append(text, keyEnd + 1, valueEnd - keyEnd - 1);
        at = valueEnd;
    }
    return out;
}

}  // namespace

std::string GlimmeraRedactSecrets(const std::string& text)
{
    if (!isValidUTF8(text)) return text;
    // Too deep to walk safely, and too deep to tell where secrets would be: withheld.
    if (!glimmera_detail::JSONNestingWithin(text))
        return "<" + std::to_string(text.size()) + " bytes nested too deeply to show>";
    const auto json = nlohmann::json::parse(text, nullptr, false);
    if (!json.is_discarded() && (json.is_object() || json.is_array())) {
        nlohmann::json copy = json;
        redactJSON(copy);
        return copy.dump();
    }
    if (const size_t query = text.find('?'); query != std::string::npos && text.find("://") != std::string::npos)
        return text.substr(0, query) + redactPairs(text.substr(query));
    if (text.find('=') != std::string::npos && text.find_first_of(" \n{") == std::string::npos)
        return redactPairs(text);
    return text;
}

void GlimmeraLogger::logResponse_responseObject_request_error(const GlimmeraHttpResponse*,
                                                              const GlimmeraValue& responseObject,
                                                              const GlimmeraHttpRequest& request, const GlimmeraError*)
{
    if (!isEnabled()) return;
    std::string requestBody = "(null)";
    if (request.body && isValidUTF8(*request.body)) requestBody = GlimmeraRedactSecrets(*request.body);
    std::string responseBody = "(null)";
    if (const auto* bytes = responseObject.bytes()) {
        responseBody = isValidUTF8(bytes->data) ? GlimmeraRedactSecrets(bytes->data)
                                                : "<" + std::to_string(bytes->data.size()) + " bytes>";
    } else if (!responseObject.isNone()) {
        responseBody = GlimmeraRedactSecrets(responseObject.description());
    }
    debugLog_message("-[GlimmeraLogger logResponse:responseObject:request:error:]",
                     "\n[DEBUG] HTTP request body \n~BEGIN~\n " + requestBody +
                         "\n~END~\n[DEBUG] HTTP response body \n~BEGIN~\n " + responseBody + "\n~END~\n");
}
