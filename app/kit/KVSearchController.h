// A search controller whose bar is always a KVSearchBar: made on first use and kept. The
// results updater is called with the controller on every change of the search text or scope.
#pragma once

#include "KVSearchBar.h"

#include <QPointer>

#include <functional>
#include <memory>

namespace kit {

class KVSearchController {
public:
    KVSearchController() = default;
    KVSearchController(const KVSearchController&) = delete;
    KVSearchController& operator=(const KVSearchController&) = delete;
    ~KVSearchController();

    KVSearchBar* searchBar();
    KVSearchBar* kvSearchBar() const { return kvSearchBar_; }
    // Takes a bar made elsewhere (the controller owns it unless it has a parent widget).
    void setKvSearchBar(KVSearchBar* bar);
    void setSearchResultsUpdater(std::function<void(KVSearchController&)> updater);
    bool isActive() const { return kvSearchBar_ && !kvSearchBar_->text().isEmpty(); }

private:
    void connectBar();

    // Guarded: a screen that put the bar in its layout may delete it first.
    QPointer<KVSearchBar> kvSearchBar_;
    std::function<void(KVSearchController&)> updater_;
};

}  // namespace kit
