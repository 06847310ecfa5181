// One kind of object the observing planner can look for: a display name, whether the user chose
// it, and the range of the engine's object type codes it covers. Screens share the records (the
// planner's list and the category tiles that flip `selected`), so they are held by shared pointer.
#pragma once

#include <QString>

#include <cstdint>
#include <memory>
#include <vector>

namespace kit {

class CategoryInformation {
public:
    CategoryInformation(const QString& name, bool selected, int32_t minType, int32_t maxType)
        : name_(name), selected_(selected), minType_(minType), maxType_(maxType)
    {}

    const QString& name() const { return name_; }
    void setName(const QString& name) { name_ = name; }
    bool selected() const { return selected_; }
    void setSelected(bool selected) { selected_ = selected; }
    int32_t minType() const { return minType_; }
    void setMinType(int32_t type) { minType_ = type; }
    int32_t maxType() const { return maxType_; }
    void setMaxType(int32_t type) { maxType_ = type; }

private:
    QString name_;
    bool selected_;
    int32_t minType_;
    int32_t maxType_;
};

using CategoryList = std::vector<std::shared_ptr<CategoryInformation>>;

}  // namespace kit
