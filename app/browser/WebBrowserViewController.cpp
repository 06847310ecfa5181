/*
 * Shows web, file and text pages in a script-free rich-text view with history, and fetches
 * observing lists and settings documents for import. A clicked link goes to the policy method,
 * which scrolls, opens the address elsewhere, starts a download or calls load. Load hands a page
 * that arrived to showPage, which updates the history and passes HTML to showSanitised; its result
 * is put in the view later on the main loop. Because that step is asynchronous, pageGeneration_
 * decides whether a result still belongs to the current page. Imports and questions to the user go
 * through one set of services shared by the browsers.
 */
#include "WebBrowserViewController.h"

#include "AppTheme.h"
#include "KVAlertController.h"
#include "KVNavigationController.h"
#include "Paths.h"
#include "RunLoop.h"
#include "SanitisedPage.h"
#include "SavedSettingsListEntry.h"
#include "SettingsDocumentImport.h"
#include "URLSession.h"
#include "UserProfile.h"
#include "Utility.h"
#include "ZenitharaAppDelegate.h"

#include <QAction>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QFile>
#include <QFileInfo>
#include <QGraphicsOpacityEffect>
#include <QImage>
#include <QPointer>
#include <QPropertyAnimation>
#include <QScrollBar>
#include <QTextBrowser>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <cstdio>
#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace tonight {

namespace {

// Sets both the length of the animation (0.5 s becomes 500 ms) and the timer that deletes the
// cover, so the two end together.
constexpr double kBlackFadeSeconds = 0.5;
// The wait between a failed load and the start of the fade; after a successful load the fade
// starts at once.
constexpr double kBlackRemovalDelay = 0.2;

QString Tr(const char* text) { return QCoreApplication::translate("WebBrowserViewController", text); }

// One set for the whole program, built with the defaults on first use. It is returned by reference
// so that setServices can replace it in place.
WebBrowserViewController::Services& CurrentServices()
{
    static WebBrowserViewController::Services services = WebBrowserViewController::defaultServices();
    return services;
}

bool IsWeb(const QUrl& url)
{
    const QString scheme = url.scheme().toLower();
    return scheme == "http" || scheme == "https";
}

// Removes a downloaded file and the private folder it was written to.
void RemoveDownload(const std::string& path)
{
    std::error_code ignored;
    // The error code overload keeps a missing file from throwing. The file must go first, since
    // remove deletes a folder only when it is empty; a folder that still holds something else
    // stays.
    fs::remove(path, ignored);
    fs::remove(fs::path(path).parent_path(), ignored);
}

// Resolves symbolic links and ".." parts. Qt returns an empty string for a path that does not
// exist, and allowedFile relies on that to refuse it.
QString Canonical(const QString& path) { return QFileInfo(path).canonicalFilePath(); }

}  // namespace

// The page view: rich text without scripts. Links go to the browser's policy; pictures of web
// pages are fetched in the background and shown when they arrive, files only from the folder the
// browser grants.
class WebBrowserViewController::PageView : public QTextBrowser {
public:
    explicit PageView(WebBrowserViewController* browser) : QTextBrowser(browser), browser_(browser)
    {
        // With link opening off, QTextBrowser only emits anchorClicked and does not navigate by
        // itself, which leaves the decision to the browser's policy method.
        setOpenLinks(false);
        setOpenExternalLinks(false);
        setFrameShape(QFrame::NoFrame);
    }

    // Answers the document's requests for pictures and style sheets. Files are read at once, while
    // a web picture gets an empty answer now and is added to the document by fetchImage when it
    // arrives. A web style sheet is not fetched.
    QVariant loadResource(int type, const QUrl& name) override
    {
        const QUrl url = document()->baseUrl().resolved(name);
        if (url.isLocalFile()) {
            // The folder check comes before the file is opened, so a page cannot pull in a file
            // from outside the granted folder by naming it as a picture or style sheet.
            if (!browser_->allowedFile(url)) return {};
            QFile file(url.toLocalFile());
            if (!file.open(QIODevice::ReadOnly) || file.size() > static_cast<qint64>(kMaxImageBytes)) return {};
            const QByteArray data = file.readAll();
            if (type == QTextDocument::StyleSheetResource) return QString::fromUtf8(data);
            return data;
        }
        if (type == QTextDocument::ImageResource && IsWeb(url)) browser_->fetchImage(url);
        return {};
    }

private:
    WebBrowserViewController* browser_;
};

WebBrowserViewController::Services WebBrowserViewController::defaultServices()
{
    Services services;
    services.openExternally = [](const QUrl& url) {
        if (IsWeb(url)) QDesktopServices::openUrl(url);
    };
    // Without the program's delegate and profile a downloaded list or settings document is not
    // imported.
    services.importObservingList = [](const std::string& path) { RemoveDownload(path); };
    services.importSettingsDocument = [](const std::string& path, const std::string&) { RemoveDownload(path); };
    services.confirmImport = [](const QString& fileName, const QString& host, std::function<void(bool)> answer) {
        // Both button handlers need the same answer function, so they share one copy of it through
        // the pointer.
        auto shared = std::make_shared<std::function<void(bool)>>(std::move(answer));
        kit::KVAlertController* alert = kit::Utility::makeAlertWithTitle_message(
            Tr("Import \"%1\"?").arg(fileName),
            Tr("The page of %1 offers this file. Import it into your observing data?").arg(host));
        kit::Utility::addAlertAction_toAlert_handler(Tr("Import"), alert, [shared] { (*shared)(true); });
        kit::Utility::addCancelAlertAction_toAlert_handler(Tr("Cancel"), alert, [shared] { (*shared)(false); });
        kit::Utility::showAlert(alert);
    };
    services.showSettingsDocument = [](const std::string&, const std::string&) {};
    return services;
}

// Starts from the defaults and replaces the three services that need the program. The lambdas hold
// delegate and profile by reference, so both must outlive the use of these services, which
// setServices keeps for the rest of the run.
WebBrowserViewController::Services WebBrowserViewController::servicesFor(app::ZenitharaAppDelegate& delegate,
                                                                         app::UserProfile& profile)
{
    Services services = defaultServices();
    services.importSettingsDocument = [&profile](const std::string& path, const std::string& name) {
        importDownloadedSettings(profile, path, name);
    };
    services.importObservingList = [&delegate](const std::string& path) {
        delegate.observingListImport().importOldStyleObservingList(path, true, true, false);
    };
    services.showSettingsDocument = [&delegate](const std::string& path, const std::string&) {
        delegate.showSettingsAtPath_parent_title(path, nullptr, "");
    };
    return services;
}

// Takes effect for browsers already open too, since they look the services up at each use and keep
// no copy.
void WebBrowserViewController::setServices(Services services) { CurrentServices() = std::move(services); }

void WebBrowserViewController::importDownloadedSettings(app::UserProfile& profile, const std::string& path,
                                                        const std::string& name)
{
    // Only a whole settings document of a sane size reaches the user's cloud records.
    fnd::Error invalid;
    if (!app::SettingsDocumentImport::validateDocument(path, &invalid)) {
        RemoveDownload(path);
        kit::Utility::showAlertWithTitle_message(Tr("Could Not Import Settings File Named %1")
                                                     .arg(QString::fromStdString(fs::path(path).filename().string())),
                                                 QString::fromStdString(invalid.message));
        return;
    }
    auto record = std::make_shared<app::UserSavedSettingsListEntry>();
    record->initWithFileAtPath(path);
    record->setTitle(name);
    // The path and name are captured by value because the block may run after this method has
    // returned and its arguments are gone.
    profile.addSettingsFile_withBlock(record, [path, name](bool success, const fnd::Error*) {
        const QString shown = QString::fromStdString(name);
        if (success)
            kit::Utility::showAlertWithTitle_message(
                Tr("Saved Settings Imported"),
                Tr("The Saved Settings \"%1\" has been successfully imported. You can find it under \"Saved "
                   "Settings\" in the Settings view.")
                    .arg(shown));
        else
            kit::Utility::showAlertWithTitle_message(
                Tr("Error Importing Saved Settings"),
                Tr("There was an error importing the Saved Settings \"%1\". Please try again.").arg(shown));
        // The download is deleted on success and on failure alike, but not before the profile has
        // reported back, so the file exists for as long as the record is being added.
        RemoveDownload(path);
    });
}

WebBrowserViewController::WebBrowserViewController(QWidget* parent)
    : kit::KVViewController(parent), webView_(new PageView(this)), toolbar_(new QToolBar(this))
{
    setObjectName("WebBrowserView");
    webView_->setObjectName("webView");
    toolbar_->setObjectName("toolbar");
    // Builds one toolbar button and ties its click to a member function. The object name is the
    // button's fixed handle, while the translated text serves as both label and tooltip.
    const auto button = [this](const char* name, const QString& text, void (WebBrowserViewController::*action)()) {
        auto* b = new QToolButton(toolbar_);
        b->setObjectName(name);
        b->setText(text);
        b->setToolTip(text);
        connect(b, &QToolButton::clicked, this, [this, action] { (this->*action)(); });
        toolbar_->addWidget(b);
        return b;
    };
    homeButton_ = button("homeButton", Tr("Home"), &WebBrowserViewController::homeTouched);
    backButton_ = button("backButton", Tr("Back"), &WebBrowserViewController::backTouched);
    nextButton_ = button("nextButton", Tr("Next"), &WebBrowserViewController::nextTouched);
    refreshButton_ = button("refreshButton", Tr("Refresh"), &WebBrowserViewController::refreshTouched);
    connect(webView_, &QTextBrowser::anchorClicked, this,
            [this](const QUrl& link) { webView_decidePolicyForNavigationAction(link); });

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(webView_, 1);
    layout->addWidget(toolbar_);
    updateButtons();
    applyTheme();
}

// Pending timers are keyed by this object and running requests are held by it, so both are called
// off here. The callbacks also test a QPointer, which covers one that still runs after the browser
// has gone.
WebBrowserViewController::~WebBrowserViewController()
{
    fnd::RunLoop::main().cancelPreviousPerformRequests(this);
    if (pageTask_) pageTask_->cancel();
    for (const auto& task : otherTasks_) task->cancel();
}

kit::KVNavigationController* WebBrowserViewController::present(WebBrowserViewController* browser, QWidget* parent)
{
    std::function<void()> done;
    // A browser that wants no Done button passes an empty function on to the navigation
    // controller.
    if (browser->wantsDone()) done = [browser] { browser->doneTouched(); };
    return kit::KVNavigationController::presentModally(browser, parent, "webBrowserStack", std::move(done),
                                                       QSize(760, 720));
}

void WebBrowserViewController::applyTheme()
{
    kit::KVViewController::applyTheme();
    const bool night = kit::AppTheme::isNightVision();
    // The page: dark text on white by day; in night vision dim red on black, links too.
    webView_->setStyleSheet(night ? "QTextBrowser { background: black; color: #b00000; }" : QString());
    QPalette palette = webView_->palette();
    palette.setColor(QPalette::Link, night ? QColor(0xb0, 0, 0) : QColor(0x1a, 0x5f, 0xb4));
    palette.setColor(QPalette::LinkVisited, night ? QColor(0x90, 0, 0) : QColor(0x61, 0x35, 0x83));
    webView_->setPalette(palette);
    // Qt applies the default style sheet while it parses HTML, so this link colour reaches pages
    // set after this call.
    webView_->document()->setDefaultStyleSheet(night ? "a { color: #b00000; }" : QString());
    toolbar_->setStyleSheet(night ? "QToolBar { background: black; } QToolButton { color: #b00000; }"
                                  : "QToolBar { background: #202020; } QToolButton { color: white; }");
    kit::KVNavigationController::colorizeStackOf(this);
}

void WebBrowserViewController::showEvent(QShowEvent* event)
{
    kit::KVViewController::showEvent(event);
    // A widget gets a show event each time it reappears. Only the first one may load the home
    // page, or coming back to the view would throw away the page and its history.
    if (loadedOnce_) return;
    loadedOnce_ = true;
    toolbar_->setVisible(!(homeIsText_ || hideToolbar_));
    // A black cover hides the empty view until the first page is there.
    if (needsBlackView_) {
        needsBlackView_ = false;
        // The cover is a child outside the layout, so it has to be sized and raised by hand here
        // and resized again in resizeEvent.
        blackView_ = new QWidget(this);
        blackView_->setObjectName("blackView");
        blackView_->setAutoFillBackground(true);
        QPalette palette = blackView_->palette();
        palette.setColor(QPalette::Window, Qt::black);
        blackView_->setPalette(palette);
        blackView_->setGeometry(rect());
        blackView_->raise();
        blackView_->show();
    }
    goHome();
}

void WebBrowserViewController::resizeEvent(QResizeEvent* event)
{
    kit::KVViewController::resizeEvent(event);
    if (blackView_) blackView_->setGeometry(rect());
}

// Starts over with an empty history. The home is either HTML text, which goes straight to the
// sanitiser, or an address, which goes through load like other pages.
void WebBrowserViewController::goHome()
{
    backList_.clear();
    forwardList_.clear();
    // The buttons stay off until the load ends; updateButtons then sets them again, whether the
    // load succeeded or failed.
    homeButton_->setEnabled(false);
    backButton_->setEnabled(false);
    nextButton_->setEnabled(false);
    const QString bundle = QString::fromStdString(fnd::Paths::bundleDirectory());
    if (homeIsText_) {
        // This branch does not pass through load, so it has to cancel the running page request
        // itself. Otherwise that page could arrive later and replace the home text.
        if (pageTask_) pageTask_->cancel();
        pageTask_.reset();
        fileRoot_ = Canonical(bundle + "/SkyInfo");
        // The trailing slash makes relative names resolve inside the folder: "a.png" becomes
        // SkyInfo/a.png, where without the slash it would be looked up beside SkyInfo.
        current_ = QUrl::fromLocalFile(bundle + "/SkyInfo/");
        webView_->document()->setBaseUrl(current_);
        imagesRequested_ = 0;
        showSanitised(current_, home_);
        return;
    }
    const QUrl url(QString::fromStdString(home_));
    if (url.isLocalFile()) {
        // A file page may open the files of the folder two levels above it.
        fileRoot_ = Canonical(QFileInfo(QFileInfo(url.toLocalFile()).absolutePath()).absolutePath());
    }
    load(url, Move::Home, forceReload_);
}

void WebBrowserViewController::backTouched()
{
    if (!backList_.empty()) load(backList_.back(), Move::Back);
}

void WebBrowserViewController::nextTouched()
{
    if (!forwardList_.empty()) load(forwardList_.back(), Move::Forward);
}

void WebBrowserViewController::refreshTouched()
{
    if (!current_.isEmpty()) load(current_, Move::Reload);
}

// True for an existing file or folder that is the granted root or lies below it. With no root set,
// no file is allowed.
bool WebBrowserViewController::allowedFile(const QUrl& url) const
{
    if (!url.isLocalFile() || fileRoot_.isEmpty()) return false;
    const QString path = Canonical(url.toLocalFile());
    // Both sides are canonical, so a link or ".." that leads outside is compared by where it
    // really ends. The added slash keeps a sibling out: with the root /a/pages, /a/pages/x passes
    // and /a/pages2/x does not.
    return !path.isEmpty() && (path == fileRoot_ || path.startsWith(fileRoot_ + "/"));
}

// Sorts a clicked link, returning true when the view itself scrolls or starts a load and false
// when the link is ignored, downloaded or opened elsewhere. The order matters: jumps within the
// page come first, and document names are tested before the general load so that they are not
// fetched as pages.
bool WebBrowserViewController::webView_decidePolicyForNavigationAction(const QUrl& link)
{
    const QUrl url = link.isRelative() ? webView_->document()->baseUrl().resolved(link) : link;
    // A jump within the page shown.
    if (url.adjusted(QUrl::RemoveFragment) == current_.adjusted(QUrl::RemoveFragment) && url.hasFragment()) {
        // Only the fragment differs here, as with a link to #b on a page opened as #a, so nothing
        // is loaded and the history stays as it is.
        webView_->scrollToAnchor(url.fragment());
        return true;
    }
    // With a text home the browser is a viewer for bundled pages: web links go to the outside
    // service, files within the root open here and other links are dropped.
    if (homeIsText_) {
        if (IsWeb(url)) {
            if (CurrentServices().openExternally) CurrentServices().openExternally(url);
            return false;
        }
        if (!allowedFile(url)) return false;
        load(url, Move::Link);
        return true;
    }
    // Documents are known by the last component of the path; a query does not count.
    const QString name = url.adjusted(QUrl::RemoveQuery | QUrl::RemoveFragment).fileName();
    if (name.endsWith(".skylist")) {
        startDownload(url, Document::ObservingList);
        return false;
    }
    if (name.endsWith(".skyset")) {
        startDownload(url, Document::Settings);
        return false;
    }
    // Schemes other than http, https and an allowed file, such as mailto, end here without any
    // effect.
    if (!IsWeb(url) && !allowedFile(url)) return false;
    load(url, Move::Link);
    return true;
}

// Begins a move to another page and ends in either showPage or the failure method. The page on
// screen stays until the new one is ready. Files are read at once, web pages through a request.
void WebBrowserViewController::load(const QUrl& url, Move move, bool bypassCache)
{
    // Outdates a page that is still being sanitised, so that its late result cannot cover the one
    // asked for now. The request still running is cancelled for the same reason.
    pageGeneration_++;
    sanitising_ = false;
    if (pageTask_) pageTask_->cancel();
    pageTask_.reset();
    if (url.isLocalFile()) {
        QFile file(url.toLocalFile());
        if (!allowedFile(url) || !file.open(QIODevice::ReadOnly) || file.size() > static_cast<qint64>(kMaxPageBytes)) {
            webView_didFailNavigation_withError("The file " + url.toLocalFile().toStdString() + " cannot be shown");
            return;
        }
        // Files carry no content type, so an allowed file is treated as HTML whatever its suffix.
        showPage(url, file.readAll(), "text/html", move);
        return;
    }
    if (!IsWeb(url)) {
        webView_didFailNavigation_withError("Unsupported address " + url.toString().toStdString());
        return;
    }
    net::HTTPRequest request("GET", url.toString(QUrl::FullyEncoded).toStdString());
    request.timeout = kRequestTimeout;
    request.maxResponseBytes = kMaxPageBytes;
    if (bypassCache) request.header("Cache-Control", "no-cache").header("Pragma", "no-cache");
    QPointer<WebBrowserViewController> self(this);
    pageTask_ = net::URLSession::shared().dataTask(
        std::move(request), [self, move](const net::HTTPResponse& response, const fnd::Error* error) {
            if (!self) return;
            self->pageTask_.reset();
            // Anything outside 200 to 399 counts as a failure, so the body of a 404 answer is not
            // shown.
            if (error || response.statusCode < 200 || response.statusCode > 399) {
                self->webView_didFailNavigation_withError(error ? error->description()
                                                                : "HTTP status " + std::to_string(response.statusCode));
                return;
            }
            // The address is taken from the response and not from the request, so it is the one
            // that relative links and the history use. The type is lowered because showPage
            // compares it in lower case.
            self->showPage(QUrl(QString::fromStdString(response.url)), QByteArray::fromStdString(response.body),
                           QString::fromStdString(response.header("Content-Type")).toLower(), move);
        });
}

void WebBrowserViewController::showPage(const QUrl& url, const QByteArray& body, const QString& contentType, Move move)
{
    // A missing content type is taken as HTML. Other text types are shown as plain text and the
    // rest, such as image/png, is refused before the history is touched.
    const bool html = contentType.isEmpty() || contentType.contains("html");
    if (!html && !contentType.startsWith("text/")) {
        webView_didFailNavigation_withError("A page of type " + contentType.toStdString() + " cannot be shown");
        return;
    }
    // The history moves only now that a page has arrived and its type is accepted, so a failed
    // load leaves it alone. Following a link from B to C with A behind turns the back list from A
    // into A, B and empties the forward list.
    switch (move) {
    case Move::Link:
        if (!current_.isEmpty()) backList_.push_back(current_);
        forwardList_.clear();
        break;
    case Move::Back:
        forwardList_.push_back(current_);
        backList_.pop_back();
        break;
    case Move::Forward:
        backList_.push_back(current_);
        forwardList_.pop_back();
        break;
    case Move::Reload:
    case Move::Home: break;
    }
    current_ = url;
    // The picture limit is counted per page, so it starts again with each page shown.
    imagesRequested_ = 0;
    // Set before the text, because loadResource resolves the relative names of pictures against it
    // while the new page is being parsed and laid out.
    webView_->document()->setBaseUrl(url);
    if (html) {
        showSanitised(url, body.toStdString());
        return;
    }
    // Plain text is shown at once, without the sanitiser. Taking a new generation keeps an HTML
    // page still in the background from replacing it.
    pageGeneration_++;
    sanitising_ = false;
    webView_->setPlainText(QString::fromUtf8(body));
    if (url.hasFragment()) webView_->scrollToAnchor(url.fragment());
    webView_didFinishNavigation();
}

// Sends the HTML to the background queue and shows the result on the main loop, unless something
// newer was started meanwhile. The navigation counts as finished only once the view has the page.
void WebBrowserViewController::showSanitised(const QUrl& url, std::string html)
{
    const unsigned generation = ++pageGeneration_;
    sanitising_ = true;
    SanitiseInBackground(this, {{}, std::move(html), {}}, [this, generation, url](const SanitisedPage& page) {
        // If this page took number 5 and another load has since raised the counter to 6, the
        // result is dropped. The flag is left alone then, as it belongs to the newer page.
        if (pageGeneration_ != generation) return;
        sanitising_ = false;
        webView_->setHtml(page.html);
        if (url.hasFragment()) webView_->scrollToAnchor(url.fragment());
        webView_didFinishNavigation();
    });
}

// Called from loadResource while the view needs a picture. The request runs in the background, and
// the picture is added to the document under its resolved address.
void WebBrowserViewController::fetchImage(const QUrl& url)
{
    // Counts pictures requested and not pictures received, so failed requests use up the limit as
    // well.
    if (imagesRequested_ >= kMaxImagesPerPage) return;
    imagesRequested_++;
    net::HTTPRequest request("GET", url.toString(QUrl::FullyEncoded).toStdString());
    request.timeout = kRequestTimeout;
    request.maxResponseBytes = kMaxImageBytes;
    QPointer<WebBrowserViewController> self(this);
    const QUrl page = current_;
    keepTask(net::URLSession::shared().dataTask(
        std::move(request), [self, url, page](const net::HTTPResponse& response, const fnd::Error* error) {
            // Compares the page of the request with the current one, so a picture that arrives
            // after the user has moved on is not added to another page's document.
            if (!self || error || self->current_ != page) return;
            const QImage image = QImage::fromData(QByteArray::fromStdString(response.body));
            if (image.isNull()) return;
            QTextDocument* document = self->webView_->document();
            document->addResource(QTextDocument::ImageResource, url, image);
            // Adding a resource does not redraw text already laid out. Marking the whole document
            // dirty makes the view lay it out again, now with the picture and its size.
            document->markContentsDirty(0, document->characterCount());
        }));
}

// Holding the tasks here is what lets the destructor cancel them. Sweeping at each addition keeps
// the list from growing with each picture a page asks for.
void WebBrowserViewController::keepTask(std::shared_ptr<net::URLSessionTask> task)
{
    // Finished tasks are let go; the running ones are cancelled with the browser.
    std::erase_if(otherTasks_, [](const auto& kept) { return kept->isFinished(); });
    otherTasks_.push_back(std::move(task));
}

void WebBrowserViewController::webView_didFinishNavigation()
{
    finishedLoads_++;
    updateButtons();
    if (blackView_) removeBlack();
}

// Leaves the page on screen and the history as they are and reports the error on stderr only. If
// the cover is still up, it is removed after a short wait, so that a failed first load does not
// leave the window black.
void WebBrowserViewController::webView_didFailNavigation_withError(const std::string& error)
{
    failedLoads_++;
    std::fprintf(stderr, "%s\n", error.c_str());
    updateButtons();
    if (blackView_)
        fnd::RunLoop::main().performAfter(kBlackRemovalDelay, this, "removeBlack", [self = QPointer(this)] {
            if (self) self->removeBlack();
        });
}

void WebBrowserViewController::updateButtons()
{
    // Home shares the condition of Back.
    homeButton_->setEnabled(canGoBack());
    backButton_->setEnabled(canGoBack());
    nextButton_->setEnabled(canGoForward());
}

void WebBrowserViewController::removeBlack()
{
    // A second load may finish during the fade. The flag keeps it from starting another animation
    // and another timer on the same cover.
    if (!blackView_ || removingBlack_) return;
    removingBlack_ = true;
    // The effect and the animation have the cover as their parent, so they are deleted together
    // with it.
    auto* effect = new QGraphicsOpacityEffect(blackView_);
    blackView_->setGraphicsEffect(effect);
    auto* fade = new QPropertyAnimation(effect, "opacity", blackView_);
    fade->setDuration(static_cast<int>(kBlackFadeSeconds * 1000));
    fade->setStartValue(1.0);
    fade->setEndValue(0.0);
    fade->start();
    // The cover goes when the fade is over, on the main loop's clock.
    fnd::RunLoop::main().performAfter(kBlackFadeSeconds, this, "blackRemoved", [self = QPointer(this)] {
        if (!self || !self->blackView_) return;
        // Clearing the pointer at once stops resizeEvent and later loads from using a cover that
        // is only waiting for deletion.
        self->blackView_->deleteLater();
        self->blackView_ = nullptr;
        self->removingBlack_ = false;
    });
}

// Fetches a document without leaving the page shown. The task is kept apart from pageTask_, so
// moving to another page does not cancel it.
void WebBrowserViewController::startDownload(const QUrl& url, Document kind)
{
    if (!IsWeb(url)) return;
    net::HTTPRequest request("GET", url.toString(QUrl::FullyEncoded).toStdString());
    request.timeout = kRequestTimeout;
    // A settings document is never larger than the import takes; a list is bounded alike.
    request.maxResponseBytes = app::SettingsDocumentImport::kMaxDocumentBytes;
    QPointer<WebBrowserViewController> self(this);
    keepTask(net::URLSession::shared().dataTask(
        std::move(request), [self, url, kind](const net::HTTPResponse& response, const fnd::Error* error) {
            // A failed download has no visible effect.
            if (!self || error || response.body.empty() || response.statusCode < 200 || response.statusCode > 399)
                return;
            self->downloadFinished(url, kind, response.body);
        }));
}

// Writes the document to a private folder, then either asks for leave to import it or, for
// settings in a browser set to show them, closes the browser and opens them.
void WebBrowserViewController::downloadFinished(const QUrl& url, Document kind, const std::string& body)
{
    const std::string fileName = url.adjusted(QUrl::RemoveQuery | QUrl::RemoveFragment).fileName().toStdString();
    // The name comes from the address, so it must pass as a plain file name before it becomes part
    // of a path on disk.
    if (!fnd::Paths::isSafeFileName(fileName)) return;
    // A private folder of the temporary folder of its own, so no other file of that name is
    // replaced or followed.
    const std::string folder = kit::Utility::temporaryFilePath();
    std::error_code failed;
    // create_directory returns false when the folder already exists, so one that somebody else
    // made is refused and not reused.
    if (!fs::create_directory(folder, failed) || failed) return;
    const std::optional<std::string> path = fnd::Paths::childPath(folder, fileName);
    bool written = false;
    // The stream lives only inside this block, so the file is closed before an import gets to read
    // it.
    if (path) {
        std::ofstream out(*path, std::ios::binary);
        written = static_cast<bool>(out.write(body.data(), static_cast<std::streamsize>(body.size())));
    }
    if (kind == Document::ObservingList) {
        // The import says itself when the file cannot be read.
        if (path)
            askToImport(url, *path, [path = *path] {
                if (CurrentServices().importObservingList) CurrentServices().importObservingList(path);
            });
        return;
    }
    if (!written) {
        // RemoveDownload deletes a file and then its parent. When there is no path, the invented
        // name "x" is simply not found, and the empty folder is still removed.
        RemoveDownload(path.value_or(folder + "/x"));
        return;
    }
    // The record is named after the file without its last suffix: "night.skyset" becomes "night".
    const std::string name = fs::path(fileName).stem().string();
    if (!showSettingsFiles_) {
        askToImport(url, *path, [path = *path, name] {
            if (CurrentServices().importSettingsDocument)
                CurrentServices().importSettingsDocument(path, name);
            else
                RemoveDownload(path);
        });
        return;
    }
    // The document opens in a chart of its own once the browser is closed.
    doneTouched_withCompletion([path = *path, name] {
        // The browser may be gone when this runs, so it uses only copies of the path and the name
        // and reaches the service through the shared set.
        if (CurrentServices().showSettingsDocument) CurrentServices().showSettingsDocument(path, name);
        RemoveDownload(path);
    });
}

// Puts the question to the user and runs import on a yes or deletes the download on a no. The
// answer function does not hold the browser, so it can be called after the browser has closed.
void WebBrowserViewController::askToImport(const QUrl& url, const std::string& path, std::function<void()> import)
{
    const auto answer = [path, import = std::move(import)](bool agreed) {
        if (agreed)
            import();
        else
            RemoveDownload(path);
    };
    // Without a way to ask, the answer is no: nothing is imported unasked and the file does not
    // stay behind.
    if (!CurrentServices().confirmImport) return answer(false);
    CurrentServices().confirmImport(url.adjusted(QUrl::RemoveQuery | QUrl::RemoveFragment).fileName(), url.host(),
                                    answer);
}

// Closes the browser in the way it was opened, then has completion run. It may sit in a navigation
// stack, inside the settings, or on its own.
void WebBrowserViewController::doneTouched_withCompletion(std::function<void()> completion)
{
    ui::NavigationController* stack = nullptr;
    // Climbs the parents to the nearest navigation stack; a browser opened without one leaves
    // stack null and closes itself below.
    for (QWidget* up = parentWidget(); up && !stack; up = up->parentWidget())
        stack = dynamic_cast<ui::NavigationController*>(up);
    if (inSettings_ && stack) stack->popToRootViewController();
    if (inSettings_ && settingsCloser_) {
        if (stack) stack->close();
        // The closer receives completion and takes over running it, so this path returns without
        // posting it a second time.
        settingsCloser_(std::move(completion));
        return;
    }
    if (stack)
        stack->close();
    else
        close();
    // Posted to the main loop and not called here, so the work starts only after this method and
    // the event that led to it have returned.
    if (completion) fnd::RunLoop::main().post(std::move(completion));
}

}  // namespace tonight
