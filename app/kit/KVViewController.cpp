/*
 * Gives a screen its themed background, a Help action, fades and an orientation test. The
 * constructor applies the theme once and then observes theme changes, each of which runs
 * applyTheme again until the destructor removes the observer. Help looks up the page for the
 * current locale, then hands it to an opener if one is set, or else shows it in a dialog of its
 * own.
 */
#include "KVViewController.h"

#include "AppTheme.h"
#include "KVNavigationController.h"
#include "LoopAnimation.h"
#include "Paths.h"
#include "Utility.h"

#include <QAction>
#include <QDialog>
#include <QTextBrowser>
#include <QToolBar>
#include <QUrl>
#include <QVBoxLayout>

namespace kit {

namespace {
constexpr double kFadeSeconds = 0.4;
}

KVViewController::KVViewController(QWidget* parent) : QWidget(parent)
{
    setProperty("kvController", true);
    setAutoFillBackground(true);
    help_ = new QAction(tr("Help"), this);
    help_->setShortcut(QKeySequence::HelpContents);
    // The shortcut answers only while focus is in this screen or a child of it, so several open
    // screens can each have one.
    help_->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    connect(help_, &QAction::triggered, this, [this] { helpClicked(); });
    addAction(help_);
    applyTheme();
    themeObserver_ = fnd::NotificationCenter::defaultCenter().addObserver(
        this, AppTheme::kDidChangeNotification, nullptr, [this](const fnd::Notification&) { applyTheme(); });
}

// The observer's callback holds a bare this, so it must be gone before the object is.
KVViewController::~KVViewController() { fnd::NotificationCenter::defaultCenter().removeObserver(themeObserver_); }

void KVViewController::applyTheme()
{
    QPalette background = palette();
    background.setColor(QPalette::Window, AppTheme::viewBackgroundColor());
    setPalette(background);
}

std::string KVViewController::helpPagePath() const
{
    const std::string folder =
        fnd::Paths::join(fnd::Paths::bundleDirectory(), "Help/" + Utility::resourceDirForLocale());
    return fnd::Paths::childPath(folder, helpFilename_).value_or(std::string());
}

namespace {

KVViewController::HelpOpener& TheHelpOpener()
{
    // One opener serves all controllers; as a local static it is made at first use, whatever the
    // order of static initialisation.
    static KVViewController::HelpOpener opener;
    return opener;
}

}  // namespace

void KVViewController::setHelpOpener(HelpOpener opener) { TheHelpOpener() = std::move(opener); }

void KVViewController::helpClicked()
{
    const std::string page = helpPagePath();
    // Without a page nothing happens, and even a set opener is not called.
    if (page.empty()) return;
    if (TheHelpOpener()) return TheHelpOpener()(this, helpFilename_);
    auto* browser = new QTextBrowser;
    browser->setAccessibleName(tr("Help"));
    browser->setSource(QUrl::fromLocalFile(QString::fromStdString(page)));
    auto* navigation = new KVNavigationController(browser);
    auto* dialog = new QDialog(this);
    // open() below returns at once, so the dialog must delete itself on closing, and its child
    // widgets go with it.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowTitle(tr("Help"));
    auto* layout = new QVBoxLayout(dialog);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(navigation);
    QAction* close = Utility::tintedDoneButtonWithTarget_action(dialog, [dialog] { dialog->close(); });
    navigation->navigationBar()->addAction(close);
    // Each side is raised on its own: a screen of 400 by 800 gives a dialog of 480 by 800.
    dialog->resize(size().expandedTo(QSize(480, 360)));
    dialog->open();
}

void KVViewController::fadeViewOff() { fadeTo(0); }
void KVViewController::fadeViewOn() { fadeTo(1); }

void KVViewController::fadeTo(double opacity)
{
    // On the run loop's clock, from the opacity the screen has now.
    LoopAnimation::fade(this, opacity, kFadeSeconds);
}

bool KVViewController::orientationMaskAllows(int mask, QSize size)
{
    // A square size counts as landscape, and either of the two bits for an orientation is enough
    // to allow it.
    const bool landscape = size.width() >= size.height();
    return landscape ? (mask & (kLandscapeLeft | kLandscapeRight)) != 0
                     : (mask & (kPortrait | kPortraitUpsideDown)) != 0;
}

}  // namespace kit
