// The colour object of one themed control: it keeps the control's colours for the standard
// themes and applies the current theme to the control when made, when a colour is set and on
// every theme change (synchronously, on the thread that changed the theme). The control owns
// it; it refers to the control without owning it.
#pragma once

#include "KVThemeColorsDelegate.h"
#include "NotificationCenter.h"

#include <QColor>

#include <optional>

namespace kit {

class KVThemeColors {
public:
    using OptionalColor = std::optional<QColor>;

    KVThemeColors(OptionalColor tint, OptionalColor background, KVThemeColorsDelegate* delegate);
    ~KVThemeColors();
    KVThemeColors(const KVThemeColors&) = delete;
    KVThemeColors& operator=(const KVThemeColors&) = delete;

    // Night vision: only the delegate's own night painting. Otherwise tint, background (the
    // highlighted one while the control says it is highlighted), title for the normal, selected
    // and highlighted states, text, selected segment, then the delegate's further painting.
    void colorize();
    void themeDidChange(const fnd::Notification& notification);

    KVThemeColorsDelegate* delegate() const { return delegate_; }
    void setDelegate(KVThemeColorsDelegate* delegate) { delegate_ = delegate; }

    const OptionalColor& themeBackgroundColor() const { return background_; }
    const OptionalColor& themeHighlightedBackgroundColor() const { return highlightedBackground_; }
    const OptionalColor& themeTintColor() const { return tint_; }
    const OptionalColor& themeTitleColor() const { return title_; }
    const OptionalColor& themeTextColor() const { return text_; }
    const OptionalColor& themeSelectedSegmentTintColor() const { return selectedSegmentTint_; }
    void setThemeBackgroundColor(OptionalColor color);
    void setThemeHighlightedBackgroundColor(OptionalColor color);
    void setThemeTintColor(OptionalColor color);
    void setThemeTitleColor(OptionalColor color);
    void setThemeTextColor(OptionalColor color);
    void setThemeSelectedSegmentTintColor(OptionalColor color);

private:
    KVThemeColorsDelegate* delegate_;
    OptionalColor background_;
    OptionalColor highlightedBackground_;
    OptionalColor tint_;
    OptionalColor title_;
    OptionalColor text_;
    OptionalColor selectedSegmentTint_;
    fnd::NotificationCenter::ObserverId observer_ = 0;
};

}  // namespace kit
