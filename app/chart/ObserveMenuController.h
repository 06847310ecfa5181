// The Observe menu: eleven rows of observing tools, each opening its screen from the screen
// directory; rows whose screen is not available yet are disabled with a tooltip saying so.
#pragma once

#include <QImage>
#include <QWidget>

#include <functional>

class QListView;

namespace app {

class ObserveMenuController : public QWidget {
public:
    static constexpr int kRowCount = 11;

    explicit ObserveMenuController(QWidget* parent = nullptr);

    QListView* mainTable() const { return mainTable_; }
    QString labelForRow(int row) const;
    // The named image of rows 0 to 9; empty for row 10 (a system symbol) and any other row.
    QString imageNameForRow(int row) const;
    // Rows 0 to 9: the named image, tinted in night vision, at 24 x 24; row 10 its symbol, in
    // its own colours by day and tinted in night vision.
    QImage imageForRow(int row) const;
    // The directory key of the row's screen.
    static const char* screenKeyForRow(int row);
    // The close button: the presenter closes the menu.
    std::function<void()> onClose;

private:
    QListView* mainTable_;
};

}  // namespace app
