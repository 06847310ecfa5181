/*
 * Builds a window-modal date picker over the caller's window, shows it at once and returns without
 * waiting for a choice. The pick comes back through a small delegate made as the picker's child,
 * which lives as long as the window and turns the delegate call into one call of picked.
 */
#include "SessionTimePicker.h"

#include "ChartModel.h"
#include "CSkyChart.h"
#include "TimeDatePickerViewController.h"

#include <QAction>

#include <utility>

namespace sessions {

namespace {

// Owned by the picker: passes the pick on once.
class PickForwarder : public QObject, public app::TimeDatePickerDelegate {
public:
    PickForwarder(QObject* owner, std::function<void(double)> picked) : QObject(owner), picked_(std::move(picked)) {}
    void timeDatePicked(double julianDate) override
    {
        // picked_ is emptied before the call, so a second or nested pick finds null and does
        // nothing.
        if (auto picked = std::exchange(picked_, nullptr)) picked(julianDate);
    }

private:
    std::function<void(double)> picked_;
};

}  // namespace

QWidget* OpenTimePicker(QWidget* from, const app::ChartModel& model, const QString& title, double initialJD,
                        const std::optional<kit::Utility::SiteClock>& site, std::function<void(double)> picked)
{
    auto* picker = new app::TimeDatePickerViewController(from ? from->window() : nullptr);
    picker->setWindowFlag(Qt::Dialog);
    picker->setWindowModality(Qt::WindowModal);
    // The window deletes itself once closed, so callers must not use the returned pointer after
    // that.
    picker->setAttribute(Qt::WA_DeleteOnClose);
    picker->setWindowTitle(title);
    picker->initialJD = initialJD;
    const CSkyChart* chart = model.chart();
    picker->automaticDaylightSaving = chart ? chart->mechanics().autoDST() : true;
    if (site) picker->observingSite = app::PickerSite{"", site->longitude, site->latitude, 0, site->timeZone};
    picker->timeDatePickerDelegate = new PickForwarder(picker, std::move(picked));
    QAction* done = kit::Utility::tintedDoneButtonWithTarget_action(picker, [picker] { picker->close(); });
    picker->addAction(done);
    picker->show();
    return picker;
}

}  // namespace sessions
