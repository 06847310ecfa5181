/*
 * Shows three check boxes for the scope indicators and carries their states to and from the
 * model's app::Settings. The rows are made anew from the settings at construction and whenever the
 * page is shown. A click on the third box is written at once, while hiding the page writes all
 * three, applies them and asks for a frame. Between showing and hiding, the first two boxes are
 * the only holders of the user's changes.
 */
#include "FOVIndicatorsSettingsViewController.h"
#include "ChartModel.h"

#include "CheckboxTableViewCell.h"
#include "KVCheckbox.h"
#include "KVTableView.h"
#include "KVTableViewCell.h"
#include "Settings.h"
#include "SettingsPages.h"

#include <QHideEvent>
#include <QLabel>
#include <QShowEvent>
#include <QVBoxLayout>

namespace settings {

FOVIndicatorsSettingsViewController::FOVIndicatorsSettingsViewController(app::ChartModel& model, QWidget* parent)
    : kit::KVViewController(parent), model_(model)
{
    setWindowTitle(L("Scope Display Options"));
    setObjectName("FOVIndicatorsSettingsViewController");
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    table_ = new kit::KVTableView(this);
    table_->setShowGrid(false);
    layout->addWidget(table_);
    reloadTable();
}

void FOVIndicatorsSettingsViewController::reloadTable()
{
    // The model may have no settings; the boxes then show the values of a default-constructed
    // Settings, and nothing is written back later.
    const app::Settings* settings = model_.settings();
    const app::Settings defaults;
    const app::Settings& current = settings ? *settings : defaults;
    // The old rows go first, since the member pointers are about to be set to new cells and rows
    // would otherwise pile up with each showing.
    table_->removeAllRows();
    cardinal_ =
        kit::CheckboxTableViewCell::cellWithText_state(L("Cardinal Directions"), current.scopeDrawCardinalDirections);
    labels_ = kit::CheckboxTableViewCell::cellWithText_state(L("Draw Labels"), current.scopeLabelFOVs);
    disconnected_ = kit::CheckboxTableViewCell::cellWithText_state(L("Show Even if Not Connected to Telescope"),
                                                                   current.scopeDrawWhenDisconnected);
    // The long third text in a smaller font.
    QFont font = disconnected_->textLabel()->font();
    font.setPixelSize(14);
    disconnected_->textLabel()->setFont(font);
    // Only this box is connected. The checkbox is new after each reload, so the connection has to
    // be made here and not in the constructor.
    connect(disconnected_->checkbox(), &QAbstractButton::clicked, this, [this] { fieldOnOffToggled(); });
    for (kit::CheckboxTableViewCell* cell : {cardinal_, labels_, disconnected_}) {
        cell->colorize();
        table_->addCell(cell);
    }
}

void FOVIndicatorsSettingsViewController::fieldOnOffToggled()
{
    if (app::Settings* settings = model_.settings()) settings->setScopeDrawWhenDisconnected(disconnected_->checked());
    model_.requestFrame();
}

void FOVIndicatorsSettingsViewController::showEvent(QShowEvent* event)
{
    kit::KVViewController::showEvent(event);
    // Spontaneous events come from the window system, for example when a minimised window is
    // restored. Reloading then would discard ticks in the first two boxes that are not yet
    // written.
    if (!event->spontaneous()) reloadTable();
}

void FOVIndicatorsSettingsViewController::hideEvent(QHideEvent* event)
{
    kit::KVViewController::hideEvent(event);
    // Minimising the window does not count as leaving the page, so nothing is written or applied.
    if (event->spontaneous()) return;
    if (app::Settings* settings = model_.settings()) {
        settings->setScopeLabelFOVs(labels_->checked());
        settings->setScopeDrawWhenDisconnected(disconnected_->checked());
        settings->setScopeDrawCardinalDirections(cardinal_->checked());
        // Must follow the three setters so that it works with the new values.
        settings->applyFOVs();
    }
    model_.requestFrame();
}

}  // namespace settings
