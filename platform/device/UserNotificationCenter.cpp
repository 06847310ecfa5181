/*
 * Holds notification requests until their dates, with one timer per identifier on the run loop,
 * then hands them to the presenter. A request sits in pending_ and order_ together until it fires
 * or is removed. Firing moves it to delivered_, unless the delegate hides it; opening it takes it
 * out of there and passes it to the delegate. Nothing here locks, so calls belong on the run
 * loop's thread.
 */
#include "UserNotificationCenter.h"

#include "RunLoop.h"
#include "UserDefaults.h"

#include <algorithm>

namespace dev {

namespace {
std::string FireSelector(const std::string& identifier) { return "fire:" + identifier; }
}  // namespace

UserNotificationCenter::UserNotificationCenter(std::unique_ptr<NotificationPresenter> presenter, fnd::RunLoop& loop)
    : presenter_(std::move(presenter)), loop_(loop)
{
    if (!presenter_) return;
    // Copied and erased before the delegate is told, so a second report for the same showing finds
    // nothing.
    presenter_->onOpened = [this](const std::string& identifier) {
        const auto shown = delivered_.find(identifier);
        if (shown == delivered_.end()) return;
        const NotificationRequest request = shown->second;
        delivered_.erase(shown);
        if (delegate_) delegate_->didReceiveNotificationResponse(request);
    };
    presenter_->onOpenSettings = [this](const std::string& identifier) {
        const auto shown = delivered_.find(identifier);
        if (shown == delivered_.end()) return;
        const NotificationRequest request = shown->second;
        delivered_.erase(shown);
        if (delegate_) delegate_->openSettingsForNotification(request);
    };
}

UserNotificationCenter::~UserNotificationCenter()
{
    // Queued calls hold this pointer, so they are cancelled before the object goes.
    loop_.cancelPreviousPerformRequests(this);
    if (presenter_) {
        presenter_->onOpened = nullptr;
        presenter_->onOpenSettings = nullptr;
    }
}

UserNotificationCenter::Authorization UserNotificationCenter::authorizationStatus() const
{
    if (fnd::UserDefaults::standard().boolForKey("NotificationsDenied")) return Authorization::Denied;
    return asked_ ? Authorization::Authorized : Authorization::NotDetermined;
}

void UserNotificationCenter::requestAuthorization(const std::function<void(bool, const fnd::Error*)>& completion)
{
    asked_ = true;
    // Runs before this method returns; a denial is reported as false with a null error.
    if (completion) completion(authorizationStatus() == Authorization::Authorized, nullptr);
}

void UserNotificationCenter::addNotificationRequest(NotificationRequest request)
{
    if (request.identifier.empty()) return;
    // Replacing also cancels the old timer and moves the identifier to the end of order_.
    if (pending_.count(request.identifier)) removePendingNotificationRequests({request.identifier});
    order_.push_back(request.identifier);
    const auto& stored = pending_[request.identifier] = std::move(request);
    schedule(stored);
}

void UserNotificationCenter::schedule(const NotificationRequest& request)
{
    // A date already past gives no delay: with fireDate 100 and a clock of 130, max(0, -30) is 0.
    const double delay = std::max(0.0, request.fireDate - loop_.date());
    const std::string identifier = request.identifier;
    loop_.performAfter(delay, this, FireSelector(identifier), [this, identifier] { fire(identifier); });
}

std::vector<NotificationRequest> UserNotificationCenter::pendingNotificationRequests() const
{
    std::vector<NotificationRequest> requests;
    // order_ and pending_ hold the same identifiers, so at() finds each one.
    for (const std::string& identifier : order_) requests.push_back(pending_.at(identifier));
    return requests;
}

void UserNotificationCenter::removePendingNotificationRequests(const std::vector<std::string>& identifiers)
{
    for (const std::string& identifier : identifiers) {
        if (!pending_.erase(identifier)) continue;
        order_.erase(std::remove(order_.begin(), order_.end(), identifier), order_.end());
        loop_.cancelPreviousPerformRequests(this, FireSelector(identifier));
    }
}

void UserNotificationCenter::removeAllPendingNotificationRequests()
{
    // Passes a copy, since the removal edits order_ while walking its argument.
    removePendingNotificationRequests(std::vector<std::string>(order_.begin(), order_.end()));
}

void UserNotificationCenter::fire(const std::string& identifier)
{
    const auto found = pending_.find(identifier);
    if (found == pending_.end()) return;
    NotificationRequest request = std::move(found->second);
    pending_.erase(found);
    order_.erase(std::remove(order_.begin(), order_.end(), identifier), order_.end());
    PresentationOptions options{true, true, !request.sound.empty()};
    if (active_ && delegate_) options = delegate_->willPresentNotification(request);
    // Sound alone shows nothing: the request is dropped here, already gone from pending_.
    if (!options.banner && !options.list) return;
    // Recorded first, so an opening reported from within present() finds it.
    delivered_[identifier] = request;
    if (presenter_) presenter_->present(request, options);
}

}  // namespace dev
