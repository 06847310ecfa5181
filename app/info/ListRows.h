// What the observing-list screens' row lists share: the small pictures of their rows (a list, a
// highlighted list drawn over a filled disc, a folder; light grey, or dim red in night vision),
// the look and picking of a row list, and the profile's data listener that hands its calls to a
// screen while the screen exists.
#pragma once

#include <PFObjectUpdateListener.h>

#include <QAbstractListModel>
#include <QColor>
#include <QImage>
#include <QModelIndex>
#include <QPointer>

#include <functional>
#include <memory>

class QAbstractItemView;

namespace app {
class ChartModel;
class ObservingList;
}  // namespace app
namespace fnd {
struct Error;
}

namespace info {

// What follows a list's removal: the chart's highlight of the list goes with it; a failure with
// an error is shown ("Could Not Delete <title>"); a cancelled confirmation changes nothing.
void AnswerListRemoval(app::ChartModel& model, const std::shared_ptr<app::ObservingList>& list, bool removed,
                       const fnd::Error* error);

// The count in the language's plural form of the texts, "%@" standing for the number.
QString CountedText(long long count, const char* singular, const char* plural);

// The row list of a screen that keeps its rows itself: a reset after a rebuild, one row removed.
class ScreenRows : public QAbstractListModel {
public:
    using QAbstractListModel::QAbstractListModel;
    void reload()
    {
        beginResetModel();
        endResetModel();
    }
    void removed(int row)
    {
        beginRemoveRows({}, row, row);
        endRemoveRows();
    }
};

// The table background, no frame, and picked called for a row clicked or activated.
void SetUpRowList(QAbstractItemView* view, std::function<void(const QModelIndex&)> picked);

template <class Screen>
class ScreenDataListener : public app::PFObjectUpdateListener {
public:
    explicit ScreenDataListener(Screen* screen) : screen_(screen) {}
    void dataUpdatedWithEventKey(const std::string& key) override
    {
        if (screen_) screen_->dataUpdatedWithEventKey(key);
    }

private:
    QPointer<Screen> screen_;
};

class ListIcons {
public:
    ListIcons() = delete;
    static constexpr int kSide = 28;
    // (0.8, 0.8, 0.8), or (0.8, 0, 0) in night vision.
    static QColor tint();
    static QImage list(bool highlighted);
    static QImage folder();
};

}  // namespace info
