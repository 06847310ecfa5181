#pragma once

#include <GlimmeraApi/GlimmeraConfiguration.h>

#include <optional>

// The usual configuration: where the device is, credentials, default headers, certificate
// checking, the download folder, the zone dates are written in, and the debug logger.
class GlimmeraDefaultConfiguration : public GlimmeraConfiguration {
public:
    GlimmeraDefaultConfiguration();
    static std::shared_ptr<GlimmeraDefaultConfiguration> sharedConfig();

    // Host names the server forms use by default; settings of the deployment.
    static std::string defaultHostName();  // the device's multicast-DNS name, "glimmera.local"
    static void setDefaultHostName(std::string host);
    static std::string developmentHostName();  // the development server, "localhost"
    static void setDevelopmentHostName(std::string host);

    std::shared_ptr<GlimmeraLogger> logger() const override { return logger_; }
    void setLogger(std::shared_ptr<GlimmeraLogger> logger) { logger_ = std::move(logger); }
    std::string basePath() const override { return basePath_; }
    void setBasePath(std::string path) { basePath_ = std::move(path); }
    nlohmann::json apiKey() const override { return mutableApiKey_; }
    nlohmann::json apiKeyPrefix() const override { return mutableApiKeyPrefix_; }
    std::string username() const override { return username_; }
    void setUsername(std::string name) { username_ = std::move(name); }
    std::string password() const override { return password_; }
    void setPassword(std::string password) { password_ = std::move(password); }
    std::string accessToken() const override { return accessToken_; }
    void setAccessToken(std::string token) { accessToken_ = std::move(token); }
    std::optional<std::string> tempFolderPath() const override { return tempFolderPath_; }
    void setTempFolderPath(std::optional<std::string> path) { tempFolderPath_ = std::move(path); }
    bool debug() const override;
    void setDebug(bool debug);
    bool verifySSL() const override { return verifySSL_; }
    void setVerifySSL(bool verify) { verifySSL_ = verify; }
    std::optional<std::string> sslCaCert() const override { return sslCaCert_; }
    void setSslCaCert(std::optional<std::string> path) { sslCaCert_ = std::move(path); }
    // Seconds east of UTC in which dates are written; none writes them in UTC.
    std::optional<int> serializationTimeZone() const { return serializationTimeZone_; }
    void setSerializationTimeZone(std::optional<int> secondsEastOfUTC) { serializationTimeZone_ = secondsEastOfUTC; }
    nlohmann::json authSettings() const override { return nlohmann::json::object(); }
    std::map<std::string, std::string> defaultHeaders() const override { return mutableDefaultHeaders_; }

    std::map<std::string, std::string>& mutableDefaultHeaders() { return mutableDefaultHeaders_; }
    nlohmann::json& mutableApiKey() { return mutableApiKey_; }
    nlohmann::json& mutableApiKeyPrefix() { return mutableApiKeyPrefix_; }

    // "prefix key", the key alone, or an empty text when there is no usable key.
    std::string getApiKeyWithPrefix(const std::string& identifier) const;
    std::string getBasicAuthToken() const;
    std::string getAccessToken() const;
    void setApiKey_forApiKeyIdentifier(const std::optional<std::string>& key, const std::string& identifier);
    void removeApiKey(const std::string& identifier);
    void setApiKeyPrefix_forApiKeyPrefixIdentifier(const std::optional<std::string>& prefix,
                                                   const std::string& identifier);
    void removeApiKeyPrefix(const std::string& identifier);
    void setDefaultHeaderValue_forKey(const std::optional<std::string>& value, const std::string& key);
    void removeDefaultHeaderForKey(const std::string& key);
    std::optional<std::string> defaultHeaderForKey(const std::string& key) const;

    void setServerWithHost(const std::string& host);
    void setServerWithDefaultHost();
    void setServerWithSimulator(const std::string& simulator);
    void setServerWithDefaultSimulator();
    void setServerWithDomainName(const std::string& domainName);
    void setServerWithDefaultDomainName();

private:
    void setServerFromTemplate(const std::string& pattern, const std::string& variable, const std::string& value);

    bool verifySSL_ = true;
    std::shared_ptr<GlimmeraLogger> logger_;
    std::string basePath_;
    std::string username_;
    std::string password_;
    std::string accessToken_;
    std::optional<std::string> tempFolderPath_;
    std::optional<std::string> sslCaCert_;
    std::optional<int> serializationTimeZone_;
    std::map<std::string, std::string> mutableDefaultHeaders_;
    nlohmann::json mutableApiKey_ = nlohmann::json::object();
    nlohmann::json mutableApiKeyPrefix_ = nlohmann::json::object();
};

// Version of the library.
extern const double GlimmeraApiVersionNumber;
extern const char* const GlimmeraApiVersionString;
