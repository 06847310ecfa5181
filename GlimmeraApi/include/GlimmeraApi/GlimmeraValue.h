#pragma once
// Values that travel through the client: parameters on the way out, decoded replies on the
// way in. A value is one of: nothing, a JSON value (text, number, flag, or any parsed JSON),
// a date, raw bytes, a file on disk, a model, a query collection, a list or a dictionary.

#include <filesystem>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <utility>
#include <variant>
#include <vector>

class GlimmeraObject;
class GlimmeraQueryParamCollection;
class GlimmeraValue;

// A point in time, seconds since 1970-01-01 00:00:00 UTC.
struct GlimmeraDate {
    double secondsSince1970 = 0;
    bool operator==(const GlimmeraDate&) const = default;
};

// Raw bytes (a reply body, a request body sent as it is).
struct GlimmeraBytes {
    std::string data;
    bool operator==(const GlimmeraBytes&) const = default;
};

using GlimmeraList = std::vector<GlimmeraValue>;

// A dictionary that keeps its keys in insertion order, so that parameters reach the wire in
// the order the caller gave them.
class GlimmeraDict {
public:
    using Entry = std::pair<std::string, GlimmeraValue>;
    GlimmeraDict() = default;
    GlimmeraDict(std::initializer_list<Entry> entries);

    // Sets the value under the key, keeping the key's place when it is already there.
    void set(const std::string& key, GlimmeraValue value);
    void erase(const std::string& key);
    const GlimmeraValue* find(const std::string& key) const;
    // Defined below GlimmeraValue: their bodies need the entries' type complete.
    bool empty() const;
    size_t size() const;
    std::vector<Entry>::const_iterator begin() const;
    std::vector<Entry>::const_iterator end() const;

private:
    std::vector<Entry> entries_;
};

class GlimmeraValue {
public:
    using Storage = std::variant<std::monostate, nlohmann::json, GlimmeraDate, GlimmeraBytes, std::filesystem::path,
                                 std::shared_ptr<GlimmeraObject>, std::shared_ptr<GlimmeraQueryParamCollection>,
                                 GlimmeraList, GlimmeraDict>;

    GlimmeraValue() = default;
    GlimmeraValue(std::nullptr_t) {}
    GlimmeraValue(nlohmann::json json) : storage_(std::move(json)) {}
    GlimmeraValue(const char* text) : storage_(nlohmann::json(text)) {}
    GlimmeraValue(std::string text) : storage_(nlohmann::json(std::move(text))) {}
    GlimmeraValue(bool flag) : storage_(nlohmann::json(flag)) {}
    GlimmeraValue(double number) : storage_(nlohmann::json(number)) {}
    GlimmeraValue(int number) : storage_(nlohmann::json(number)) {}
    GlimmeraValue(long long number) : storage_(nlohmann::json(number)) {}
    GlimmeraValue(GlimmeraDate date) : storage_(date) {}
    GlimmeraValue(GlimmeraBytes bytes) : storage_(std::move(bytes)) {}
    GlimmeraValue(std::filesystem::path file) : storage_(std::move(file)) {}
    GlimmeraValue(GlimmeraList list) : storage_(std::move(list)) {}
    GlimmeraValue(GlimmeraDict dict) : storage_(std::move(dict)) {}
    GlimmeraValue(std::shared_ptr<GlimmeraQueryParamCollection> collection) : storage_(std::move(collection)) {}
    template <class Model, class = std::enable_if_t<std::is_base_of_v<GlimmeraObject, Model>>>
    GlimmeraValue(std::shared_ptr<Model> model) : storage_(std::shared_ptr<GlimmeraObject>(std::move(model)))
    {}

    bool isNone() const { return std::holds_alternative<std::monostate>(storage_); }
    explicit operator bool() const { return !isNone(); }

    const nlohmann::json* json() const { return std::get_if<nlohmann::json>(&storage_); }
    const std::string* text() const;
    bool isNumber() const;  // a JSON number or flag
    const GlimmeraDate* date() const { return std::get_if<GlimmeraDate>(&storage_); }
    const GlimmeraBytes* bytes() const { return std::get_if<GlimmeraBytes>(&storage_); }
    const std::filesystem::path* file() const { return std::get_if<std::filesystem::path>(&storage_); }
    const GlimmeraList* list() const { return std::get_if<GlimmeraList>(&storage_); }
    const GlimmeraDict* dict() const { return std::get_if<GlimmeraDict>(&storage_); }
    std::shared_ptr<GlimmeraObject> model() const;
    std::shared_ptr<GlimmeraQueryParamCollection> collection() const;
    template <class Model>
    std::shared_ptr<Model> as() const
    {
        return std::dynamic_pointer_cast<Model>(model());
    }

    // The value as plain JSON where it has a JSON form (models as their dictionary form, dates
    // as ISO 8601 text, bytes as text); null for nothing.
    nlohmann::json toJSON() const;

    // The usual text of the value: a text as it is, a number in its shortest decimal form,
    // anything else as compact JSON.
    std::string description() const;

    const Storage& storage() const { return storage_; }

private:
    Storage storage_;
};

inline bool GlimmeraDict::empty() const { return entries_.empty(); }
inline size_t GlimmeraDict::size() const { return entries_.size(); }
inline std::vector<GlimmeraDict::Entry>::const_iterator GlimmeraDict::begin() const { return entries_.begin(); }
inline std::vector<GlimmeraDict::Entry>::const_iterator GlimmeraDict::end() const { return entries_.end(); }

inline GlimmeraDict::GlimmeraDict(std::initializer_list<Entry> entries)
{
    for (const auto& entry : entries) set(entry.first, entry.second);
}

// Shortest decimal text of a JSON number ("0", "12.5", "-60"); "true"/"false" for flags.
std::string GlimmeraNumberText(const nlohmann::json& number);
