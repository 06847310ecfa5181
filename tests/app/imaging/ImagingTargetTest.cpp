// The imaging settings of a schedule's target: the sub-exposure segments on and off a wedge, the
// ISO and duration kept in the target's entry, and the start-time section only for a schedule.
#include "ImageObjectSettingsViewController.h"
#include "ImagingSchedule.h"
#include "ImagingTargetSettings.h"
#include "KVDatePicker.h"
#include "KVSectionHeader.h"
#include "KVSegmentedControl.h"
#include "QtTestApplication.h"

#include "HalcyonClient.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>

namespace {

using Page = app::ImageObjectSettingsViewController;

void CacheWedge(bool onWedge)
{
    HalcyonClearCache();
    HalcyonCacheMessage(
        {{"Source", "Mount"}, {"Command", "GetMountConfig"}, {"Type", "Response"}, {"OnWedge", onWedge}});
}

app::SkyObjectDictionary::Ptr Entry()
{
    SkyObjectID id{};
    id.file = 4;
    id.type = 10;
    return app::SkyObjectDictionary::initWithSkyObjectID(id);
}

class ImagingTarget : public ::testing::Test {
protected:
    void SetUp() override
    {
        appfixture::QtTestApplication();
        HalcyonClearCache();
    }
    void TearDown() override { HalcyonClearCache(); }
};

TEST_F(ImagingTarget, SubExposureSegmentsOnAndOffAWedge)
{
    const struct {
        double seconds;
        int onWedge, offWedge;
    } cases[] = {{10, 0, 0}, {12.5, 1, 1}, {20, 2, 2}, {37, 3, 2}, {45, 3, 2}, {52, 4, 2}, {60, 4, 2}};
    for (bool wedge : {true, false}) {
        CacheWedge(wedge);
        for (const auto& c : cases)
            EXPECT_EQ(Page::subExposurePickerSegmentForSubExposure(c.seconds), wedge ? c.onWedge : c.offWedge)
                << c.seconds << " s, wedge " << wedge;
        EXPECT_EQ(Page::subExposureForSubExposurePickerSegment(4), wedge ? 60 : 30);
        EXPECT_EQ(Page::subExposureForSubExposurePickerSegment(3), wedge ? 45 : 30);
        EXPECT_EQ(Page::subExposureForSubExposurePickerSegment(1), 15);
        EXPECT_EQ(Page::subExposureForSubExposurePickerSegment(7), 10);
        Page page([] { return nullptr; });
        EXPECT_EQ(page.subExposurePicker()->numberOfSegments(), wedge ? 5 : 3);
    }
}

// The entry keeps what the controls show: an ISO the camera does not offer as 0, a custom
// duration of at least a minute (the picker shows the raised value), the sub-exposure seconds and
// a manual start time; an automatic start removes it.
TEST_F(ImagingTarget, TheEntryKeepsTheControlsChoices)
{
    CacheWedge(true);
    Page page([] { return nullptr; });
    auto entry = Entry();
    page.setSkyObjectDict(entry);
    app::ImagingTargetSettings stored(*entry);
    page.automaticCameraSettingsSegControl()->setSelectedSegmentIndex(1);
    page.automaticCameraSettingsChanged();
    EXPECT_TRUE(stored.wantsManualCameraSettings());
    EXPECT_TRUE(page.isoPickerPopupButton()->isEnabled());
    for (const auto& [chosen, kept] : {std::pair{400, 0}, std::pair{800, 0}, std::pair{1000, 1000}}) {
        page.isoChanged(chosen);
        EXPECT_EQ(stored.manualISO(), kept) << chosen;
    }
    page.subExposurePicker()->setSelectedSegmentIndex(3);
    page.subExposureChanged();
    EXPECT_EQ(stored.manualSubExposureSeconds(), 45);

    page.imageDurationDefaultSegControl()->setSelectedSegmentIndex(1);
    page.imageDurationCustomChanged();
    EXPECT_TRUE(page.imageDurationPicker()->isEnabled());
    page.setDurationPickerSeconds(30);
    page.imageDurationChanged();
    EXPECT_EQ(stored.getImageManualDuration(), 60);
    EXPECT_EQ(page.durationPickerSeconds(), 60) << "the picker shows the raised duration";
    page.setDurationPickerSeconds(5400);
    page.imageDurationChanged();
    EXPECT_EQ(stored.getImageManualDuration(), 5400);

    page.imageStartTimeAutomaticSegControl()->setSelectedSegmentIndex(1);
    page.imageStartTimePicker()->setTime(QTime(22, 15));
    page.imageStartTimeChanged();
    ASSERT_TRUE(stored.hasManualStartTime());
    EXPECT_EQ(stored.manualStartHour(), 22);
    EXPECT_EQ(stored.manualStartMinute(), 15);
    page.imageStartTimeAutomaticSegControl()->setSelectedSegmentIndex(0);
    page.imageStartTimeAutomaticChanged();
    EXPECT_FALSE(stored.hasManualStartTime());

    // A page opened again on the entry shows what it holds.
    Page again([] { return nullptr; });
    again.setSkyObjectDict(entry);
    EXPECT_EQ(again.automaticCameraSettingsSegControl()->selectedSegmentIndex(), 1);
    EXPECT_EQ(again.subExposurePicker()->selectedSegmentIndex(), 3);
    EXPECT_EQ(again.selectedObjectISO(), 1000);
    EXPECT_EQ(again.durationPickerSeconds(), 5400);
}

// Without a schedule the start-time section has no rows and a header of no height; with one it
// shows its rows, the unavailable start time until the target is known to be visible.
TEST_F(ImagingTarget, StartTimeSectionOnlyForASchedule)
{
    Page page([] { return nullptr; });
    page.setSkyObjectDict(Entry());
    EXPECT_EQ(page.startTimeRowCount(), 0);
    EXPECT_TRUE(page.startTimeSection()->isHidden());
    EXPECT_EQ(page.startTimeHeader()->maximumHeight(), 0);
    page.setImagingSchedule(std::make_shared<app::ImagingSchedule>());
    EXPECT_EQ(page.startTimeRowCount(), 3);
    EXPECT_FALSE(page.startTimeSection()->isHidden());
    EXPECT_EQ(page.startTimeHeader()->textLabel()->text(), "Image Start Time");
    EXPECT_FALSE(page.availabilityLabel()->parentWidget()->isHidden()) << "not visible tonight until tested";
    EXPECT_EQ(page.availabilityLabel()->text(), "(Not Visible Tonight)");
    page.setIsVisibleTonight(true);
    EXPECT_TRUE(page.availabilityLabel()->parentWidget()->isHidden());
}

}  // namespace
