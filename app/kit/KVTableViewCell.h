// The base of every table cell: a row widget with an image, a text and a detail label in its
// content view and an optional accessory at its right end, coloured by the theme and by night
// vision (and again on every theme change). The cell colours come from a process-wide cache that
// the application empties after a theme change (appThemeChanged). Static tables hold such cells
// as row widgets of a KVTableView; large tables paint their rows with KVTableViewCellDelegate,
// which uses the same colours.
#pragma once

#include "KVThemeColors.h"

#include <QColor>
#include <QSize>
#include <QWidget>

#include <memory>

class QLabel;
class QTableView;

namespace kit {

class SectionTitleTableViewCell;

class KVTableViewCell : public QWidget, public KVThemeColorsDelegate {
public:
    // Default: text on the left; Value1: text left, detail right; Value2: small blue-ish text
    // left of the detail; Subtitle: detail below the text.
    enum class CellStyle { Default = 0, Value1 = 1, Value2 = 2, Subtitle = 3 };
    // The phone toolkit's accessory numbers.
    enum AccessoryType : int {
        kAccessoryNone = 0,
        kDisclosureIndicator = 1,
        kDetailDisclosureButton = 2,
        kCheckmark = 3,
        kDetailButton = 4
    };
    enum class SelectionStyle { None = 0, Blue = 1, Gray = 2, Default = 3 };

    static constexpr int kControlSize = 28;
    static constexpr int kRowHeight = 44;
    // Text sizes in device-independent pixels (the detail is smaller than the text).
    static constexpr int kTextPixelSize = 15;
    static constexpr int kDetailPixelSize = 13;

    explicit KVTableViewCell(CellStyle style = CellStyle::Default, QWidget* parent = nullptr);
    ~KVTableViewCell() override;

    // Class colours (the first three cached until appThemeChanged).
    static int controlSize() { return kControlSize; }
    static QColor backgroundColor();
    static QColor textColor();
    static QColor detailTextColor();
    static QColor selectedBackgroundColor();
    // The fill of a selected (pressed) row in night vision: a dim red under the usual red text.
    static QColor nightSelectedBackgroundColor();
    static void appThemeChanged();
    // A section title row carrying the text (a new cell; rows of a static table are not reused).
    static SectionTitleTableViewCell* titleCellWithLabel_forTableView(const QString& text, QTableView* table);

    CellStyle style() const { return style_; }
    QWidget* contentView() const { return contentView_; }
    QLabel* textLabel() const { return textLabel_; }
    QLabel* detailTextLabel() const { return detailTextLabel_; }
    QLabel* imageView() const { return imageView_; }
    QWidget* selectedBackgroundView() const { return selectedBackgroundView_; }

    // The accessory widget (owned); setting one replaces (and deletes) the previous one.
    QWidget* accessoryView() const { return accessoryView_; }
    void setAccessoryView(QWidget* view);
    int accessoryType() const { return accessoryType_; }
    // Disclosure indicator and checkmark show the application's images (red in night vision);
    // the other types keep the plain accessory (no image view).
    virtual void setAccessoryType(int type);

    int indentationLevel() const { return indentationLevel_; }
    virtual void setIndentationLevel(int level);
    double indentationWidth() const { return indentationWidth_; }
    void setIndentationWidth(double width);
    // The separator's left inset (points).
    double separatorInsetLeft() const { return separatorInsetLeft_; }
    void setSeparatorInsetLeft(double inset) { separatorInsetLeft_ = inset; }
    SelectionStyle selectionStyle() const { return selectionStyle_; }
    void setSelectionStyle(SelectionStyle style) { selectionStyle_ = style; }
    bool isSelected() const { return selected_; }
    virtual void setSelected(bool selected);
    bool isEditing() const { return editing_; }
    // Editing always animates (the reorder grip's colour follows the theme).
    virtual void setEditing_animated(bool editing, bool animated);
    bool editingAnimated() const { return editingAnimated_; }

    // Spreads the flag over the cell's controls: to the accessory when there is one (when it
    // can be enabled), otherwise to every direct child of the content view. Hides
    // QWidget::setEnabled for callers holding a cell.
    virtual void setEnabled(bool enabled);

    // Re-applies the theme colours.
    void colorize();
    KVThemeColors* colors() override { return colors_.get(); }
    void applyNightVisionColors(KVThemeColors& colors) override;
    void applyStandardColors(KVThemeColors& colors) override;
    bool setBackgroundColor(const QColor& color) override;
    QColor cellBackgroundColor() const { return background_; }

    QSize sizeHint() const override;

protected:
    // Places image, labels and accessory in the cell's rectangle; subclasses move their own
    // parts after calling it.
    virtual void layoutSubviews();
    void resizeEvent(QResizeEvent* event) override;
    // Lays the labels out again when a label's text changes its size.
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    // A row that takes the keyboard focus (one its table lets the user pick) is picked with
    // Space, Return or Enter.
    void keyPressEvent(QKeyEvent* event) override;
    // The row's controls that have no name of their own (a switch, a stepper, a slider) take the
    // row's title as theirs, which is what assistive technology reads for them.
    void showEvent(QShowEvent* event) override;
    // The x where the labels start (after the indentation and the image).
    double contentLeft() const;

private:
    void recolorAccessory();

    CellStyle style_;
    // The title's and the value's widths the last layout made room for.
    QSize laidOutNeeds_;
    QWidget* contentView_;
    QLabel* textLabel_;
    QLabel* detailTextLabel_;
    QLabel* imageView_;
    QWidget* selectedBackgroundView_;
    QWidget* accessoryView_ = nullptr;
    int accessoryType_ = kAccessoryNone;
    int indentationLevel_ = 0;
    double indentationWidth_ = kControlSize;
    double separatorInsetLeft_ = 16;
    SelectionStyle selectionStyle_ = SelectionStyle::Default;
    bool selected_ = false;
    bool editing_ = false;
    bool editingAnimated_ = false;
    QColor background_;
    std::unique_ptr<KVThemeColors> colors_;
};

}  // namespace kit
