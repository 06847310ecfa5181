/*
 * Describes the kit's table rows and steppers to assistive technology and gives keyboard users a
 * click on Enter and a focus ring. After install(), Qt asks KitFactory for an interface to an
 * object, and the wrapper it gets reads the widget's current state at each query, so there is no
 * copy to keep in step. The key and ring helpers are stateless and do not depend on install().
 */
#include "KitAccessibility.h"

#include "AppTheme.h"
#include "KVStepper.h"
#include "KVTableViewCell.h"

#include <QAbstractButton>
#include <QAccessibleWidget>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QTextDocumentFragment>

namespace kit {

namespace {

// A table row: a list item named by its title, described by its detail, unless the screen named
// it itself.
class CellAccessible : public QAccessibleWidget {
public:
    explicit CellAccessible(KVTableViewCell* cell) : QAccessibleWidget(cell, QAccessible::ListItem) {}

    QString text(QAccessible::Text kind) const override
    {
        // The cast holds because the constructor accepts nothing but a KVTableViewCell.
        const auto* cell = static_cast<const KVTableViewCell*>(widget());
        const QString own = QAccessibleWidget::text(kind);
        if (!own.isEmpty()) return own;
        if (kind == QAccessible::Name) return KitAccessibility::readableText(cell->textLabel());
        if (kind == QAccessible::Description) return KitAccessibility::readableText(cell->detailTextLabel());
        return own;
    }
};

// A stepper: a spin box whose value assistive technology reads and sets.
class StepperAccessible : public QAccessibleWidget, public QAccessibleValueInterface {
public:
    explicit StepperAccessible(KVStepper* stepper) : QAccessibleWidget(stepper, QAccessible::SpinBox) {}

    void* interface_cast(QAccessible::InterfaceType type) override
    {
        // The cast matters: the value interface is the second base, at another address than the
        // first, and the void pointer would lose that difference.
        if (type == QAccessible::ValueInterface) return static_cast<QAccessibleValueInterface*>(this);
        return QAccessibleWidget::interface_cast(type);
    }
    QString text(QAccessible::Text kind) const override
    {
        if (kind == QAccessible::Value) return QString::number(stepper()->value());
        return QAccessibleWidget::text(kind);
    }
    QVariant currentValue() const override { return stepper()->value(); }
    // A value that cannot be converted to a number arrives as 0.
    void setCurrentValue(const QVariant& value) override { stepper()->setValue(value.toDouble()); }
    QVariant maximumValue() const override { return stepper()->maximumValue(); }
    QVariant minimumValue() const override { return stepper()->minimumValue(); }
    QVariant minimumStepSize() const override { return stepper()->stepValue(); }

private:
    KVStepper* stepper() const { return static_cast<KVStepper*>(widget()); }
};

// Null tells Qt that this factory has no answer, so it goes on to its other ones. Qt takes
// ownership of an interface returned here.
QAccessibleInterface* KitFactory(const QString& /*className*/, QObject* object)
{
    if (!object || !object->isWidgetType()) return nullptr;
    if (auto* cell = dynamic_cast<KVTableViewCell*>(object)) return new CellAccessible(cell);
    if (auto* stepper = dynamic_cast<KVStepper*>(object)) return new StepperAccessible(stepper);
    return nullptr;
}

}  // namespace

QString KitAccessibility::readableText(const QLabel* label)
{
    // isHidden looks at the label's own state, so a label inside a hidden parent can still give
    // its text.
    if (!label || label->isHidden()) return {};
    const QString text = label->text();
    // "<b>Or</b>ion" is read as "Orion", while text without markup is returned unchanged.
    return Qt::mightBeRichText(text) ? QTextDocumentFragment::fromHtml(text).toPlainText() : text;
}

void KitAccessibility::install()
{
    // A static's initializer runs once, even with several threads, so every control may call
    // install().
    static const bool installed = [] {
        QAccessible::installFactory(KitFactory);
        return true;
    }();
    (void)installed;
}

bool KitAccessibility::clickOnEnter(QAbstractButton& button, QKeyEvent& event)
{
    if (event.key() != Qt::Key_Return && event.key() != Qt::Key_Enter) return false;
    // A key held down clicks once, not at each repeat. On false the event is left untouched for
    // the caller to handle.
    if (event.isAutoRepeat() || !button.isEnabled()) return false;
    button.click();
    event.accept();
    return true;
}

bool KitAccessibility::showsFocusRing(const QWidget& widget)
{
    // Qt sets this window attribute when the keyboard moves the focus, so focus gained by a mouse
    // click shows no ring.
    return widget.hasFocus() && widget.window()->testAttribute(Qt::WA_KeyboardFocusChange);
}

void KitAccessibility::drawFocusRing(QPainter& painter, const QRectF& rect, double radius)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    // The 2 wide pen is centred on the path, so an inset of 1 puts its outer edge on the
    // rectangle. The radius shrinks by the same 1 to keep the corners parallel, 8 becoming 7, and
    // is held at 0 for square corners.
    const QRectF ring = rect.adjusted(1, 1, -1, -1);
    path.addRoundedRect(ring, std::max(0.0, radius - 1), std::max(0.0, radius - 1));
    painter.strokePath(path, QPen(AppTheme::themeHighlightColor(), 2));
    painter.restore();
}

void KitAccessibility::paintFocusRingIfFocused(QWidget& widget, double radius)
{
    if (!showsFocusRing(widget)) return;
    QPainter painter(&widget);
    drawFocusRing(painter, QRectF(widget.rect()), radius);
}

}  // namespace kit
