// One list of sky objects handed to the list screens: its title, the IDs (its own, or the live
// history it points at), how it is sorted, and where a changed sort type is stored in the
// settings document.
#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "SkyObjectID.h"

class ObjectList {
public:
    const std::string& title() const { return title_; }
    void setTitle(const std::string& title) { title_ = title; }
    const SkyObjectID* list() const { return owned_ ? ids_.data() : list_; }
    // Points at IDs the list does not own (the live history).
    void setList(const SkyObjectID* list)
    {
        list_ = list;
        owned_ = false;
    }
    // Takes the IDs and their count.
    void setIDs(std::vector<SkyObjectID> ids)
    {
        ids_ = std::move(ids);
        owned_ = true;
        count_ = static_cast<int>(ids_.size());
    }
    int count() const { return count_; }
    void setCount(int count) { count_ = count; }
    int sortType() const { return sortType_; }
    void setSortType(int type) { sortType_ = type; }
    bool showCommonName() const { return showCommonName_; }
    void setShowCommonName(bool on) { showCommonName_ = on; }
    // The setter of the settings document for this list's sort type ("setMessierSort"); empty
    // for none.
    const std::string& settingsSelector() const { return settingsSelector_; }
    void setSettingsSelector(const std::string& selector) { settingsSelector_ = selector; }
    bool isHistory() const { return isHistory_; }
    void setIsHistory(bool on) { isHistory_ = on; }

private:
    std::string title_;
    const SkyObjectID* list_ = nullptr;
    std::vector<SkyObjectID> ids_;
    bool owned_ = false;
    int count_ = 0;
    int sortType_ = 0;
    bool showCommonName_ = false;
    std::string settingsSelector_;
    bool isHistory_ = false;
};
