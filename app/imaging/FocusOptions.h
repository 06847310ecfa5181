// The focuser panel of the camera strip: the focuser's position, rough and fine steps each way,
// autofocus and, on a tap on the position, a dialog for typing a position. It moves nothing
// itself: each requested position is held within the focuser's limits and reported to the
// delegate, and the panel shows the position the focuser reports back. It reads the smart
// telescope's message cache (limits, position, task state), asks the focuser for its limits when
// it is made, and refreshes on every focuser notification while it listens.
#pragma once

#include "CameraStripPanel.h"
#include "HalcyonMessageListener.h"
#include "TapticEngine.h"

#include <cstdint>

class QLabel;

namespace app {

class FocusOptionsDelegate {
public:
    virtual ~FocusOptionsDelegate() = default;
    virtual void runAutofocusButtonTapped(int position) = 0;
    virtual void focusValueUpdated(int position) = 0;
    virtual void backFromFocusOptions() = 0;
};

class FocusOptions : public CameraStripPanel, public HalcyonMessageListener {
public:
    static constexpr int32_t kDefaultMinimum = 1000;
    static constexpr int32_t kDefaultMaximum = 35000;

    // The cached limits, or the defaults.
    static int32_t cachedFocuserMinimum();
    static int32_t cachedFocuserMaximum();
    // Fine and rough steps: 100 and 1000 in the snapshot mode stored in the settings store, else
    // 10 and 100.
    static int32_t fineStep(const fnd::UserDefaults& defaults);
    static int32_t roughStep(const fnd::UserDefaults& defaults);

    // initWithValue: registers the panel as a message listener for as long as it lives. The
    // settings store outlives the panel.
    FocusOptions(const fnd::UserDefaults& defaults, int32_t value, QWidget* parent = nullptr);
    ~FocusOptions() override;

    void setValue(int32_t value);
    int32_t clampFocuserValue(int32_t value) const;
    void clampAndUpdateValue(int32_t value);

    void increaseRoughButtonTapped() { clampAndUpdateValue(value_ + focusRoughAmount_); }
    void increaseFineButtonTapped() { clampAndUpdateValue(value_ + focusFineAmount_); }
    void decreaseFineButtonTapped() { clampAndUpdateValue(value_ - focusFineAmount_); }
    void decreaseRoughButtonTapped() { clampAndUpdateValue(value_ - focusRoughAmount_); }
    void runAutofocusLabelTapped();
    // The manual dialog, or the busy alert while the telescope is not idle.
    void currentFocuserValueTapped();
    // The dialog's "Set Focuser": an empty text does nothing; a position within the limits is
    // reported, one outside them plays the error haptic.
    void setFocuserFromText(const QString& text);
    void backButtonTapped();
    void updateUI();

    void halcyonListenerHandleMessageWithType_source_command_jsonMessageAsString(int type, int source, int command,
                                                                                 const std::string& json) override;

    int32_t focusFineAmount() const { return focusFineAmount_; }
    int32_t focusRoughAmount() const { return focusRoughAmount_; }
    int32_t focuserMinimum() const { return focuserMinimum_; }
    int32_t focuserMaximum() const { return focuserMaximum_; }
    int32_t value() const { return value_; }
    kit::KVLabel* focuserPositionLabel() const { return focuserPositionLabel_; }
    QWidget* focusValueBox() const { return focusValueBox_; }
    QLabel* focusValueLabel() const { return focusValueLabel_; }
    kit::KVButton* reduceRoughButton() const { return reduceRoughButton_; }
    kit::KVButton* reduceFineButton() const { return reduceFineButton_; }
    kit::KVButton* increaseFineButton() const { return increaseFineButton_; }
    kit::KVButton* increaseRoughButton() const { return increaseRoughButton_; }
    kit::KVLabel* runAutofocusLabel() const { return runAutofocusLabel_; }
    kit::KVButton* backButton() const { return backButton_; }
    FocusOptionsDelegate* delegate() const { return delegate_; }
    void setDelegate(FocusOptionsDelegate* delegate) { delegate_ = delegate; }
    kit::TapticEngine::Notification& hapticFeedbackGenerator() { return hapticFeedbackGenerator_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void readStepsAndLimits();

    const fnd::UserDefaults& defaults_;
    int32_t focusFineAmount_ = 10;
    int32_t focusRoughAmount_ = 100;
    int32_t focuserMinimum_ = kDefaultMinimum;
    int32_t focuserMaximum_ = kDefaultMaximum;
    int32_t value_ = 0;
    kit::KVLabel* focuserPositionLabel_;
    QWidget* focusValueBox_;
    QLabel* focusValueLabel_;
    kit::KVButton* reduceRoughButton_;
    kit::KVButton* reduceFineButton_;
    kit::KVButton* increaseFineButton_;
    kit::KVButton* increaseRoughButton_;
    kit::KVLabel* runAutofocusLabel_;
    kit::KVButton* backButton_;
    FocusOptionsDelegate* delegate_ = nullptr;
    kit::TapticEngine::Notification hapticFeedbackGenerator_;
};

}  // namespace app
