// One list of sky objects handed to the list screens: its title, the IDs (not owned: the list
// buffer of ListMgr, valid until its next list is built, or the live history), how it is sorted,
// and where a changed sort type is stored in the settings document.
#pragma once

#include <memory>
#include <string>

#include "SkyObjectID.h"

class ObjectList {
public:
    const std::string& title() const { return title_; }
    void setTitle(const std::string& title) { title_ = title; }
    const SkyObjectID* list() const { return list_; }
    void setList(const SkyObjectID* list) { list_ = list; }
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
    int count_ = 0;
    int sortType_ = 0;
    bool showCommonName_ = false;
    std::string settingsSelector_;
    bool isHistory_ = false;
};
