/*
 * Builds a row of checkable buttons in an exclusive group and keeps the selected index beside
 * them. Clicks go through tapped, which decides whether the handler is called; selection from code
 * changes the checked button silently. Colours arrive through the two apply callbacks, for
 * standard themes and for night vision, and both end in paintSegments.
 */
#include "KVSegmentedControl.h"

#include "AppTheme.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QToolButton>

namespace kit {

KVSegmentedControl::KVSegmentedControl(const QStringList& titles, QWidget* parent) : QWidget(parent)
{
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(1);
    group_ = new QButtonGroup(this);
    group_->setExclusive(true);
    for (const QString& title : titles) {
        auto* segment = new QToolButton(this);
        segment->setText(title);
        segment->setCheckable(true);
        segment->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
        // The count before the button is stored is its index: 0 for the first, 1 for the second.
        // The same number serves as its group id and as the argument of its tap.
        const int index = int(segments_.size());
        group_->addButton(segment, index);
        // QToolButton sends clicked for the user's clicks but not for setChecked, so setting the
        // selection from code does not reach tapped.
        connect(segment, &QToolButton::clicked, this, [this, index] { tapped(index); });
        layout->addWidget(segment);
        segments_.push_back(segment);
    }
    // colors_ is still null while this object is being constructed. The apply callbacks use the
    // reference they are given instead, so they don't depend on it.
    colors_ = std::make_unique<KVThemeColors>(QColor(Qt::white), QColor(Qt::black), this);
    colors_->setThemeSelectedSegmentTintColor(AppTheme::themeHighlightColor());
}

KVSegmentedControl::~KVSegmentedControl() = default;

void KVSegmentedControl::setSelectedSegmentIndex(int index)
{
    // The index is stored as given: with three segments, 7 unchecks them all and
    // selectedSegmentIndex then returns 7.
    selected_ = index;
    if (index >= 0 && index < numberOfSegments()) {
        segments_[size_t(index)]->setChecked(true);
        return;
    }
    // No segment: an exclusive group keeps one checked, so it lets go for the moment.
    group_->setExclusive(false);
    for (QToolButton* segment : segments_) segment->setChecked(false);
    // Exclusive mode must return once all are unchecked, or later clicks could leave several
    // segments checked.
    group_->setExclusive(true);
}

void KVSegmentedControl::tapped(int index)
{
    // The old index is kept for the comparison, and the new one is stored before the handler runs.
    // Tapping segment 1 while 1 is selected reports nothing unless sendsEventForTapOnSelected is
    // set.
    const int before = selected_;
    selected_ = index;
    if ((index != before || sendsEventForTapOnSelected) && valueChanged_) valueChanged_(index);
}

void KVSegmentedControl::paintSegments(const QColor& background, const QColor& selected, const QColor& title,
                                       const QColor& selectedTitle)
{
    // The last painted colours are kept for the getters. In the style sheet the 2-pixel focus
    // border is taken out of the padding, 4 - 2 = 2 and 10 - 2 = 8, so a segment keeps its size
    // when it gains focus.
    selectedTint_ = selected;
    title_ = title;
    for (QToolButton* segment : segments_) {
        // The segment the keyboard is on is framed in its title's colour.
        segment->setStyleSheet(QStringLiteral("QToolButton { background-color: %1; color: %3; border: none;"
                                              " padding: 4px 10px; }"
                                              " QToolButton:checked { background-color: %2; color: %4; }"
                                              " QToolButton:focus { border: 2px solid %3; padding: 2px 8px; }")
                                   .arg(background.name(), selected.name(), title.name(), selectedTitle.name()));
    }
}

void KVSegmentedControl::setColorsForAppTheme(int /*theme*/)
{
    // The argument is not used: the highlight is read from AppTheme, which must already be on the
    // new theme.
    colors_->setThemeSelectedSegmentTintColor(AppTheme::themeHighlightColor());
}

void KVSegmentedControl::applyStandardColors(KVThemeColors& colors)
{
    // Each colour not set has a fallback: white titles, black background, the theme highlight for
    // the selection. The tint colours both kinds of title, so only the background tells the
    // selected segment apart.
    const QColor tint = colors.themeTintColor().value_or(QColor(Qt::white));
    paintSegments(colors.themeBackgroundColor().value_or(QColor(Qt::black)),
                  colors.themeSelectedSegmentTintColor().value_or(AppTheme::themeHighlightColor()), tint, tint);
}

void KVSegmentedControl::applyNightVisionColors(KVThemeColors& /*colors*/)
{
    // Dim red segments on near black; the selected one filled with the theme's darkest text red
    // and titled in black, so that it stands out without anything brighter than text.
    paintSegments(QColor::fromRgbF(0.1f, 0, 0), QColor::fromRgbF(0.4f, 0, 0), QColor::fromRgbF(0.6f, 0, 0),
                  QColor(Qt::black));
}

}  // namespace kit
