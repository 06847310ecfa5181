#include <GlimmeraApi/GlimmeraApiClient.h>
#include <GlimmeraApi/GlimmeraError.h>

#include <mutex>

const char* const GlimmeraURLErrorDomain = "GlimmeraURLErrorDomain";
const char* const GlimmeraHTTPResponseErrorDomain = "GlimmeraHTTPResponseErrorDomain";
const char* const GlimmeraFileErrorDomain = "GlimmeraFileErrorDomain";
const char* const GlimmeraHTTPStatusCodeKey = "GlimmeraHTTPStatusCode";
const char* const GlimmeraFailingURLKey = "GlimmeraFailingURL";

std::optional<std::string> GlimmeraError::responseObject() const
{
    const auto found = userInfo.find(GlimmeraResponseObjectErrorKey);
    if (found == userInfo.end()) return std::nullopt;
    if (found->is_binary()) {
        const auto& bytes = found->get_binary();
        return std::string(bytes.begin(), bytes.end());
    }
    if (found->is_string()) return found->get<std::string>();
    return std::nullopt;
}

namespace {
std::mutex& localizerLock()
{
    static std::mutex lock;
    return lock;
}
std::function<std::string(const std::string&)>& localizer()
{
    static std::function<std::string(const std::string&)> function;
    return function;
}
}  // namespace

std::string GlimmeraLocalizedString(const std::string& key)
{
    std::function<std::string(const std::string&)> function;
    {
        std::lock_guard guard(localizerLock());
        function = localizer();
    }
    if (!function) return key;
    std::string text = function(key);
    return text.empty() ? key : text;
}

void GlimmeraSetLocalizer(std::function<std::string(const std::string&)> function)
{
    std::lock_guard guard(localizerLock());
    localizer() = std::move(function);
}

std::string GlimmeraFormat(const std::string& format, std::initializer_list<std::string> args)
{
    std::string out;
    auto arg = args.begin();
    for (size_t i = 0; i < format.size(); ++i) {
        if (format.compare(i, 2, "%@") == 0 && arg != args.end()) {
            out += *arg++;
            ++i;
        } else {
            out += format[i];
        }
    }
    return out;
}
