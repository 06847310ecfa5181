// What a themed control offers its KVThemeColors. Painting for night vision is required; the
// rest is optional: a setter returns false when the control has no such property, and
// isHighlighted answers nothing when the control has no highlighted state.
#pragma once

#include <QColor>

#include <optional>

namespace kit {

class KVThemeColors;

class KVThemeColorsDelegate {
public:
    virtual ~KVThemeColorsDelegate() = default;

    // The control's colour object (the property every themed control has).
    virtual KVThemeColors* colors() = 0;
    virtual void applyNightVisionColors(KVThemeColors& colors) = 0;
    // Lets the control choose its colours for a new theme before they are applied.
    virtual void setColorsForAppTheme(int /*theme*/) {}
    // Further standard-theme painting after the stored colours are applied.
    virtual void applyStandardColors(KVThemeColors& /*colors*/) {}

    virtual std::optional<bool> isHighlighted() const { return std::nullopt; }
    virtual bool setTintColor(const QColor& /*color*/) { return false; }
    virtual bool setBackgroundColor(const QColor& /*color*/) { return false; }
    enum class ControlState { Normal, Selected, Highlighted };
    virtual bool setTitleColor_forState(const QColor& /*color*/, ControlState /*state*/) { return false; }
    virtual bool setTextColor(const QColor& /*color*/) { return false; }
    virtual bool setSelectedSegmentTintColor(const QColor& /*color*/) { return false; }
};

}  // namespace kit
