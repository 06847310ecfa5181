/*
 * Builds a two-row form and ties each field to its own record in the user's profile. NameRow makes
 * a row and hands its widgets back to the constructor, which connects the end of editing to one
 * save method for each field. viewWillAppear goes the other way and fills the fields from the
 * profile. The two saves are independent: either name can be stored without touching the other.
 */
#include "AccountUserNamesEditViewController.h"

#include "KVLabel.h"
#include "KVTableView.h"
#include "KVTableViewCell.h"
#include "KVTextField.h"
#include "ObservingStatus.h"
#include "SettingsPages.h"
#include "UserClientInfo.h"
#include "UserProfile.h"
#include "Utility.h"

#include <QVBoxLayout>

namespace settings {

namespace {

// A row of a caption, a field and a description of the name.
kit::KVTableViewCell* NameRow(kit::KVLabel*& label, kit::KVTextField*& field, kit::KVLabel*& description,
                              const QString& caption, const QString& placeholder, const QString& text)
{
    // The label, field and description come back through the reference parameters, so the caller's
    // members are set as a side effect. The cell itself is not in a table yet; the caller must add
    // it.
    auto* cell = new kit::KVTableViewCell;
    cell->setSelectionStyle(kit::KVTableViewCell::SelectionStyle::None);
    auto* layout = new QVBoxLayout(cell->contentView());
    layout->setContentsMargins(16, 10, 16, 10);
    label = new kit::KVLabel(caption, cell->contentView());
    field = new kit::KVTextField(cell->contentView());
    field->setPlaceholder(placeholder);
    field->setMinimumHeight(32);
    description = new kit::KVLabel(text, cell->contentView());
    description->setWordWrap(true);
    // The font is copied, changed and set again, so only the size differs from the label's own
    // font.
    QFont small = description->font();
    small.setPixelSize(12);
    description->setFont(small);
    layout->addWidget(label);
    layout->addWidget(field);
    layout->addWidget(description);
    return cell;
}

}  // namespace

AccountUserNamesEditViewController::AccountUserNamesEditViewController(app::UserProfile& profile, QWidget* parent)
    : SettingsSubviewController(parent), profile_(profile)
{
    setObjectName("AccountUserNamesEditViewController");
    setWindowTitle(L("Screen / Real Names"));
    // The quotation marks are joined on here, which keeps them out of the strings passed to L.
    const QChar quote('"');
    kit::KVTableViewCell* screen = NameRow(
        screenNameFieldLabel_, screenNameField_, screenNameFieldDescription_, L("Screen Name"),
        L("e.g. SkyObserver123"),
        L("Your ") + quote + L("Screen Name") + quote +
            L(" may be displayed publicly when you host a Relayo, when your obserivng statistics are displayed on "
              "our leaderboard, or when you choose to share your observing data with another user. This can be "
              "your real name, or an anonymous nickname."));
    kit::KVTableViewCell* real = NameRow(
        realNameFieldLabel_, realNameField_, realNameFieldDescription_, L("Real Name"), L("e.g. Jane Doe"),
        L("Your ") + quote + L("Real Name") + quote +
            L(" will never be displayed without your express consent, but you may wish to include it here so that "
              "it may be more easily integrated with our sharing features."));
    screenNameField_->setObjectName("screenNameField");
    realNameField_->setObjectName("realNameField");
    // addCell returns the row's index, which setRowHeight needs. The heights are fixed, so a
    // longer description needs a larger number here.
    tableView()->setRowHeight(tableView()->addCell(screen), 170);
    tableView()->setRowHeight(tableView()->addCell(real), 150);
    kit::Utility::setUILabelsOf_textColor(this, kit::KVTableViewCell::textColor());
    // QLineEdit emits editingFinished on Return or loss of focus but not on setText, so filling
    // the fields in viewWillAppear does not start a save.
    connect(screenNameField_, &QLineEdit::editingFinished, this, [this] { screenNameEditingFinished(); });
    connect(realNameField_, &QLineEdit::editingFinished, this, [this] { realNameEditingFinished(); });
}

void AccountUserNamesEditViewController::viewWillAppear()
{
    QString screenName;
    if (auto status = profile_.observingStatus()) {
        const nlohmann::json name = status->objectForKey("screenName");
        // The value is JSON and get would throw on another type; an absent or non-string name
        // leaves the field empty.
        if (name.is_string()) screenName = QString::fromStdString(name.get<std::string>());
    }
    screenNameField_->setText(screenName);
    realNameField_->setText(QString::fromStdString(profile_.getProtectedName().value_or("")));
}

void AccountUserNamesEditViewController::screenNameEditingFinished()
{
    // Without a status record there is nothing to write to, so the method ends before it touches
    // the field's text.
    std::shared_ptr<app::ObservingStatus> status = profile_.observingStatus();
    if (!status) return;
    status->setObject("screenName", screenNameField_->text().toStdString());
    status->pinAndSaveWithBlock(nullptr);
}

void AccountUserNamesEditViewController::realNameEditingFinished()
{
    profile_.setProtectedName(realNameField_->text().toStdString());
    const app::ZNPFObjectClass::List* infos = profile_.existingCollectionForKey(app::UserClientInfo::kCollectionKey);
    // The name is set on the profile first; the save then starts on the first record of the
    // collection. A missing collection, an empty one (where front() would be undefined) and a null
    // first entry each skip the save.
    if (infos && !infos->empty() && infos->front()) infos->front()->pinAndSaveWithBlock(nullptr);
}

}  // namespace settings
