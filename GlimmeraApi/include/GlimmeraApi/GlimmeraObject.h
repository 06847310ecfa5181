#pragma once
// Base of every model of the device's replies, and the small JSON-to-model mapper behind it.
// A model lists its properties once (name, JSON key, whether optional, the member); the
// mapper reads a parsed JSON dictionary into the members, checks required keys and kinds,
// and writes the dictionary form back.

#include <GlimmeraApi/GlimmeraError.h>
#include <GlimmeraApi/GlimmeraValue.h>

#include <functional>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

extern const char* const GlimmeraModelErrorDomain;  // the mapper's errors
extern const int64_t GlimmeraModelInvalidDataErrorCode;  // 1: a required key is missing or a value has the wrong kind

class GlimmeraObject;

struct GlimmeraProperty {
    std::string name;
    std::string jsonKey;
    bool optional = false;
    // Reads the JSON value into the member; false with the reason when the kind is wrong.
    std::function<bool(GlimmeraObject&, const nlohmann::json&, std::string& why)> read;
    // The member's JSON form; nothing when the member holds no value.
    std::function<std::optional<nlohmann::json>(const GlimmeraObject&)> write;
};
using GlimmeraPropertyList = std::vector<GlimmeraProperty>;

class GlimmeraObject {
public:
    virtual ~GlimmeraObject() = default;

    // Fills the model from a parsed JSON dictionary. False, with the mapper's error, when a
    // required key is missing or a value has the wrong kind. The first initialisation of each
    // model class in the process runs under one re-entrant lock.
    bool initWithDictionary_error(const nlohmann::json& dictionary, GlimmeraError* error);
    virtual nlohmann::json toDictionary() const;
    // The form this model takes as a property of another model.
    virtual nlohmann::json toJSONValue() const { return toDictionary(); }
    std::string description() const { return toDictionary().dump(); }

    virtual const GlimmeraPropertyList& properties() const = 0;
    // Property name to JSON key.
    std::map<std::string, std::string> keyMapper() const;
    bool propertyIsOptional(const std::string& propertyName) const;

    // Model classes by name, for decoding replies by a type name. The library's models are
    // known; a caller may add its own.
    using Factory = std::function<std::shared_ptr<GlimmeraObject>()>;
    static void registerModelClass(const std::string& className, Factory factory);
    static std::shared_ptr<GlimmeraObject> newInstanceOfClass(const std::string& className);

protected:
    // The mapper proper.
    virtual bool readDictionary(const nlohmann::json& dictionary, GlimmeraError* error);
    static GlimmeraError modelError(const std::string& message);
};

// How one member type is read from and written to JSON.
template <class T, class = void>
struct GlimmeraField;

template <>
struct GlimmeraField<std::optional<std::string>> {
    static bool read(const nlohmann::json& json, std::optional<std::string>& out, std::string& why);
    static std::optional<nlohmann::json> write(const std::optional<std::string>& value);
};
template <>
struct GlimmeraField<std::optional<double>> {
    static bool read(const nlohmann::json& json, std::optional<double>& out, std::string& why);
    static std::optional<nlohmann::json> write(const std::optional<double>& value);
};
template <>
struct GlimmeraField<bool> {
    static bool read(const nlohmann::json& json, bool& out, std::string& why);
    static std::optional<nlohmann::json> write(bool value) { return nlohmann::json(value); }
};
template <>
struct GlimmeraField<std::optional<GlimmeraDate>> {
    static bool read(const nlohmann::json& json, std::optional<GlimmeraDate>& out, std::string& why);
    static std::optional<nlohmann::json> write(const std::optional<GlimmeraDate>& value);
};
// Lists, elements as parsed.
template <>
struct GlimmeraField<std::optional<nlohmann::json>> {
    static bool read(const nlohmann::json& json, std::optional<nlohmann::json>& out, std::string& why);
    static std::optional<nlohmann::json> write(const std::optional<nlohmann::json>& value) { return value; }
};
// Nested models.
template <class Model>
struct GlimmeraField<std::shared_ptr<Model>, std::enable_if_t<std::is_base_of_v<GlimmeraObject, Model>>> {
    static bool read(const nlohmann::json& json, std::shared_ptr<Model>& out, std::string& why)
    {
        auto model = std::make_shared<Model>();
        GlimmeraError error;
        if (!model->initWithDictionary_error(json, &error)) {
            why = error.message;
            return false;
        }
        out = std::move(model);
        return true;
    }
    static std::optional<nlohmann::json> write(const std::shared_ptr<Model>& value)
    {
        if (!value) return std::nullopt;
        return value->toJSONValue();
    }
};

enum GlimmeraPresence : bool { kGlimmeraRequired = false, kGlimmeraOptional = true };

template <class Model, class T>
GlimmeraProperty glimmeraProperty(const char* name, T Model::*member, GlimmeraPresence presence = kGlimmeraRequired,
                                  const char* jsonKey = nullptr)
{
    return GlimmeraProperty{name, jsonKey ? jsonKey : name, presence == kGlimmeraOptional,
                            [member](GlimmeraObject& object, const nlohmann::json& json, std::string& why) {
                                return GlimmeraField<T>::read(json, static_cast<Model&>(object).*member, why);
                            },
                            [member](const GlimmeraObject& object) {
                                return GlimmeraField<T>::write(static_cast<const Model&>(object).*member);
                            }};
}

// Declares a model property: a member name_ with the accessors name() and setName(value).
#define GLIMMERA_PROPERTY(Type, name, Name)                    \
public:                                                        \
    const Type& name() const { return name##_; }               \
    void set##Name(Type value) { name##_ = std::move(value); } \
                                                               \
private:                                                       \
    Type name##_
