#include <GlimmeraApi/GlimmeraBasicAuthTokenProvider.h>
#include <GlimmeraApi/GlimmeraDefaultConfiguration.h>

#include <mutex>

const double GlimmeraApiVersionNumber = 1.0;
const char* const GlimmeraApiVersionString = "GlimmeraApi PROJECT:GlimmeraApi-1";

namespace {
std::mutex hostLock;
std::string defaultHost = "glimmera.local";
std::string developmentHost = "localhost";
const char* const kHostTemplate = "http://{host}/glimmera/api/v1";
const char* const kSimulatorTemplate = "http://{simulator}:8080/glimmera/api/v1";
const char* const kDomainTemplate = "https://{domainName}/glimmera/api/v1";

// Stores the value under the key, or removes the key when there is no value.
template <class Table>
void setOrRemove(Table& table, const std::string& key, const std::optional<std::string>& value)
{
    if (value)
        table[key] = *value;
    else
        table.erase(key);
}
}  // namespace

std::string GlimmeraDefaultConfiguration::defaultHostName()
{
    std::lock_guard guard(hostLock);
    return defaultHost;
}
void GlimmeraDefaultConfiguration::setDefaultHostName(std::string host)
{
    std::lock_guard guard(hostLock);
    defaultHost = std::move(host);
}
std::string GlimmeraDefaultConfiguration::developmentHostName()
{
    std::lock_guard guard(hostLock);
    return developmentHost;
}
void GlimmeraDefaultConfiguration::setDevelopmentHostName(std::string host)
{
    std::lock_guard guard(hostLock);
    developmentHost = std::move(host);
}

GlimmeraDefaultConfiguration::GlimmeraDefaultConfiguration() : logger_(GlimmeraLogger::sharedLogger())
{
    setServerWithDefaultHost();
}

std::shared_ptr<GlimmeraDefaultConfiguration> GlimmeraDefaultConfiguration::sharedConfig()
{
    static const std::shared_ptr<GlimmeraDefaultConfiguration> config =
        std::make_shared<GlimmeraDefaultConfiguration>();
    return config;
}

bool GlimmeraDefaultConfiguration::debug() const { return logger_ && logger_->isEnabled(); }
void GlimmeraDefaultConfiguration::setDebug(bool debug)
{
    if (logger_) logger_->setEnabled(debug);
}

std::string GlimmeraDefaultConfiguration::getApiKeyWithPrefix(const std::string& identifier) const
{
    const auto key = mutableApiKey_.find(identifier);
    if (key == mutableApiKey_.end() || !key->is_string() || key->get<std::string>().empty()) return "";
    const auto prefix = mutableApiKeyPrefix_.find(identifier);
    if (prefix != mutableApiKeyPrefix_.end() && prefix->is_string())
        return prefix->get<std::string>() + " " + key->get<std::string>();
    return key->get<std::string>();
}

std::string GlimmeraDefaultConfiguration::getBasicAuthToken() const
{
    return GlimmeraBasicAuthTokenProvider::createBasicAuthTokenWithUsername_password(username_, password_);
}

std::string GlimmeraDefaultConfiguration::getAccessToken() const
{
    return accessToken_.empty() ? "" : "Bearer " + accessToken_;
}

void GlimmeraDefaultConfiguration::setApiKey_forApiKeyIdentifier(const std::optional<std::string>& key,
                                                                 const std::string& identifier)
{
    setOrRemove(mutableApiKey_, identifier, key);
}
void GlimmeraDefaultConfiguration::removeApiKey(const std::string& identifier) { mutableApiKey_.erase(identifier); }

void GlimmeraDefaultConfiguration::setApiKeyPrefix_forApiKeyPrefixIdentifier(const std::optional<std::string>& prefix,
                                                                             const std::string& identifier)
{
    setOrRemove(mutableApiKeyPrefix_, identifier, prefix);
}
void GlimmeraDefaultConfiguration::removeApiKeyPrefix(const std::string& identifier)
{
    mutableApiKeyPrefix_.erase(identifier);
}

void GlimmeraDefaultConfiguration::setDefaultHeaderValue_forKey(const std::optional<std::string>& value,
                                                                const std::string& key)
{
    setOrRemove(mutableDefaultHeaders_, key, value);
}
void GlimmeraDefaultConfiguration::removeDefaultHeaderForKey(const std::string& key)
{
    mutableDefaultHeaders_.erase(key);
}
std::optional<std::string> GlimmeraDefaultConfiguration::defaultHeaderForKey(const std::string& key) const
{
    const auto found = mutableDefaultHeaders_.find(key);
    return found == mutableDefaultHeaders_.end() ? std::nullopt : std::optional<std::string>(found->second);
}

void GlimmeraDefaultConfiguration::setServerFromTemplate(const std::string& pattern, const std::string& variable,
                                                         const std::string& value)
{
    const std::string placeholder = "{" + variable + "}";
    std::string path = pattern;
    for (size_t at = path.find(placeholder); at != std::string::npos; at = path.find(placeholder, at + value.size()))
        path.replace(at, placeholder.size(), value);
    basePath_ = path;
}

void GlimmeraDefaultConfiguration::setServerWithHost(const std::string& host)
{
    setServerFromTemplate(kHostTemplate, "host", host);
}
void GlimmeraDefaultConfiguration::setServerWithDefaultHost() { setServerWithHost(defaultHostName()); }
void GlimmeraDefaultConfiguration::setServerWithSimulator(const std::string& simulator)
{
    setServerFromTemplate(kSimulatorTemplate, "simulator", simulator);
}
void GlimmeraDefaultConfiguration::setServerWithDefaultSimulator() { setServerWithSimulator(developmentHostName()); }
void GlimmeraDefaultConfiguration::setServerWithDomainName(const std::string& domainName)
{
    setServerFromTemplate(kDomainTemplate, "domainName", domainName);
}
void GlimmeraDefaultConfiguration::setServerWithDefaultDomainName() { setServerWithDomainName(developmentHostName()); }

std::string GlimmeraBasicAuthTokenProvider::createBasicAuthTokenWithUsername_password(const std::string& username,
                                                                                      const std::string& password)
{
    if (username.empty() && password.empty()) return "";
    static const char* alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    const std::string plain = username + ":" + password;
    std::string encoded;
    for (size_t i = 0; i < plain.size(); i += 3) {
        const size_t n = std::min<size_t>(3, plain.size() - i);
        uint32_t chunk = 0;
        for (size_t k = 0; k < 3; ++k) chunk = chunk << 8 | (k < n ? static_cast<unsigned char>(plain[i + k]) : 0);
        for (size_t k = 0; k < 4; ++k) encoded += k <= n ? alphabet[(chunk >> (18 - 6 * k)) & 63] : '=';
    }
    return "Basic " + encoded;
}
