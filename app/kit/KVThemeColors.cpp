/*
 * Holds a control's optional theme colours and pushes them to it through the delegate interface.
 * Creation, the setters and theme notifications all end in the same full recolouring.
 */
#include "KVThemeColors.h"

#include "AppTheme.h"

namespace kit {

KVThemeColors::KVThemeColors(OptionalColor tint, OptionalColor background, KVThemeColorsDelegate* delegate)
    : delegate_(delegate), background_(std::move(background)), tint_(std::move(tint))
{
    // The delegate is called back before its owner can have stored this object, so its painting
    // must use the reference it is passed, not its own pointer.
    colorize();
    observer_ = fnd::NotificationCenter::defaultCenter().addObserver(
        this, AppTheme::kDidChangeNotification, nullptr, [this](const fnd::Notification& n) { themeDidChange(n); });
}

// The observer's callback captures this, so it must not outlive the object.
KVThemeColors::~KVThemeColors() { fnd::NotificationCenter::defaultCenter().removeObserver(observer_); }

void KVThemeColors::colorize()
{
    if (!delegate_) return;
    if (AppTheme::isNightVision()) {
        delegate_->applyNightVisionColors(*this);
        return;
    }
    if (tint_) delegate_->setTintColor(*tint_);
    if (background_) {
        // A control that reports no highlighted state counts as not highlighted.
        const bool highlighted = highlightedBackground_ && delegate_->isHighlighted().value_or(false);
        delegate_->setBackgroundColor(highlighted ? *highlightedBackground_ : *background_);
    }
    if (title_) {
        using State = KVThemeColorsDelegate::ControlState;
        for (State state : {State::Normal, State::Selected, State::Highlighted}) {
            // A control that refuses one state is not asked about the rest.
            if (!delegate_->setTitleColor_forState(*title_, state)) break;
        }
    }
    if (text_) delegate_->setTextColor(*text_);
    if (selectedSegmentTint_) delegate_->setSelectedSegmentTintColor(*selectedSegmentTint_);
    // Runs last, so the control's own painting can override the colours set above.
    delegate_->applyStandardColors(*this);
}

void KVThemeColors::themeDidChange(const fnd::Notification& /*notification*/)
{
    // Comes before the repaint, so colours the control changes here are the ones applied.
    if (delegate_) delegate_->setColorsForAppTheme(AppTheme::appTheme());
    colorize();
}

void KVThemeColors::setThemeBackgroundColor(OptionalColor color)
{
    // An empty colour makes colorize skip this part, leaving the control as it was.
    background_ = std::move(color);
    colorize();
}

void KVThemeColors::setThemeHighlightedBackgroundColor(OptionalColor color)
{
    highlightedBackground_ = std::move(color);
    colorize();
}

void KVThemeColors::setThemeTintColor(OptionalColor color)
{
    tint_ = std::move(color);
    colorize();
}

void KVThemeColors::setThemeTitleColor(OptionalColor color)
{
    title_ = std::move(color);
    colorize();
}

void KVThemeColors::setThemeTextColor(OptionalColor color)
{
    text_ = std::move(color);
    colorize();
}

void KVThemeColors::setThemeSelectedSegmentTintColor(OptionalColor color)
{
    selectedSegmentTint_ = std::move(color);
    colorize();
}

}  // namespace kit
