#include "ObservingListViewController.h"

#include "AppTheme.h"
#include "ChartViewController.h"
#include "CSkyChart.h"
#include "InfoScreens.h"
#include "KVSwitch.h"
#include "KVTableViewCell.h"
#include "ObservingList.h"
#include "SkyObjectDictionary.h"
#include "SkyObjectResultDelegate.h"
#include "SkyObjectResultsModel.h"
#include "Utility.h"

#include <QAbstractListModel>
#include <QAction>
#include <QBoxLayout>
#include <QLabel>
#include <QListView>
#include <QMenu>

#include <cmath>

namespace info {

namespace {

app::ChartViewController* Controller() { return app::ChartViewController::currentController(); }
CSkyChart* Chart()
{
    app::ChartViewController* controller = Controller();
    return controller ? controller->pSkyChart() : nullptr;
}

// The stored "ra" or "dec" of an entry (a number or a text read as a number, radians); none when
// missing or empty.
std::optional<double> StoredAngle(const nlohmann::json& dict, const char* key)
{
    const auto it = dict.find(key);
    if (it == dict.end()) return std::nullopt;
    if (it->is_number()) return it->get<double>();
    if (!it->is_string() || it->get<std::string>().empty()) return std::nullopt;
    char* end = nullptr;
    const std::string text = it->get<std::string>();
    const double value = std::strtod(text.c_str(), &end);
    return end != text.c_str() && std::isfinite(value) ? std::optional<double>(value) : std::nullopt;
}

QString EmptyListInstructions()
{
    return QObject::tr(
        "To add an object to an observing list:\n\n1) Select that object.\n2) Go to the Object "
        "Information screen.\n3) Add it to a list.\n\n\nAlternatively, you can quickly add an object "
        "to this list by tapping on the \"Add Object\" button below to search.");
}

QString FilterText(int filterType)
{
    switch (filterType) {
    case 1: return QObject::tr("Showing objects observed in this list only");
    case 2: return QObject::tr("Objects not observed in this list");
    case 3: return QObject::tr("Objects not observed in any list");
    default: return QObject::tr("Showing all objects in this list");
    }
}

}  // namespace

// The rows, computed when the entries are read: texts, dimming, icon and accessory.
class ObservingListViewController::Rows : public QAbstractListModel {
public:
    struct Row {
        QString name, detail;
        QImage icon;
        QColor colour;  // none: the theme's
        bool aboveHorizon = true;
        int accessory = SkyObjectResultDelegate::kDisclosure;
    };
    explicit Rows(QObject* parent) : QAbstractListModel(parent) {}
    void reset(std::vector<Row> rows)
    {
        beginResetModel();
        rows_ = std::move(rows);
        endResetModel();
    }
    int rowCount(const QModelIndex& parent = QModelIndex()) const override
    {
        return parent.isValid() ? 0 : int(rows_.size());
    }
    QVariant data(const QModelIndex& index, int role) const override
    {
        if (!index.isValid() || index.row() >= int(rows_.size())) return {};
        const Row& r = rows_[size_t(index.row())];
        switch (role) {
        case Qt::DisplayRole: return r.name;
        case SkyObjectResultsModel::kDetailRole: return r.detail;
        case SkyObjectResultsModel::kAboveHorizonRole: return r.aboveHorizon;
        case SkyObjectResultsModel::kIconRole: return r.icon;
        case SkyObjectResultDelegate::kAccessoryRole: return r.accessory;
        case SkyObjectResultDelegate::kTextColorRole: return r.colour.isValid() ? QVariant(r.colour) : QVariant();
        default: return {};
        }
    }

private:
    std::vector<Row> rows_;
};

ObservingListViewController::ObservingListViewController(QWidget* parent)
    : KVViewController(parent),
      observingListNameLabel_(new QLabel(this)),
      descriptionNotesLabel_(new QLabel(this)),
      highlightObjectsSwitch_(new kit::KVSwitch(this)),
      filterTypeLabel_(new QLabel(this)),
      emptyFooterView_(new QLabel(this)),
      mainTable_(new QListView(this)),
      rows_(new Rows(this))
{
    setObjectName("ObservingListViewController");
    setWindowTitle(tr("Observing List"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto* header = new QWidget(this);
    header->setObjectName("genericHeaderView");
    auto* headerLayout = new QVBoxLayout(header);
    headerLayout->setContentsMargins(16, 12, 16, 8);
    observingListNameLabel_->setObjectName("observingListNameLabel");
    QFont nameFont = observingListNameLabel_->font();
    nameFont.setBold(true);
    nameFont.setPixelSize(kit::KVTableViewCell::kTextPixelSize + 2);
    observingListNameLabel_->setFont(nameFont);
    headerLayout->addWidget(observingListNameLabel_);
    descriptionNotesLabel_->setObjectName("observingListDescriptionTV");
    descriptionNotesLabel_->setWordWrap(true);
    headerLayout->addWidget(descriptionNotesLabel_);
    auto* switchRow = new QHBoxLayout;
    auto* switchLabel = new QLabel(tr("Highlight Objects In SkyChart"), header);
    switchLabel->setObjectName("highlightObjectsSwitchLabel");
    highlightObjectsSwitch_->setObjectName("highlightObjectsSwitch");
    switchRow->addWidget(switchLabel, 1);
    switchRow->addWidget(highlightObjectsSwitch_);
    headerLayout->addLayout(switchRow);
    auto* hint = new QLabel(tr("(Tap and Hold an Object For More Options)"), header);
    hint->setObjectName("tapAndHoldDescriptionLabel");
    headerLayout->addWidget(hint);
    filterTypeLabel_->setObjectName("filterTypeLabel");
    headerLayout->addWidget(filterTypeLabel_);
    layout->addWidget(header);
    connect(highlightObjectsSwitch_, &QAbstractButton::clicked, this, [this](bool on) { highlightSwitchChanged(on); });

    mainTable_->setObjectName("mainTable");
    SkyObjectResultDelegate::setUpListView(mainTable_, rows_);
    mainTable_->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(mainTable_, &QListView::clicked, this,
            [this](const QModelIndex& index) { tableView_didSelectRowAtIndexPath(index.row()); });
    connect(mainTable_, &QListView::activated, this,
            [this](const QModelIndex& index) { tableView_didSelectRowAtIndexPath(index.row()); });
    connect(mainTable_, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        const QModelIndex index = mainTable_->indexAt(at);
        if (QMenu* menu = index.isValid() ? rowMenu(index.row()) : nullptr) {
            menu->setAttribute(Qt::WA_DeleteOnClose);
            menu->popup(mainTable_->viewport()->mapToGlobal(at));
        }
    });
    layout->addWidget(mainTable_, 1);

    emptyFooterView_->setObjectName("emptyFooterView");
    emptyFooterView_->setWordWrap(true);
    emptyFooterView_->setMargin(24);
    emptyFooterView_->hide();
    layout->addWidget(emptyFooterView_, 1);
}

ObservingListViewController::~ObservingListViewController() = default;

void ObservingListViewController::setObservingList(std::shared_ptr<app::ObservingList> list)
{
    observingList_ = std::move(list);
    if (isVisible()) refreshObjects();
}

void ObservingListViewController::setNeedsDone(bool on)
{
    needsDone_ = on;
    if (on && !doneAction_) doneAction_ = AddDoneAction(this, [this] { doneTouched(); });
}

void ObservingListViewController::refreshObjects()
{
    sortedSkyObjects_ = observingList_ ? observingList_->sortedAndFilteredObjects() : app::ObservingListBase::Entries{};
    const app::ZNPFObjectClass::List observations =
        observingList_ ? observingList_->getObservations() : app::ZNPFObjectClass::List{};
    CSkyChart* chart = Chart();
    const SkyObjectID* selected = chart ? &chart->selectedObjectID() : nullptr;
    std::vector<Rows::Row> rows;
    rows.reserve(sortedSkyObjects_.size());
    for (const app::SkyObjectDictionary::Ptr& entry : sortedSkyObjects_) {
        Rows::Row row;
        const bool observed =
            entry && app::ObservingListBase::findObservationFor_inObservations(entry.get(), observations);
        row.accessory = observed ? SkyObjectResultDelegate::kCheckmark : SkyObjectResultDelegate::kDisclosure;
        SkyObjectID id{};
        bool written = false;
        const bool valid = entry && (entry->isValid() || entry->revalidateFull(&written)) && entry->getSkyObjectID(&id);
        if (valid) {
            row.name = QString::fromStdString(kit::Utility::nameForObject_style(id, 1));
            if (chart) {
                char summary[256] = {};
                row.aboveHorizon = chart->getObjectSummaryForID(&id, summary, sizeof summary, false, true, false) == 1;
                row.detail = QString::fromUtf8(summary).section('\n', 0, 0);
                row.icon = SkyObjectResultsModel::iconFor(chart, &id);
            }
            if (selected && id.file == selected->file && id.region == selected->region && id.index == selected->index &&
                id.catalogNumber == selected->catalogNumber)
                row.accessory = row.aboveHorizon ? SkyObjectResultDelegate::kSelectedVisible
                                                 : SkyObjectResultDelegate::kSelectedNotVisible;
        } else if (entry) {
            row.name = tr("[Unrecognized] %1").arg(QString::fromStdString(entry->getNameForInvalidObject()));
            row.colour = kit::AppTheme::isNightVision() ? kit::AppTheme::defaultTintColor() : QColor(255, 165, 0);
            const std::optional<double> ra = StoredAngle(entry->parseDict(), "ra");
            const std::optional<double> dec = StoredAngle(entry->parseDict(), "dec");
            if (ra && dec && chart) {
                char raText[256] = {}, decText[256] = {};
                chart->formatRA(raText, sizeof raText, *ra);
                chart->formatDec(decText, sizeof decText, *dec);
                row.detail = tr("RA: %1;   Dec: %2").arg(QString::fromUtf8(raText), QString::fromUtf8(decText));
            } else {
                row.detail = tr("RA/Dec unknown");
            }
        }
        rows.push_back(std::move(row));
    }
    rows_->reset(std::move(rows));

    const std::string title = observingList_ ? observingList_->title() : std::string();
    observingListNameLabel_->setText(QString::fromStdString(title).toUpper());
    const std::string notes = observingList_ ? observingList_->listDescription() : std::string();
    descriptionNotesLabel_->setText(QString::fromStdString(notes));
    descriptionNotesLabel_->setVisible(!notes.empty());
    const int filter = observingList_ ? observingList_->filterType() : 0;
    filterTypeLabel_->setText(QString("( %1 )").arg(FilterText(filter)));
    QPalette palette = filterTypeLabel_->palette();
    palette.setColor(QPalette::WindowText, kit::AppTheme::themeHighlightColor());
    filterTypeLabel_->setPalette(palette);
    // An empty list shows how to fill it; an empty result of a filter shows a blank space.
    const bool empty = sortedSkyObjects_.empty();
    mainTable_->setVisible(!empty);
    emptyFooterView_->setVisible(empty);
    emptyFooterView_->setText(filter == 0 ? EmptyListInstructions() : QString());
    updateHighlightSwitchState();
}

void ObservingListViewController::updateHighlightSwitchState()
{
    app::ChartViewController* controller = Controller();
    highlightObjectsSwitch_->setOn(observingList_ && controller &&
                                   controller->isListHighlighted(observingList_->listName()));
}

void ObservingListViewController::highlightSwitchChanged(bool on)
{
    app::ChartViewController* controller = Controller();
    if (!controller || !observingList_) return;
    controller->highlightList(on ? observingList_->listName() : std::string());
    updateHighlightSwitchState();
}

bool ObservingListViewController::entryID(int row, SkyObjectID* id) const
{
    if (row < 0 || row >= int(sortedSkyObjects_.size())) return false;
    const app::SkyObjectDictionary::Ptr& entry = sortedSkyObjects_[size_t(row)];
    return entry && entry->isValid() && entry->getSkyObjectID(id);
}

void ObservingListViewController::tableView_didSelectRowAtIndexPath(int row)
{
    if (row < 0 || row >= int(sortedSkyObjects_.size())) return;
    mainTable_->clearSelection();
    SkyObjectID id{};
    if (!entryID(row, &id)) {
        kit::Utility::showUnrecognizedAlert();
        return;
    }
    showInfoForObjectAtIndexPath(row);
}

void ObservingListViewController::selectObjectForIndexPath(int row)
{
    SkyObjectID id{};
    app::ChartViewController* controller = Controller();
    if (!entryID(row, &id) || !controller || !controller->pSkyChart()) return;
    controller->pSkyChart()->setSelectedObject(&id);
    controller->updateSelectedObject();
}

void ObservingListViewController::showInfoForObjectAtIndexPath(int row)
{
    SkyObjectID id{};
    if (!entryID(row, &id)) return;
    // The information screen selects the object on the chart and tells the chart screen.
    PushObjectInfo(this, id, nullptr, false);
}

void ObservingListViewController::centerObjectAtIndexPath(int row)
{
    SkyObjectID id{};
    app::ChartViewController* controller = Controller();
    if (!entryID(row, &id) || !controller) return;
    controller->centerObject_withAnimation(id, true);
    doneTouched();
}

QMenu* ObservingListViewController::rowMenu(int row)
{
    SkyObjectID id{};
    if (!entryID(row, &id)) return nullptr;
    auto* menu = new QMenu(this);
    menu->addAction(tr("Show Object Info"), this, [this, row] { showInfoForObjectAtIndexPath(row); });
    app::ChartViewController* controller = Controller();
    const bool pointing =
        app::ChartViewController::compassOrGyroOn() || (controller && controller->isLumisightModeActive());
    menu->addAction(pointing ? tr("Locate Object") : tr("Center Object"), this,
                    [this, row] { centerObjectAtIndexPath(row); });
    return menu;
}

QStringList ObservingListViewController::rowMenuTitles(int row)
{
    QStringList titles;
    if (QMenu* menu = rowMenu(row)) {
        for (QAction* action : menu->actions()) titles << action->text();
        delete menu;
    }
    return titles;
}

void ObservingListViewController::doneTouched() { DismissScreen(this); }

void ObservingListViewController::showEvent(QShowEvent* event)
{
    KVViewController::showEvent(event);
    ShowBarAction(this, doneAction_, true);
    refreshObjects();
}

void ObservingListViewController::hideEvent(QHideEvent* event)
{
    ShowBarAction(this, doneAction_, false);
    KVViewController::hideEvent(event);
}

}  // namespace info
