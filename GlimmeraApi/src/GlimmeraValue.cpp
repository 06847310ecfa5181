#include <GlimmeraApi/GlimmeraObject.h>
#include <GlimmeraApi/GlimmeraQueryParamCollection.h>
#include <GlimmeraApi/GlimmeraSanitizer.h>
#include <GlimmeraApi/GlimmeraValue.h>

#include <charconv>
#include <cmath>

void GlimmeraDict::set(const std::string& key, GlimmeraValue value)
{
    for (auto& entry : entries_) {
        if (entry.first == key) {
            entry.second = std::move(value);
            return;
        }
    }
    entries_.emplace_back(key, std::move(value));
}

void GlimmeraDict::erase(const std::string& key)
{
    std::erase_if(entries_, [&](const Entry& entry) { return entry.first == key; });
}

const GlimmeraValue* GlimmeraDict::find(const std::string& key) const
{
    for (const auto& entry : entries_)
        if (entry.first == key) return &entry.second;
    return nullptr;
}

const std::string* GlimmeraValue::text() const
{
    const auto* value = json();
    return value && value->is_string() ? value->get_ptr<const std::string*>() : nullptr;
}

bool GlimmeraValue::isNumber() const
{
    const auto* value = json();
    return value && (value->is_number() || value->is_boolean());
}

std::shared_ptr<GlimmeraObject> GlimmeraValue::model() const
{
    const auto* model = std::get_if<std::shared_ptr<GlimmeraObject>>(&storage_);
    return model ? *model : nullptr;
}

std::shared_ptr<GlimmeraQueryParamCollection> GlimmeraValue::collection() const
{
    const auto* collection = std::get_if<std::shared_ptr<GlimmeraQueryParamCollection>>(&storage_);
    return collection ? *collection : nullptr;
}

nlohmann::json GlimmeraValue::toJSON() const
{
    struct Visitor {
        nlohmann::json operator()(std::monostate) const { return nullptr; }
        nlohmann::json operator()(const nlohmann::json& json) const { return json; }
        nlohmann::json operator()(const GlimmeraDate& date) const { return GlimmeraSanitizer::dateToString(date); }
        nlohmann::json operator()(const GlimmeraBytes& bytes) const { return bytes.data; }
        nlohmann::json operator()(const std::filesystem::path& file) const { return file.string(); }
        nlohmann::json operator()(const std::shared_ptr<GlimmeraObject>& model) const
        {
            return model ? model->toDictionary() : nlohmann::json();
        }
        nlohmann::json operator()(const std::shared_ptr<GlimmeraQueryParamCollection>& collection) const
        {
            nlohmann::json list = nlohmann::json::array();
            if (collection)
                for (const auto& value : collection->values()) list.push_back(value.toJSON());
            return list;
        }
        nlohmann::json operator()(const GlimmeraList& list) const
        {
            nlohmann::json out = nlohmann::json::array();
            for (const auto& value : list) out.push_back(value.toJSON());
            return out;
        }
        nlohmann::json operator()(const GlimmeraDict& dict) const
        {
            nlohmann::json out = nlohmann::json::object();
            for (const auto& [key, value] : dict) out[key] = value.toJSON();
            return out;
        }
    };
    return std::visit(Visitor{}, storage_);
}

std::string GlimmeraNumberText(const nlohmann::json& number)
{
    if (number.is_boolean()) return number.get<bool>() ? "true" : "false";
    if (number.is_number_integer()) return number.dump();
    const double value = number.get<double>();
    if (std::isfinite(value) && value == std::trunc(value) && std::fabs(value) < 1e15)
        return std::to_string(static_cast<long long>(value));
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

std::string GlimmeraValue::description() const
{
    if (const auto* value = json()) {
        if (value->is_string()) return value->get<std::string>();
        if (value->is_number() || value->is_boolean()) return GlimmeraNumberText(*value);
    }
    if (const auto* value = bytes()) return value->data;
    if (const auto* value = file()) return value->string();
    if (isNone()) return "";
    const nlohmann::json json = toJSON();
    return json.is_string() ? json.get<std::string>()
                            : json.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}
