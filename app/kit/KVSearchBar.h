// A search bar in the kit's look: a rounded search field (1-point border, radius 10) with an
// optional row of scope buttons below it, on the view background colour. It takes the theme
// when made; list screens call colorize again on the bars of their search controllers after a
// theme change. colorize works on any bar-like widget: a bar without a text field inside only
// gets the bar colours.
#pragma once

#include <QColor>
#include <QLineEdit>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <vector>

class QAbstractButton;

namespace kit {

class KVSearchBar : public QWidget {
public:
    explicit KVSearchBar(QWidget* parent = nullptr);

    static void colorize(QWidget* searchBar);

    QLineEdit* searchTextField() const { return field_; }
    QString text() const { return field_->text(); }
    void setText(const QString& text) { field_->setText(text); }
    void setPlaceholder(const QString& text) { field_->setPlaceholderText(text); }
    // The scope buttons (none by default); the first is selected when they are set.
    void setScopeButtonTitles(const QStringList& titles);
    QStringList scopeButtonTitles() const;
    int selectedScopeButtonIndex() const { return selectedScope_; }
    void setSelectedScopeButtonIndex(int index);
    void setTextChangedHandler(std::function<void(const QString&)> handler) { textChanged_ = std::move(handler); }
    void setScopeChangedHandler(std::function<void(int)> handler) { scopeChanged_ = std::move(handler); }

    const QColor& barTintColor() const { return barTint_; }
    const QColor& tintColor() const { return tint_; }
    const QColor& scopeTitleColor(bool selected) const { return selected ? scopeSelected_ : scopeNormal_; }

private:
    void paintScopeButtons();

    QLineEdit* field_;
    QWidget* scopeBar_;
    std::vector<QAbstractButton*> scopeButtons_;
    int selectedScope_ = -1;
    QColor barTint_;
    QColor tint_;
    QColor scopeNormal_ = Qt::white;
    QColor scopeSelected_ = Qt::black;
    std::function<void(const QString&)> textChanged_;
    std::function<void(int)> scopeChanged_;
};

}  // namespace kit
