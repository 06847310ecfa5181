#pragma once
// Base of the models that wrap one word (or number) of the device's vocabulary. The word is
// held as its index in the model's list; a word outside the list becomes the last index, the
// unknown value, whose JSON form is "11184809".

#include <GlimmeraApi/GlimmeraObject.h>

#include <cstdint>

class GlimmeraEnumModel : public GlimmeraObject {
public:
    int64_t value() const { return value_; }
    void setValue(int64_t value) { value_ = value; }
    int64_t unknownIndex() const { return static_cast<int64_t>(jsonValues().size()); }

    void setValueWithNSString(const std::string& text);
    void setValueWithNSDictionary(const nlohmann::json& dictionary);
    // The JSON form of the value: the listed word, the unknown word, or null for any other index.
    nlohmann::json JSONObjectForValue() const;

    nlohmann::json toDictionary() const override { return {{"value", JSONObjectForValue()}}; }
    nlohmann::json toJSONValue() const override { return JSONObjectForValue(); }
    const GlimmeraPropertyList& properties() const override;

protected:
    // The JSON values in index order.
    virtual const std::vector<nlohmann::json>& jsonValues() const = 0;
    virtual nlohmann::json unknownJSONValue() const { return "11184809"; }
    // A bare word is first wrapped as {"value": word}.
    bool readDictionary(const nlohmann::json& dictionary, GlimmeraError* error) override;

private:
    void setValueFromJSON(const nlohmann::json& json);
    int64_t value_ = 0;
};
