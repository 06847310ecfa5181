/*
 * Keeps a two-handled slider and two text fields showing the same pair of numbers. A finished edit
 * is parsed, clamped and passed to setSelectedMin or setSelectedMax, which move the handle and
 * rewrite the text; a drag comes in through the delegate call and writes the texts only. The
 * slider and both fields may be absent or destroyed early: they are held in QPointers and tested
 * before use. Set the absolute range before the selection, because the setters ignore values
 * beyond their own bound.
 */
#include "KVRangeSliderWithFieldsManager.h"

#include "AppTheme.h"
#include "KitArtwork.h"
#include "KVColor.h"
#include "Sizing.h"

#include <QLineEdit>

#include <charconv>
#include <cstdio>

namespace kit {

namespace {

void SetKeyboard(QLineEdit* field, int type)
{
    field->setProperty("keyboardType", type);
    field->setInputMethodHints(type == KVRangeSliderWithFieldsManager::kKeyboardDecimalPad
                                   ? Qt::ImhFormattedNumbersOnly
                                   : Qt::ImhFormattedNumbersOnly | Qt::ImhPreferNumbers);
}

}  // namespace

std::unique_ptr<KVRangeSliderWithFieldsManager>
KVRangeSliderWithFieldsManager::managerForSlider_minField_maxField_setStyle(RangeSeekSlider* slider,
                                                                            QLineEdit* minField, QLineEdit* maxField,
                                                                            bool setStyle)
{
    for (QLineEdit* field : {minField, maxField}) {
        if (!field) continue;
        SetKeyboard(field, kKeyboardNumbersAndPunctuation);
        field->setProperty("returnKeyType", kReturnKeyDone);
        // What the field holds, for assistive technology, unless the screen named it.
        if (field->accessibleName().isEmpty())
            field->setAccessibleName(field == minField ? QStringLiteral("Minimum") : QStringLiteral("Maximum"));
    }
    std::unique_ptr<KVRangeSliderWithFieldsManager> manager(new KVRangeSliderWithFieldsManager);
    manager->slider_ = slider;
    manager->minField_ = minField;
    manager->maxField_ = maxField;
    // The slider gets a plain pointer to the manager, which the destructor takes back.
    if (slider) slider->setDelegate(manager.get());
    manager->connectControls();
    if (setStyle) manager->colorize();
    manager->format_ = "%.1f";
    return manager;
}

KVRangeSliderWithFieldsManager::~KVRangeSliderWithFieldsManager()
{
    // The connections use the field as context and capture this, so Qt would not end them with the
    // manager; left in place, a later edit would call into a destroyed object.
    for (const auto& connection : connections_) QObject::disconnect(connection);
    // The slider may have been given another delegate since, and that one must stay.
    if (slider_ && slider_->delegate() == this) slider_->setDelegate(nullptr);
}

void KVRangeSliderWithFieldsManager::watchField(QLineEdit* field)
{
    if (!field) return;
    // editingFinished comes on Return and on losing focus; both are passed on as reason 0, a
    // committed edit.
    connections_.push_back(QObject::connect(field, &QLineEdit::editingFinished, field,
                                            [this, field] { textFieldDidEndEditing_reason(field, 0); }));
}

void KVRangeSliderWithFieldsManager::connectControls()
{
    // Everything is disconnected before reconnecting, so a replaced field stops reporting and a
    // kept one is not connected twice.
    for (const auto& connection : connections_) QObject::disconnect(connection);
    connections_.clear();
    watchField(minField_);
    watchField(maxField_);
}

void KVRangeSliderWithFieldsManager::setDoubleSlider(RangeSeekSlider* slider)
{
    slider_ = slider;
    if (slider) slider->setDelegate(this);
    connectControls();
}

void KVRangeSliderWithFieldsManager::setRangeMinTF(QLineEdit* field)
{
    minField_ = field;
    connectControls();
}

void KVRangeSliderWithFieldsManager::setRangeMaxTF(QLineEdit* field)
{
    maxField_ = field;
    connectControls();
}

void KVRangeSliderWithFieldsManager::colorize()
{
    if (!slider_) return;
    // The image size matches the handle diameter of 24 set below; change them together.
    QImage handle = Sizing::resizedImageUsingSize(KitArtwork::imageNamed("v7-Handle"), QSizeF(24, 24));
    QColor between = AppTheme::themeHighlight2Color();
    if (AppTheme::isNightVision()) {
        handle = Sizing::tintedImageUsingColor(handle, QColor::fromRgbF(0.5f, 0, 0, 1));
        between = QColor(255, 0, 0);
    }
    slider_->setHandleImage(handle);
    slider_->colorBetweenHandles = between;
    // Night vision allows nothing but red: the line outside the handles too.
    slider_->initialColor = AppTheme::isNightVision() ? QColor::fromRgbF(0.3f, 0, 0) : KVColor::white20();
    slider_->setLineHeight(2);
    slider_->setHandleDiameter(24);
    slider_->selectedHandleDiameterMultiplier = 1.2;
    if (AppTheme::isNightVision()) slider_->setTintColor(QColor::fromRgbF(0.75f, 0, 0));
    slider_->commitValues();
}

void KVRangeSliderWithFieldsManager::setAbsoluteMin_max(float min, float max)
{
    if (slider_) {
        // A decimal pad may lack a minus sign, so a field whose bound is negative gets the fuller
        // keyboard. For -5 to 20 that is the minimum field only.
        if (minField_) SetKeyboard(minField_, min < 0 ? kKeyboardNumbersAndPunctuation : kKeyboardDecimalPad);
        if (maxField_) SetKeyboard(maxField_, max < 0 ? kKeyboardNumbersAndPunctuation : kKeyboardDecimalPad);
        slider_->setMinValue(min);
        slider_->setMaxValue(max);
    }
    // Runs after the new bounds are in place, because the setters compare against them. It also
    // resets the selection to the full range, so a narrower selection has to be set afterwards.
    setSelectedMin_max(min, max);
}

void KVRangeSliderWithFieldsManager::setSelectedMin_max(float min, float max)
{
    setSelectedMin(min);
    setSelectedMax(max);
}

QString KVRangeSliderWithFieldsManager::formatted(double value) const
{
    char text[64];
    // The format is the program's own ("%.1f" or a screen's variant of it), never outside text.
    std::snprintf(text, sizeof text, format_.toUtf8().constData(), value);
    return QString::fromUtf8(text);
}

void KVRangeSliderWithFieldsManager::setSelectedMin(float value)
{
    // A value below the range is dropped entirely, leaving handle and text as they were: with a
    // lower bound of 10, a 5 changes nothing. The upper bound is not tested here; edits from a
    // field are clamped to both bounds beforehand.
    if (slider_ && slider_->minValue() > value) return;
    if (slider_) {
        slider_->setSelectedMinValue(value);
        slider_->commitValues();
    }
    // setText does not emit editingFinished, so rewriting the field does not start another round.
    // Without a slider the text is still written.
    if (minField_) minField_->setText(formatted(double(value)));
}

void KVRangeSliderWithFieldsManager::setSelectedMax(float value)
{
    // The mirror of setSelectedMin: only a value above the upper bound is dropped.
    if (slider_ && slider_->maxValue() < value) return;
    if (slider_) {
        slider_->setSelectedMaxValue(value);
        slider_->commitValues();
    }
    if (maxField_) maxField_->setText(formatted(double(value)));
}

float KVRangeSliderWithFieldsManager::selectedMin() const { return slider_ ? float(slider_->selectedMinValue()) : 0; }

float KVRangeSliderWithFieldsManager::selectedMax() const { return slider_ ? float(slider_->selectedMaxValue()) : 0; }

float KVRangeSliderWithFieldsManager::constrainValue(float value) const
{
    if (!slider_) return value;
    // For a range of 0 to 100, -3 becomes 0, 150 becomes 100 and 42 is kept. Without a slider
    // there is no range and the value passes unchanged.
    if (value < float(slider_->minValue())) value = float(slider_->minValue());
    if (value > float(slider_->maxValue())) value = float(slider_->maxValue());
    return value;
}

void KVRangeSliderWithFieldsManager::textFieldDidEndEditing_reason(QLineEdit* field, int reason)
{
    if (reason != 0 || !field) return;
    // The leading number of the trimmed text, read the same in every locale; unreadable text
    // reads as 0.
    const QByteArray text = field->text().trimmed().toUtf8();
    const char* begin = text.constData();
    // from_chars accepts a minus sign but no plus, so a plus is skipped by hand. Reading the first
    // byte is fine for an empty text, as QByteArray ends its data with a zero byte.
    if (*begin == '+') ++begin;
    float parsed = 0;
    if (std::from_chars(begin, text.constData() + text.size(), parsed).ec != std::errc()) parsed = 0;
    // With a range of 0 to 10, " +12.5 km" in the maximum field parses as 12.5, is clamped to 10
    // and comes back as "10.0" in the default format. Trailing text is ignored, so "12,5" parses
    // as 12.
    const float value = constrainValue(parsed);
    if (field == minField_) {
        setSelectedMin(value);
    } else if (field == maxField_) {
        setSelectedMax(value);
    }
}

void KVRangeSliderWithFieldsManager::rangeSeekSlider_didChange_maxValue(RangeSeekSlider* /*slider*/, double minValue,
                                                                        double maxValue)
{
    // The slider already holds these values, so only the texts are written; calling the setters
    // here would send them back to it.
    if (minField_) minField_->setText(formatted(minValue));
    if (maxField_) maxField_->setText(formatted(maxValue));
}

}  // namespace kit
