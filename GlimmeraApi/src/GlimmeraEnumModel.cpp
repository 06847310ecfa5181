#include <GlimmeraApi/GlimmeraEnumModel.h>

void GlimmeraEnumModel::setValueFromJSON(const nlohmann::json& json)
{
    const auto& values = jsonValues();
    value_ = unknownIndex();
    for (size_t k = 0; k < values.size(); ++k) {
        if (values[k] == json) {
            value_ = static_cast<int64_t>(k);
            return;
        }
    }
}

void GlimmeraEnumModel::setValueWithNSString(const std::string& text) { setValueFromJSON(nlohmann::json(text)); }

void GlimmeraEnumModel::setValueWithNSDictionary(const nlohmann::json& dictionary)
{
    const auto found = dictionary.is_object() ? dictionary.find("value") : dictionary.end();
    setValueFromJSON(found == dictionary.end() ? nlohmann::json() : *found);
}

nlohmann::json GlimmeraEnumModel::JSONObjectForValue() const
{
    const auto& values = jsonValues();
    if (value_ >= 0 && value_ < unknownIndex()) return values[static_cast<size_t>(value_)];
    if (value_ == unknownIndex()) return unknownJSONValue();
    return nullptr;
}

const GlimmeraPropertyList& GlimmeraEnumModel::properties() const
{
    // One property, "value", read through the conversion hooks in readDictionary.
    static const GlimmeraPropertyList list = {GlimmeraProperty{
        "value", "value", false, nullptr, [](const GlimmeraObject& object) -> std::optional<nlohmann::json> {
            return static_cast<const GlimmeraEnumModel&>(object).JSONObjectForValue();
        }}};
    return list;
}

bool GlimmeraEnumModel::readDictionary(const nlohmann::json& dictionary, GlimmeraError* error)
{
    const nlohmann::json wrapped = dictionary.is_object() ? dictionary : nlohmann::json{{"value", dictionary}};
    const auto found = wrapped.find("value");
    if (found == wrapped.end() || found->is_null()) {
        if (error) *error = modelError("Invalid JSON data: the required key 'value' is missing");
        return false;
    }
    if (found->is_string())
        setValueWithNSString(found->get<std::string>());
    else
        setValueWithNSDictionary(wrapped);
    return true;
}
