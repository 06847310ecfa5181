#pragma once
// What a client reads of its configuration.

#include <GlimmeraApi/GlimmeraLogger.h>

#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

class GlimmeraConfiguration {
public:
    virtual ~GlimmeraConfiguration() = default;
    virtual std::shared_ptr<GlimmeraLogger> logger() const = 0;
    virtual std::string basePath() const = 0;
    virtual nlohmann::json apiKey() const = 0;  // identifier to key
    virtual nlohmann::json apiKeyPrefix() const = 0;  // identifier to prefix
    virtual std::string username() const = 0;
    virtual std::string password() const = 0;
    virtual std::string accessToken() const = 0;
    virtual std::optional<std::string> tempFolderPath() const = 0;
    virtual bool debug() const = 0;
    virtual bool verifySSL() const = 0;
    virtual std::optional<std::string> sslCaCert() const = 0;
    // Name to {"in": "header"|"query", "key": name, "value": value}.
    virtual nlohmann::json authSettings() const = 0;
    virtual std::map<std::string, std::string> defaultHeaders() const = 0;
};
