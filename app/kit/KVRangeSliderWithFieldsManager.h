// Binds a RangeSeekSlider to a minimum and a maximum text field: a committed edit of a field
// (clamped to the slider's range) moves its handle, dragging a handle rewrites its field, and the
// application's slider look (night vision included) can be applied. The screen keeps the manager
// as long as the slider lives; the manager holds the slider and the fields without owning them.
#pragma once

#include "RangeSeekSlider.h"

#include <QPointer>
#include <QString>

class QLineEdit;

namespace kit {

class KVRangeSliderWithFieldsManager : public RangeSeekSliderDelegate {
public:
    // Keyboard kinds of the fields: numbers and punctuation (2), decimal pad (8), done key (9).
    static constexpr int kKeyboardNumbersAndPunctuation = 2;
    static constexpr int kKeyboardDecimalPad = 8;
    static constexpr int kReturnKeyDone = 9;

    static std::unique_ptr<KVRangeSliderWithFieldsManager> managerForSlider_minField_maxField_setStyle(
        RangeSeekSlider* slider, QLineEdit* minField, QLineEdit* maxField, bool setStyle);
    ~KVRangeSliderWithFieldsManager() override;

    void setAbsoluteMin_max(float min, float max);
    void setSelectedMin_max(float min, float max);
    void setSelectedMin(float value);
    void setSelectedMax(float value);
    float selectedMin() const;
    float selectedMax() const;
    float constrainValue(float value) const;
    void colorize();
    void connectControls();

    RangeSeekSlider* doubleSlider() const { return slider_; }
    void setDoubleSlider(RangeSeekSlider* slider);
    QLineEdit* rangeMinTF() const { return minField_; }
    void setRangeMinTF(QLineEdit* field);
    QLineEdit* rangeMaxTF() const { return maxField_; }
    void setRangeMaxTF(QLineEdit* field);
    // A printf format for one value ("%.1f" at first).
    const QString& textFieldFormat() const { return format_; }
    void setTextFieldFormat(const QString& format) { format_ = format; }

    // Reason 0: the edit was committed (Return or leaving the field); anything else changes
    // nothing.
    void textFieldDidEndEditing_reason(QLineEdit* field, int reason);

    void rangeSeekSlider_didChange_maxValue(RangeSeekSlider* slider, double minValue, double maxValue) override;
    void didStartTouchesIn(RangeSeekSlider* /*slider*/) override {}
    void didEndTouchesIn(RangeSeekSlider* /*slider*/) override {}
    std::optional<QString> rangeSeekSlider_stringForMinValue(RangeSeekSlider* /*slider*/, double /*value*/) override
    {
        return std::nullopt;
    }
    std::optional<QString> rangeSeekSlider_stringForMaxValue(RangeSeekSlider* /*slider*/, double /*value*/) override
    {
        return std::nullopt;
    }

private:
    KVRangeSliderWithFieldsManager() = default;
    QString formatted(double value) const;
    void watchField(QLineEdit* field);

    QPointer<RangeSeekSlider> slider_;
    QPointer<QLineEdit> minField_;
    QPointer<QLineEdit> maxField_;
    QString format_ = "%.1f";
    std::vector<QMetaObject::Connection> connections_;
};

}  // namespace kit
