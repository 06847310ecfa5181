#include "KVThemeStyle.h"

#include "AppTheme.h"
#include "KVColor.h"
#include "KVDatePicker.h"
#include "KVNavigationController.h"
#include "KVStepper.h"
#include "KVSwitch.h"
#include "KVTableView.h"
#include "KVTableViewCell.h"
#include "NotificationCenter.h"

#include <QApplication>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QProxyStyle>
#include <QStyleFactory>
#include <QToolTip>

#include <algorithm>
#include <vector>

namespace kit {

namespace {

// The colours a theme draws with; the palette and the style sheet are both made from them.
struct ThemeColors {
    QColor window;  // screen backgrounds
    QColor base;  // text fields, lists
    QColor text;  // text and labels
    QColor dimText;  // disabled text, placeholders
    QColor button;  // control backgrounds
    QColor highlight;  // selection, focus
    QColor highlightedText;
    QColor border;
};

QColor RedKVThemeStyle(double level) { return QColor::fromRgbF(static_cast<float>(level), 0, 0, 1); }

ThemeColors ColorsForTheme(int theme)
{
    if (theme == AppTheme::kNightVision) {
        return {Qt::black,
                Qt::black,
                RedKVThemeStyle(0.8),
                RedKVThemeStyle(0.4),
                RedKVThemeStyle(0.1),
                RedKVThemeStyle(0.5),
                Qt::black,
                RedKVThemeStyle(0.3)};
    }
    ThemeColors colors{KVColor::purple900(), KVColor::gray900(),   KVColor::gray200(), KVColor::gray600(),
                       KVColor::purple800(), KVColor::purple400(), Qt::white,          KVColor::gray700()};
    if (theme == 4) {
        colors.window = KVColor::corvantaGray();
        colors.button = KVColor::lumisightBlue();
        colors.highlight = KVColor::corvantaOrange();
        colors.highlightedText = Qt::black;
    } else if (theme == 5) {
        colors.window = KVColor::halcyonBlue();
        colors.button = KVColor::gray800();
        colors.highlight = KVColor::corvantaOrange();
        colors.highlightedText = Qt::black;
    } else if (theme == 6) {
        colors.window = KVColor::gray900();
        colors.button = KVColor::gray800();
        colors.highlight = KVColor::umbravaBlue();
    }
    return colors;
}

QString Css(const QColor& color) { return color.name(QColor::HexRgb); }

// The picture in shades of one red: each pixel's brightest channel scales the colour's red, its
// alpha is kept (a white cross on a grey disc stays a bright cross on a dimmer disc).
QPixmap Tinted(const QPixmap& pixmap, const QColor& color)
{
    QImage image = pixmap.toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < image.height(); y++) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); x++) {
            const QRgb p = line[x];
            const int bright = std::max({qRed(p), qGreen(p), qBlue(p)});
            line[x] = qRgba(bright * color.red() / 255, 0, 0, qAlpha(p));
        }
    }
    QPixmap tinted = QPixmap::fromImage(image);
    tinted.setDevicePixelRatio(pixmap.devicePixelRatio());
    return tinted;
}

// Qt draws a text field's caret by inverting what lies under it, which over a dark field is
// white. In night vision the style gives that caret no width, and the painter below draws the
// caret instead, as a line of the field's text colour. The field's clear button, white or grey
// in the base style, and the file dialog's tool button pictures take the text colour in night
// vision.
class NightCaretStyle : public QProxyStyle {
public:
    using QProxyStyle::QProxyStyle;

    int pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const override
    {
        if (metric == PM_TextCursorWidth && AppTheme::isNightVision()) return 0;
        return QProxyStyle::pixelMetric(metric, option, widget);
    }
    QIcon standardIcon(StandardPixmap which, const QStyleOption* option, const QWidget* widget) const override
    {
        const QIcon icon = QProxyStyle::standardIcon(which, option, widget);
        if (!TintedByNight(which) || !AppTheme::isNightVision()) return icon;
        QIcon red;
        for (const int side : {16, 24, 32, 48}) red.addPixmap(Tinted(icon.pixmap(side), nightText(option, widget)));
        return red;
    }
    QPixmap standardPixmap(StandardPixmap which, const QStyleOption* option, const QWidget* widget) const override
    {
        const QPixmap pixmap = QProxyStyle::standardPixmap(which, option, widget);
        if (!TintedByNight(which) || !AppTheme::isNightVision()) return pixmap;
        return Tinted(pixmap, nightText(option, widget));
    }

    // A disabled or selected picture the style makes from a red one is grey or tinted: by night it
    // stays red.
    QPixmap generatedIconPixmap(QIcon::Mode mode, const QPixmap& pixmap, const QStyleOption* option) const override
    {
        const QPixmap generated = QProxyStyle::generatedIconPixmap(mode, pixmap, option);
        if (!AppTheme::isNightVision()) return generated;
        return Tinted(generated, RedKVThemeStyle(mode == QIcon::Disabled ? 0.4 : 0.8));
    }

private:
    // The pictures the style gives that are drawn in colour of their own: a text field's clear
    // button and the file dialog's tool buttons and file and folder pictures.
    static bool TintedByNight(StandardPixmap which)
    {
        switch (which) {
        case SP_LineEditClearButton:
        case SP_ArrowBack:
        case SP_ArrowForward:
        case SP_FileDialogToParent:
        case SP_FileDialogNewFolder:
        case SP_FileDialogListView:
        case SP_FileDialogDetailedView:
        case SP_ComputerIcon:
        case SP_DriveHDIcon:
        case SP_DirIcon:
        case SP_DirOpenIcon:
        case SP_DirClosedIcon:
        case SP_DirLinkIcon:
        case SP_DirHomeIcon:
        case SP_FileIcon:
        case SP_FileLinkIcon: return true;
        default: return false;
        }
    }
    static QColor nightText(const QStyleOption* option, const QWidget* widget)
    {
        const QColor text = option   ? option->palette.color(QPalette::Text)
                            : widget ? widget->palette().color(QPalette::Text)
                                     : QApplication::palette().color(QPalette::Text);
        return KVThemeStyle::isNightVisionColor(text) ? text : QColor(Qt::red);
    }
};

// Paints the caret of a focused, editable text field in night vision over what the field painted
// itself. An event filter of the application, it reaches every field, also those with a style
// sheet of their own, whose frames never pass through the style.
class NightCaretPainter : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* object, QEvent* event) override
    {
        if (event->type() != QEvent::Paint || painting_ || !AppTheme::isNightVision()) return false;
        auto* field = qobject_cast<QLineEdit*>(object);
        if (!field || !field->hasFocus() || field->isReadOnly() || field->hasSelectedText()) return false;
        painting_ = true;
        QCoreApplication::sendEvent(field, event);
        painting_ = false;
        const QRect caret = field->inputMethodQuery(Qt::ImCursorRectangle).toRect();
        QPainter painter(field);
        painter.setPen(QPen(field->palette().color(QPalette::Text), 1));
        const int x = caret.center().x();
        painter.drawLine(x, caret.top(), x, caret.bottom());
        return true;
    }

private:
    bool painting_ = false;
};

}  // namespace

QPalette KVThemeStyle::paletteForTheme(int theme)
{
    const ThemeColors c = ColorsForTheme(theme);
    QPalette palette;
    for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        const bool disabled = group == QPalette::Disabled;
        const QColor text = disabled ? c.dimText : c.text;
        palette.setColor(group, QPalette::Window, c.window);
        palette.setColor(group, QPalette::WindowText, text);
        palette.setColor(group, QPalette::Base, c.base);
        palette.setColor(group, QPalette::AlternateBase, c.window);
        palette.setColor(group, QPalette::ToolTipBase, c.button);
        palette.setColor(group, QPalette::ToolTipText, c.text);
        palette.setColor(group, QPalette::PlaceholderText, c.dimText);
        palette.setColor(group, QPalette::Text, text);
        palette.setColor(group, QPalette::Button, c.button);
        palette.setColor(group, QPalette::ButtonText, text);
        palette.setColor(group, QPalette::BrightText, c.highlight);
        palette.setColor(group, QPalette::Highlight, c.highlight);
        palette.setColor(group, QPalette::HighlightedText, c.highlightedText);
        palette.setColor(group, QPalette::Link, c.highlight);
        palette.setColor(group, QPalette::LinkVisited, c.highlight);
        // The style's bevels and shadows: shades of the control colour, never lighter than text.
        palette.setColor(group, QPalette::Light, c.border);
        palette.setColor(group, QPalette::Midlight, c.border);
        palette.setColor(group, QPalette::Mid, c.button);
        palette.setColor(group, QPalette::Dark, c.base);
        palette.setColor(group, QPalette::Shadow, Qt::black);
    }
    return palette;
}

QString KVThemeStyle::styleSheetForTheme(int theme)
{
    const ThemeColors c = ColorsForTheme(theme);
    return QStringLiteral(
               "QDialog { background-color: %1; }\n"
               "QAbstractItemView { background-color: %3; border: 1px solid %7; }\n"
               "QPushButton, QToolButton { background-color: %4; border: 1px solid %7; border-radius: 4px;"
               " padding: 4px 10px; }\n"
               "QPushButton:focus, QToolButton:focus { border: 1px solid %5; }\n"
               "QPushButton:pressed, QToolButton:pressed, QToolButton:checked { background-color: %5; color: %6; }\n"
               "QPushButton:disabled, QToolButton:disabled, QLabel:disabled { color: %8; }\n"
               "QToolBar { border: none; }\n"
               // The file dialog's small tool buttons keep room for their pictures; its splitter and
               // size grip, grey in the base style, take the theme's colours or go.
               "QFileDialog QToolButton { padding: 1px; }\n"
               "QFileDialog QSplitter::handle { background-color: %7; }\n"
               "QFileDialog QSizeGrip { width: 0px; height: 0px; }\n"
               "QComboBox, QSpinBox, QDateTimeEdit { background-color: %4; border: 1px solid %7; border-radius: 4px;"
               " padding: 2px 6px; }\n"
               "QComboBox::drop-down { border: none; }\n"
               "QSlider::groove:horizontal { height: 4px; background-color: %4; border-radius: 2px; }\n"
               "QSlider::sub-page:horizontal { background-color: %5; border-radius: 2px; }\n"
               "QSlider::handle:horizontal { background-color: %5; width: 14px; margin: -5px 0; border-radius: 7px; }\n"
               "QScrollBar { background-color: %1; width: 10px; height: 10px; }\n"
               "QScrollBar::handle { background-color: %4; border-radius: 4px; min-height: 20px; min-width: 20px; }\n"
               "QScrollBar::add-line, QScrollBar::sub-line { width: 0; height: 0; }\n"
               "QMenu { background-color: %4; border: 1px solid %7; }\n"
               "QMenu::item:selected { background-color: %5; color: %6; }\n"
               "QToolTip { background-color: %4; color: %2; border: 1px solid %7; }\n"
               "QHeaderView::section { background-color: %4; color: %2; border: none; }\n"
               "QCheckBox::indicator { border: 1px solid %7; background-color: %3; width: 14px; height: 14px; }\n"
               "QCheckBox::indicator:checked { background-color: %5; }\n")
        .arg(Css(c.window), Css(c.text), Css(c.base), Css(c.button), Css(c.highlight), Css(c.highlightedText),
             Css(c.border), Css(c.dimText));
}

void KVThemeStyle::apply(QApplication& application, int theme)
{
    const QPalette palette = paletteForTheme(theme);
    application.setPalette(palette);
    QToolTip::setPalette(palette);
    application.setStyleSheet(styleSheetForTheme(theme));
}

void KVThemeStyle::install(QApplication& application)
{
    static bool installed = false;
    if (!installed) {
        installed = true;
        QApplication::setAttribute(Qt::AA_DontUseNativeDialogs);
        // Fusion draws every control from the palette; platform styles may bring colours of their own.
        if (QStyle* fusion = QStyleFactory::create(QStringLiteral("Fusion")))
            application.setStyle(new NightCaretStyle(fusion));
        application.installEventFilter(new NightCaretPainter(&application));
        fnd::NotificationCenter::defaultCenter().addObserver(
            &application, AppTheme::kDidChangeNotification, nullptr,
            [&application](const fnd::Notification&) { reloadForThemeChange(application); });
    }
    apply(application, AppTheme::appTheme());
}

void KVThemeStyle::reloadForThemeChange(QApplication& application)
{
    KVTableViewCell::appThemeChanged();
    apply(application, AppTheme::appTheme());
    // Cells that heard of the change before the cache was emptied took the previous theme's
    // colours from it. The kit's own controls took their colours when they were made: every open
    // one takes the new theme's now. A control may delete widgets of its own as it takes the
    // theme (a date picker drops its night overlay): those are passed over.
    const QWidgetList widgets = QApplication::allWidgets();
    const std::vector<QPointer<QWidget>> open(widgets.begin(), widgets.end());
    for (QWidget* widget : open) {
        if (!widget) continue;
        // A text field takes its clear button's picture from the style when the button is made.
        if (auto* field = qobject_cast<QLineEdit*>(widget); field && field->isClearButtonEnabled()) {
            field->setClearButtonEnabled(false);
            field->setClearButtonEnabled(true);
        }
        if (auto* cell = dynamic_cast<KVTableViewCell*>(widget))
            cell->colorize();
        else if (auto* table = dynamic_cast<KVTableView*>(widget))
            table->colorize();
        else if (auto* onOff = dynamic_cast<KVSwitch*>(widget))
            onOff->colorize();
        else if (auto* stack = dynamic_cast<KVNavigationController*>(widget))
            stack->colorize();
        else if (auto* stepper = dynamic_cast<KVStepper*>(widget))
            stepper->colorize();
        else if (auto* picker = dynamic_cast<KVDatePicker*>(widget))
            picker->colorize();
    }
}

bool KVThemeStyle::isNightVisionColor(const QColor& color)
{
    const QColor rgb = color.toRgb();
    return rgb.green() == 0 && rgb.blue() == 0;
}

QString KVThemeStyle::cssColor(const QColor& color)
{
    return QStringLiteral("rgba(%1,%2,%3,%4)").arg(color.red()).arg(color.green()).arg(color.blue()).arg(color.alpha());
}

}  // namespace kit
