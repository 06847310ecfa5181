// The live field rotation of a rectangular indicator: while the slider is up the chart shows twice
// the indicator's width with labelled indicators even without a telescope; afterwards the settings
// document (with its own name) and the field of view are as they were, byte for byte, also when
// the process was killed during the adjustment and the program started again.
#include "EquipmentFixture.h"

#include <FOVIndicatorEditViewController.h>
#include <FOVIndicatorsViewController.h>
#include <LiveAdjustPanel.h>

#include <QLabel>

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

using namespace equipmenttest;
using equipment::FOVIndicatorEditViewController;

namespace {

class LiveRotation : public EquipmentFixture {
protected:
    void SetUp() override
    {
        EquipmentFixture::SetUp();
        if (IsSkipped()) return;
        settings().savedSettingsName = "Evening Sky";
        settings().setScopeLabelFOVs(false);
        settings().setScopeDrawWhenDisconnected(false);
        controller->setDisplayFOV(40);
        ASSERT_TRUE(settings().saveToDefaults());
        before = settingstest::ReadFile(settings().defaultsPath());
        fovBefore = chart()->mechanics().getDisplayFOV();
        indicator = addIndicator(1.5f, 1.0f);
    }
    FOVIndicatorEditViewController* openEditor()
    {
        auto* list = open<equipment::FOVIndicatorsViewController>();
        settle();
        list->openIndicator(0);
        settle();
        return top<FOVIndicatorEditViewController>();
    }
    std::string before;
    double fovBefore = 0;
    app::FOVIndicator::Ptr indicator;
};

TEST_F(LiveRotation, TheChartIsAdjustedMeanwhileAndRestoredAfterwards)
{
    auto* editor = openEditor();
    ASSERT_NE(editor, nullptr);
    editor->startFieldRotation();
    settle();
    auto* panel = top<settings::LiveAdjustPanel>();
    ASSERT_NE(panel, nullptr);
    EXPECT_NEAR(fovDegrees(), 3.0, 1e-6);
    EXPECT_TRUE(settings().scopeDrawWhenDisconnected);
    EXPECT_TRUE(settings().scopeLabelFOVs);
    EXPECT_EQ(settings().savedSettingsName, "Evening Sky");
    panel->setValue(30);
    EXPECT_NEAR(indicator->rotationAngle(), 30.0f, 0.5f);
    EXPECT_EQ(panel->label()->text().toStdString(), "Angle: " + std::to_string(int(std::lround(panel->value()))) + "°");

    stack->popViewController();
    settle();
    EXPECT_EQ(stack->topViewController(), editor);
    EXPECT_DOUBLE_EQ(chart()->mechanics().getDisplayFOV(), fovBefore);
    ASSERT_TRUE(settings().saveToDefaults());
    EXPECT_EQ(settingstest::ReadFile(settings().defaultsPath()), before);
    EXPECT_FALSE(std::filesystem::exists(FOVIndicatorEditViewController::RotationBackupPath()));
    // The angle stays with the indicator.
    EXPECT_NEAR(indicator->rotationAngle(), 30.0f, 0.5f);
}

TEST_F(LiveRotation, ADocumentLeftByAKilledProcessIsReadBackAtTheNextStart)
{
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The program during the adjustment, its document saved as it goes to the background, then
        // killed. The forked copy draws nothing (the GL driver's threads stay with the parent) and
        // ends within 20 s whatever happens.
        alarm(20);
        FOVIndicatorEditViewController editor(*model, profile());
        editor.setFovIndicator(indicator);
        editor.startFieldRotation();
        settings().saveToDefaults();
        kill(getpid(), SIGKILL);
        _exit(3);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;
    ASSERT_NE(settingstest::ReadFile(settings().defaultsPath()), before);
    ASSERT_TRUE(std::filesystem::exists(FOVIndicatorEditViewController::RotationBackupPath()));

    // The next start reads the current document, then the equipment screens join the program.
    settings().readFromDefaults();
    EXPECT_TRUE(settings().scopeDrawWhenDisconnected);
    EXPECT_TRUE(FOVIndicatorEditViewController::RecoverInterruptedFieldRotation(settings()));
    EXPECT_EQ(settingstest::ReadFile(settings().defaultsPath()), before);
    EXPECT_FALSE(settings().scopeDrawWhenDisconnected);
    EXPECT_EQ(settings().savedSettingsName, "Evening Sky");
    EXPECT_NEAR(chart()->mechanics().getDisplayFOV(), fovBefore, 1e-9);
    EXPECT_FALSE(std::filesystem::exists(FOVIndicatorEditViewController::RotationBackupPath()));
    EXPECT_FALSE(FOVIndicatorEditViewController::RecoverInterruptedFieldRotation(settings()));
}

}  // namespace
