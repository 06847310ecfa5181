// What the account, privacy and storage pages share: whether the program is offline, the
// desktop's browser for the web portal, the privacy policy and the terms of service, the
// activity overlay of the account operations, and joining the pages to the settings root's
// "Orbitra", "Privacy" and "Storage" rows and to the account layer (the log-in screen it
// presents when an e-mail account must sign in again, and the flag that holds the automatic
// log-in and the synchronisation while that screen shows).
#pragma once

#include <QColor>
#include <QString>

#include <functional>
#include <string>
#include <vector>

class QWidget;

namespace kit {
class KVButton;
class KVRoundedBorderedButton;
class KVTableView;
class KVTableViewCell;
}  // namespace kit

namespace app {
class UserProfile;
}

namespace fnd {
class UserDefaults;
}

namespace settings {

// True when the program has no internet connection (the application delegate's answer; false
// without one). Tests replace the question.
bool AccountIsOffline();
void SetAccountOfflineQuery(std::function<bool()> query);

// Opens an address in the desktop's browser (through the application delegate). Tests replace
// the opener; an empty address opens nothing.
void OpenAccountURL(const std::string& url);
void SetAccountURLOpener(std::function<void(const std::string&)> opener);

// The account layer's activity overlay (counted show and hide requests).
void ShowAccountActivity(bool show);

// The terms of service: the remote configuration's "termsOfServiceURL", else the user default
// "TermsOfServiceURL", else the account web site's "terms.html".
std::string TermsOfServiceURL(const fnd::UserDefaults& defaults);
// The web portal's host name ("orbitra.example.org") for the sign-up text and the portal alerts.
QString WebPortalDomain(const fnd::UserDefaults& defaults);

// What the account pages are built from: a rounded button filled with the control colour and
// titled in white, a plain button titled in a colour, a thin line (dim red in night vision), and
// a row of the table holding widgets one above the other (owned by the row) at a height.
kit::KVRoundedBorderedButton* AccountFilledButton(const QString& title);
kit::KVButton* AccountLinkButton(const QString& title, const QColor& color);
QWidget* AccountSeparator();
kit::KVTableViewCell* AccountWidgetRow(kit::KVTableView* table, const std::vector<QWidget*>& widgets, int height);

// The pages of the settings root's account rows, on the profile and settings store given, and the
// account layer's log-in screen hooks.
void JoinAccountScreens(app::UserProfile& profile, fnd::UserDefaults& defaults);

}  // namespace settings
