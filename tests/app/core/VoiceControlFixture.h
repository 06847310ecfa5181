// The voice control on the small solar-system chart: a screen that records the buttons pressed,
// messages, sounds and alerts, a scripted recognizer and a microphone fed by the test.
#pragma once

#include "AppCoreFixture.h"
#include "AudioInput.h"
#include "ListMgr.h"
#include "SpeechMgr.h"
#include "SpeechRecognizer.h"
#include "VoiceControlTarget.h"

#include <memory>
#include <string>
#include <vector>

namespace voicetest {

// Stands in for the screen the voice control drives and builds the manager under test on a real
// chart. A test sets the state flags, feeds transcriptions to the manager, then reads what the
// manager did from the recorded lists and counters. The fixture's set-up must finish before
// makeManager, which hands the manager the chart's controller and the sky database.
struct RecordingTarget : app::VoiceControlTarget {
    bool pressButton(const std::string& name) override
    {
        pressed.push_back(name);
        return true;
    }
    bool timeFlowViewShown() const override { return timeShown; }
    bool scopePanelShown() const override { return scopeShown; }
    bool goToButtonEnabled() const override { return goToEnabled; }
    bool telescopeOpen() const override { return open; }
    bool telescopeSlewing() const override { return slewing; }
    void setScopeMotionRate(int rate) override { motionRate = rate; }
    bool chartScreenInFront() const override { return chartInFront; }
    void performDoneOnFrontScreen() override { ++dones; }
    void showSearchResults(SkyObjectID* ids, int count, std::function<void()> pick) override
    {
        results.assign(ids, ids + count);
        picked = std::move(pick);
    }
    void updateRecordButton() override { ++recordButtonUpdates; }
    void showAlert(const std::string& title, const std::string& message) override
    {
        alerts.push_back(title + "|" + message);
    }
    void showMessage(const std::string& text, double seconds) override
    {
        // The duration is cut to whole seconds, so 2.0 and 2.9 are both recorded as "|2".
        messages.push_back(text + "|" + std::to_string(static_cast<int>(seconds)));
    }
    void playInterfaceSound(const std::string& name, float) override { sounds.push_back(name); }
    // Looks at the last message only: a different message shown after the failure text makes this
    // false.
    bool failed() const { return !messages.empty() && messages.back() == "Command Not Recognized.|2"; }
    // The screen-state flags survive, so a test can set open or slewing once and clear between
    // phrases; recordButtonUpdates and picked are kept too.
    void clear()
    {
        pressed.clear();
        messages.clear();
        sounds.clear();
        alerts.clear();
        results.clear();
        motionRate = 0;
        dones = 0;
    }

    bool timeShown = false, scopeShown = false, goToEnabled = false, open = false, slewing = false;
    bool chartInFront = true;
    int motionRate = 0, dones = 0, recordButtonUpdates = 0;
    std::vector<std::string> pressed, messages, sounds, alerts;
    std::vector<SkyObjectID> results;
    std::function<void()> picked;
};

// The chart, its controller and the screen, with ListMgr on the test's catalogue.
class VoiceFixture : public appfixture::ChartViewFixture {
protected:
    void SetUp() override
    {
        ChartViewFixture::SetUp();
        // A skip in the base SetUp returns from that function only, so it is checked here before
        // the chart is used.
        if (IsSkipped()) return;
        ListMgr::setSkyDatabase(sky.database());
        ListMgr::setChart(&chart()->editableMechanics());
    }
    void TearDown() override
    {
        // The manager holds raw pointers, among them a derived fixture's recognizer and
        // microphone, which are destroyed before this class's members; it therefore goes first.
        speech.reset();
        ListMgr::setChart(nullptr);
        ListMgr::setSkyDatabase(nullptr);
        ChartViewFixture::TearDown();
    }
    // A manager on the given recognizer and microphone (either may be null), logging into log.
    void makeManager(dev::SpeechRecognizer* recognizer, dev::AudioInput* microphone)
    {
        // On a second call the new manager is built before the assignment destroys the old one.
        speech = std::make_unique<app::SpeechMgr>(controller.get(), &target, recognizer, microphone);
        speech->setSkyDatabase(sky.database());
        speech->setLog([this](const std::string& line) { log.push_back(line); });
    }

    RecordingTarget target;
    std::unique_ptr<app::SpeechMgr> speech;
    std::vector<std::string> log;
};

}  // namespace voicetest
