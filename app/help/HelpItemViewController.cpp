/*
 * Shows one bundled help page as rich text. A page reference and folder are resolved to a file
 * address, the file is read and sanitised in the background, and the callback lays it out and
 * starts taking the black cover away. The first showing, a theme change and a link to another page
 * all take this path. The address, reference and folder of the last page found are kept, so that a
 * theme change can load it again and a link can be recognised as pointing into it.
 */
#include "HelpItemViewController.h"

#include "AppTheme.h"
#include "HelpNavigation.h"
#include "HelpPages.h"
#include "KVNavigationController.h"
#include "Localized.h"
#include "LoopAnimation.h"
#include "Paths.h"
#include "RunLoop.h"
#include "SanitisedPage.h"
#include "Utility.h"
#include "ZenitharaAppDelegate.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QImage>
#include <QPalette>
#include <QPointer>
#include <QTextBrowser>
#include <QVBoxLayout>

#include <cstdio>

namespace help {

namespace {

constexpr double kCoverDelay = 0.2;
constexpr double kCoverFade = 0.5;

// One set for all help pages, made from the defaults on first use. Clicks look it up anew, so a
// set handed in later also serves pages already open.
HelpItemViewController::Services& CurrentServices()
{
    static HelpItemViewController::Services services = HelpItemViewController::defaultServices();
    return services;
}

// Canonical paths have symbolic links and ".." resolved and are empty for a file that does not
// exist, so a missing file counts as outside. The added slash keeps a sibling out: with root
// /app/help, /app/help2/a.html does not match.
bool Inside(const QString& path, const QString& folder)
{
    const QString canonical = QFileInfo(path).canonicalFilePath();
    const QString root = QFileInfo(folder).canonicalFilePath();
    return !canonical.isEmpty() && !root.isEmpty() && canonical.startsWith(root + "/");
}

}  // namespace

HelpItemViewController::Services HelpItemViewController::defaultServices()
{
    Services defaults;
    defaults.openExternally = [](const QUrl& url) { QDesktopServices::openUrl(url); };
    return defaults;
}

void HelpItemViewController::setServices(Services services) { CurrentServices() = std::move(services); }

HelpItemViewController::HelpItemViewController(QWidget* parent)
    : kit::KVViewController(parent), webView_(new QTextBrowser(this))
{
    setObjectName("HelpItemView");
    webView_->setObjectName("webView");
    // The browser then follows no link itself; a click only emits anchorClicked, which leads to
    // the policy method below.
    webView_->setOpenLinks(false);
    webView_->setFrameShape(QFrame::NoFrame);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(webView_);
    connect(webView_, &QTextBrowser::anchorClicked, this,
            [this](const QUrl& link) { webView_decidePolicyForNavigationAction(link); });
    // The cover hides the empty view until the page is there.
    blackView_ = new QWidget(this);
    blackView_->setObjectName("blackView");
    blackView_->setAutoFillBackground(true);
    QPalette black = blackView_->palette();
    black.setColor(QPalette::Window, Qt::black);
    blackView_->setPalette(black);
    applyTheme();
}

HelpItemViewController::~HelpItemViewController() { fnd::RunLoop::main().cancelPreviousPerformRequests(this); }

void HelpItemViewController::applyTheme()
{
    kit::KVViewController::applyTheme();
    QPalette palette = webView_->palette();
    palette.setColor(QPalette::Base, Qt::black);
    webView_->setPalette(palette);
    kit::KVNavigationController::colorizeStackOf(this);
    // A page shown follows the new theme's sheet.
    if (!shownReference_.empty()) setContent_inDirectory(shownReference_, folder_.toStdString());
}

void HelpItemViewController::showEvent(QShowEvent* event)
{
    kit::KVViewController::showEvent(event);
    if (loaded_) return;
    loaded_ = true;
    blackView_->setGeometry(rect());
    blackView_->raise();
    blackView_->show();
    setContent_inDirectory(contentPathInit_, contentDirInit_);
}

void HelpItemViewController::resizeEvent(QResizeEvent* event)
{
    kit::KVViewController::resizeEvent(event);
    // The cover is in no layout, so it is resized by hand; the pointer is null once its fade has
    // begun.
    if (blackView_) blackView_->setGeometry(rect());
}

// A reference that resolves to no address returns before any member changes, so the page shown and
// its state stay. True means that loading has begun; a file that cannot be read is only logged
// later.
bool HelpItemViewController::setContent_inDirectory(const std::string& reference, const std::string& folder)
{
    const std::string in = folder.empty() ? HelpFolder() : folder;
    const std::string address = HelpPageAddress(reference, in, kit::AppTheme::appTheme(), forceIPad_);
    if (address.empty()) {
        std::fprintf(stderr, "HelpItemViewController: no page \"%s\" in %s\n", reference.c_str(), in.c_str());
        return false;
    }
    address_ = address;
    shownReference_ = reference;
    folder_ = QString::fromStdString(in);
    const QUrl url(QString::fromStdString(address));
    loadFile(url.toLocalFile(), url.fragment());
    return true;
}

void HelpItemViewController::loadFile(const QString& path, const QString& fragment)
{
    // The sheet of the theme (the large layout's when asked, else the plain one) styles the page.
    const QUrl url(QString::fromStdString(address_));
    // Takes all that follows the first '=' of the query: "key=Onyx-iPad.css" gives
    // "Onyx-iPad.css", and the list becomes that name followed by "Onyx.css".
    const QString sheet = url.query(QUrl::FullyDecoded).section('=', 1);
    QStringList sheets = {sheet};
    if (sheet.endsWith("-iPad.css")) sheets.push_back(QString(sheet).replace("-iPad.css", ".css"));
    // The page is read and sanitised off the window's thread; only the last one asked for is shown.
    const unsigned generation = ++pageGeneration_;
    tonight::SanitiseInBackground(
        this, {path, {}, sheets}, [this, generation, path, fragment](const tonight::SanitisedPage& page) {
            // If one page is still being read when the next is asked for, its result arrives with
            // generation 1 against 2 and is dropped.
            if (generation != pageGeneration_) return;
            if (page.html.isEmpty()) {
                std::fprintf(stderr, "HelpItemViewController::didFailLoadWithError: %s cannot be read\n",
                             path.toLocal8Bit().constData());
                return;
            }
            sheetPath_ = page.sheetPath.toStdString();
            // The sheet and the base address go in before the HTML: the document applies its
            // default sheet only to HTML set afterwards, and relative links are resolved against
            // this base.
            webView_->document()->setDefaultStyleSheet(page.sheet);
            webView_->document()->setBaseUrl(QUrl::fromLocalFile(path));
            webView_->setHtml(page.html);
            anchor_ = fragment;
            if (!fragment.isEmpty()) webView_->scrollToAnchor(fragment);
            removeBlackLater();
        });
}

void HelpItemViewController::removeBlackLater()
{
    if (!blackView_) return;
    QPointer<HelpItemViewController> self(this);
    fnd::RunLoop::main().performAfter(kCoverDelay, this, "removeBlack", [self] {
        if (!self || !self->blackView_) return;
        QWidget* cover = self->blackView_;
        // Cleared before the fade, so a later load or resize no longer touches a widget that is
        // about to be deleted.
        self->blackView_ = nullptr;
        kit::LoopAnimation::fade(cover, 0, kCoverFade, [cover] { cover->deleteLater(); });
    });
}

bool HelpItemViewController::webView_decidePolicyForNavigationAction(const QUrl& link)
{
    // A bare "#anchor" is relative as well and becomes the shown file's address plus the anchor.
    const QUrl url = link.isRelative() ? webView_->document()->baseUrl().resolved(link) : link;
    const QString scheme = url.scheme().toLower();
    if (scheme == "file" || url.isLocalFile()) {
        const QString path = url.toLocalFile();
        const QString bundle = QString::fromStdString(fnd::Paths::bundleDirectory());
        if (!Inside(path, bundle)) return false;
        if (path.endsWith(".jpg", Qt::CaseInsensitive) || path.endsWith(".png", Qt::CaseInsensitive)) {
            if (!CurrentServices().showImage || !CurrentServices().showImage(path.toStdString()))
                kit::Utility::showAlertWithTitle_message(app::Localized("Image Unavailable"),
                                                         app::Localized("This picture cannot be shown."));
            return false;
        }
        // Query and anchor are cut off on both sides because address_ also carries the sheet; a
        // link into the page shown then scrolls without reading the file again.
        if (url.adjusted(QUrl::RemoveFragment | QUrl::RemoveQuery).toLocalFile() ==
                QUrl(QString::fromStdString(address_))
                    .adjusted(QUrl::RemoveFragment | QUrl::RemoveQuery)
                    .toLocalFile() &&
            url.hasFragment()) {
            anchor_ = url.fragment();
            webView_->scrollToAnchor(anchor_);
            return true;
        }
        // Another help page: of the same folder, or any page of the bundle's help.
        const QFileInfo page(path);
        const std::string reference =
            page.fileName().toStdString() + (url.hasFragment() ? "#" + url.fragment().toStdString() : "");
        return setContent_inDirectory(reference, page.absolutePath().toStdString());
    }
    if (scheme == "http" || scheme == "https") {
        if (CurrentServices().openExternally) CurrentServices().openExternally(url);
        return false;
    }
    return false;
}

void HelpItemViewController::doneTouched() { DismissScreen(this); }

}  // namespace help
