// The kit's search bar and controller, stepper, date picker, text view, toolbar, highlight and
// underlined buttons, activity backdrop and pass-through view: their colours in each theme (the
// night-vision ones pure red), their rules where they are numbers, and their input.
#include "AppTheme.h"
#include "KitTestSupport.h"
#include "KVActivityView.h"
#include "KVColor.h"
#include "KVDatePicker.h"
#include "KVHighlightButton.h"
#include "KVSearchBar.h"
#include "KVSearchController.h"
#include "KVStepper.h"
#include "KVTextField.h"
#include "KVTextView.h"
#include "KVThemeStyle.h"
#include "KVToolbarButton.h"
#include "NightVisionPicture.h"
#include "TransparentToTouchUIView.h"
#include "UnderlinedButton.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

namespace {

using kit::AppTheme;

// A test may leave any theme set, because the base class sets the default one again in TearDown.
// TextViewColoursFollowTheTheme relies on this: it reads its first colours without choosing a
// theme.
class Controls : public kittest::ThemedTest {};

// QColor compares 16-bit channels, so a level has to be built the same way to be equal: 0.75 gives
// 49151, while QColor(191, 0, 0) holds 49087.
QColor Red(double level) { return QColor::fromRgbF(float(level), 0, 0); }

// The colour of a widget's pixel as drawn on its own (on the window background).
QColor PixelOf(QWidget& widget, QPoint at)
{
    // The point is looked up in picture pixels, which match the widget's own coordinates only at a
    // device pixel ratio of 1. RGB32 has no alpha, so the result is always opaque.
    return QColor(widget.grab().toImage().convertToFormat(QImage::Format_RGB32).pixel(at));
}

bool Near(const QColor& a, const QColor& b, int tolerance = 3)
{
    // The tolerance applies to each channel separately, and alpha is not compared.
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance &&
           std::abs(a.blue() - b.blue()) <= tolerance;
}

TEST_F(Controls, SearchBarColoursInEachTheme)
{
    struct Case {
        int theme;
        QColor border, text, background, scopeNormal, scopeSelected;
    };
    // Text and field differ in strength as well as in hue. At night both are red, 0.9 over 0.2,
    // and the text stays readable only through that difference.
    const Case cases[] = {
        {AppTheme::kDefault, kit::KVColor::gray700(), Qt::white, Qt::black, Qt::white, Qt::black},
        {AppTheme::kNightVision, QColor(255, 0, 0), Red(0.9), Red(0.2), QColor(255, 0, 0), QColor(255, 0, 0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.theme);
        AppTheme::setAppTheme(c.theme);
        // The bar is made after the theme is set and colorize is not called on it, so these
        // colours must come from its construction.
        kit::KVSearchBar bar;
        bar.setScopeButtonTitles({"Stars", "Deep sky"});
        EXPECT_EQ(bar.barTintColor(), AppTheme::viewBackgroundColor());
        EXPECT_EQ(bar.tintColor(), AppTheme::defaultTintColor());
        EXPECT_EQ(bar.palette().color(QPalette::Window), AppTheme::viewBackgroundColor());
        EXPECT_EQ(bar.scopeTitleColor(false), c.scopeNormal);
        EXPECT_EQ(bar.scopeTitleColor(true), c.scopeSelected);
        QLineEdit* field = bar.searchTextField();
        EXPECT_EQ(field->palette().color(QPalette::Text), c.text);
        EXPECT_EQ(field->palette().color(QPalette::Base), c.background);
        EXPECT_TRUE(field->styleSheet().contains("border-radius: 10px"));
        // The style sheet is searched as text, so the spelling must match exactly, without blanks
        // after the commas. In night vision this looks for "1px solid rgba(255,0,0,255)".
        const QString border = QStringLiteral("1px solid rgba(%1,%2,%3,255)")
                                   .arg(c.border.red())
                                   .arg(c.border.green())
                                   .arg(c.border.blue());
        EXPECT_TRUE(field->styleSheet().contains(border)) << field->styleSheet().toStdString();
    }
    // Any bar-like widget: with no text field inside, only the bar colours.
    QWidget plain;
    kit::KVSearchBar::colorize(&plain);
    EXPECT_EQ(plain.palette().color(QPalette::Window), AppTheme::viewBackgroundColor());
    // A null widget must be accepted; the check is simply that the call returns.
    kit::KVSearchBar::colorize(nullptr);
}

// A focused field's caret in night vision: a red line, never Qt's inverted one (white over the
// dark field). The kit's search bar and a text field styled by the kit both carry a style sheet.
TEST_F(Controls, FocusedFieldsDrawARedCaretInNightVision)
{
    kit::KVThemeStyle::install(kittest::TestApplication());
    AppTheme::setAppTheme(AppTheme::kNightVision);
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* bar = new kit::KVSearchBar;
    auto* styled = new QLineEdit;
    kit::KVTextField::setStyle(styled);
    // Adding the widgets to the layout makes them children of the window, which deletes them when
    // the test ends.
    layout->addWidget(bar);
    layout->addWidget(styled);
    window.resize(320, 120);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    for (QLineEdit* field : {bar->searchTextField(), styled}) {
        field->setText("Vega");
        field->setFocus();
        // Pending events must run before the picture is taken, or the new text and focus may not
        // be drawn yet. Without focus the field shows no caret to measure.
        QApplication::processEvents();
        ASSERT_TRUE(field->hasFocus());
        const QImage picture = field->grab().toImage();
        EXPECT_TRUE(nighttest::ShowsOnlyRedOnBlack(picture));
        // The caret's column right of the text is drawn in the text colour.
        const QRect caret = field->inputMethodQuery(Qt::ImCursorRectangle).toRect();
        const QRgb at = picture.pixel(caret.center().x(), caret.center().y());
        // In the search bar the field is red at 0.2 (51) and the text at 0.9 (about 230), so a
        // limit of 150 tells the caret from the background.
        EXPECT_GT(qRed(at), 150) << QColor(at).name().toStdString();
    }
    // The search field's clear button, once faded in, is red too.
    QToolButton* clear = bar->searchTextField()->findChild<QToolButton*>();
    ASSERT_NE(clear, nullptr);
    QTRY_VERIFY_WITH_TIMEOUT(clear->isVisible() && clear->property("opacity").toReal() >= 1.0, 10000);
    const QImage button = clear->grab().toImage();
    EXPECT_TRUE(nighttest::ShowsOnlyRedOnBlack(bar->searchTextField()->grab().toImage()));
    // An entirely black picture would also pass the red-only check, so bright red pixels are
    // counted to prove that the button is visible.
    int red = 0;
    for (int y = 0; y < button.height(); ++y)
        for (int x = 0; x < button.width(); ++x) red += qRed(button.pixel(x, y)) > 100;
    EXPECT_GT(red, 0) << "the clear button is drawn";
}

TEST_F(Controls, SearchControllerMakesItsThemedBarOnceAndReportsChanges)
{
    kit::KVSearchController controller;
    // kvSearchBar only reports the bar that exists, while searchBar makes one on first use. The
    // order of these calls matters: asking searchBar first would leave nothing to show here.
    EXPECT_EQ(controller.kvSearchBar(), nullptr);
    kit::KVSearchBar* bar = controller.searchBar();
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(controller.searchBar(), bar);
    int updates = 0;
    controller.setSearchResultsUpdater([&](kit::KVSearchController& c) {
        ++updates;
        EXPECT_EQ(&c, &controller);
    });
    bar->setScopeButtonTitles({"All", "Planets"});
    EXPECT_EQ(bar->selectedScopeButtonIndex(), 0);
    bar->setText("M 31");
    EXPECT_TRUE(controller.isActive());
    bar->show();
    // Buttons are found in the order they were made, so index 1 is the one titled "Planets".
    QTest::mouseClick(bar->findChildren<QPushButton*>().at(1), Qt::LeftButton);
    EXPECT_EQ(bar->selectedScopeButtonIndex(), 1);
    // One update comes from setting the text and one from the scope click. Setting the titles
    // selects scope 0 without a report, although the updater is already in place.
    EXPECT_EQ(updates, 2);

    // A screen that put the bar in its layout may delete it before the controller goes.
    auto* screen = new QWidget;
    kit::KVSearchController placed;
    placed.searchBar()->setParent(screen);
    // The bar now belongs to the screen and is deleted with it. The controller has to notice this,
    // or it would hand out a dangling pointer.
    delete screen;
    EXPECT_EQ(placed.kvSearchBar(), nullptr);
    EXPECT_NE(placed.searchBar(), nullptr) << "a new bar is made on the next use";
}

TEST_F(Controls, StepperTintFollowsTheThemeWhenMade)
{
    const struct {
        int theme;
        QColor tint;
    } cases[] = {
        {2, QColor::fromRgbF(0.75f, 0.75f, 0.75f)},
        {3, QColor(255, 0, 0)},
        {4, AppTheme::corvantaOrange()},
        {5, QColor(Qt::white)},
    };
    for (const auto& c : cases) {
        AppTheme::setAppTheme(c.theme);
        // Only the constructor can have set this tint, since colorize is not called and the theme
        // was chosen beforehand.
        kit::KVStepper stepper;
        EXPECT_EQ(stepper.tintColor(), c.tint) << c.theme;
    }
    // Any other theme leaves the tint as it was.
    AppTheme::setAppTheme(6);
    kit::KVStepper stepper;
    stepper.setTintColor(Qt::green);
    stepper.colorize();
    EXPECT_EQ(stepper.tintColor(), QColor(Qt::green));
    // Made earlier, it keeps its tint until colorize runs again: the program's theme style runs it
    // on every open stepper when the theme changes.
    kit::KVThemeStyle::install(kittest::TestApplication());
    AppTheme::setAppTheme(AppTheme::kNightVision);
    // Nothing here touches the stepper after it was given green, so the red can only come from the
    // theme change.
    EXPECT_EQ(stepper.tintColor(), QColor(255, 0, 0));
}

TEST_F(Controls, StepperStepsWithinItsRangeByClickKeyAndWheel)
{
    kit::KVStepper stepper;
    stepper.setRange(0, 2);
    stepper.setStepValue(0.5);
    std::vector<double> reported;
    stepper.setValueChangedHandler([&](double value) { reported.push_back(value); });
    stepper.show();
    // Both points lie 10 pixels in from an end of the control: the left end lowers the value, the
    // right end raises it.
    const QPoint minus(10, 16), plus(stepper.width() - 10, 16);
    QTest::mouseClick(&stepper, Qt::LeftButton, {}, plus);
    QTest::mouseClick(&stepper, Qt::LeftButton, {}, plus);
    QTest::keyClick(&stepper, Qt::Key_Up);
    QTest::keyClick(&stepper, Qt::Key_Up);
    QTest::keyClick(&stepper, Qt::Key_Up);  // at the maximum: nothing
    QTest::mouseClick(&stepper, Qt::LeftButton, {}, minus);
    // An angle delta of -120 is one notch of a common mouse wheel turned towards the user, and it
    // counts as one step down.
    QWheelEvent down(QPointF(20, 16), stepper.mapToGlobal(QPointF(20, 16)), {}, QPoint(0, -120), Qt::NoButton,
                     Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(&stepper, &down);
    // From 0, two clicks give 0.5 and 1, and two keys give 1.5 and 2. The third key changes
    // nothing and so reports nothing; the minus click gives 1.5 and the wheel 1.
    EXPECT_EQ(reported, (std::vector<double>{0.5, 1, 1.5, 2, 1.5, 1}));

    stepper.setWraps(true);
    stepper.setValue(2);
    // With wrapping on, a step past one end lands exactly on the other: 2 goes to 0, not 0.5, and
    // 0 goes back to 2. Both count as steps taken.
    EXPECT_TRUE(stepper.step(1));
    EXPECT_EQ(stepper.value(), 0);
    EXPECT_TRUE(stepper.step(-1));
    EXPECT_EQ(stepper.value(), 2);

    // Settings out of reason are ignored; a value out of range is clamped.
    stepper.setRange(5, 1);
    stepper.setStepValue(0);
    stepper.setStepValue(std::nan(""));
    // The reversed range, the zero step and the NaN step have each left the earlier settings
    // alone: the maximum is still 2 and the step 0.5.
    EXPECT_EQ(stepper.maximumValue(), 2);
    EXPECT_EQ(stepper.stepValue(), 0.5);
    // Wrapping is still on, yet it applies to steps only: a value set directly is clamped, so 40
    // becomes 2.
    stepper.setValue(40);
    EXPECT_EQ(stepper.value(), 2);
    stepper.setEnabled(false);
    // A disabled stepper refuses the step even though 1.5 lies within the range.
    EXPECT_FALSE(stepper.step(-1));
}

TEST_F(Controls, DatePickerHasOneRedOverlayOnlyInNightVision)
{
    AppTheme::setAppTheme(AppTheme::kNightVision);
    kit::KVDatePicker night;
    night.resize(220, 30);
    night.show();
    night.colorize();
    // Gives 1 when the picker's overlay is one of its direct children, and 0 when there is no
    // overlay or it sits elsewhere in the widget tree.
    const auto overlays = [](const kit::KVDatePicker& picker) {
        int count = 0;
        for (QWidget* child : picker.findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
            count += child == picker.redOverlayView();
        return picker.redOverlayView() ? count : 0;
    };
    EXPECT_EQ(overlays(night), 1);
    EXPECT_EQ(night.redOverlayView()->geometry(), night.rect()) << "stretches with the picker";
    // The overlay covers the whole picker, so it must let mouse events through or the picker could
    // not be operated in night vision.
    EXPECT_TRUE(night.redOverlayView()->testAttribute(Qt::WA_TransparentForMouseEvents));
    EXPECT_EQ(night.textColor(), QColor(255, 0, 0));
    EXPECT_EQ(night.tintColor(), QColor(255, 0, 0));
    EXPECT_EQ(night.backgroundColor(), QColor(Qt::black));

    AppTheme::setAppTheme(AppTheme::kDefault);
    night.colorize();
    // Leaving night vision removes the overlay altogether; hiding it would still leave a pointer
    // here.
    EXPECT_EQ(night.redOverlayView(), nullptr);
    kit::KVDatePicker day;
    EXPECT_EQ(day.redOverlayView(), nullptr);
    EXPECT_FALSE(day.textColor().has_value()) << "the system's text colour";
    EXPECT_EQ(day.tintColor(), AppTheme::themeHighlightColor());
}

TEST_F(Controls, TextViewColoursFollowTheTheme)
{
    kit::KVTextView view;
    EXPECT_EQ(view.textColor(), QColor(Qt::white));
    EXPECT_EQ(view.backgroundColor(), QColor(Qt::black));
    EXPECT_EQ(view.borderColor(), AppTheme::themeHighlightColor());
    EXPECT_TRUE(view.autocorrection());
    // The same view is used throughout and colorize is never called, so it has to follow each
    // theme change without help.
    AppTheme::setAppTheme(AppTheme::kNightVision);
    EXPECT_EQ(view.textColor(), Red(0.75));
    EXPECT_EQ(view.backgroundColor(), QColor(Qt::black));
    EXPECT_EQ(view.borderColor(), QColor(79, 0, 0));
    EXPECT_FALSE(view.autocorrection());
    AppTheme::setAppTheme(AppTheme::kDefault);
    EXPECT_EQ(view.textColor(), QColor(Qt::white));
    EXPECT_TRUE(view.autocorrection());
}

TEST_F(Controls, ToolbarButtonLayoutMarkerAndPulse)
{
    kit::KVToolbarButton button("Zoom");
    button.resize(60, 50);
    QImage icon(40, 40, QImage::Format_ARGB32);
    icon.fill(Qt::white);
    // The side is process-wide: measured by whichever titled button set an icon first.
    const bool first = kit::KVToolbarButton::sharedIconSide() == 0;
    button.setImage_forState(icon);
    const double side = kit::KVToolbarButton::sharedIconSide();
    if (first) {
        EXPECT_DOUBLE_EQ(side, 24) << "0.6 of the first titled icon";
    }
    ASSERT_GT(side, 0);
    // Resized images have whole pixels.
    const auto square = [side](const QImage& image) {
        const QSizeF size = image.deviceIndependentSize();
        return std::abs(size.width() - side) < 1 && size.width() == size.height();
    };
    EXPECT_TRUE(square(button.currentImage()));
    kit::KVToolbarButton other("Find");
    // On its own measure this icon would get a side of 48 (0.6 of 80); it has to take the side
    // already shared. Only its size is looked at, so the pixels stay unset.
    other.setImage_forState(QImage(80, 80, QImage::Format_ARGB32));
    EXPECT_TRUE(square(other.currentImage())) << "one side for all";

    button.setSelected(true);
    // A toolbar button does not take on the selected state, even when asked to.
    EXPECT_FALSE(button.isSelected());

    // Icon at the top centre, the dots of the marker 6 points right of it.
    const QColor background = PixelOf(button, QPoint(1, 1));
    button.setHasMore(true);
    // With a side of 24, the icon starts at (60 - 24) / 2 = 18 and ends at 42, so the dots begin
    // at 48 and are sampled at x = 49. The wide tolerance of 40 allows for blended edges.
    const double dotsX = (60 - side) / 2 + side + 6;
    EXPECT_TRUE(Near(PixelOf(button, QPoint(int(dotsX) + 1, 11)), AppTheme::defaultTintColor(), 40));
    EXPECT_TRUE(Near(PixelOf(button, QPoint(int(dotsX) + 1, 23)), AppTheme::defaultTintColor(), 40));
    button.setHasMore(false);
    EXPECT_TRUE(Near(PixelOf(button, QPoint(int(dotsX) + 1, 11)), background));

    // Zero repeats means that no pulse is started at all.
    button.pulsateWithMaxRepeats(0);
    EXPECT_FALSE(button.isPulsating());
    button.pulsate();
    EXPECT_TRUE(button.isPulsating());
    EXPECT_GE(button.opacity(), 0.3);
    // The opacity is read without running the event loop, so it must drop below 1 as soon as the
    // pulse starts.
    EXPECT_LT(button.opacity(), 1.0);
    button.stopPulsate();
    EXPECT_FALSE(button.isPulsating());
    EXPECT_EQ(button.opacity(), 1.0);
    // Stopping must remove the graphics effect as well as restore the opacity, since an effect
    // left in place would keep affecting how the button is painted.
    EXPECT_EQ(button.graphicsEffect(), nullptr);
}

TEST_F(Controls, HighlightAndUnderlinedButtonsDrawTheirMarks)
{
    kit::KVHighlightButton highlight("Mars");
    highlight.resize(100, 40);
    highlight.setTintColor(Qt::yellow);
    EXPECT_EQ(highlight.titleColor(), QColor(Qt::yellow));
    const QColor background = PixelOf(highlight, QPoint(3, 3));
    highlight.setSelected(true);
    const QColor fill = AppTheme::defaultTintColor();
    // The selected fill lies at 0.2 over the background, and adding 0.5 before the cut rounds to
    // nearest: 100 under 200 gives 80 + 40 = 120.
    const auto blend = [](int under, int over) { return int(under * 0.8 + over * 0.2 + 0.5); };
    const QColor expected(blend(background.red(), fill.red()), blend(background.green(), fill.green()),
                          blend(background.blue(), fill.blue()));
    EXPECT_TRUE(Near(PixelOf(highlight, QPoint(3, 3)), expected))
        << PixelOf(highlight, QPoint(3, 3)).name().toStdString();

    kit::UnderlinedButton tab("Planets");
    tab.resize(160, 40);
    // 160 less 30 on each side leaves a width of 100. The line is 2 high and starts 5 above the
    // bottom, at 35, so y = 36 falls inside it.
    EXPECT_EQ(tab.underlineRect(), QRectF(30, 35, 100, 2));
    const QColor tabBackground = PixelOf(tab, QPoint(80, 36));
    tab.setDrawUnderline(true);
    EXPECT_TRUE(Near(PixelOf(tab, QPoint(80, 36)), AppTheme::defaultTintColor()));
    EXPECT_TRUE(Near(PixelOf(tab, QPoint(20, 36)), tabBackground)) << "inset 30 points";
    AppTheme::setAppTheme(AppTheme::kNightVision);
    // The underline follows the theme with no call on the button between the two pictures.
    EXPECT_TRUE(Near(PixelOf(tab, QPoint(80, 36)), Red(0.75)));
}

TEST_F(Controls, ActivityBackdropReachesThirtyPointsBeyondTheIndicator)
{
    QWidget window;
    QPalette white = window.palette();
    white.setColor(QPalette::Window, Qt::white);
    window.setPalette(white);
    window.setAutoFillBackground(true);
    window.resize(200, 200);
    auto* view = new kit::KVActivityView(&window);
    view->setGeometry(window.rect());
    auto* indicator = new QWidget(view);
    indicator->setGeometry(80, 80, 40, 40);
    indicator->setAttribute(Qt::WA_NoSystemBackground);
    // Being a child of the view is not enough: there is no backdrop until the widget is named as
    // the indicator.
    EXPECT_TRUE(view->backdropRect().isEmpty());
    view->setActivityIndicator(indicator);
    // The indicator at 80 with a side of 40 grows by 30 on each side, so the backdrop starts at 50
    // and is 100 wide.
    EXPECT_EQ(view->backdropRect(), QRectF(50, 50, 100, 100));
    const QImage picture = window.grab().toImage().convertToFormat(QImage::Format_RGB32);
    // The pixel at x = 60 is inside the backdrop but left of the indicator: 255 * 0.55 is about
    // 140. The one at x = 40 is outside and stays white.
    EXPECT_NEAR(qRed(picture.pixel(60, 100)), 255 * 0.55, 3) << "black at 0.45 over white";
    EXPECT_EQ(qRed(picture.pixel(40, 100)), 255);
    delete indicator;
    // The view must notice that its indicator was deleted, as the rectangle is worked out from
    // that widget.
    EXPECT_TRUE(view->backdropRect().isEmpty());
}

TEST_F(Controls, PassThroughViewForwardsAPressSequenceToTheWidgetBeneath)
{
    QWidget window;
    window.resize(200, 100);
    auto* button = new QPushButton("Slew", &window);
    button->setGeometry(10, 10, 80, 40);
    int clicks = 0;
    QObject::connect(button, &QPushButton::clicked, [&] { ++clicks; });
    // Made after the button, the cover lies above it in the window and would otherwise keep the
    // press for itself.
    auto* cover = new kit::TransparentToTouchUIView(&window);
    cover->setGeometry(window.rect());
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    QTest::mouseClick(cover, Qt::LeftButton, {}, QPoint(50, 30));
    EXPECT_EQ(cover->hitView(), button);
    EXPECT_EQ(clicks, 1);
    // Over nothing: the press reaches no widget.
    QTest::mouseClick(cover, Qt::LeftButton, {}, QPoint(150, 80));
    EXPECT_EQ(cover->hitView(), nullptr);
    // The widget beneath goes away between press and release.
    QTest::mousePress(cover, Qt::LeftButton, {}, QPoint(50, 30));
    delete button;
    QTest::mouseRelease(cover, Qt::LeftButton, {}, QPoint(50, 30));
    // The target remembered from the press is cleared when it is deleted, so the release goes
    // nowhere and the click count stays at 1.
    EXPECT_EQ(cover->hitView(), nullptr);
    EXPECT_EQ(clicks, 1);
}

}  // namespace
