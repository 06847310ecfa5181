// One observation of an object in a legacy observing list: the list (held) and the entry's place
// in it. The observing screens list these; the list makes them for an object it holds.
#pragma once

#include <memory>

class OldStyleObservingList;

class OldStyleObservation {
public:
    const std::shared_ptr<OldStyleObservingList>& observingList() const { return observingList_; }
    void setObservingList(std::shared_ptr<OldStyleObservingList> list) { observingList_ = std::move(list); }
    int objectIndex() const { return objectIndex_; }
    void setObjectIndex(int index) { objectIndex_ = index; }

private:
    std::shared_ptr<OldStyleObservingList> observingList_;
    int objectIndex_ = 0;
};
