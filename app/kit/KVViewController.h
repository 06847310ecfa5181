// The base of the application's screens: the theme's view background (dim red in night vision,
// kept up to date on every theme change), a help action (F1) that opens the screen's help page
// from the bundle's Help/<language> folder, fades, and the rotation rule as a window-size rule.
#pragma once

#include "NotificationCenter.h"

#include <QString>
#include <QWidget>

#include <functional>
#include <string>

class QAction;

namespace kit {

// Orientation masks as the screens state them: 2 portrait, 4 upside down, 8 and 16 landscape.
enum OrientationMask : int {
    kPortrait = 2,
    kPortraitUpsideDown = 4,
    kLandscapeLeft = 8,
    kLandscapeRight = 16,
    kAll = 30
};

class KVViewController : public QWidget {
public:
    explicit KVViewController(QWidget* parent = nullptr);
    ~KVViewController() override;

    const std::string& helpFilename() const { return helpFilename_; }
    void setHelpFilename(std::string name) { helpFilename_ = std::move(name); }
    // The page helpClicked opens: bundle/Help/<LANGUAGE>/<helpFilename>.
    std::string helpPagePath() const;
    // Opens the help page in a window-modal dialog over this screen; nothing without a page name.
    void helpClicked();
    // What opens a screen's help page in place of the plain dialog (the help screens join here).
    using HelpOpener = std::function<void(KVViewController* screen, const std::string& pageName)>;
    static void setHelpOpener(HelpOpener opener);
    QAction* helpAction() const { return help_; }

    // The screen's opacity to 0 / to 1 over 0.4 s.
    void fadeViewOff();
    void fadeViewOn();

    // Which orientations the screen allows; all of them unless a screen says otherwise.
    virtual int supportedInterfaceOrientations() const { return kAll; }
    // Whether a window of this size shows the screen in an allowed orientation (a window at
    // least as wide as high is landscape).
    static bool orientationMaskAllows(int mask, QSize size);

    // Paints the background of the current theme; runs on every theme change.
    virtual void applyTheme();

private:
    void fadeTo(double opacity);

    std::string helpFilename_;
    QAction* help_;
    fnd::NotificationCenter::ObserverId themeObserver_ = 0;
};

}  // namespace kit
