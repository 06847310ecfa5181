// Voice control on the chart screen: the record button laid over the chart, the speech manager
// that listens while it is on, and the chart screen's side of every spoken command. A command
// presses the button the user would press (a click, as a touch would), so each has exactly that
// button's effect; buttons of screens beside the chart screen (the telescope panel, the search
// results list) arrive as functions the program sets.
//
// The speech manager, its recognizer and the microphone exist only while the user default
// "VoiceControlEnabled" is on: they are made when the screen appears or the switch is turned on,
// and released when it is turned off. The microphone is open only while listening.
#pragma once

#include "AudioInput.h"
#include "SkyObjectID.h"
#include "SpeechRecognizer.h"
#include "VoiceControlTarget.h"

#include <QObject>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class QAbstractButton;
class QWidget;

namespace kit {
class KVRoundedButton;
}

namespace app {

class ChartScreen;
class ChartViewController;
class SpeechMgr;

class ChartScreenVoice : public QObject, public VoiceControlTarget {
public:
    static constexpr const char* kEnabledKey = "VoiceControlEnabled";
    static constexpr int kButtonSide = 40;

    // The recognizer and the microphone of one speech manager.
    struct Devices {
        std::unique_ptr<dev::SpeechRecognizer> recognizer;
        std::unique_ptr<dev::AudioInput> microphone;
    };
    using DeviceMaker = std::function<Devices()>;
    // The offline recognizer with its system model and the system microphone.
    static Devices systemDevices();

    // The telescope panel, another screen's, as the program joins it. Without these the panel
    // counts as hidden, closed and without buttons.
    struct ScopePanel {
        // The panel's "connectButton", "disconnectButton", "goToButton", "alignButton" or
        // "lockButton"; null while the panel or the button does not exist.
        std::function<QAbstractButton*(const std::string& name)> button;
        std::function<bool()> shown;
        std::function<bool()> telescopeOpen;
        std::function<bool()> telescopeSlewing;
        // The selected telescope preset's motion rate.
        std::function<void(int rate)> setScopeMotionRate;
    };
    // The list of objects a spoken name found, shown over the chart screen; a pick puts the
    // object first in ids and calls picked 1 s later.
    using ResultsPresenter =
        std::function<void(QWidget* over, SkyObjectID* ids, int count, std::function<void()> picked)>;

    // Lays the record button over the screen. Devices come from makeDevices (by default the
    // system's), asked each time a speech manager is made.
    explicit ChartScreenVoice(ChartScreen* screen, DeviceMaker makeDevices = {});
    ~ChartScreenVoice() override;
    ChartScreenVoice(const ChartScreenVoice&) = delete;
    ChartScreenVoice& operator=(const ChartScreenVoice&) = delete;

    void setDeviceMaker(DeviceMaker makeDevices);
    void setScopePanel(ScopePanel panel) { scopePanel_ = std::move(panel); }
    void setResultsPresenter(ResultsPresenter presenter) { presentResults_ = std::move(presenter); }

    // Null while voice control is off.
    SpeechMgr* speechMgr() const { return speechMgr_.get(); }
    kit::KVRoundedButton* recordButton() const { return recordButton_; }

    // Shows the record button only while voice control is on (not during live adjust, camera
    // mode or the view-settings mode), making the speech manager when there is none and
    // releasing it when voice control is off.
    void adjustRecordBtnVisibility();
    // The record button: starts listening (with the opening sound) or stops.
    void toggleRecording();
    // Under the compass and camera buttons.
    void layoutRecordButton();

    // VoiceControlTarget.
    bool pressButton(const std::string& name) override;
    bool timeFlowViewShown() const override;
    bool scopePanelShown() const override;
    bool goToButtonEnabled() const override;
    bool telescopeOpen() const override;
    bool telescopeSlewing() const override;
    void setScopeMotionRate(int rate) override;
    bool chartScreenInFront() const override;
    void performDoneOnFrontScreen() override;
    void showSearchResults(SkyObjectID* ids, int count, std::function<void()> picked) override;
    void updateRecordButton() override;
    void showAlert(const std::string& title, const std::string& message) override;
    void showMessage(const std::string& text, double seconds) override;
    void playInterfaceSound(const std::string& name, float volume) override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void makeSpeechMgr();
    void releaseSpeechMgr();

    ChartScreen* screen_;
    DeviceMaker makeDevices_;
    ScopePanel scopePanel_;
    ResultsPresenter presentResults_;
    kit::KVRoundedButton* recordButton_;
    Devices devices_;
    std::unique_ptr<SpeechMgr> speechMgr_;
    ChartViewController* speechController_ = nullptr;
    std::uint64_t defaultsObserver_ = 0;
};

}  // namespace app
