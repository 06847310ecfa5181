// The application's one web page screen: a page view over the project's HTTP client (no web
// engine: pages are shown as rich text, without scripts), with a toolbar of home, back, next and
// refresh, and a Done button. Web pages (http and https) load inside it; a file page loads only
// from the folder its home page grants. A tapped link to a settings document (".skyset") or to an
// observing list of an earlier version (".skylist") is downloaded instead of shown: the list is
// imported as an observing list, the settings document is imported into the user's saved
// settings (after the settings-document check) or, with showSettingsFiles, opened in a chart of
// its own. A page given as text (homeIsText) sends its web links to the desktop's browser.
//
// Options are set after creation and before the screen is first shown.
#pragma once

#include "KVViewController.h"

#include <QString>
#include <QUrl>

#include <functional>
#include <memory>
#include <string>
#include <vector>

class QAbstractButton;
class QTextBrowser;
class QToolBar;
class QWidget;

namespace app {
class UserProfile;
class ZenitharaAppDelegate;
}  // namespace app

namespace net {
class URLSessionTask;
}

namespace kit {
class KVNavigationController;
}

namespace tonight {

class WebBrowserViewController : public kit::KVViewController {
public:
    // Seconds a page or document request may stand still.
    static constexpr double kRequestTimeout = 30;
    // The largest page taken, and the largest picture of a page.
    static constexpr size_t kMaxPageBytes = 8u << 20;
    static constexpr size_t kMaxImageBytes = 4u << 20;
    // Pictures fetched for one page at most.
    static constexpr int kMaxImagesPerPage = 64;

    // Where the browser's documents and outside links go; the program's defaults join the
    // application delegate and the user's saved settings. Each takes a file it may delete.
    struct Services {
        // A web link of a page given as text.
        std::function<void(const QUrl& url)> openExternally;
        // A downloaded observing list (the import deletes the file).
        std::function<void(const std::string& path)> importObservingList;
        // A downloaded settings document named name: into the user's saved settings, reported
        // in an alert; the file is deleted.
        std::function<void(const std::string& path, const std::string& name)> importSettingsDocument;
        // A downloaded settings document shown in a chart of its own (the file may be deleted
        // once this returns).
        std::function<void(const std::string& path, const std::string& name)> showSettingsDocument;
        // Asks the user whether a document a page links to may be imported (fileName, the host
        // it comes from); answer is called once, with true to import. The default asks in an
        // alert over the browser.
        std::function<void(const QString& fileName, const QString& host, std::function<void(bool)> answer)>
            confirmImport;
    };
    // Without the program: a downloaded list or settings document is deleted unread and a
    // settings document is not shown.
    static Services defaultServices();
    // The defaults with the delegate's import of observing lists and its settings viewer, and
    // settings documents imported into the profile's saved settings.
    static Services servicesFor(app::ZenitharaAppDelegate& delegate, app::UserProfile& profile);
    static void setServices(Services services);

    // A settings document downloaded to path, checked and added to the profile's saved settings
    // under name; the alert says how it went and the file is deleted either way.
    static void importDownloadedSettings(app::UserProfile& profile, const std::string& path, const std::string& name);

    explicit WebBrowserViewController(QWidget* parent = nullptr);
    ~WebBrowserViewController() override;

    // Options.
    const std::string& home() const { return home_; }
    void setHome(std::string home) { home_ = std::move(home); }
    bool homeIsText() const { return homeIsText_; }
    void setHomeIsText(bool on) { homeIsText_ = on; }
    bool hideToolbar() const { return hideToolbar_; }
    void setHideToolbar(bool on) { hideToolbar_ = on; }
    bool wantsDone() const { return wantsDone_; }
    void setWantsDone(bool on) { wantsDone_ = on; }
    bool inSettings() const { return inSettings_; }
    void setInSettings(bool on) { inSettings_ = on; }
    bool showSettingsFiles() const { return showSettingsFiles_; }
    void setShowSettingsFiles(bool on) { showSettingsFiles_ = on; }
    bool forceReload() const { return forceReload_; }
    void setForceReload(bool on) { forceReload_ = on; }
    // With inSettings, Done also closes the settings screen through this (the settings join it);
    // the completion runs once they are closed.
    using SettingsCloser = std::function<void(std::function<void()> completion)>;
    void setSettingsCloser(SettingsCloser closer) { settingsCloser_ = std::move(closer); }

    // Presents the browser as the root of a new navigation stack over parent (window-modal, the
    // Done button on the bar when wanted); the stack is deleted when it closes.
    static kit::KVNavigationController* present(WebBrowserViewController* browser, QWidget* parent);

    // Loads the home page with empty back and forward lists.
    void goHome();
    void homeTouched() { goHome(); }
    void backTouched();
    void nextTouched();
    void refreshTouched();
    void doneTouched() { doneTouched_withCompletion(nullptr); }
    void doneTouched_withCompletion(std::function<void()> completion);

    // The navigation policy for a link the page follows (relative links resolved against the
    // page): true when the browser loads it itself, false when it is taken elsewhere (a
    // document download, the desktop's browser) or refused.
    bool webView_decidePolicyForNavigationAction(const QUrl& link);
    void removeBlack();

    QTextBrowser* webView() const { return webView_; }
    QToolBar* toolbar() const { return toolbar_; }
    QAbstractButton* homeButton() const { return homeButton_; }
    QAbstractButton* backButton() const { return backButton_; }
    QAbstractButton* nextButton() const { return nextButton_; }
    QAbstractButton* refreshButton() const { return refreshButton_; }
    QWidget* blackView() const { return blackView_; }
    // The page shown (after redirects); empty before the first one.
    const QUrl& currentURL() const { return current_; }
    bool isLoading() const { return static_cast<bool>(pageTask_) || sanitising_; }
    bool canGoBack() const { return !backList_.empty(); }
    bool canGoForward() const { return !forwardList_.empty(); }
    // Pages that finished loading and loads that failed, since the browser was made.
    int finishedLoads() const { return finishedLoads_; }
    int failedLoads() const { return failedLoads_; }

    void applyTheme() override;

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    class PageView;
    enum class Move { Link, Back, Forward, Reload, Home };
    enum class Document { ObservingList, Settings };

    void load(const QUrl& url, Move move, bool bypassCache = false);
    void showPage(const QUrl& url, const QByteArray& body, const QString& contentType, Move move);
    // Shows the page once it is sanitised on a background queue; a later page supersedes it.
    void showSanitised(const QUrl& url, std::string html);
    void webView_didFinishNavigation();
    void webView_didFailNavigation_withError(const std::string& error);
    void startDownload(const QUrl& url, Document kind);
    void downloadFinished(const QUrl& url, Document kind, const std::string& body);
    // Runs import once the user agreed; otherwise the downloaded file goes.
    static void askToImport(const QUrl& url, const std::string& path, std::function<void()> import);
    void updateButtons();
    bool allowedFile(const QUrl& url) const;
    void fetchImage(const QUrl& url);
    void keepTask(std::shared_ptr<net::URLSessionTask> task);

    std::string home_;
    bool homeIsText_ = false;
    bool hideToolbar_ = false;
    bool wantsDone_ = true;
    bool inSettings_ = false;
    bool showSettingsFiles_ = false;
    bool forceReload_ = false;
    SettingsCloser settingsCloser_;

    QTextBrowser* webView_;
    QToolBar* toolbar_;
    QAbstractButton *homeButton_, *backButton_, *nextButton_, *refreshButton_;
    QWidget* blackView_ = nullptr;
    bool needsBlackView_ = true;
    bool removingBlack_ = false;
    bool loadedOnce_ = false;

    QUrl current_;
    // The folder whose files the pages may open (the home file's grant, or the bundle's page
    // folder for a page given as text); empty: none.
    QString fileRoot_;
    std::vector<QUrl> backList_, forwardList_;
    std::shared_ptr<net::URLSessionTask> pageTask_;
    std::vector<std::shared_ptr<net::URLSessionTask>> otherTasks_;
    int imagesRequested_ = 0;
    // Counts the pages given to the sanitiser: a page sanitised after the next was asked for is
    // not shown.
    unsigned pageGeneration_ = 0;
    bool sanitising_ = false;
    int finishedLoads_ = 0, failedLoads_ = 0;
};

}  // namespace tonight
