#include <GlimmeraApi/GlimmeraObject.h>
#include <GlimmeraApi/GlimmeraSanitizer.h>

#include <cmath>
#include <mutex>
#include <typeinfo>
#include <unordered_set>

#include "GlimmeraIso8601.h"

const char* const GlimmeraModelErrorDomain = "GlimmeraModelErrorDomain";
const int64_t GlimmeraModelInvalidDataErrorCode = 1;

void GlimmeraRegisterLibraryModels(std::map<std::string, GlimmeraObject::Factory>& registry);

namespace {

std::recursive_mutex& firstInitialisationLock()
{
    static std::recursive_mutex lock;
    return lock;
}

struct Registry {
    std::mutex lock;
    std::map<std::string, GlimmeraObject::Factory> factories;
    Registry() { GlimmeraRegisterLibraryModels(factories); }
};

Registry& registry()
{
    static Registry instance;
    return instance;
}

const char* kindOf(const nlohmann::json& json)
{
    switch (json.type()) {
    case nlohmann::json::value_t::string: return "text";
    case nlohmann::json::value_t::boolean: return "flag";
    case nlohmann::json::value_t::array: return "list";
    case nlohmann::json::value_t::object: return "dictionary";
    case nlohmann::json::value_t::null: return "null";
    default: return "number";
    }
}

}  // namespace

GlimmeraError GlimmeraObject::modelError(const std::string& message)
{
    GlimmeraError error{GlimmeraModelErrorDomain, GlimmeraModelInvalidDataErrorCode, message, nlohmann::json::object()};
    return error;
}

bool GlimmeraObject::initWithDictionary_error(const nlohmann::json& dictionary, GlimmeraError* error)
{
    // The first initialisation of each model class runs alone (nested first initialisations
    // of the same thread re-enter the lock); later ones run in parallel.
    static std::unordered_set<std::string> initialisedClasses;
    const std::string className = typeid(*this).name();
    std::unique_lock guard(firstInitialisationLock());
    if (initialisedClasses.insert(className).second) return readDictionary(dictionary, error);
    guard.unlock();
    return readDictionary(dictionary, error);
}

bool GlimmeraObject::readDictionary(const nlohmann::json& dictionary, GlimmeraError* error)
{
    if (!dictionary.is_object()) {
        if (error)
            *error =
                modelError(std::string("Invalid JSON data: a dictionary was expected, got a ") + kindOf(dictionary));
        return false;
    }
    for (const auto& property : properties()) {
        const auto found = dictionary.find(property.jsonKey);
        if (found == dictionary.end() || found->is_null()) {
            if (property.optional) continue;
            if (error) *error = modelError("Invalid JSON data: the required key '" + property.jsonKey + "' is missing");
            return false;
        }
        std::string why;
        if (!property.read(*this, *found, why)) {
            if (error) *error = modelError("Invalid JSON data for the key '" + property.jsonKey + "': " + why);
            return false;
        }
    }
    return true;
}

nlohmann::json GlimmeraObject::toDictionary() const
{
    nlohmann::json out = nlohmann::json::object();
    for (const auto& property : properties())
        if (auto value = property.write(*this)) out[property.jsonKey] = std::move(*value);
    return out;
}

std::map<std::string, std::string> GlimmeraObject::keyMapper() const
{
    std::map<std::string, std::string> out;
    for (const auto& property : properties()) out[property.name] = property.jsonKey;
    return out;
}

bool GlimmeraObject::propertyIsOptional(const std::string& propertyName) const
{
    for (const auto& property : properties())
        if (property.name == propertyName) return property.optional;
    return false;
}

void GlimmeraObject::registerModelClass(const std::string& className, Factory factory)
{
    auto& instance = registry();
    std::lock_guard guard(instance.lock);
    instance.factories[className] = std::move(factory);
}

std::shared_ptr<GlimmeraObject> GlimmeraObject::newInstanceOfClass(const std::string& className)
{
    auto& instance = registry();
    Factory factory;
    {
        std::lock_guard guard(instance.lock);
        const auto found = instance.factories.find(className);
        if (found == instance.factories.end()) return nullptr;
        factory = found->second;
    }
    return factory();
}

bool GlimmeraField<std::optional<std::string>>::read(const nlohmann::json& json, std::optional<std::string>& out,
                                                     std::string& why)
{
    if (json.is_string()) {
        out = json.get<std::string>();
    } else if (json.is_number()) {
        out = GlimmeraNumberText(json);  // the mapper's usual number-to-text conversion
    } else {
        why = std::string("text expected, got a ") + kindOf(json);
        return false;
    }
    return true;
}

std::optional<nlohmann::json> GlimmeraField<std::optional<std::string>>::write(const std::optional<std::string>& value)
{
    if (!value) return std::nullopt;
    return nlohmann::json(*value);
}

bool GlimmeraField<std::optional<double>>::read(const nlohmann::json& json, std::optional<double>& out,
                                                std::string& why)
{
    if (json.is_number()) {
        out = json.get<double>();
    } else if (json.is_boolean()) {
        out = json.get<bool>() ? 1 : 0;
    } else {
        why = std::string("number expected, got a ") + kindOf(json);
        return false;
    }
    return true;
}

std::optional<nlohmann::json> GlimmeraField<std::optional<double>>::write(const std::optional<double>& value)
{
    if (!value) return std::nullopt;
    const double number = *value;
    if (std::isfinite(number) && number == std::trunc(number) && std::fabs(number) < 9e15)
        return nlohmann::json(static_cast<int64_t>(number));
    return nlohmann::json(number);
}

bool GlimmeraField<bool>::read(const nlohmann::json& json, bool& out, std::string& why)
{
    if (json.is_boolean()) {
        out = json.get<bool>();
    } else if (json.is_number()) {
        out = json.get<double>() != 0;
    } else {
        why = std::string("flag expected, got a ") + kindOf(json);
        return false;
    }
    return true;
}

bool GlimmeraField<std::optional<GlimmeraDate>>::read(const nlohmann::json& json, std::optional<GlimmeraDate>& out,
                                                      std::string& why)
{
    const auto date = json.is_string() ? GlimmeraIso8601Date(json.get<std::string>()) : std::nullopt;
    if (!date) {
        why = "ISO 8601 date text expected";
        return false;
    }
    out = date;
    return true;
}

std::optional<nlohmann::json> GlimmeraField<std::optional<GlimmeraDate>>::write(
    const std::optional<GlimmeraDate>& value)
{
    if (!value) return std::nullopt;
    return nlohmann::json(GlimmeraSanitizer::dateToString(*value));
}

bool GlimmeraField<std::optional<nlohmann::json>>::read(const nlohmann::json& json, std::optional<nlohmann::json>& out,
                                                        std::string& why)
{
    if (!json.is_array()) {
        why = std::string("list expected, got a ") + kindOf(json);
        return false;
    }
    out = json;
    return true;
}
