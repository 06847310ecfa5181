// What of a chart changed, counted: the chart's revision moves with every change of its time, its
// place, its view (centre, field, projection, display system), its layers (the document and the
// style) or its selection, and each kind keeps a revision of its own. A view keeps the revisions
// it drew from and redraws only when one has moved; an observer hears of each change as it is made
// (main thread, as the chart's setters are).
#pragma once

#include <cstdint>
#include <functional>

class ChartRevision {
public:
    enum Change : unsigned {
        kTime = 1u << 0,
        kPlace = 1u << 1,
        kView = 1u << 2,
        kLayers = 1u << 3,
        kSelection = 1u << 4,
        kAll = (1u << 5) - 1,
    };
    using Observer = std::function<void(unsigned changes)>;

    // The count of all changes so far, and of the changes of one kind.
    uint64_t value() const { return all_; }
    uint64_t of(Change kind) const
    {
        for (int bit = 0; bit < kKinds; bit++)
            if (kind == (1u << bit)) return kinds_[bit];
        return all_;
    }
    // Counts a change of the kinds in the mask and tells the observer.
    void bump(unsigned changes)
    {
        changes &= kAll;
        if (!changes) return;
        ++all_;
        for (int bit = 0; bit < kKinds; bit++)
            if (changes & (1u << bit)) ++kinds_[bit];
        if (observer_) observer_(changes);
    }
    void setObserver(Observer observer) { observer_ = std::move(observer); }

private:
    static constexpr int kKinds = 5;
    uint64_t all_ = 0;
    uint64_t kinds_[kKinds] = {};
    Observer observer_;
};
