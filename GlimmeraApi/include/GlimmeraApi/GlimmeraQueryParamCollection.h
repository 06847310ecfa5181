#pragma once

#include <GlimmeraApi/GlimmeraValue.h>

#include <string>

// A list-valued query parameter and how its values are written: "csv" (joined by ","), "tsv"
// (by a tab), "pipes" (by "|") or "multi" (the key repeated once per value).
class GlimmeraQueryParamCollection {
public:
    GlimmeraQueryParamCollection(GlimmeraList values, std::string format)
        : values_(std::move(values)), format_(std::move(format))
    {}
    static std::shared_ptr<GlimmeraQueryParamCollection> initWithValuesAndFormat_format(GlimmeraList values,
                                                                                        std::string format)
    {
        return std::make_shared<GlimmeraQueryParamCollection>(std::move(values), std::move(format));
    }

    const GlimmeraList& values() const { return values_; }
    const std::string& format() const { return format_; }

private:
    GlimmeraList values_;
    std::string format_;
};
