// One help page: the project's own HTML from the bundle's help folder, shown as rich text with
// the style sheet of the colour theme, scrolled to the page reference's anchor. A black cover
// hides the view until the page is there; a page missing from the bundle leaves the cover and is
// logged. Links between help pages open here; a link to a picture shows the picture; web links
// go to the desktop's browser. A page is read and sanitised (tonight::SanitisePage) off the
// window's thread and laid out when that is done.
#pragma once

#include "KVViewController.h"

#include <QUrl>

#include <functional>
#include <string>

class QTextBrowser;

namespace help {

class HelpItemViewController : public kit::KVViewController {
public:
    explicit HelpItemViewController(QWidget* parent = nullptr);
    ~HelpItemViewController() override;

    // Set before the screen is first shown: the page reference, the folder it is in (the help
    // folder when empty), and whether the large layout's sheet is taken.
    void setContentPathInit(std::string reference) { contentPathInit_ = std::move(reference); }
    void setContentDirInit(std::string folder) { contentDirInit_ = std::move(folder); }
    void setForceIPad(bool on) { forceIPad_ = on; }
    const std::string& contentPathInit() const { return contentPathInit_; }

    // Loads a page at any time; false (and a log line) when the folder has no such page.
    bool setContent_inDirectory(const std::string& reference, const std::string& folder);
    // The address of the page shown (with its sheet and anchor); empty before one was shown.
    const std::string& address() const { return address_; }
    // The sheet's file applied to the page shown ("" when none could be read).
    const std::string& styleSheetPath() const { return sheetPath_; }
    // The anchor the page scrolled to ("" when none).
    const QString& anchor() const { return anchor_; }

    // The navigation policy of a link of the page: true when the page view loads it itself.
    bool webView_decidePolicyForNavigationAction(const QUrl& link);
    // Where web links and pictures go: the desktop's browser by default, and the picture viewer
    // the program's registration hands in (without one a picture is said to be unavailable).
    struct Services {
        std::function<void(const QUrl&)> openExternally;
        std::function<bool(const std::string& path)> showImage;
    };
    static Services defaultServices();
    static void setServices(Services services);

    void doneTouched();
    QTextBrowser* webView() const { return webView_; }
    QWidget* blackView() const { return blackView_; }
    void applyTheme() override;

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void loadFile(const QString& path, const QString& fragment);
    void removeBlackLater();

    std::string contentPathInit_, contentDirInit_;
    bool forceIPad_ = false;
    bool loaded_ = false;
    unsigned pageGeneration_ = 0;
    std::string address_, sheetPath_, shownReference_;
    QString anchor_;
    QString folder_;
    QTextBrowser* webView_;
    QWidget* blackView_ = nullptr;
};

}  // namespace help
