// The palette, hexadecimal colours, how a themed control is coloured in each theme (and only by
// its own night painting in night vision), the theme-dependent images and the recolouring walks.
#include "AppTheme.h"
#include "KitTestSupport.h"
#include "KVColor.h"
#include "KVThemeColors.h"
#include "KVUtility.h"
#include "Utility.h"

#include <QCheckBox>
#include <QLabel>
#include <QVBoxLayout>

#include <string>
#include <vector>

namespace {

using kit::AppTheme;
using kit::KVColor;
using kit::KVThemeColors;
using kit::KVThemeColorsDelegate;

// The tolerance of 1e-4 absorbs the rounding to 16-bit channels, yet is far below one 8-bit step
// (about 0.0039), so neighbouring levels are told apart.
void ExpectRgba(const QColor& color, double r, double g, double b, double a, const std::string& what)
{
    EXPECT_NEAR(color.redF(), r, 1e-4) << what;
    EXPECT_NEAR(color.greenF(), g, 1e-4) << what;
    EXPECT_NEAR(color.blueF(), b, 1e-4) << what;
    EXPECT_NEAR(color.alphaF(), a, 1e-4) << what;
}

TEST(KVColor, HexTextsAreReadFromTheSecondCharacter)
{
    // "FF8000" loses its first F and is read as F8000: red 0x0F (15), green 0x80 (128), blue 0.
    // The leading 80 of "#80FF8000" is dropped and not taken as alpha, which is 1 in every case.
    const struct {
        const char* text;
        double r, g, b;
    } cases[] = {
        {"#FF8000", 1, 128 / 255.0, 0},
        {"#80FF8000", 1, 128 / 255.0, 0},  // only the low 24 bits count
        {"FF8000", 15 / 255.0, 128 / 255.0, 0},  // the first digit is skipped
        {"# 0x102030", 16 / 255.0, 32 / 255.0, 48 / 255.0},
        {"#12zz", 0, 0, 18 / 255.0},  // digits up to the first other character
        {"#FFFFFFFFFFFF", 1, 1, 1},  // saturates at the largest 32-bit value
        {"#nothing", 0, 0, 0},
        {"", 0, 0, 0},
    };
    for (const auto& c : cases) ExpectRgba(KVColor::colorFromHexString(c.text), c.r, c.g, c.b, 1, c.text);
}

TEST(KVColor, NamedColoursWithTheirOddities)
{
    ExpectRgba(KVColor::gray700Alpha60(), 51 / 255.0, 51 / 255.0, 51 / 255.0, 0.7, "gray700Alpha60 is 0.7");
    EXPECT_NEAR(KVColor::gray400Alpha60().alphaF(), 0.6, 1e-4);
    EXPECT_NEAR(KVColor::gray600Alpha60().alphaF(), 0.6, 1e-4);
    // Two names for one colour: a change to either has to keep them equal.
    EXPECT_EQ(KVColor::glimmeraBlue(), KVColor::pegasusBlue());
    ExpectRgba(KVColor::corvantaOrangeWithAlpha(0.25f), 1, 131 / 255.0, 0, 0.25, "orange with alpha");
    ExpectRgba(KVColor::halcyonBlue(), 0.1059, 0.1098, 0.2, 1, "halcyonBlue");
    // Darkening halves red, green and blue (0.8 to 0.4) and leaves the alpha of 0.5 as it was.
    ExpectRgba(kit::Utility::darkerColor(QColor::fromRgbF(0.8f, 0.4f, 0.2f, 0.5f)), 0.4, 0.2, 0.1, 0.5, "darker");
}

// Records what the colour object does to its control, in order.
class RecordingControl : public KVThemeColorsDelegate {
public:
    // The first flag decides whether the control can answer the question of being highlighted at
    // all, the second what it answers.
    explicit RecordingControl(bool answersHighlighted, bool highlighted = false)
        : answersHighlighted_(answersHighlighted), highlighted_(highlighted)
    {}
    // Null until the test has stored the colour object. Its constructor already colours the
    // control, so those first calls arrive while this is still null.
    KVThemeColors* colors() override { return colors_.get(); }
    void applyNightVisionColors(KVThemeColors&) override { calls.push_back("night"); }
    void setColorsForAppTheme(int theme) override { calls.push_back("theme " + std::to_string(theme)); }
    void applyStandardColors(KVThemeColors&) override { calls.push_back("standard"); }
    std::optional<bool> isHighlighted() const override
    {
        // No value means that the control has no such state, which is different from answering
        // false.
        return answersHighlighted_ ? std::optional<bool>(highlighted_) : std::nullopt;
    }
    bool setTintColor(const QColor& c) override { return record("tint", c); }
    bool setBackgroundColor(const QColor& c) override { return record("background", c); }
    bool setTitleColor_forState(const QColor& c, ControlState state) override
    {
        // The state goes into the record as its number, so "title0" to "title2" show which states
        // were set and in which order.
        return record("title" + std::to_string(static_cast<int>(state)), c);
    }
    bool setTextColor(const QColor& c) override { return record("text", c); }

    std::unique_ptr<KVThemeColors> colors_;
    std::vector<std::string> calls;

private:
    bool record(const std::string& what, const QColor& c)
    {
        // The name is #rrggbb without alpha, so the records do not show a difference in
        // transparency.
        calls.push_back(what + " " + c.name().toStdString());
        return true;
    }
    bool answersHighlighted_;
    bool highlighted_;
};

using PaletteAndThemes = kittest::ThemedTest;

TEST_F(PaletteAndThemes, ColorizeAppliesTheColoursInOrderAndOnlyNightPaintingInNightVision)
{
    RecordingControl control(/*answersHighlighted=*/true, /*highlighted=*/true);
    control.colors_ = std::make_unique<KVThemeColors>(QColor(Qt::red), QColor(Qt::blue), &control);
    // Construction colours at once. The control says it is highlighted, but no highlighted
    // background is set yet, so the plain blue one is used.
    EXPECT_EQ(control.calls, (std::vector<std::string>{"tint #ff0000", "background #0000ff", "standard"}));

    control.calls.clear();
    control.colors_->setThemeHighlightedBackgroundColor(QColor(Qt::green));
    control.calls.clear();
    control.colors_->setThemeTitleColor(QColor(Qt::white));  // every setter colours at once
    // The green set before replaces blue because the control is highlighted, and the one title
    // colour is given to three states. The standard colours come last, so the control can still
    // override what was set.
    EXPECT_EQ(control.calls, (std::vector<std::string>{"tint #ff0000", "background #00ff00", "title0 #ffffff",
                                                       "title1 #ffffff", "title2 #ffffff", "standard"}));

    // A theme change: the control chooses its colours first, then night vision paints alone.
    control.calls.clear();
    AppTheme::setAppTheme(AppTheme::kNightVision);
    // No tint, background or title is set in night vision, although all three are stored.
    EXPECT_EQ(control.calls, (std::vector<std::string>{"theme 3", "night"}));
    control.calls.clear();
    control.colors_->setThemeTextColor(QColor(Qt::gray));
    // The setter still colours at once, but in night vision that means the night painting alone;
    // the grey never reaches the control.
    EXPECT_EQ(control.calls, (std::vector<std::string>{"night"}));

    // Once the colours are gone, theme changes reach nobody.
    control.colors_.reset();
    control.calls.clear();
    AppTheme::setAppTheme(AppTheme::kDefault);
    EXPECT_TRUE(control.calls.empty());
}

TEST_F(PaletteAndThemes, HighlightedBackgroundNeedsAControlThatSaysItIsHighlighted)
{
    RecordingControl control(/*answersHighlighted=*/false);
    control.colors_ = std::make_unique<KVThemeColors>(std::nullopt, QColor(Qt::blue), &control);
    control.calls.clear();
    control.colors_->setThemeHighlightedBackgroundColor(QColor(Qt::green));
    // There is no tint entry because none was given, and the background stays blue: without an
    // answer from the control the highlighted green is not used.
    EXPECT_EQ(control.calls, (std::vector<std::string>{"background #0000ff", "standard"}));
}

TEST_F(PaletteAndThemes, ThemedImagesPreferTheThemesVariants)
{
    // Candidates are listed in order of preference. Night vision tries its own picture, then the
    // dark one, then the plain one; themes 2, 4 and 5 start at the dark one, while 0 and 6 know
    // only the plain one.
    const struct {
        int theme;
        std::vector<std::string> candidates;
    } cases[] = {
        {3, {"star_night.png", "star_dark.png", "star.png"}},
        {2, {"star_dark.png", "star.png"}},
        {4, {"star_dark.png", "star.png"}},
        {5, {"star_dark.png", "star.png"}},
        {6, {"star.png"}},
        {0, {"star.png"}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(kit::KVUtility::imageCandidates("star", "png", c.theme), c.candidates) << c.theme;
    }

    kittest::TempFolder images("images");
    images.file("star_dark.png");
    images.file("star.png");
    const std::string folder = images.path().string();
    AppTheme::setAppTheme(3);
    // There is no star_night.png in the folder, so night vision falls through to its second
    // candidate.
    EXPECT_EQ(kit::KVUtility::imagePathNamed_ofType("star", "png", folder), folder + "/star_dark.png");
    AppTheme::setAppTheme(6);  // plain images only, even with a dark one there
    EXPECT_EQ(kit::KVUtility::imagePathNamed_ofType("star", "png", folder), folder + "/star.png");
    // With no candidate on disk there is no path at all, rather than a path to a missing file.
    EXPECT_EQ(kit::KVUtility::imagePathNamed_ofType("moon", "png", folder), std::nullopt);
}

TEST_F(PaletteAndThemes, ThemeIsKeptInTheUserDefaults)
{
    AppTheme::setAppTheme(4);
    AppTheme::setAppTheme(2);
    AppTheme::setAppTheme(5);
    // Each setAppTheme replaces the stored number, so restoring gives 5, the last of the three.
    AppTheme::restore();
    EXPECT_EQ(AppTheme::appTheme(), 5);
    EXPECT_FALSE(AppTheme::isNightVision());
    AppTheme::setAppTheme(3);
    EXPECT_TRUE(AppTheme::isNightVision());
    EXPECT_EQ(AppTheme::themeHighlightColor(), QColor(Qt::red));
}

TEST_F(PaletteAndThemes, LabelWalkColoursLabelsButLeavesSwitchesAlone)
{
    QWidget root;
    auto* layout = new QVBoxLayout(&root);
    auto* label = new QLabel("Altitude");
    auto* nested = new QWidget;
    auto* nestedLabel = new QLabel("Azimuth", nested);
    auto* toggle = new QCheckBox("Tracking");
    // A child of the check box, so a walk that went on into switches would recolour it.
    auto* toggleLabel = new QLabel("inside", toggle);
    layout->addWidget(label);
    layout->addWidget(nested);
    layout->addWidget(toggle);
    // Read once the widgets are in the layout, so that a palette inherited from the root is
    // already part of the value compared later.
    const QColor before = toggleLabel->palette().color(QPalette::WindowText);
    kit::Utility::setUILabelsOf_textColor(&root, QColor(Qt::red));
    EXPECT_EQ(label->palette().color(QPalette::WindowText), QColor(Qt::red));
    EXPECT_EQ(nestedLabel->palette().color(QPalette::WindowText), QColor(Qt::red));
    EXPECT_EQ(toggleLabel->palette().color(QPalette::WindowText), before);
}

}  // namespace

namespace {

using ThemeColour = QColor (*)();
// Holds functions rather than colours, because each must be asked again after every change of
// theme or chart style.
constexpr std::pair<const char*, ThemeColour> kThemeColours[] = {
    {"themeHighlightColor", &AppTheme::themeHighlightColor},
    {"themeHighlight2Color", &AppTheme::themeHighlight2Color},
    {"themeTintColor", &AppTheme::themeTintColor},
    {"themeLabelColor", &AppTheme::themeLabelColor},
    {"defaultTintColor", &AppTheme::defaultTintColor},
    {"viewBackgroundColor", &AppTheme::viewBackgroundColor},
    {"controlBackgroundColorOpaque", &AppTheme::controlBackgroundColorOpaque},
    {"controlBackgroundColor", &AppTheme::controlBackgroundColor},
    {"controlHighlightColor", &AppTheme::controlHighlightColor},
    {"defaultControlViewsBackgroundColor", &AppTheme::defaultControlViewsBackgroundColor},
    {"getHUDColor", &AppTheme::getHUDColor}};

}  // namespace

// The theme colours by theme and chart colour style: the second maker theme draws as the
// standard one; the first takes its orange only over the normal chart; night vision keeps its
// red whatever the style, but the read-outs turn black over the inverted chart.
TEST_F(PaletteAndThemes, ThemeColoursFollowTheThemeAndTheChartColourStyle)
{
    for (int style : {0, 1, 2}) {
        AppTheme::setChartColorStyle(style);
        for (const auto& [name, colour] : kThemeColours) {
            AppTheme::setAppTheme(2);
            // Kept as a copy while theme 2 is active; the same function is then asked again under
            // theme 5. Eleven colours in three styles make 33 comparisons.
            const QColor standard = colour();
            AppTheme::setAppTheme(5);
            EXPECT_EQ(colour(), standard) << name << " style " << style;
        }
        AppTheme::setAppTheme(4);
        // Orange is expected in style 0 only; in styles 1 and 2 the same theme gives white.
        EXPECT_EQ(AppTheme::defaultTintColor(), style == 0 ? KVColor::corvantaOrange() : QColor(Qt::white)) << style;
        AppTheme::setAppTheme(6);
        EXPECT_EQ(AppTheme::defaultTintColor(), QColor(Qt::white));
        AppTheme::setAppTheme(3);
        ExpectRgba(AppTheme::defaultTintColor(), 0.75, 0, 0, 1, "night tint");
        // Style 2 is the inverted chart. The night tint checked above stays at 0.75 there, and
        // only the read-outs change from red to black.
        if (style == 2) {
            EXPECT_EQ(AppTheme::getHUDColor(), QColor(Qt::black));
        } else {
            ExpectRgba(AppTheme::getHUDColor(), 0.8, 0, 0, 1, "night read-outs");
        }
    }
    // The fixture puts back the theme but not the chart style, so it is reset here, for the checks
    // below and for later tests.
    AppTheme::setChartColorStyle(0);
    AppTheme::setAppTheme(2);
    ExpectRgba(AppTheme::controlBackgroundColor(), 27 / 255.0, 30 / 255.0, 55 / 255.0, 0.7, "controls");
    EXPECT_EQ(AppTheme::getHUDColor(), QColor(Qt::white));
    AppTheme::setAppTheme(4);
    EXPECT_EQ(AppTheme::defaultControlViewsBackgroundColor(), KVColor::corvantaGray());
    EXPECT_EQ(AppTheme::themeHighlight2Color(), KVColor::corvantaOrange());
    AppTheme::setAppTheme(6);
    // Theme 6 has its own orange and blue, separate from the orange of theme 4.
    EXPECT_EQ(AppTheme::themeHighlight2Color(), KVColor::umbravaOrange());
    EXPECT_EQ(AppTheme::themeTintColor(), KVColor::umbravaBlue());
}
