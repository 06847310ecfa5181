#include "ObjectListViewController.h"

#include "AppTheme.h"
#include "ChartViewController.h"
#include "CSkyChart.h"
#include "InfoScreens.h"
#include "KVTableViewCell.h"
#include "ListMgr.h"
#include "ObjectList.h"
#include "SkyObjectResultDelegate.h"
#include "SkyObjectResultsModel.h"
#include "Utility.h"

#include <QAction>
#include <QBoxLayout>
#include <QLabel>
#include <QListView>
#include <QListWidget>

#include <map>

namespace info {

namespace {

app::ChartViewController* Controller() { return app::ChartViewController::currentController(); }

}  // namespace

ObjectListViewController::ObjectListViewController(std::shared_ptr<ObjectList> objectList, QWidget* parent)
    : KVViewController(parent),
      objectListObj_(std::move(objectList)),
      headerCellDetails_(new QLabel(this)),
      mainTable_(new QListView(this)),
      sectionIndex_(new QListWidget(this)),
      model_(new SkyObjectResultsModel(this))
{
    setObjectName("ObjectListViewController");
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    headerCellDetails_->setObjectName("headerCellDetails");
    headerCellDetails_->setContentsMargins(16, 10, 16, 10);
    headerCellDetails_->setAutoFillBackground(true);
    layout->addWidget(headerCellDetails_);
    mainTable_->setObjectName("mainTable");
    SkyObjectResultDelegate::setUpListView(mainTable_, model_);
    model_->setAccessory(SkyObjectResultDelegate::kDisclosure);
    connect(mainTable_, &QListView::clicked, this,
            [this](const QModelIndex& index) { tableView_didSelectRowAtIndexPath(index.row()); });
    connect(mainTable_, &QListView::activated, this,
            [this](const QModelIndex& index) { tableView_didSelectRowAtIndexPath(index.row()); });
    // The index letters at the table's right edge; a letter scrolls to its first row.
    auto* tableRow = new QHBoxLayout;
    tableRow->setSpacing(0);
    tableRow->addWidget(mainTable_, 1);
    sectionIndex_->setObjectName("sectionIndex");
    sectionIndex_->setFixedWidth(28);
    sectionIndex_->setFrameShape(QFrame::NoFrame);
    sectionIndex_->hide();
    connect(sectionIndex_, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) {
        const int section = sectionIndex_->row(item);
        if (section >= 0 && section < int(names_.size()) && !names_[size_t(section)].empty())
            mainTable_->scrollTo(model_->index(names_[size_t(section)].front()), QAbstractItemView::PositionAtTop);
    });
    tableRow->addWidget(sectionIndex_);
    layout->addLayout(tableRow, 1);
    setWindowTitle(objectListObj_ ? QString::fromStdString(objectListObj_->title()) : QString());
}

ObjectListViewController::~ObjectListViewController() { model_->setObjectIDs(nullptr, 0); }

void ObjectListViewController::setNeedsDone(bool on)
{
    needsDone_ = on;
    if (on && !doneAction_) doneAction_ = AddDoneAction(this, [this] { doneTouched(); });
}

void ObjectListViewController::emptySkyObjectIDs()
{
    model_->setObjectIDs(nullptr, 0);
    skyObjectIDs_.clear();
    skyObjectIDs_.shrink_to_fit();
}

void ObjectListViewController::loadAndFilterObjects()
{
    emptySkyObjectIDs();
    if (!objectListObj_ || !objectListObj_->list() || objectListObj_->count() <= 0) return;
    const SkyObjectID* ids = objectListObj_->list();
    const int count = objectListObj_->count();
    if (!tonightOnly_) {
        skyObjectIDs_.assign(ids, ids + count);
        return;
    }
    app::ChartViewController* controller = Controller();
    CSkyChart* chart = controller ? controller->pSkyChart() : nullptr;
    if (!chart) return;
    for (int i = 0; i < count; ++i)
        if (chart->isObjectObservable(&ids[i], 0)) skyObjectIDs_.push_back(ids[i]);
}

void ObjectListViewController::wantsTonightOnly(bool on)
{
    tonightOnly_ = on;
    refreshObjects();
    setHeaderStateLabel();
}

void ObjectListViewController::sortObjects()
{
    app::ChartViewController* controller = Controller();
    CSkyChart* chart = controller ? controller->pSkyChart() : nullptr;
    if (!chart || !objectListObj_) return;
    int type = objectListObj_->sortType();
    if (type == 0) {
        // "Default Order" shows the list's own default sort; a list whose default is 0 keeps its order.
        if (std::shared_ptr<ObjectList> fresh = ListMgr::getList(objectListObj_->title())) objectListObj_ = fresh;
        type = ListMgr::defaultSortTypeForList(objectListObj_->title());
        objectListObj_->setSortType(type);
    }
    if (!skyObjectIDs_.empty())
        CSkyChart::sortSkyObjectIDArray(chart, skyObjectIDs_.data(), int(skyObjectIDs_.size()), type);
}

void ObjectListViewController::indexIfNeeded()
{
    indexed_ = false;
    keys_.clear();
    names_.clear();
    if (objectListObj_ && objectListObj_->sortType() == 1 && int(skyObjectIDs_.size()) >= kIndexMinimumCount) {
        std::map<QString, std::vector<int>> byLetter;
        const int style = objectListObj_->showCommonName() ? 2 : 1;
        for (size_t i = 0; i < skyObjectIDs_.size(); ++i) {
            const QString name = QString::fromStdString(kit::Utility::nameForObject_style(skyObjectIDs_[i], style));
            byLetter[name.left(1)].push_back(int(i));
        }
        for (auto& [letter, rows] : byLetter) {
            keys_ << letter;
            names_.push_back(std::move(rows));
        }
        indexed_ = true;
    }
    sectionIndex_->clear();
    sectionIndex_->addItems(keys_);
    sectionIndex_->setVisible(indexed_);
    // The index takes the right edge: no disclosure marks then.
    model_->setAccessory(indexed_ ? SkyObjectResultDelegate::kNoAccessory : SkyObjectResultDelegate::kDisclosure);
}

void ObjectListViewController::refreshObjects()
{
    loadAndFilterObjects();
    sortObjects();
    indexIfNeeded();
    model_->setObjectIDs(skyObjectIDs_.data(), int(skyObjectIDs_.size()));
}

void ObjectListViewController::sortBy(int sortType)
{
    if (objectListObj_ && objectListObj_->sortType() != sortType) objectListObj_->setSortType(sortType);
    refreshObjects();
    setHeaderStateLabel();
}

void ObjectListViewController::setHeaderStateLabel()
{
    const int type = objectListObj_ ? objectListObj_->sortType() : 0;
    QString state = type == 0
                        ? tr("Default Sort")
                        : tr("Sorted by %1").arg(QString::fromStdString(ListMgr::localizedStringForSortType(type)));
    if (tonightOnly_) state += ", " + tr("Visible Tonight");
    app::ChartViewController* controller = Controller();
    if (objectListObj_ && controller && controller->isListHighlighted(objectListObj_->title()))
        state += ", " + tr("Highlighted");
    headerCellDetails_->setText(QString("(%1)").arg(state));
    QPalette palette = headerCellDetails_->palette();
    palette.setColor(QPalette::Window, kit::KVTableViewCell::backgroundColor());
    palette.setColor(QPalette::WindowText, kit::AppTheme::themeHighlightColor());
    headerCellDetails_->setPalette(palette);
}

void ObjectListViewController::tableView_didSelectRowAtIndexPath(int row)
{
    if (row < 0 || row >= int(skyObjectIDs_.size())) return;
    // The information screen selects the object on the chart and tells the chart screen.
    PushObjectInfo(this, skyObjectIDs_[size_t(row)], nullptr, false);
}

void ObjectListViewController::doneTouched() { DismissScreen(this); }

void ObjectListViewController::showEvent(QShowEvent* event)
{
    KVViewController::showEvent(event);
    if (objectListObj_) setWindowTitle(QString::fromStdString(objectListObj_->title()));
    ShowBarAction(this, doneAction_, true);
    refreshObjects();
    setHeaderStateLabel();
}

void ObjectListViewController::hideEvent(QHideEvent* event)
{
    // The copied objects live only while the screen shows.
    emptySkyObjectIDs();
    ShowBarAction(this, doneAction_, false);
    KVViewController::hideEvent(event);
}

}  // namespace info
