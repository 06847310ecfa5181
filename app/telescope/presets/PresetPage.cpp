#include "PresetPage.h"

#include "EquipmentPresets.h"
#include "EquipmentSettingsListViewController.h"

#include <AppTheme.h>
#include <DispatchQueue.h>
#include <KVButton.h>
#include <KVColor.h>
#include <KVLabel.h>
#include <KVTableView.h>
#include <KVTableViewCell.h>
#include <KVTextField.h>
#include <NavigationController.h>
#include <UserProfile.h>

#include <QAction>
#include <QCoreApplication>
#include <QGridLayout>
#include <QToolBar>
#include <QVBoxLayout>

namespace app {

namespace {

QString Tr(const char* text) { return QCoreApplication::translate("EquipmentSettings", text); }

// A row of a fixed height holding its own widgets.
class FixedCell : public kit::KVTableViewCell {
public:
    explicit FixedCell(int height) : height_(height) {}
    QSize sizeHint() const override { return {320, height_}; }

private:
    int height_;
};

kit::KVLabel* Caption(const QString& text, QWidget* parent)
{
    auto* label = new kit::KVLabel(text, parent);
    PresetPage::paintLabel(label);
    return label;
}

}  // namespace

UserProfile& PresetScreenHooks::userProfile() const { return profile ? *profile : UserProfile::userProfile(); }

void PresetScreenHooks::alert(SessionAlert a) const
{
    if (presentAlert)
        presentAlert(a);
    else
        TelescopeSession::showKitAlert(std::move(a));
}

PresetPage::PresetPage(EquipmentSettings::Ptr preset, PresetScreenHooks hooks, QWidget* parent)
    : kit::SettingsSubviewTableController(parent),
      preset_(std::move(preset)),
      hooks_(std::move(hooks)),
      checkState_(std::make_shared<CheckState>())
{
    setHelpFilename("Scope Presets.html");

    auto* device = new FixedCell(128);
    device->setSelectionStyle(kit::KVTableViewCell::SelectionStyle::None);
    auto* grid = new QGridLayout(device->contentView());
    grid->setContentsMargins(16, 8, 16, 8);
    deviceTitle_ = Caption({}, device->contentView());
    QFont bold = deviceTitle_->font();
    bold.setBold(true);
    bold.setPixelSize(17);
    deviceTitle_->setFont(bold);
    grid->addWidget(deviceTitle_, 0, 0, 1, 2);
    const QString captionFormat = QStringLiteral("%1:");
    ipLabel_ = Caption(captionFormat.arg(Tr("IP Address")), device->contentView());
    ipValue_ = Caption(" - ", device->contentView());
    portLabel_ = Caption(captionFormat.arg(Tr("Port Number")), device->contentView());
    portValue_ = Caption(" - ", device->contentView());
    typeLabel_ = Caption(captionFormat.arg(Tr("Scope")), device->contentView());
    typeValue_ = Caption(" - ", device->contentView());
    mountLabel_ = Caption(captionFormat.arg(Tr("Mount")), device->contentView());
    mountValue_ = Caption(" - ", device->contentView());
    int row = 1;
    for (auto [caption, value] : {std::pair{typeLabel_, typeValue_}, std::pair{mountLabel_, mountValue_},
                                  std::pair{ipLabel_, ipValue_}, std::pair{portLabel_, portValue_}}) {
        grid->addWidget(caption, row, 0);
        grid->addWidget(value, row++, 1);
    }
    activity_ = Caption(Tr("Working…"), device->contentView());
    activity_->hide();
    grid->addWidget(activity_, row, 0, 1, 2);
    grid->setColumnStretch(1, 1);
    deviceStatusCell_ = device;

    auto* check = new FixedCell(96);
    check->setSelectionStyle(kit::KVTableViewCell::SelectionStyle::None);
    auto* column = new QVBoxLayout(check->contentView());
    column->setContentsMargins(16, 6, 16, 6);
    checkNowButton_ = new kit::KVButton({}, check->contentView());
    checkNowButton_->colors()->setThemeBackgroundColor(kit::AppTheme::themeTintColor());
    checkNowButton_->colors()->setThemeTitleColor(QColor(Qt::white));
    checkNowButton_->colorize();
    checkNowButton_->setCornerRadius(8);
    checkNowButton_->setMinimumHeight(32);
    column->addWidget(checkNowButton_);
    descriptiveText_ = Caption({}, check->contentView());
    descriptiveText_->setWordWrap(true);
    column->addWidget(descriptiveText_, 1);
    checkNowCell_ = check;
    QObject::connect(checkNowButton_, &QAbstractButton::clicked, this, [this] {
        if (checking_)
            cancelCheck();
        else
            checkNowTapped();
    });
    headerLabel_ = Caption({}, this);
    headerLabel_->hide();
}

PresetPage::~PresetPage() { checkState_->alive = false; }

void PresetPage::addStatusRows()
{
    if (!headerLabel_->text().isEmpty()) tableView()->addSectionHeader(headerLabel_->text());
    tableView()->addCell(deviceStatusCell_);
    tableView()->addCell(checkNowCell_);
    styleStatusCell();
}

void PresetPage::styleGradientCell(kit::KVTableViewCell* cell, const QColor& from, const QColor& to, int width)
{
    for (QWidget* old : cell->findChildren<QWidget*>("gradient", Qt::FindDirectChildrenOnly)) delete old;
    if (cell->height() < cell->sizeHint().height()) cell->resize(cell->width(), cell->sizeHint().height());
    kit::KVTableView::styleTableViewCell_withGradientFromColor_toColor_leftToRight_width(cell, from, to, true,
                                                                                         std::max(width, 320));
}

void PresetPage::styleStatusCell()
{
    styleGradientCell(deviceStatusCell_, kit::KVColor::gray900(), gradientColor(), width());
}

void PresetPage::setCheckNowButtonTitle(const QString& title)
{
    checkNowButtonTitle_ = title;
    if (!checking_) checkNowButton_->setText(title);
}

void PresetPage::setDeviceValues(const QString& type, const QString& mount)
{
    typeValue_->setText(type);
    mountValue_->setText(mount);
}

void PresetPage::updateViewTitle()
{
    if (!creatingNewSettings_ || wizardStepNumber_ == 0) return;
    QString title = Tr("Step %1").arg(wizardStepNumber_);
    if (wizardStepNumberMax_ != 0) title += Tr(" of %1").arg(wizardStepNumberMax_);
    setWindowTitle(title);
}

void PresetPage::viewWillAppear()
{
    updateViewTitle();
    if (next_) {
        if (auto* stack = navigationStack()) stack->navigationBar()->removeAction(next_);
        delete next_;
        next_ = nullptr;
    }
    if (wantsNextButton_) {
        next_ = new QAction(Tr("Next…"), this);
        QObject::connect(next_, &QAction::triggered, this, [this] { nextButtonTapped(); });
        if (auto* stack = navigationStack()) stack->navigationBar()->addAction(next_);
    }
    const bool imager = preset_ && preset_->isImagerSettings();
    typeLabel_->setText(QStringLiteral("%1:").arg(imager ? Tr("Imager") : Tr("Scope")));
    mountLabel_->setText(QStringLiteral("%1:").arg(imager ? Tr("Connection") : Tr("Mount")));
    applyTheme();
}

void PresetPage::viewWillDisappear()
{
    if (next_) {
        if (auto* stack = navigationStack()) stack->navigationBar()->removeAction(next_);
    }
}

void PresetPage::paintLabel(QLabel* label)
{
    // The cells' text colour: light grey by day, dim red in night vision.
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, kit::KVTableViewCell::textColor());
    label->setPalette(palette);
    label->setStyleSheet(
        QStringLiteral("color: %1; background: transparent;").arg(kit::KVTableViewCell::textColor().name()));
}

void PresetPage::applyTheme()
{
    kit::SettingsSubviewTableController::applyTheme();
    for (QLabel* label : findChildren<QLabel*>()) {
        if (dynamic_cast<kit::KVLabel*>(label)) paintLabel(label);
    }
    checkNowButton_->colorize();
    styleStatusCell();
}

void PresetPage::showEvent(QShowEvent* event)
{
    kit::SettingsSubviewTableController::showEvent(event);
    if (onScreen_) return;
    onScreen_ = true;
    viewWillAppear();
}

void PresetPage::hideEvent(QHideEvent* event)
{
    kit::SettingsSubviewTableController::hideEvent(event);
    if (!onScreen_) return;
    onScreen_ = false;
    viewWillDisappear();
}

ui::NavigationController* PresetPage::navigationStackOf(const QWidget* screen)
{
    for (QWidget* up = screen ? screen->parentWidget() : nullptr; up; up = up->parentWidget()) {
        if (auto* stack = dynamic_cast<ui::NavigationController*>(up)) return stack;
    }
    return nullptr;
}

bool PresetPage::pushPage(QWidget* page)
{
    auto* stack = navigationStack();
    if (!stack || !page) return false;
    stack->pushViewController(page);
    return true;
}

void PresetPage::popBackToEquipmentSettingsListView()
{
    auto* stack = navigationStack();
    if (!stack) return;
    if (stack->findChildren<EquipmentSettingsListViewController*>().isEmpty()) {
        stack->popViewController();
        return;
    }
    while (stack->depth() > 1 && !dynamic_cast<EquipmentSettingsListViewController*>(stack->topViewController())) {
        stack->popViewController();
    }
}

void PresetPage::saveEquipmentAndPopBackToListView(bool pop)
{
    preset_->setEditing(false);
    UserProfile& profile = hooks_.userProfile();
    const bool known = presets::HasEquipmentSettings(profile, preset_.get());
    const std::string title =
        preset_->isDataAvailable() ? preset_->titleString() : Tr("Telescope Preset").toStdString();
    auto state = checkState_;
    auto done = [this, state, known, title, pop](bool ok, const fnd::Error* error) {
        if (!state->alive) return;
        if (!ok) {
            const QString format = known ? Tr("Could Not Save %1") : Tr("Could Not Add %1");
            hooks_.alert({format.arg(QString::fromStdString(title)).toStdString(), error ? error->message : "", {}});
        }
        if (hooks_.equipmentSettingsChanged) hooks_.equipmentSettingsChanged();
        if (pop) popBackToEquipmentSettingsListView();
    };
    if (known)
        preset_->pinAndSaveWithBlock(done);
    else
        presets::AddEquipmentSettings(profile, preset_, done);
}

QColor PresetPage::gradientColor() const
{
    if (!preset_) return kit::KVColor::gray600();
    if (preset_->isAlpacaSettings()) return kit::KVColor::ascomYellow();
    if (preset_->isINDISettings()) return kit::KVColor::indiOrange();
    if (preset_->isWirloSettings()) return {59, 42, 141};
    if (preset_->isLumisightExplorerSettings()) return kit::KVColor::lumisightBlue();
    if (preset_->isACorvantaScope()) return kit::KVColor::corvantaOrange();
    if (preset_->isGlimmeraCameraSettings()) return kit::KVColor::glimmeraBlue();
    return kit::KVColor::gray600();
}

kit::KVTableViewCell* PresetPage::makeFixedCell(int height)
{
    auto* cell = new FixedCell(height);
    cell->setSelectionStyle(kit::KVTableViewCell::SelectionStyle::None);
    return cell;
}

kit::KVTableViewCell* PresetPage::makeTFCell(const QString& label, int width, kit::KVTextField** field)
{
    auto* cell = new kit::KVTableViewCell;
    cell->setSelectionStyle(kit::KVTableViewCell::SelectionStyle::None);
    cell->textLabel()->setText(label);
    auto* edit = new kit::KVTextField;
    edit->setFixedSize(width, 26);
    edit->setClearButtonEnabled(true);
    cell->setAccessoryView(edit);
    *field = edit;
    return cell;
}

void PresetPage::setChecking(bool checking)
{
    checking_ = checking;
    if (auto* stack = navigationStack()) {
        stack->backAction()->setVisible(!checking);
        stack->navigationBar()->setEnabled(!checking);
    }
    activity_->setVisible(checking);
    checkNowButton_->setText(checking ? Tr("Cancel") : checkNowButtonTitle_);
}

void PresetPage::runCheck(std::function<std::function<void()>()> work)
{
    const uint64_t generation = ++checkState_->generation;
    setChecking(true);
    auto state = checkState_;
    // The time-out waits on a background queue, in real time whatever the main loop's clock.
    fnd::DispatchQueue::global().after(checkTimeout_, [this, state, generation] {
        fnd::DispatchQueue::main().async([this, state, generation] {
            if (!state->alive || state->generation != generation || !checking_) return;
            ++state->generation;
            setChecking(false);
            checkTimedOut();
        });
    });
    fnd::DispatchQueue::global().async([state, generation, work = std::move(work)] {
        std::function<void()> finish = work();
        fnd::DispatchQueue::main().async([state, generation, finish = std::move(finish)] {
            if (!state->alive || state->generation != generation) return;
            finish();
        });
    });
}

void PresetPage::checkTimedOut()
{
    checkCancelled();
    descriptiveText_->setText(Tr("No answer in time. Check that the device is on and reachable, then try again."));
}

void PresetPage::cancelCheck()
{
    if (!checking_) return;
    ++checkState_->generation;
    setChecking(false);
    checkCancelled();
}

}  // namespace app
