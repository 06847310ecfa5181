/*
 * Supplies the account pages with shared widgets, web addresses and services, and joins those
 * pages to the settings root and the account layer. The offline question and the URL opener are
 * replaceable functions shared by the whole program, and the public functions call whichever is
 * set at that moment. Addresses on the account web site start from the one base that WebSite
 * builds. JoinAccountScreens leaves behind factories and hooks that refer to the profile and the
 * settings store, so both must outlive them.
 */
#include "AccountScreens.h"

#include "AccountLoginViewController.h"
#include "AccountViewController.h"
#include "AppTheme.h"
#include "Config.h"
#include "KVRoundedBorderedButton.h"
#include "KVTableView.h"
#include "KVTableViewCell.h"
#include "OrbitraUserAccount.h"
#include "SettingsViewController.h"
#include "StorageViewController.h"
#include "URLCommands.h"
#include "UserDefaults.h"
#include "UserPrivacyViewController.h"
#include "Utility.h"
#include "ZenitharaAppDelegate.h"

#include <QVBoxLayout>

namespace settings {

namespace {

std::function<bool()>& OfflineQuery()
{
    // Made on first use, so a setter may run early in start-up without depending on the order in
    // which files are initialised. It stays empty until set, which AccountIsOffline answers with
    // false.
    static std::function<bool()> query;
    return query;
}

std::function<void(const std::string&)>& URLOpener()
{
    static std::function<void(const std::string&)> opener = [](const std::string& url) {
        // The hook is looked up at each call, so one installed later is still found. Without it
        // nothing opens.
        if (const auto& open = app::OrbitraUserAccount::hooks().openURL) open(url);
    };
    return opener;
}

std::string WebSite(const fnd::UserDefaults& defaults)
{
    std::string site = app::URLCommands::accountWebHost(defaults);
    if (site.find("://") == std::string::npos) site = "https://" + site;
    if (site.back() != '/') site += '/';
    return site;
}

}  // namespace

bool AccountIsOffline() { return OfflineQuery() && OfflineQuery()(); }

void SetAccountOfflineQuery(std::function<bool()> query) { OfflineQuery() = std::move(query); }

void OpenAccountURL(const std::string& url)
{
    // An opener that was set to an empty function is skipped too.
    if (!url.empty() && URLOpener()) URLOpener()(url);
}

void SetAccountURLOpener(std::function<void(const std::string&)> opener) { URLOpener() = std::move(opener); }

void ShowAccountActivity(bool show)
{
    if (const auto& activity = app::OrbitraUserAccount::hooks().showActivity) activity(show);
}

std::string TermsOfServiceURL(const fnd::UserDefaults& defaults)
{
    if (const std::optional<nlohmann::json> config = cloud::Config::current()) {
        const auto value = config->find("termsOfServiceURL");
        // An entry that is missing, is not a string or is empty falls through to the user default
        // instead of raising an error.
        if (value != config->end() && value->is_string() && !value->get<std::string>().empty())
            return value->get<std::string>();
    }
    const std::string stored = defaults.stringForKey("TermsOfServiceURL").value_or("");
    return stored.empty() ? WebSite(defaults) + "terms.html" : stored;
}

QString WebPortalDomain(const fnd::UserDefaults& defaults)
{
    std::string host = WebSite(defaults);
    host.erase(0, host.find("://") + 3);
    host.erase(host.find('/'));
    return QString::fromStdString(host);
}

kit::KVRoundedBorderedButton* AccountFilledButton(const QString& title)
{
    auto* button = new kit::KVRoundedBorderedButton(title);
    button->colors()->setThemeTitleColor(QColor(Qt::white));
    button->colors()->setThemeBackgroundColor(kit::AppTheme::controlBackgroundColor());
    button->setMinimumHeight(36);
    return button;
}

kit::KVButton* AccountLinkButton(const QString& title, const QColor& color)
{
    auto* button = new kit::KVButton(title);
    button->colors()->setThemeTitleColor(color);
    button->setMinimumHeight(30);
    return button;
}

QWidget* AccountSeparator()
{
    auto* line = new QWidget;
    line->setObjectName("separatorView");
    line->setFixedHeight(1);
    // A plain widget paints its palette's Window colour only with this switched on; otherwise the
    // line would not show.
    line->setAutoFillBackground(true);
    QPalette palette = line->palette();
    // The colour is chosen once, when the line is made.
    palette.setColor(QPalette::Window, kit::AppTheme::isNightVision() ? QColor::fromRgbF(0.75f, 0, 0, 1)
                                                                      : kit::KVTableViewCell::detailTextColor());
    line->setPalette(palette);
    return line;
}

kit::KVTableViewCell* AccountWidgetRow(kit::KVTableView* table, const std::vector<QWidget*>& widgets, int height)
{
    auto* cell = new kit::KVTableViewCell;
    cell->setSelectionStyle(kit::KVTableViewCell::SelectionStyle::None);
    auto* layout = new QVBoxLayout(cell->contentView());
    layout->setContentsMargins(16, 4, 16, 4);
    for (QWidget* widget : widgets) {
        // The cell's content view becomes the parent, so the widgets are deleted with their row.
        widget->setParent(cell->contentView());
        layout->addWidget(widget);
    }
    table->setRowHeight(table->addCell(cell), height);
    return cell;
}

void JoinAccountScreens(app::UserProfile& profile, fnd::UserDefaults& defaults)
{
    SettingsViewController::setPageFactory("Orbitra", [&profile, &defaults](app::ChartModel&) {
        // The cast makes the lambda return a plain QWidget pointer. The chart model is ignored, as
        // the page works on the profile and the settings.
        return static_cast<QWidget*>(new AccountViewController(profile, defaults));
    });
    SettingsViewController::setPageFactory("Privacy", [&profile](app::ChartModel&) {
        return static_cast<QWidget*>(new UserPrivacyViewController(profile));
    });
    SettingsViewController::setPageFactory("Storage", [&profile, &defaults](app::ChartModel&) {
        return static_cast<QWidget*>(new StorageViewController(profile, defaults));
    });
    // The automatic log-in presents the log-in screen when an e-mail account must sign in again,
    // and stands still (as the synchronisation does) while it shows.
    app::OrbitraUserAccount::Hooks hooks = app::OrbitraUserAccount::hooks();
    // hooks is a copy of the current set, so hooks not assigned here, such as openURL and
    // showActivity, survive when setHooks puts it back.
    hooks.loginViewControllerIsActive = [] { return AccountLoginViewController::loginViewControllerIsActive(); };
    hooks.showModalLogIn = [&profile, &defaults](const std::string& email, const std::string& message) {
        AccountLoginViewController::showModalLogIn_andMsg(profile, defaults, QString::fromStdString(email),
                                                          QString::fromStdString(message));
    };
    // An alert hook that is already installed is kept; this one only fills the gap.
    if (!hooks.showAlert)
        hooks.showAlert = [](const std::string& title, const std::string& message, std::function<void()> handler) {
            kit::Utility::showAlertWithTitle_message_handler(QString::fromStdString(title),
                                                             QString::fromStdString(message), std::move(handler));
        };
    app::OrbitraUserAccount::setHooks(std::move(hooks));
}

}  // namespace settings
