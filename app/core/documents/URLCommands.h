// Everything the desktop hands the application from outside: URLs of its own schemes (commands
// from web pages, the widget, announcements and other programs), documents opened in it
// (".skyset" settings documents and ".skylist" observing lists), the inline "skyobject://" and
// "skyset://" URLs, web links to the account service (Relayo follow links and shared settings)
// and the quick actions of the desktop file. Each is turned into one call of the Target, which
// the application delegate implements with the chart screen's navigation.
//
// Nothing here deletes, overwrites or sends data: a settings document asks the user whether to
// import or view it, and the only request made is the GET of a "skyset://" address.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace fnd {
class RunLoop;
class UserDefaults;
}  // namespace fnd

namespace app {

// What one incoming URL asks for, decided from its text alone.
struct URLAction {
    enum class Kind {
        Ignore,
        ImportOrViewSettingsFile,  // argument: the file's path
        ImportObservingList,  // argument: the file's path
        FindObject,  // argument: the object's name
        ViewSettingsText,  // argument: the document text (ISO Latin-1 bytes)
        FetchSettings,  // argument: the document's http or https address
        ShowOnDemandData,
        ShowAccountSettings,
        ShowFeaturedEvent,  // argument: the event identifier (may be empty)
        ShowCalendar,
        ShowEventsFinder,
        ShowEclipse,  // the eclipse page
        ShowTonight,
        ShowSearch,  // quick action only
        FollowObservingStatus,  // argument: the sharing user's status identifier
    };
    Kind kind = Kind::Ignore;
    std::string argument;
    // A URL of the application's own schemes is first offered to the telescope's hand-shake.
    bool ownScheme = false;
    bool operator==(const URLAction&) const = default;
};

class URLCommands {
public:
    // The application's URL schemes, all equivalent.
    static const std::vector<std::string>& schemes();
    // One quick action of the desktop file, in the order installed.
    struct QuickAction {
        std::string type, title, icon;
        URLAction::Kind action;
    };
    static const std::vector<QuickAction>& quickActions();

    // The receiver of the commands: the application delegate.
    class Target {
    public:
        virtual ~Target() = default;
        // Until launch has finished no URL is acted on; document URLs also wait for the user's
        // cloud data.
        virtual bool initialized() const = 0;
        virtual bool userDataLoaded() const = 0;
        virtual void askImportOrViewSettingsFile(const std::string& /*path*/) {}
        virtual void importOldStyleObservingList(const std::string& /*path*/) {}
        virtual void findAndCenterObject(const std::string& /*name*/) {}
        // Shows a settings document in the viewer (the file is read during the call).
        virtual void showSettingsAtPath(const std::string& /*path*/, const std::string& /*title*/) {}
        // The telescope's hand-shake return; true when it took the URL.
        virtual bool handleSynScanAppConnectionReturn(const std::string& /*url*/) { return false; }
        virtual void showOnDemandData() {}
        virtual void showAccountSettings() {}
        virtual void showFeaturedEvent(const std::string& /*identifier*/) {}
        virtual void showCalendar() {}
        virtual void showEventsFinder() {}
        virtual void showEclipsePage() {}
        virtual void showTonightAtAGlancePanel() {}
        virtual void showSearch() {}
        // The notifications page of the settings (asked for by a notification's settings link).
        virtual void showNotificationsSettings() {}
        // Universal links.
        virtual void askToBeginFollowingObservingStatus(const std::string& /*userId*/) {}
        virtual void showSharedSettingsRecord(const std::string& /*recordId*/) {}
        // Hands a web address back to the desktop to open.
        virtual void openURL(const std::string& /*url*/) {}
    };

    // Decides what a URL's text asks for; Ignore for anything not understood or malformed.
    static URLAction actionForURL(std::string_view text);
    // The reference address of a universal link on the account web host ("https://host").
    static bool isRelayoLink(std::string_view url, std::string_view webHost);
    static bool isSharedSettingsLink(std::string_view url, std::string_view webHost);

    // Web links are compared with the account web host of the given settings store (borrowed).
    URLCommands(Target& target, const fnd::UserDefaults& defaults);
    URLCommands(Target& target, const fnd::UserDefaults& defaults, fnd::RunLoop& loop);
    ~URLCommands();
    URLCommands(const URLCommands&) = delete;
    URLCommands& operator=(const URLCommands&) = delete;

    // The dispatcher: waits in a 0.5 s retry loop until the target is ready, then acts.
    void applicationHandleOpenURL(const std::string& text);
    // A web link continued in the application; true when a universal link was taken, false
    // when it was handed back to the desktop.
    bool continueUserActivity(const std::string& webURL);
    // Runs the quick action of the type (none for an unknown one), then completion(true).
    void performActionForShortcutItem(const std::string& type, const std::function<void(bool)>& completion);

    // The account service's web site the universal links are compared with; a setting
    // ("AccountWebHost") of the settings store.
    static std::string accountWebHost(const fnd::UserDefaults& defaults);
    // Most bytes a "skyset://" address may deliver.
    static constexpr size_t kMaxSettingsBytes = 1u << 20;

private:
    void perform(const URLAction& action);
    void showSettingsBytes(const std::string& bytes);

    Target& target_;
    const fnd::UserDefaults& defaults_;
    fnd::RunLoop& loop_;
    // Cleared when the dispatcher goes, so late fetches do nothing.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace app
