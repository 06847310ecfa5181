/*
 * Gives the screens that set up an equipment preset their common ground: header and status cells,
 * table row bookkeeping, step title and Next action, saving, pictures and colours, and connection
 * tests. The constructor builds the widgets, the first show runs viewDidLoad, and each show runs
 * viewWillAppear, which reads the step numbers and flags set beforehand. Tests block, so
 * startCheck runs them on a background queue and brings the outcome back to the main one, where
 * checkGeneration_ decides whether it still counts. EquipmentWizardServices holds the profile,
 * telescope and hooks these methods consult.
 */
#include "EquipmentSettingsEditViewController.h"

#include "EquipmentIcon.h"
#include "TypedNumbers.h"

#include <AppTheme.h>
#include <CDeviceConnection.h>
#include <CTelescope.h>
#include <DispatchQueue.h>
#include <EquipmentPresets.h>
#include <KVButton.h>
#include <KVColor.h>
#include <KVLabel.h>
#include <KVTableView.h>
#include <KVTableViewCell.h>
#include <KVTextField.h>
#include <KVUtility.h>
#include <NavigationController.h>
#include <NetworkDiscovery.h>
#include <TelescopeResults.h>
#include <TelescopeSession.h>
#include <UserProfile.h>
#include <Utility.h>

#include <QAction>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QProgressBar>
#include <QStackedWidget>
#include <QToolBar>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace app {

namespace {

// The context string is the key under which translations are stored, so it has to match the
// translation files. Without a translation Qt returns the text itself.
QString TrEquipmentSettingsEditViewController(const char* text)
{
    return QCoreApplication::translate("EquipmentSettingsEditViewController", text);
}

// A row of a fixed height holding widgets of a screen's own.
class FixedCell : public kit::KVTableViewCell {
public:
    explicit FixedCell(int height) : height_(height) {}
    // styleAccentCell relies on this height to size a cell that the table has not laid out yet.
    QSize sizeHint() const override { return {320, height_}; }

private:
    int height_;
};

}  // namespace

// --- Services ----------------------------------------------------------------------------------------

EquipmentWizardServices& EquipmentWizardServices::shared()
{
    // Built on first use and kept until the program ends. The discovery task below reads it from a
    // background queue, so hooks should be in place before such work starts.
    static EquipmentWizardServices services;
    return services;
}

// The profile must have been set before this is called, as there is no fallback for a null
// pointer.
UserProfile& EquipmentWizardServices::userProfile() const { return *profile; }

TelescopeSession* EquipmentWizardServices::telescopeSession() const { return session; }

CTelescope* EquipmentWizardServices::applicationTelescope() const
{
    // A telescope set directly wins over the session's own. With neither, the result is null and
    // callers have to check for it.
    if (telescope) return telescope;
    return session ? &session->telescope() : nullptr;
}

void EquipmentWizardServices::alert(const QString& title, const QString& message) const
{
    // A hook, when set, takes the place of the dialog entirely.
    if (showAlert) {
        showAlert(title, message);
    } else {
        kit::Utility::showAlertWithTitle_message(title, message);
    }
}

// --- Screen --------------------------------------------------------------------------------------------

EquipmentSettingsEditViewController::EquipmentSettingsEditViewController(QWidget* parent)
    : kit::SettingsSubviewTableController(parent), alive_(std::make_shared<bool>(true))
{
    // The cells built from here on are not in the table yet. A cell becomes a row when it is
    // passed to addRow.
    auto label = [](const QString& text = {}) { return new kit::KVLabel(text); };
    deviceStatusCell_ = new kit::KVTableViewCell;
    deviceStatusCell_->setSelectionStyle(kit::KVTableViewCell::SelectionStyle::None);
    deviceIconImage_ = new QLabel;
    deviceIconImage_->setFixedSize(64, 64);
    deviceIconImage_->setAlignment(Qt::AlignCenter);
    deviceTitleLabel_ = label();
    QFont title = deviceTitleLabel_->font();
    title.setBold(true);
    title.setPixelSize(16);
    deviceTitleLabel_->setFont(title);
    ipAddressLabel_ = label(), ipAddressValue_ = label();
    portNumberLabel_ = label(), portNumberValue_ = label();
    scopeTypeLabel_ = label(), scopeTypeValue_ = label();
    scopeMountLabel_ = label(), scopeMountValue_ = label();
    activityView_ = new QProgressBar;
    activityView_->setRange(0, 0);  // busy
    activityView_->setTextVisible(false);
    activityView_->setFixedSize(48, 8);

    auto* content = new QHBoxLayout(deviceStatusCell_->contentView());
    content->setContentsMargins(12, 6, 12, 6);
    content->addWidget(deviceIconImage_);
    auto* right = new QVBoxLayout;
    right->setSpacing(2);
    auto* titleRow = new QHBoxLayout;
    titleRow->addWidget(deviceTitleLabel_, 1);
    titleRow->addWidget(activityView_);
    right->addLayout(titleRow);
    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(8);
    grid->setVerticalSpacing(0);
    const std::pair<kit::KVLabel*, kit::KVLabel*> pairs[] = {{ipAddressLabel_, ipAddressValue_},
                                                             {portNumberLabel_, portNumberValue_},
                                                             {scopeTypeLabel_, scopeTypeValue_},
                                                             {scopeMountLabel_, scopeMountValue_}};
    // Each caption and its value share a grid row and the same small font, so a further pair needs
    // both an entry in the array and a higher loop limit.
    for (int i = 0; i < 4; ++i) {
        grid->addWidget(pairs[i].first, i, 0);
        grid->addWidget(pairs[i].second, i, 1);
        QFont small = pairs[i].first->font();
        small.setPixelSize(11);
        pairs[i].first->setFont(small);
        pairs[i].second->setFont(small);
    }
    // The value column takes the spare width, which keeps the captions as narrow as their text.
    grid->setColumnStretch(1, 1);
    right->addLayout(grid);
    content->addLayout(right, 1);

    headerView_ = new kit::KVTableViewCell;
    headerView_->setSelectionStyle(kit::KVTableViewCell::SelectionStyle::None);
    headerLabel_ = label();
    QFont headerFont = headerLabel_->font();
    headerFont.setPixelSize(18);
    headerLabel_->setFont(headerFont);
    auto* headerLayout = new QHBoxLayout(headerView_->contentView());
    headerLayout->setContentsMargins(16, 0, 16, 0);
    headerLayout->addWidget(headerLabel_);

    checkNowCell_ = new kit::KVTableViewCell;
    checkNowCell_->setSelectionStyle(kit::KVTableViewCell::SelectionStyle::None);
    checkNowButton_ = new kit::KVButton;
    checkNowButton_->setCornerRadius(8);
    checkNowButton_->setMinimumSize(200, 36);
    descriptiveTextLabel_ = label();
    descriptiveTextLabel_->setWordWrap(true);
    QFont text = descriptiveTextLabel_->font();
    text.setPixelSize(12);
    descriptiveTextLabel_->setFont(text);
    // The descriptive text sits under the address grid in the status cell, not beside the check
    // button in checkNowCell_.
    right->addWidget(descriptiveTextLabel_);
    auto* checkLayout = new QVBoxLayout(checkNowCell_->contentView());
    checkLayout->setContentsMargins(16, 4, 16, 4);
    checkLayout->addWidget(checkNowButton_, 0, Qt::AlignCenter);

    // Loading steps of the base: no Done, captions and placeholder values, colours.
    ipAddressLabel_->setText(QString("%1:").arg(TrEquipmentSettingsEditViewController("IP Address")));
    portNumberLabel_->setText(QString("%1:").arg(TrEquipmentSettingsEditViewController("Port Number")));
    for (kit::KVLabel* value : {ipAddressValue_, portNumberValue_, scopeTypeValue_, scopeMountValue_})
        value->setText(" - ");
    for (kit::KVLabel* l :
         {headerLabel_, deviceTitleLabel_, ipAddressLabel_, ipAddressValue_, portNumberLabel_, portNumberValue_,
          descriptiveTextLabel_, scopeTypeLabel_, scopeMountLabel_, scopeTypeValue_, scopeMountValue_})
        l->colors()->setThemeTextColor(QColor(Qt::white));
    checkNowButton_->colors()->setThemeBackgroundColor(kit::AppTheme::themeTintColor());
    checkNowButton_->colors()->setThemeTitleColor(QColor(Qt::white));
    activityView_->hide();

    // Table rows count headers as well, so the clicked row is translated into section and row
    // through rowIndex_. Headers carry -1 there and are ignored, as is a row beyond the end of the
    // index.
    tableView()->setRowSelectedHandler([this](int row) {
        if (row < 0 || row >= static_cast<int>(rowIndex_.size()) || rowIndex_[row].first < 0) return;
        tableView_didSelectRowAtIndexPath(rowIndex_[row].first, rowIndex_[row].second);
    });
}

// startCheck keeps just a weak pointer to alive_. Once the member is destroyed with the screen,
// that pointer expires and late outcomes and deadlines are dropped before they touch the object.
EquipmentSettingsEditViewController::~EquipmentSettingsEditViewController() { *alive_ = false; }

void EquipmentSettingsEditViewController::loadViewIfNeeded()
{
    if (loaded_) return;
    // Set before viewDidLoad, so that a nested call made while loading returns at once instead of
    // loading twice.
    loaded_ = true;
    viewDidLoad();
}

void EquipmentSettingsEditViewController::showEvent(QShowEvent* event)
{
    kit::SettingsSubviewTableController::showEvent(event);
    // Loading comes first because viewWillAppear may rely on what viewDidLoad has set up.
    loadViewIfNeeded();
    viewWillAppear();
}

void EquipmentSettingsEditViewController::hideEvent(QHideEvent* event)
{
    kit::SettingsSubviewTableController::hideEvent(event);
    viewWillDisappear();
}

void EquipmentSettingsEditViewController::resizeEvent(QResizeEvent* event)
{
    kit::SettingsSubviewTableController::resizeEvent(event);
    // The single column follows the viewport, whose new size is known once the base class has
    // handled the event.
    tableView()->setColumnWidth(0, tableView()->viewport()->width());
}

void EquipmentSettingsEditViewController::viewWillAppear()
{
    updateViewTitle();
    // The screen can appear many times, so the previous action is taken out of the bar and deleted
    // first. Otherwise every return to the screen would add another Next button with the same
    // shortcut.
    if (toolbarNextButton_) {
        if (auto* navigation = navigationController()) navigation->navigationBar()->removeAction(toolbarNextButton_);
        removeAction(toolbarNextButton_);
        delete toolbarNextButton_;
        toolbarNextButton_ = nullptr;
    }
    if (wantsNextButton_) {
        toolbarNextButton_ = new QAction(TrEquipmentSettingsEditViewController("Next\u2026"), this);
        toolbarNextButton_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Return));
        connect(toolbarNextButton_, &QAction::triggered, this, [this] { nextButtonTapped(); });
        // Qt activates an action's shortcut through a widget that holds it. Adding it to the
        // screen keeps Ctrl+Return working when there is no navigation bar.
        addAction(toolbarNextButton_);
        if (auto* navigation = navigationController()) navigation->navigationBar()->addAction(toolbarNextButton_);
    }
    // The same two caption labels serve both kinds of preset: an imager shows Imager and
    // Connection where a telescope shows Scope and Mount. A missing preset counts as a telescope.
    const bool imager = equipmentSettings_ && equipmentSettings_->isImagerSettings();
    scopeTypeLabel_->setText(QString("%1:").arg(imager ? TrEquipmentSettingsEditViewController("Imager")
                                                       : TrEquipmentSettingsEditViewController("Scope")));
    scopeMountLabel_->setText(QString("%1:").arg(imager ? TrEquipmentSettingsEditViewController("Connection")
                                                        : TrEquipmentSettingsEditViewController("Mount")));
}

void EquipmentSettingsEditViewController::viewWillDisappear()
{
    // The Next action belongs to this screen: the bar shows it only while the screen is on top.
    if (toolbarNextButton_) {
        if (auto* navigation = navigationController()) navigation->navigationBar()->removeAction(toolbarNextButton_);
    }
}

void EquipmentSettingsEditViewController::setCheckNowButtonTitle(const QString& title)
{
    checkNowButtonTitle_ = title;
    // While a check runs, the new title is just stored and the button keeps the text it is
    // showing.
    if (!connectionCheckRunning()) checkNowButton_->setText(title);
}

void EquipmentSettingsEditViewController::updateViewTitle()
{
    // Step 0 means the screen is not a numbered step, and a maximum of 0 means the total is not
    // known. Step 2 with maximum 4 gives "Step 2 of 4", and with maximum 0 just "Step 2". In
    // either early exit the window title stays as it was.
    if (!creatingNewSettings_ || wizardStepNumber_ == 0) return;
    QString title = TrEquipmentSettingsEditViewController("Step %1").arg(wizardStepNumber_);
    if (wizardStepNumberMax_ != 0) title += TrEquipmentSettingsEditViewController(" of %1").arg(wizardStepNumberMax_);
    setWindowTitle(title);
}

// Copies the preset's values into the labels. Nothing keeps them in step afterwards, so this has
// to be called again when the address, port or kind of preset changes. An empty address and port 0
// both show as a dash.
void EquipmentSettingsEditViewController::showHeaderValues()
{
    if (!equipmentSettings_) return;
    const EquipmentSettings& p = *equipmentSettings_;
    const std::string address = p.deviceCommIPAddress();
    ipAddressValue_->setText(address.empty() ? QString(" - ") : QString::fromStdString(address));
    portNumberValue_->setText(p.deviceCommPortNum() ? QString::number(p.deviceCommPortNum()) : QString(" - "));
    deviceIconImage_->setPixmap(QPixmap::fromImage(equipmentSettingsImageWithSize(64)));
}

int EquipmentSettingsEditViewController::addRow(int section, int row, kit::KVTableViewCell* cell, int height)
{
    // The row's height is the cell's: gradients and layouts inside it follow from it.
    cell->setFixedHeight(height);
    const int tableRow = tableView()->addCell(cell);
    tableView()->setRowHeight(tableRow, height);
    // Resizing to the new row's number plus one fills any gap with -1 and also drops entries
    // beyond it, so rows have to be added from top to bottom. With a header at table row 0 and a
    // cell at row 1, the index holds {-1, -1} and then {0, 0}. If the table is emptied and filled
    // again from row 0, stale entries are cut off here too.
    rowIndex_.resize(tableRow + 1, {-1, -1});
    rowIndex_[tableRow] = {section, row};
    return tableRow;
}

void EquipmentSettingsEditViewController::addHeader(int /*section*/, const QString& title)
{
    const int tableRow = tableView()->addSectionHeader(title);
    // A header still needs its place in the index, or the numbers of the rows after it would no
    // longer match the table's.
    rowIndex_.resize(tableRow + 1, {-1, -1});
}

ui::NavigationController* EquipmentSettingsEditViewController::navigationController() const
{
    return navigationControllerOf(this);
}

// Climbs the parent chain, starting above the screen itself, to the nearest navigation controller.
// The result is null for a null screen or one shown in a window of its own, and callers here then
// skip the bar or fall back.
ui::NavigationController* EquipmentSettingsEditViewController::navigationControllerOf(const QWidget* screen)
{
    for (QWidget* up = screen ? screen->parentWidget() : nullptr; up; up = up->parentWidget()) {
        if (auto* navigation = dynamic_cast<ui::NavigationController*>(up)) return navigation;
    }
    return nullptr;
}

void EquipmentSettingsEditViewController::pushViewController(QWidget* screen)
{
    if (!screen) return;
    if (auto* navigation = navigationController()) {
        navigation->pushViewController(screen);
    } else {
        // Without a navigation controller the screen deletes itself on closing. It must therefore
        // have been created with new, and the caller should not hold a plain pointer to it.
        screen->setAttribute(Qt::WA_DeleteOnClose);
        screen->show();
    }
}

// Passes the wizard's state on to the next step, and has to run before that screen is shown, since
// its title is made in viewWillAppear. From step 2 with stepMax 4 the next screen reads "Step 3 of
// 4". Without stepMax the next screen keeps the maximum it already has.
void EquipmentSettingsEditViewController::handOnTo(EquipmentSettingsEditViewController* next,
                                                   std::optional<uint64_t> stepMax) const
{
    next->setEquipmentSettings(equipmentSettings_);
    next->setCreatingNewSettings(creatingNewSettings_);
    next->setWizardStepNumber(wizardStepNumber_ + 1);
    if (stepMax) next->setWizardStepNumberMax(*stepMax);
}

void EquipmentSettingsEditViewController::setShowsBackButton(bool shows)
{
    if (auto* navigation = navigationController()) {
        navigation->backAction()->setVisible(shows);
        // At depth 1 there is nothing to go back to, so the action stays disabled even when shown.
        navigation->backAction()->setEnabled(shows && navigation->depth() > 1);
        // The whole bar goes with the back button, so a Next button in it cannot be clicked either
        // until this is called again with true.
        navigation->navigationBar()->setEnabled(shows);
    }
}

// --- Saving --------------------------------------------------------------------------------------------

void EquipmentSettingsEditViewController::saveEquipmentAndPopBackToListView(bool pop, std::function<void(bool)> done)
{
    // The local pointer is used from here on, so a change of the screen's preset does not affect
    // this save. With no preset the method returns without calling done.
    EquipmentSettings::Ptr preset = equipmentSettings_;
    if (!preset) return;
    preset->setEditing(false);
    const QString name = preset->isDataAvailable() ? QString::fromStdString(preset->titleString())
                                                   : TrEquipmentSettingsEditViewController("Telescope Preset");
    UserProfile& profile = EquipmentWizardServices::shared().userProfile();
    // Decided before saving, because adding the preset changes the answer. The callback keeps this
    // value to choose between the "Save" and "Add" wording of a failure.
    const bool resave = presets::HasEquipmentSettings(profile, preset.get());
    // The save may finish after the screen is gone. The callback then finds a null pointer, shows
    // the failure through the shared services and skips the pop, but still calls done.
    QPointer<EquipmentSettingsEditViewController> self(this);
    auto finished = [self, name, resave, pop, done](bool success, const fnd::Error* error) {
        if (!success) {
            const QString title = (resave ? TrEquipmentSettingsEditViewController("Could Not Save %1")
                                          : TrEquipmentSettingsEditViewController("Could Not Add %1"))
                                      .arg(name);
            const QString message = error ? QString::fromStdString(error->message) : QString();
            if (self)
                self->showAlert(title, message);
            else
                EquipmentWizardServices::shared().alert(title, message);
        }
        // Popping happens after success and failure alike, and before done. The done callback
        // should therefore not count on this screen still being on the stack.
        if (pop && self) self->popBackToEquipmentSettingsListView();
        if (done) done(success);
    };
    if (resave) {
        preset->pinAndSaveWithBlock(finished);
    } else {
        presets::AddEquipmentSettings(profile, preset, finished);
    }
}

void EquipmentSettingsEditViewController::showAlert(const QString& title, const QString& message) const
{
    EquipmentWizardServices::shared().alert(title, message);
}

void EquipmentSettingsEditViewController::popBackToEquipmentSettingsListView()
{
    ui::NavigationController* navigation = navigationController();
    if (!navigation) return;
    // The stack's screens live in its stacked widget, the root first: search from the top down.
    int listDepth = -1;
    QWidget* top = navigation->topViewController();
    if (auto* stacked = top ? qobject_cast<QStackedWidget*>(top->parentWidget()) : nullptr) {
        for (int i = stacked->count() - 1; i >= 0; --i) {
            // The list is recognised by its object name, so that screen must carry
            // kEquipmentSettingsListName. If several do, the one nearest the top is taken.
            if (stacked->widget(i)->objectName() == kEquipmentSettingsListName) {
                listDepth = i + 1;
                break;
            }
        }
    }
    // With no list in the stack, just the current screen is left.
    if (listDepth < 0) {
        navigation->popViewController();
        return;
    }
    // The depth is read once and counted down, which fixes the number of pops in advance. With the
    // list at index 1 of four screens, listDepth is 2, so depths 4 and 3 are popped and the list
    // ends on top.
    for (int depth = navigation->depth(); depth > listDepth; --depth) navigation->popViewController();
}

// --- Looks ---------------------------------------------------------------------------------------------

QColor EquipmentSettingsEditViewController::gradientColor() const
{
    return gradientColorForEquipmentSettings(equipmentSettings_.get());
}

// The first matching test wins. The order is the same as in equipmentSettings_imageWithSize, and
// the two should change together, so that a preset matching more than one test gets a colour and a
// picture of the same kind.
QColor EquipmentSettingsEditViewController::gradientColorForEquipmentSettings(const EquipmentSettings* p)
{
    if (!p) return kit::KVColor::gray600();
    if (p->isAlpacaSettings()) return kit::KVColor::ascomYellow();
    if (p->isINDISettings()) return kit::KVColor::indiOrange();
    if (p->isWirloSettings()) return QColor(59, 42, 141);
    if (p->isLumisightExplorerSettings()) return kit::KVColor::lumisightBlue();
    if (p->isACorvantaScope()) return kit::KVColor::corvantaOrange();
    if (p->isGlimmeraCameraSettings()) return kit::KVColor::glimmeraBlue();
    return kit::KVColor::gray600();
}

QImage EquipmentSettingsEditViewController::connectionImage(const QString& name, int width, int height)
{
    QImage image = kit::KVUtility::imageNamed_ofType(name.toStdString(), "png");
    // A supplied picture is stretched to exactly the requested size, ignoring its proportions,
    // whereas the drawn one keeps its proportions and is centred.
    image = image.isNull() ? EquipmentIcon::drawing(name, width, height)
                           : image.scaled(width, height, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    if (kit::AppTheme::isNightVision()) {
        // SourceIn replaces the colour but keeps each pixel's alpha, so translucent fills remain
        // fainter than the strokes. The conversion guarantees an alpha channel to work with. A
        // picture without any transparency would come out as a plain rectangle in the tint colour.
        image = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
        QPainter p(&image);
        p.setCompositionMode(QPainter::CompositionMode_SourceIn);
        p.fillRect(image.rect(), kit::AppTheme::defaultTintColor());
    }
    return image;
}

QImage EquipmentSettingsEditViewController::equipmentSettings_imageWithSize(const EquipmentSettings* p, double size)
{
    const int s = static_cast<int>(std::lround(size));
    // This picture is wider than it is high: size 64 gives 64 by 51 pixels. The others are
    // requested as squares. "Glimmera" is also drawn in a box 80 units high, so at size 64 it is
    // scaled by 0.64 and centred with 6.4 pixels free above and below.
    if (p && p->isAlpacaSettings())
        return connectionImage("ASCOM-icon", s, static_cast<int>(std::lround(size * 0.796875)));
    const char* name = "v7-Telescope-duotone";
    if (p && p->isINDISettings()) {
        name = "indi_logo_black";
    } else if (p && p->isWirloSettings()) {
        name = "Scope-Connection-Wirlo";
    } else if (p && p->isLumisightExplorerSettings()) {
        name = "LumisightIcon";
    } else if (p && p->isACorvantaScope()) {
        name = "CorvantaIcon";
    } else if (p && p->isGlimmeraCameraSettings()) {
        name = "Glimmera";
    }
    return connectionImage(name, s, s);
}

QImage EquipmentSettingsEditViewController::equipmentSettingsImageWithSize(double size) const
{
    return equipmentSettings_imageWithSize(equipmentSettings_.get(), size);
}

void EquipmentSettingsEditViewController::styleAccentCell(kit::KVTableViewCell* cell, const QColor& accent) const
{
    // In place of the gradient painted before (a theme change paints it again), over the row's
    // full height.
    for (QWidget* old : cell->findChildren<QWidget*>("gradient", Qt::FindDirectChildrenOnly)) delete old;
    // A cell that has not been laid out can be lower than its hint, and the gradient would then
    // cover just part of the final row.
    if (cell->height() < cell->sizeHint().height()) cell->resize(cell->width(), cell->sizeHint().height());
    // The screen's own width may still be small before it is first shown, hence the lower limit of
    // 320.
    kit::KVTableView::styleTableViewCell_withGradientFromColor_toColor_leftToRight_width(
        cell, kit::KVColor::gray900(), accent, true, std::max(width(), 320));
}

kit::KVTableViewCell* EquipmentSettingsEditViewController::makeFixedCell(int height)
{
    auto* cell = new FixedCell(height);
    cell->setSelectionStyle(kit::KVTableViewCell::SelectionStyle::None);
    return cell;
}

// Makes a row with a text field on its right, which the caller reaches through the cell's
// accessory view.
kit::KVTableViewCell* EquipmentSettingsEditViewController::makeTFCellWithKeyboardType_andWidth(int64_t keyboardType,
                                                                                               int width)
{
    auto* cell = new kit::KVTableViewCell;
    cell->setSelectionStyle(kit::KVTableViewCell::SelectionStyle::None);
    auto* field = new kit::KVTextField;
    field->setFixedSize(width, 26);
    field->setClearButtonEnabled(true);
    if (keyboardType == kURLKeyboard) field->setInputMethodHints(Qt::ImhUrlCharactersOnly);
    // setInputMethodHints replaces the earlier hints, so the existing ones are combined with the
    // new ones. Otherwise the URL hint set just before would be lost.
    field->setInputMethodHints(field->inputMethodHints() | Qt::ImhNoAutoUppercase | Qt::ImhNoPredictiveText);
    cell->setAccessoryView(field);
    return cell;
}

// --- Connection test -----------------------------------------------------------------------------------

int EquipmentSettingsEditViewController::testTCPConnectionToIPAddr_andPort(const std::string& address, int port,
                                                                           int32_t protocol)
{
    // An empty address is reported as not configured even if the port is unusable too, since this
    // test comes first.
    if (address.empty()) return ScopeLinkNotConfigured;
    // A port the link cannot take fails here rather than reaching another port.
    const std::optional<uint16_t> linkPort = LinkPortOf(port);
    if (!linkPort) return ScopeNoConnection;
    // The link lives just for this test and is closed off with the function's scope. The call
    // blocks its thread, so screens should run it through startConnectionCheck.
    CDeviceConnection link(protocol, address.c_str(), *linkPort);
    return link.testConnection();
}

// Works from the given preset alone and touches no screen, which lets it run on a background
// queue. A preset that cannot use a network counts as not configured.
int EquipmentSettingsEditViewController::testNetworkConnectionOfPreset(const EquipmentSettings& p)
{
    if (!p.canBeNetwork()) return ScopeLinkNotConfigured;
    return testTCPConnectionToIPAddr_andPort(p.deviceCommIPAddress(), p.deviceCommPortNum(), p.deviceProtocolType());
}

int EquipmentSettingsEditViewController::testConnectionOfPreset(const EquipmentSettings& p)
{
    return p.canBeNetwork() ? testNetworkConnectionOfPreset(p) : ScopeLinkNotConfigured;
}

int EquipmentSettingsEditViewController::testConnection() const
{
    return equipmentSettings_ ? testConnectionOfPreset(*equipmentSettings_) : ScopeLinkNotConfigured;
}

int EquipmentSettingsEditViewController::testNetworkConnection() const
{
    return equipmentSettings_ ? testNetworkConnectionOfPreset(*equipmentSettings_) : ScopeLinkNotConfigured;
}

// Runs work on a background queue. The function that work returns is then run on the main queue,
// where it may touch the screen, while work itself should not. Starting another check replaces
// this one, and neither of the older check's callbacks is then called.
void EquipmentSettingsEditViewController::startCheck(std::function<std::function<void()>()> work,
                                                     std::function<void()> timedOut)
{
    const uint64_t generation = ++checksStarted_;
    // Zero stands for no check running, so numbering starts at 1. If check 3 starts while check 2
    // is running, the outcome of 2 finds 3 here and is dropped.
    checkGeneration_ = generation;
    std::weak_ptr<bool> alive = alive_;
    // Whichever comes first, the outcome or the deadline, ends the check; the other is dropped.
    auto claim = [this, alive, generation] {
        // Expiry is tested first, because checkGeneration_ belongs to the screen and cannot be
        // read once that is destroyed. Both callers run on the main queue, one after the other, so
        // no lock is needed.
        if (alive.expired() || checkGeneration_ != generation) return false;
        checkGeneration_ = 0;
        return true;
    };
    fnd::DispatchQueue::global().async([work = std::move(work), claim] {
        std::function<void()> finish = work();
        fnd::DispatchQueue::main().async([claim, finish = std::move(finish)] {
            // Claiming comes first, so the check is ended even if work returned an empty function.
            if (claim() && finish) finish();
        });
    });
    // The deadline does not stop work, which runs on to its end in the background. Its late
    // outcome fails to claim and is dropped.
    fnd::DispatchQueue::main().after(checkDeadline(), [claim, timedOut = std::move(timedOut)] {
        if (claim() && timedOut) timedOut();
    });
}

// Simpler form for tests that yield a result code. Unless the check is cancelled, replaced or
// outlived by the screen, done is called once on the main queue, with the result or with
// ScopeTimedOut.
void EquipmentSettingsEditViewController::startConnectionCheck(std::function<int()> work, std::function<void(int)> done)
{
    startCheck(
        [work = std::move(work), done]() -> std::function<void()> {
            const int result = work();
            return [done, result] { done(result); };
        },
        [done] { done(ScopeTimedOut); });
}

double EquipmentSettingsEditViewController::checkDeadline() const
{
    // A deadline set on this screen goes before the shared one.
    return checkDeadline_.value_or(EquipmentWizardServices::shared().connectionCheckDeadline);
}

// Makes both the pending outcome and the deadline fail to claim, so no callback follows. Work
// already started is not interrupted.
void EquipmentSettingsEditViewController::cancelConnectionCheck() { checkGeneration_ = 0; }

QString EquipmentSettingsEditViewController::connectionResultText(int result) const
{
    if (result == ScopeSuccess) return TrEquipmentSettingsEditViewController("Connection verified.");
    // The preset passed along may be null when the screen has none.
    return QString::fromStdString(
        TelescopeSession::getErrorMessageForConnectionError(result, "", equipmentSettings_.get()));
}

// --- Wirlo page ----------------------------------------------------------------------------------------

void EquipmentSettingsEditViewController::
    showWirloSettingsWebPage_withAutomaticIPAddress_orManuaIPAddress_fromController(int mode,
                                                                                    const std::string& automaticAddress,
                                                                                    const std::string& manualAddress,
                                                                                    QWidget* from)
{
    // Neither lambda captures this screen, and the page's parent is held weakly, so discovery may
    // outlast both. The hook then receives a null parent.
    QPointer<QWidget> screen(from);
    auto open = [screen](const std::string& address) {
        const QString url = QString("http://%1/").arg(QString::fromStdString(address));
        const EquipmentWizardServices& services = EquipmentWizardServices::shared();
        if (services.openWebPage) {
            services.openWebPage(url, TrEquipmentSettingsEditViewController("Wirlo Settings"), screen.data());
        } else {
            QDesktopServices::openUrl(QUrl(url));
        }
    };
    // Mode 0 looks for the adapter and falls back to the automatic address. Any other value opens
    // the manual address at once, without a search.
    if (mode != 0) {
        open(manualAddress);
        return;
    }
    // Discovery waits on the network (3 tries of a second): never on the main thread.
    fnd::DispatchQueue::global().async([open, automaticAddress] {
        std::optional<std::string> found;
        if (const auto& discover = EquipmentWizardServices::shared().discoverWirloAddress) {
            found = discover();
        } else {
            char address[32] = {};
            // Discovery has to succeed and also fill in some text. An empty buffer counts as
            // nothing found, so the automatic address is used instead.
            if (DiscoverWirloAddress("", address, sizeof address) && address[0]) found = address;
        }
        const std::string address = found.value_or(automaticAddress);
        // Opening a page is user interface work, so it goes back to the main queue.
        fnd::DispatchQueue::main().async([open, address] { open(address); });
    });
}

}  // namespace app
