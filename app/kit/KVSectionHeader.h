// A fixed section header: a 320 x 36 strip with a bold 17-point title 20 points in, coloured by
// the theme it was made in (it does not follow later theme changes).
#pragma once

#include <QWidget>

class QLabel;

namespace kit {

class KVSectionHeader : public QWidget {
public:
    explicit KVSectionHeader(const QString& title = {}, QWidget* parent = nullptr);
    QLabel* textLabel() const { return textLabel_; }
    // The title colour of a theme.
    static QColor textColorForTheme(int theme);

private:
    QLabel* textLabel_;
};

}  // namespace kit
