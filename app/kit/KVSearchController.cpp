/*
 * Makes or adopts a search bar and routes its text and scope changes to one updater, which reads
 * the new state from the controller.
 */
#include "KVSearchController.h"

namespace kit {

KVSearchController::~KVSearchController()
{
    // A bar with a parent widget is deleted by that parent, so only a parentless one is deleted
    // here.
    if (kvSearchBar_ && !kvSearchBar_->parent()) delete kvSearchBar_;
}

KVSearchBar* KVSearchController::searchBar()
{
    if (!kvSearchBar_) {
        kvSearchBar_ = new KVSearchBar;
        connectBar();
    }
    return kvSearchBar_;
}

void KVSearchController::setKvSearchBar(KVSearchBar* bar)
{
    // Without this return, setting the same parentless bar again would delete it and then go on
    // using it.
    if (bar == kvSearchBar_) return;
    if (kvSearchBar_ && !kvSearchBar_->parent()) delete kvSearchBar_;
    kvSearchBar_ = bar;
    connectBar();
}

void KVSearchController::setSearchResultsUpdater(std::function<void(KVSearchController&)> updater)
{
    updater_ = std::move(updater);
}

void KVSearchController::connectBar()
{
    if (!kvSearchBar_) return;
    kvSearchBar_->setTextChangedHandler([this](const QString&) {
        if (updater_) updater_(*this);
    });
    kvSearchBar_->setScopeChangedHandler([this](int) {
        if (updater_) updater_(*this);
    });
}

}  // namespace kit
