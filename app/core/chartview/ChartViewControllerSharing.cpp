// Coview (what other observers look at now), Relayo (sharing the user's observing status, and
// following someone else's) and the special-event button: the commands with their questions, and
// the state of the three circular buttons over the chart. The user profile does the cloud work and
// answers on the main loop.
#include "ChartViewController.h"

#include "ChartHost.h"
#include "CSkyChart.h"
#include "ObservingList.h"
#include "ObservingStatus.h"
#include "ObservingStatusStatistics.h"
#include "Settings.h"
#include "UserProfile.h"

#include <Calendars.h>
#include <RunLoop.h>
#include <UserDefaults.h>

#include <cstdio>

namespace app {

namespace {

constexpr const char* kProductName = "Zenithara 7";

// Without a delegate (a chart on its own) the connection is taken to be there.
bool InternetConnected(const ChartHost* delegate) { return !delegate || delegate->internetConnected(); }

// Coview and Relayo need the internet and the cloud server; without them the user is told why.
bool CloudReachable(const ChartHost* delegate, UserProfile& profile,
                    const std::function<void(const std::string&, const std::string&)>& alert)
{
    // The connection is tested before the server, so a user who is offline is told that and not
    // that the server is out of reach.
    if (!InternetConnected(delegate)) {
        alert("No Internet Connection", "This feature requires an active internet connection.");
        return false;
    }
    if (!profile.parseServerConnected()) {
        const fnd::Error error = UserProfile::noServerConnectionError();
        // When the error has no localised reason, its plain message becomes the title, and a
        // missing suggestion leaves the text empty.
        alert(error.userInfo.value("NSLocalizedFailureReason", error.message),
              error.userInfo.value("NSLocalizedRecoverySuggestion", ""));
        return false;
    }
    return true;
}

// Missing statistics, zero and negative totals all give 0. The test comes before the cast because
// converting a negative double to an unsigned type is undefined.
unsigned long ActiveObservers(UserProfile& profile)
{
    auto statistics = ObservingStatusStatistics::observingStatusStatistics(profile);
    const double total = statistics ? statistics->totalActiveObservers() : 0;
    return total > 0 ? static_cast<unsigned long>(total) : 0;
}

}  // namespace

// Counts below 1000 are shown in full and larger ones in thousands with one decimal: 999 stays
// "999", 1000 becomes "1.0k" and 12345 becomes "12.3k".
std::string ChartViewController::CoviewBadgeText(unsigned long observers)
{
    char text[32];
    if (observers >= 1000)
        std::snprintf(text, sizeof text, "%0.1fk", double(observers) / 1000.0);
    else
        std::snprintf(text, sizeof text, "%lu", observers);
    return text;
}

void ChartViewController::sharingButtonsChanged()
{
    if (screen_) screen_->sharingButtonsChanged();
}

// ---- Coview

void ChartViewController::toggleCoviewMode()
{
    UserProfile& profile = profile_;
    // Decides by the profile's state, not by a flag of its own. While following, the toggle turns
    // Coview off once statistics have arrived; otherwise it turns Coview on, asking first if
    // another list is highlighted.
    if (profile.queryingForObservingStatusStatistics()) {
        // While the first statistics are awaited the toggle turns nothing off.
        if (profile.hasObservingStatusStatistics()) disableCoviewMode();
    } else if (!highlightedListName_.empty()) {
        // The question cannot be asked without a screen, so the user's highlighted list is then
        // left alone.
        if (!screen_) return;
        screen_->ask("Observing List Highlighted", "Enabling Coview will unhighlight the currently highlighted list.",
                     {"Cancel", "Unhighlight List"}, [this](int chosen) {
                         // The answer is the index of the button in the list above, so 0 is Cancel
                         // and 1 goes ahead.
                         if (chosen != 1) return;
                         enableCoviewMode();
                         updateUIForObservingStatusStatistics();
                     });
        // The answer arrives later through the callback, which updates the buttons itself.
        return;
    } else {
        enableCoviewMode();
    }
    updateUIForObservingStatusStatistics();
}

// Returns at once if statistics are already being followed, so a second call does not begin
// another query. The highlighted list changes only when the answer arrives.
void ChartViewController::enableCoviewMode()
{
    UserProfile& profile = profile_;
    if (profile.queryingForObservingStatusStatistics()) return;
    if (!CloudReachable(delegate_, profile, [this](const std::string& t, const std::string& m) { alert(t, m); }))
        return;
    if (screen_) screen_->showMessage("", "Connecting to other observers…", 2.0);
    profile.beginFollowingObservingStatusStatisticsWithBlock([this](bool success, const fnd::Error*) {
        if (success) {
            // The list is highlighted first because selectMostPopularCoviewObject does nothing
            // unless the Coview list is the highlighted one.
            highlightList(kCoviewListName);
            selectMostPopularCoviewObject();
        } else {
            highlightList({});
        }
        updateUIForObservingStatusStatistics();
    });
}

void ChartViewController::disableCoviewMode()
{
    // The callback ignores the result, so the highlight is removed even if the stop reports a
    // failure.
    profile_.stopFollowingObservingStatusStatisticsWithBlock([this](bool, const fnd::Error*) {
        highlightList({});
        updateUIForObservingStatusStatistics();
    });
}

void ChartViewController::coviewButtonTapped()
{
    if (!screen_) return;
    char message[320];
    std::snprintf(message, sizeof message,
                  "There are currently %ld other people observing the night sky with apps powered by Zenithara. "
                  "Coview shows you what they're observing, in real time.",
                  static_cast<long>(ActiveObservers(profile_)));
    fnd::UserDefaults& defaults = defaults_;
    // A setting that was never stored counts as labels shown; boolForKey alone would not tell it
    // from a stored false.
    const bool labels = defaults.objectForKey("CoviewShowLabels").is_null() || defaults.boolForKey("CoviewShowLabels");
    screen_->ask(
        "Coview", message,
        {"Cancel", "Center Most Popular", "Center Next", labels ? "Hide Labels" : "Show Labels", "!Turn off Coview"},
        [this, labels](int chosen) {
            // The cases follow the order of the button titles, with 0 and other values doing
            // nothing. Moving a button means moving its case.
            switch (chosen) {
            case 1: selectMostPopularCoviewObject(); break;
            case 2: selectNextObjectInHighlightedList(); break;
            case 3:
                // Stores the opposite of the value captured when the question was opened, which
                // matches the title the user chose.
                defaults_.setBool("CoviewShowLabels", !labels);
                defaults_.synchronize();
                refreshHighlightedList();
                break;
            case 4: toggleCoviewMode(); break;
            default: break;
            }
        });
}

// One pass over the active objects finds the highest observer count among the entries that are
// valid, have an ID and are above the horizon.
void ChartViewController::selectMostPopularCoviewObject()
{
    CSkyChart* chart = pSkyChart();
    if (!chart || highlightedListName_ != kCoviewListName) return;
    auto statistics = ObservingStatusStatistics::observingStatusStatistics(profile_);
    const ObservingStatusStatistics::EntriesPtr entries = statistics ? statistics->activeSkyObjects() : nullptr;
    if (!entries) return;
    SkyObjectID best{};
    ClearSkyObjectID(&best);
    // Starting from 0 with a strict comparison decides the result: counts of 3, 5 and 5 select the
    // second entry, and a list of zeros selects none.
    int64_t bestCount = 0;
    for (const SkyObjectDictionary::Ptr& entry : *entries) {
        SkyObjectID id{};
        if (!entry || !entry->isValid() || !entry->getSkyObjectID(&id) || !aboveHorizon(id)) continue;
        const int64_t count = ObservingStatusStatistics::userCountForDictionary(entry.get());
        // Ties keep the earlier entry; an entry without observers is never chosen.
        if (count > bestCount) {
            bestCount = count;
            best = id;
        }
    }
    // When no entry qualifies, the present selection and centre are kept.
    if (IsSkyObjectIDEmpty(&best)) return;
    chart->setSelectedObject(&best);
    updateSelectedObject();
    centerSelectedObject();
}

// Copies the present Coview objects into a new observing list named after the current date and
// time. The list goes to the profile in one request, and the outcome is reported when that
// answers.
void ChartViewController::makeCoviewIntoObservingList()
{
    CSkyChart* chart = pSkyChart();
    auto statistics = ObservingStatusStatistics::observingStatusStatistics(profile_);
    if (!chart || !statistics) return;
    char now[64];
    chart->mechanics().formatDateAndTime(now, sizeof now, CurrentJulianDate());
    const std::string title = std::string("Coview Objects On ") + now;
    auto list = ObservingList::create();
    list->setTitle(title);
    if (auto entries = statistics->activeSkyObjects())
        for (const SkyObjectDictionary::Ptr& entry : *entries)
            if (entry) list->addSkyObject_saveImmediately(entry->copy(), false);
    ChartHost* delegate = delegate_;
    if (delegate) delegate->showActivity(true, false);
    profile_.addObservingList_withBlock(list, [this, title, delegate](bool success, const fnd::Error* error) {
        // Ends the activity display on success and failure alike; otherwise a failed request would
        // leave it showing.
        if (delegate) delegate->showActivity(false, false);
        if (success)
            alert("Observing List Created", "The observing list \"" + title +
                                                "\" has been successfully created. You can find it in \"Observing "
                                                "Lists\" under the Observe button.");
        else if (error)
            alert("Error Creating Observing List Named " + title,
                  "The observing list \"" + title + "\" could not be created with error " + error->message);
        else
            alert("Error Creating Observing List Named " + title,
                  "The observing list \"" + title + "\" could not be created.");
    });
}

void ChartViewController::showHighlightedCoviewHelpIfNeeded()
{
    fnd::UserDefaults& defaults = defaults_;
    if (defaults.boolForKey("CoviewHelpShown")) return;
    // Recorded before the help is shown, so it is offered once only, even if there was no screen
    // to show it.
    defaults.setBool("CoviewHelpShown", true);
    defaults.synchronize();
    if (screen_) screen_->showCoachMarksForCoview();
}

// ---- Relayo

void ChartViewController::toggleRelayoMode()
{
    // The states are tested in a fixed order: following someone, then orbit mode, then not yet
    // sharing, and last already sharing. A user who follows a Relayo can therefore stop doing so
    // even in orbit mode.
    UserProfile& profile = profile_;
    if (!screen_) return;
    if (profile.isFollowingRelayo()) {
        screen_->ask("Stop Following?", "Would you like to stop following the current Relayo?",
                     {"Cancel", "!Stop Following"}, [this](int chosen) {
                         if (chosen != 1) return;
                         profile_.stopFollowingObservingStatusWithBlock(
                             [this](bool, const fnd::Error*) { updateUIForRelayoState(false); });
                     });
        return;
    }
    CSkyChart* chart = pSkyChart();
    // Orbit mode and Relayoing exclude each other; orbitModeTapped refuses from the other side
    // while relayoing_ is set.
    if (chart && chart->isInOrbitMode()) return;
    if (!profile.isRelayoing()) {
        if (!CloudReachable(delegate_, profile, [this](const std::string& t, const std::string& m) { alert(t, m); }))
            return;
        const std::string message = std::string(
                                        "Relayoing allows you to guide a friend around the night sky through "
                                        "their own copy of ") +
                                    kProductName + ". Simply share your Relayo link with them to begin.";
        screen_->ask("Begin Relayoing?", message, {"Cancel", "Relayo"}, [this](int chosen) {
            if (chosen != 1) return;
            // Shared by the two paths below. The second question captures it by value, because
            // this local is gone by the time that answer arrives.
            auto begin = [this] {
                profile_.beginRelayoingWithBlock([this](bool success, const fnd::Error* error) {
                    // The parameter means failure, so success is inverted. The buttons are updated
                    // before the link or the error is shown.
                    updateUIForRelayoState(!success);
                    if (success)
                        displayRelayoLinkShare();
                    else
                        alert("Error", error ? error->message : "");
                });
            };
            // Sharing starts at once if the chart already runs in real time; otherwise the user
            // must first agree to set the time to now, and Cancel leaves both time and sharing
            // unchanged.
            if (realTime()) {
                begin();
                return;
            }
            screen_->ask("Real-Time Flow Required",
                         "Relayoing requires that you have your time set to \"Now\" and have Real-Time flow enabled.",
                         {"Cancel", "Change Time to Now"}, [this, begin](int again) {
                             if (again != 1) return;
                             // The time is corrected before sharing begins, so sharing does not
                             // start from the old chart time.
                             setTimeToNow();
                             begin();
                         });
        });
        return;
    }
    const std::shared_ptr<ObservingStatus> own = profile.observingStatus();
    const nlohmann::json stored = own ? own->objectForKey("followerCount") : nlohmann::json();
    // A missing status or a count that is not a number is taken as 0 followers, which keeps the
    // general question without a number.
    const long followers = stored.is_number() ? stored.get<long>() : 0;
    std::string message = "Would you like to stop Relayoing, or share your Relayo link?";
    if (followers == 1)
        message = "One user is currently following your Relayo! Stop Relayoing, or share your Relayo link?";
    else if (followers > 1)
        message = std::to_string(followers) +
                  " users are currently following your Relayo! Stop Relayoing, or share your Relayo link?";
    screen_->ask("Stop Relayoing?", message, {"Cancel", "Share Link", "!Stop Relayoing"}, [this](int chosen) {
        // Button 1 shares the link and leaves the session running; button 2 ends it. Cancel is 0
        // and matches neither.
        if (chosen == 1) {
            updateUIForRelayoState(false);
            displayRelayoLinkShare();
        } else if (chosen == 2) {
            profile_.stopRelayoingWithBlock([this](bool, const fnd::Error*) { updateUIForRelayoState(false); });
        }
    });
}

void ChartViewController::displayRelayoLinkShare()
{
    if (!profile_.isRelayoing()) return;
    // The link is built only after the status has been initialised. The status and the screen are
    // tested in the callback, since both may have changed by then.
    profile_.observingStatusInitializeWithBlock([this](bool success, const fnd::Error*) {
        const std::shared_ptr<ObservingStatus> own = profile_.observingStatus();
        if (!success || !own || !screen_) return;
        screen_->shareLink(own->shareURL(profile_), ObservingStatus::kShareSubject);
    });
}

// Sets the Relayo button from the first state that applies: failure, sharing, following, none. The
// values assigned at the start are the sharing look, and the branches change only what differs
// from it.
void ChartViewController::updateUIForRelayoState(bool failed)
{
    UserProfile& profile = profile_;
    SharingButtons& b = sharingButtons_;
    using Border = SharingButtons::Border;
    b.relayoBadgeShown = false;
    b.relayoImage = "v7-Relayo-connected";
    b.relayoBorder = Border::Green;
    if (failed) {
        b.relayoShown = true;
        // A failure shows the button with a red border and no badge, whatever the profile's state
        // is.
        b.relayoBorder = Border::Red;
    } else if (profile.isRelayoing()) {
        b.relayoShown = b.relayoBadgeShown = true;
        const nlohmann::json count = profile.observingStatus()->objectForKey("followerCount");
        // A count that is not a number is shown as 0.
        b.relayoBadge = std::to_string(count.is_number() ? count.get<unsigned long>() : 0ul);
    } else if (profile.isFollowingRelayo()) {
        b.relayoShown = true;
        b.relayoImage = "v7-Relayo";
        b.relayoBorder = Border::Tint;
    } else {
        b.relayoShown = false;
        // Nobody followed: the followed observer's field and the arrow to it go.
        if (settings_) settings_->applyFOVs();
        if (CSkyChart* chart = pSkyChart()) chart->screen().showTelescopeTargetArrow = false;
    }
    // Taken from the profile and not from the failed parameter, so a failed request does not by
    // itself decide whether sharing is on.
    setRelayoing(profile.isRelayoing());
    // Needed on each path because the event button's place depends on relayoShown. This call also
    // notifies the screen, so no separate notice is sent here.
    updateSpecialEventButtonPosition();
}

// ---- The special-event button

void ChartViewController::updateSpecialEventButtonPosition()
{
    SharingButtons& b = sharingButtons_;
    // The last matching test wins: with both other buttons shown the value is -192, with only
    // Relayo hidden -142, and with Coview hidden -92 whatever the Relayo state.
    b.specialEventConstant = -192;
    if (!b.relayoShown) b.specialEventConstant = -142;
    if (!b.coviewShown) b.specialEventConstant = -92;
    sharingButtonsChanged();
}

void ChartViewController::updateUIForSpecialEventButtonVisibility()
{
    // The event button is hidden in view settings mode. The position update that follows also
    // passes the new visibility on to the screen.
    sharingButtons_.specialEventShown = !viewSettingsMode_;
    updateSpecialEventButtonPosition();
}

void ChartViewController::specialEventButtonTapped()
{
    // The featured event (or the latest eclipse) over the chart screen; the events' screens join
    // the directory under this key.
    if (screen_) screen_->openScreen("featuredEvent");
}

}  // namespace app
