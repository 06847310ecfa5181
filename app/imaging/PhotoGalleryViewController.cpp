/*
 * Builds the gallery screen and carries out what the user does in it: filtering, selecting,
 * opening, sharing, marking and deleting pictures. refreshPhotos looks up the library's pictures
 * on a work queue and attaches them to the profile's records on the main loop;
 * refreshPhotosWithScope_andString then filters those records into the model. A change of scope or
 * text repeats only the second step, while a change of the profile's images or a deletion repeats
 * both. Blocks posted to the main loop that use the screen first test a weak reference to alive_,
 * because they may run after it is destroyed.
 */
#include "PhotoGalleryViewController.h"

#include "GalleryPictures.h"
#include "ImageShareSheet.h"
#include "PhotoGalleryCell.h"

#include <AppTheme.h>
#include <ImageFiles.h>
#include <KVAlertController.h>
#include <KVSearchBar.h>
#include <Localized.h>
#include <NavigationController.h>
#include <ScreenDirectory.h>
#include <UserProfile.h>
#include <Utility.h>

#include <DispatchQueue.h>
#include <RunLoop.h>

#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QListView>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <fstream>
#include <map>
#include <mutex>
#include <span>

namespace app {

namespace {

using Authorization = device::PhotoLibrary::Authorization;

// Both hooks are shared by all gallery screens. Without a detail opener, opening a picture does
// nothing; without a share presenter, shareItems shows its own ImageShareSheet.
PhotoGalleryViewController::DetailOpener gDetailOpener;
PhotoGalleryViewController::SharePresenter gGallerySharePresenter;

constexpr double kLongPressSeconds = 0.5;
// Insets of the grid and spacing between its cells (points).
constexpr int kInset = 10;

// Limited access counts as access: the screen then works with whatever pictures the library
// returns.
bool Grants(Authorization status) { return status == Authorization::Authorized || status == Authorization::Limited; }

QString AccessRequired() { return Localized("Photo Access Required"); }
QString AccessMessage()
{
    return Localized("This application uses your device for image storage, and requires your permission to do so.");
}

// A grid whose cells are side + 10 wide, inside margins of 5: the cells then stand 10 from the
// edges and 10 apart, as the gallery's insets and spacing want. The right margin is a pixel less:
// a wrapping list starts a new row when a cell would reach the last pixel of its viewport.
class GalleryGrid : public QListView {
public:
    explicit GalleryGrid(QWidget* parent) : QListView(parent)
    {
        // Worked through for a grid 400 wide: calculateAndCacheThumbnailSize gives a side of 120
        // and steps of 130, so three columns take 390. The margins of 5 and 4 leave a viewport of
        // 391, one pixel more than the columns. With 5 on both sides it would be exactly 390 and
        // the third cell would wrap.
        setViewportMargins(kInset / 2, kInset / 2, kInset / 2 - 1, kInset / 2);
        setViewMode(QListView::IconMode);
        setFlow(QListView::LeftToRight);
        setWrapping(true);
        setResizeMode(QListView::Adjust);
        // Icon mode by itself lets the user drag items about; static movement pins them to the
        // grid.
        setMovement(QListView::Static);
        setUniformItemSizes(true);
        setFrameShape(QFrame::NoFrame);
        // Selection starts off and is switched by toggleSelectMode, so a plain click opens a
        // picture rather than selecting it.
        setSelectionMode(QAbstractItemView::NoSelection);
        // The wheel, the keys and a drag scroll it: a scroll bar would take the width that the three
        // columns fill (a wrapping list keeps room for one even when it is hidden).
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    }
};

// The picture file of a record, bounded as the library bounds its pictures; empty when it
// cannot be read.
std::string ReadPicture(const std::string& path)
{
    // The size is checked before anything is allocated. A failed tellg gives -1 and is refused
    // together with an empty file, and a read that comes up short also returns nothing, so a
    // caller never gets part of a picture.
    std::ifstream in(path, std::ios::binary);
    if (!in) return {};
    in.seekg(0, std::ios::end);
    const std::streamoff size = in.tellg();
    if (size <= 0 || size_t(size) > device::PhotoLibrary::kMaxPictureBytes) return {};
    std::string bytes(size_t(size), '\0');
    in.seekg(0);
    if (!in.read(bytes.data(), size)) return {};
    return bytes;
}

}  // namespace

// The profile's "images" listener, held by the screen; it reaches the screen only while it lives.
class PhotoGalleryViewController::Listener : public PFObjectUpdateListener {
public:
    // The pointer does not keep the screen alive. The screen's destructor sets it to null, so a
    // notification reaching a listener that someone still holds does nothing.
    explicit Listener(PhotoGalleryViewController* screen) : screen_(screen) {}
    void dataUpdatedWithEventKey(const std::string& key) override
    {
        if (screen_ && key == UserProfile::kImagesKey) screen_->refreshPhotos();
    }
    PhotoGalleryViewController* screen_;
};

// The order matters: the search bar, grid, cell delegate and both toolbars must exist before the
// calls at the end, which measure the grid, colour the widgets and set the selection label. The
// listener is only created here; showEvent registers it.
PhotoGalleryViewController::PhotoGalleryViewController(UserProfile& profile, QWidget* parent)
    : kit::KVViewController(parent), model_(new PhotoGalleryModel(this)), profile_(profile)
{
    setObjectName("PhotoGalleryViewController");
    setWindowTitle(Localized("Image Gallery"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    searchBar_ = new kit::KVSearchBar(this);
    searchBar_->setPlaceholder(Localized("Filter by Object Name"));
    searchBar_->setScopeButtonTitles({Localized("All Photos"), Localized("Favorites"), Localized("Recent")});
    searchBar_->setTextChangedHandler([this](const QString&) { refreshPhotosWithCurrentScopeAndSearchString(); });
    searchBar_->setScopeChangedHandler([this](int) { refreshPhotosWithCurrentScopeAndSearchString(); });
    connect(searchBar_->searchTextField(), &QLineEdit::returnPressed, this,
            [this] { refreshPhotosWithCurrentScopeAndSearchString(); });
    layout->addWidget(searchBar_);

    grid_ = new GalleryGrid(this);
    grid_->setObjectName(PhotoGalleryCell::kReuseIdentifier);
    cell_ = new PhotoGalleryCell(grid_);
    grid_->setItemDelegate(cell_);
    grid_->setModel(model_);
    grid_->setContextMenuPolicy(Qt::CustomContextMenu);
    // In a scroll area the mouse events go to the viewport, not to the grid itself, so the long
    // press has to be watched there.
    grid_->viewport()->installEventFilter(this);
    connect(grid_, &QListView::clicked, this, [this](const QModelIndex& index) { didSelectItem(index); });
    // A scroll area reports this position in its viewport's coordinates, which is what indexAt
    // expects and why the viewport does the mapping to the screen.
    connect(grid_, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        if (QMenu* menu = contextMenuForIndex(grid_->indexAt(at))) menu->popup(grid_->viewport()->mapToGlobal(at));
    });
    // This must follow setModel, which gives the view a new selection model; a connection made
    // earlier would be to the wrong object.
    connect(grid_->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
        if (selectMode_) updateUIAfterSelectionsChanged();
    });
    layout->addWidget(grid_, 1);

    auto bar = [this, layout](const char* name) {
        auto* toolbar = new QWidget(this);
        toolbar->setObjectName(name);
        auto* row = new QHBoxLayout(toolbar);
        row->setContentsMargins(10, 6, 10, 6);
        layout->addWidget(toolbar);
        return std::pair{toolbar, row};
    };
    auto button = [](QWidget* parent, const char* name, const QString& title) {
        auto* b = new QPushButton(title, parent);
        b->setObjectName(name);
        return b;
    };
    auto [mainBar, mainRow] = bar("mainToolbar");
    mainToolbar_ = mainBar;
    doneButton_ = button(mainBar, "doneButton", Localized("Done"));
    selectButton_ = button(mainBar, "selectButton", Localized("Select..."));
    mainRow->addWidget(doneButton_);
    mainRow->addStretch(1);
    mainRow->addWidget(selectButton_);

    auto [selection, selectionRow] = bar("selectionToolbar");
    selectionToolbar_ = selection;
    cancelButton_ = button(selection, "cancelButton", Localized("Cancel"));
    shareButton_ = button(selection, "shareButton", Localized("SHARE").toUpper());
    trashButton_ = button(selection, "trashButton", Localized("DELETE").toUpper());
    selectedItemsLabel_ = new QLabel(selection);
    selectedItemsLabel_->setObjectName("selectedItemsLabel");
    selectedItemsLabel_->setAlignment(Qt::AlignCenter);
    selectionRow->addWidget(cancelButton_);
    selectionRow->addWidget(selectedItemsLabel_, 1);
    selectionRow->addWidget(shareButton_);
    selectionRow->addWidget(trashButton_);
    // The two toolbars take turns: the main one shows first, and toggleSelectMode swaps them.
    selection->hide();

    connect(doneButton_, &QPushButton::clicked, this, [this] {
        // Closes the window around the screen only when that is a dialog, as showGallery makes it.
        // Embedded in an ordinary window, the button leaves that window open.
        if (QWidget* presented = window(); presented != this && qobject_cast<QDialog*>(presented)) presented->close();
    });
    connect(selectButton_, &QPushButton::clicked, this, [this] { toggleSelectMode(); });
    connect(cancelButton_, &QPushButton::clicked, this, [this] { toggleSelectMode(); });
    connect(shareButton_, &QPushButton::clicked, this, [this] { shareSelectedItems(); });
    connect(trashButton_, &QPushButton::clicked, this, [this] { deleteSelectedItems(); });

    calculateAndCacheThumbnailSize();
    listener_ = std::make_shared<Listener>(this);
    applyTheme();
    updateUIAfterSelectionsChanged();

    // The library's answer comes on the next pass, as an asynchronous authorisation would.
    std::weak_ptr<bool> alive = alive_;
    // Posting also lets the constructor finish first, so an alert or a refresh never starts on a
    // half-built screen.
    fnd::RunLoop::main().post([this, alive] {
        if (!alive.expired()) authorizationAnswered(device::PhotoLibrary::shared().authorizationStatus());
    });
}

// The listener is cut off first so that no notification can start new work. The sync then waits
// for picture reads already queued; the model is a child of the screen and is deleted only after
// this body, so its queue can still be used here.
PhotoGalleryViewController::~PhotoGalleryViewController()
{
    *alive_ = false;
    listener_->screen_ = nullptr;
    profile_.removeFetchedDataListener_forKeys(listener_.get(), {UserProfile::kImagesKey});
    // Work already queued finds the screen gone.
    model_->pictureQueue().sync([] {});
}

void PhotoGalleryViewController::setDetailOpener(DetailOpener opener) { gDetailOpener = std::move(opener); }
void PhotoGalleryViewController::setSharePresenter(SharePresenter presenter)
{
    gGallerySharePresenter = std::move(presenter);
}

// The dialog is deleted on closing and takes the gallery with it. It is as high as the caller's
// window and at most 720 wide: from a window of 1280 by 800 it opens at 720 by 800, and without a
// caller at 720 by 640. open returns at once instead of waiting for the dialog to close.
void PhotoGalleryViewController::showGallery(QWidget* from, UserProfile& profile)
{
    auto* dialog = new QDialog(from ? from->window() : nullptr);
    dialog->setObjectName("PhotoGallery");
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowTitle(Localized("Image Gallery"));
    auto* layout = new QVBoxLayout(dialog);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new ui::NavigationController(new PhotoGalleryViewController(profile), dialog));
    dialog->resize(from ? std::min(from->window()->width(), 720) : 720, from ? from->window()->height() : 640);
    dialog->open();
}

// The number is the library's authorization status cast to int. Callers come here only when access
// is not granted, so whatever is neither 0 nor 1 is worded as denied.
QString PhotoGalleryViewController::selectTitleForStatus(int status)
{
    switch (status) {
    case 0: return Localized("Photo Access Unknown...");
    case 1: return Localized("Photo Access Restricted...");
    default: return Localized("Photo Access Denied...");
    }
}

QString PhotoGalleryViewController::levelTextForStatus(int status)
{
    switch (status) {
    case 0: return Localized("Not Determined");
    case 1: return Localized("Restricted");
    case 2: return Localized("Denied");
    default: return Localized("Photo Access Denied...");
    }
}

void PhotoGalleryViewController::showNoPhotosAccessAlert()
{
    // The block captures nothing of the screen, so the alert can still appear if the gallery is
    // closed first.
    fnd::RunLoop::main().post([] {
        kit::KVAlertController* alert = kit::Utility::makeAlertWithTitle_message(AccessRequired(), AccessMessage());
        kit::Utility::addCancelAlertAction_toAlert_handler(Localized("OK"), alert, nullptr);
        // A desktop has no system page per application: the application's own settings open.
        kit::Utility::addAlertAction_toAlert_handler(Localized("Settings"), alert,
                                                     [] { ScreenDirectory::shared().open("settings", nullptr); });
        kit::Utility::showAlert(alert);
    });
}

// On refusal the select button shows the state as its title. It stays enabled, and pressing it
// leads to the alert in toggleSelectMode that names the current level.
void PhotoGalleryViewController::authorizationAnswered(device::PhotoLibrary::Authorization status)
{
    if (Grants(status)) {
        refreshPhotos();
        return;
    }
    showNoPhotosAccessAlert();
    selectButton_->setText(selectTitleForStatus(int(status)));
}

// The profile is listened to only while the screen is visible. Changes made while it was hidden
// were not announced, so the list is filtered again from the profile's present records, and the
// cell size is measured again as well.
void PhotoGalleryViewController::showEvent(QShowEvent* event)
{
    kit::KVViewController::showEvent(event);
    profile_.addFetchedDataListener_forKeys(listener_, {UserProfile::kImagesKey});
    calculateAndCacheThumbnailSize();
    refreshPhotosWithCurrentScopeAndSearchString();
    // The grid takes the keys, not the search field, whose caret would be the one light thing in
    // night vision.
    grid_->setFocus();
}

void PhotoGalleryViewController::hideEvent(QHideEvent* event)
{
    profile_.removeFetchedDataListener_forKeys(listener_.get(), {UserProfile::kImagesKey});
    kit::KVViewController::hideEvent(event);
}

void PhotoGalleryViewController::resizeEvent(QResizeEvent* event)
{
    kit::KVViewController::resizeEvent(event);
    calculateAndCacheThumbnailSize();
}

// At night the style sheet colours the labels and the buttons, with darker reds for disabled ones.
// Otherwise it sets only the label colour and leaves the buttons to the style they inherit.
void PhotoGalleryViewController::applyTheme()
{
    kit::KVViewController::applyTheme();
    const bool night = kit::AppTheme::isNightVision();
    const QColor background = kit::AppTheme::viewBackgroundColor();
    // The same palette goes to the grid and to its viewport, since the viewport is what lies
    // behind the cells. Base and Window are both set so that either role gives the theme's
    // background.
    QPalette palette = grid_->palette();
    palette.setColor(QPalette::Base, background);
    palette.setColor(QPalette::Window, background);
    grid_->setPalette(palette);
    grid_->viewport()->setAutoFillBackground(true);
    grid_->viewport()->setPalette(palette);
    kit::KVSearchBar::colorize(searchBar_);
    const QString text = night ? "#b00000" : kit::AppTheme::themeLabelColor().name();
    const QString buttons =
        night ? "QPushButton { color: #b00000; background: black; border: 1px solid #600000; border-radius: 6px;"
                " padding: 4px 10px; } QPushButton:disabled { color: #500000; border-color: #300000; }"
                " QLabel { color: #b00000; } QLabel:disabled { color: #500000; }"
              : QString("QLabel { color: %1; }").arg(text);
    for (QWidget* bar : {mainToolbar_, selectionToolbar_}) {
        bar->setAutoFillBackground(true);
        QPalette p = bar->palette();
        p.setColor(QPalette::Window, background);
        bar->setPalette(p);
        bar->setStyleSheet(buttons);
    }
    grid_->viewport()->update();
}

// The side is in points for the delegate and the grid, but in device pixels for the model, so
// pictures stay sharp on dense screens. A grid 400 wide gives (400 - 40) / 3 = 120, grid steps of
// 130 and, at a ratio of 2, pictures of 240. Division drops any remainder, and a grid not yet laid
// out or narrower than its insets still gives a side of 1.
void PhotoGalleryViewController::calculateAndCacheThumbnailSize()
{
    // Three columns: the view's width less the insets and spacing of 10, in three.
    side_ = std::max(1, (grid_->width() - 4 * kInset) / 3);
    cell_->setSide(side_);
    grid_->setGridSize(QSize(side_ + kInset, side_ + kInset));
    model_->setThumbnailSide(int(side_ * devicePixelRatioF()));
}

// Works in three steps: the identifiers are gathered on the main thread, the library is asked on
// the work queue, and the answer is attached back on the main loop. The worker sees only copied
// strings, never the records.
void PhotoGalleryViewController::refreshPhotos()
{
    std::vector<std::string> identifiers;
    for (const auto& record : profile_.collectionForKey(UserProfile::kImagesKey))
        if (auto image = SkyObjectImage::cast(record); image && image->imageDataAvailable())
            identifiers.push_back(image->appleAssetID());
    std::weak_ptr<bool> alive = alive_;
    workQueue().async([this, alive, identifiers] {
        std::vector<device::PhotoAsset> assets =
            device::PhotoLibrary::shared().fetchAssetsWithLocalIdentifiers(identifiers);
        fnd::RunLoop::main().post([this, alive, assets = std::move(assets)] {
            if (alive.expired()) return;
            // Each picture goes to the first record that names it; the others get none.
            std::map<std::string, const device::PhotoAsset*> found;
            // The map points into the vector of assets that this block owns, so the pointers hold
            // for as long as it runs. If the library returns an identifier twice, emplace keeps
            // the first.
            for (const device::PhotoAsset& asset : assets) found.emplace(asset.localIdentifier, &asset);
            // The records are read from the profile anew, because they may have changed while the
            // library was answering.
            for (const auto& record : profile_.collectionForKey(UserProfile::kImagesKey)) {
                auto image = SkyObjectImage::cast(record);
                if (!image) continue;
                auto it = image->imageDataAvailable() ? found.find(image->appleAssetID()) : found.end();
                if (it != found.end() && it->second) {
                    image->setAsset(*it->second);
                    // Marks the picture as given away. If records A and B name the same one, A
                    // takes it and B finds null here, loses its asset, and is then left out by
                    // filteredImages.
                    it->second = nullptr;
                } else {
                    // Clearing matters as much as setting: a picture gone from the library would
                    // otherwise stay in the grid with its old asset.
                    image->setAsset(std::nullopt);
                }
            }
            refreshPhotosWithScope_andString(searchBar_->selectedScopeButtonIndex(), searchBar_->text().toStdString());
            // Replacing the model's rows clears the selection without a selectionChanged signal,
            // so the count and the buttons must be brought up to date by hand.
            updateUIAfterSelectionsChanged();
        });
    });
}

// Scope and text are read when the block runs, not when it is queued. After a burst of typing,
// each queued pass therefore filters by the latest values.
void PhotoGalleryViewController::refreshPhotosWithCurrentScopeAndSearchString()
{
    std::weak_ptr<bool> alive = alive_;
    fnd::RunLoop::main().post([this, alive] {
        if (alive.expired()) return;
        refreshPhotosWithScope_andString(searchBar_->selectedScopeButtonIndex(), searchBar_->text().toStdString());
    });
}

// Filters what is already attached and does not ask the library for pictures. The model is reset
// each time, so the selection and the rows' state do not survive this call.
void PhotoGalleryViewController::refreshPhotosWithScope_andString(int scope, const std::string& text)
{
    List images;
    // Without access to the library no picture is shown, whatever was attached before.
    if (!Grants(device::PhotoLibrary::shared().authorizationStatus())) {
        model_->setImages({});
        return;
    }
    for (const auto& record : profile_.collectionForKey(UserProfile::kImagesKey))
        if (auto image = SkyObjectImage::cast(record)) images.push_back(std::move(image));
    model_->setImages(PhotoGalleryModel::filteredImages(images, scope, text, kit::Utility::currentTimeInSeconds()));
}

// Filters at once with the given text, so the model is up to date on return, unlike the search
// bar's own handler, which waits for the main loop.
void PhotoGalleryViewController::filterWithString(const QString& text)
{
    searchBar_->setText(text);
    refreshPhotosWithScope_andString(searchBar_->selectedScopeButtonIndex(), text.toStdString());
}

// --- Selection -----------------------------------------------------------------------------------

void PhotoGalleryViewController::toggleSelectMode()
{
    const Authorization status = device::PhotoLibrary::shared().authorizationStatus();
    if (!Grants(status)) {
        kit::Utility::showAlertWithTitle_message(
            AccessRequired(),
            AccessMessage() +
                Localized(" Your current authorization level is \"%1\"").arg(levelTextForStatus(int(status))));
        return;
    }
    selectMode_ = !selectMode_;
    // The selection is cleared before the grid changes mode. On leaving, selectMode_ is already
    // false, so the selectionChanged handler ignores the clearing and the call at the end updates
    // the label and buttons.
    deselectAllCells(!selectMode_);
    grid_->setSelectionMode(selectMode_ ? QAbstractItemView::MultiSelection : QAbstractItemView::NoSelection);
    mainToolbar_->setVisible(!selectMode_);
    selectionToolbar_->setVisible(selectMode_);
    updateUIAfterSelectionsChanged();
}

int PhotoGalleryViewController::numberOfSelections() const
{
    return int(grid_->selectionModel()->selectedIndexes().size());
}

PhotoGalleryViewController::List PhotoGalleryViewController::selectedImages() const
{
    QModelIndexList selected = grid_->selectionModel()->selectedIndexes();
    // The selection model returns indexes in no promised order. Sorting puts them in row order, so
    // pictures are shared as they stand in the grid.
    std::sort(selected.begin(), selected.end());
    List images;
    // The records themselves are returned, not their rows, so the result stays valid when the
    // model is reset later.
    for (const QModelIndex& index : selected)
        if (auto image = model_->imageAt(index.row())) images.push_back(std::move(image));
    return images;
}

void PhotoGalleryViewController::deselectAllCells(bool) { grid_->selectionModel()->clearSelection(); }

// The count is taken when the posted block runs, so selection changes made in the meantime are
// included and several calls in a row end with the same, current state.
void PhotoGalleryViewController::updateUIAfterSelectionsChanged()
{
    std::weak_ptr<bool> alive = alive_;
    fnd::RunLoop::main().post([this, alive] {
        if (alive.expired()) return;
        const int count = numberOfSelections();
        shareButton_->setEnabled(count > 0);
        trashButton_->setEnabled(count > 0);
        selectedItemsLabel_->setText(count == 0   ? Localized("Select Item(s)")
                                     : count == 1 ? Localized("1 Selection")
                                                  : Localized("%1 Selections").arg(count));
    });
}

// In select mode the grid's selection model handles the click, so nothing opens.
void PhotoGalleryViewController::didSelectItem(const QModelIndex& index)
{
    if (selectMode_) return;
    deselectAllCells(true);
    SkyObjectImage::Ptr image = model_->imageAt(index.row());
    if (image && image->imageDataAvailable()) openDetail(image);
}

void PhotoGalleryViewController::openDetail(const SkyObjectImage::Ptr& image)
{
    if (image && gDetailOpener) gDetailOpener(this, image);
}

bool PhotoGalleryViewController::eventFilter(QObject* watched, QEvent* event)
{
    // A long press opens the context menu as a right click does.
    if (watched == grid_->viewport()) {
        if (event->type() == QEvent::MouseButtonPress) {
            auto* mouse = static_cast<QMouseEvent*>(event);
            if (mouse->button() == Qt::LeftButton) {
                // Each press takes a new serial number, and a release or a move raises it again.
                // Say a press gets 5: a release makes it 6, and the timer, still holding 5, gives
                // up. If the button is held still, the timer finds 5 after 500 milliseconds and
                // opens the menu. The position is copied because the event is gone by then.
                const int serial = ++pressSerial_;
                const QPoint at = mouse->position().toPoint();
                QTimer::singleShot(int(kLongPressSeconds * 1000), this, [this, serial, at] {
                    if (serial != pressSerial_) return;
                    ++pressSerial_;
                    if (QMenu* menu = contextMenuForIndex(grid_->indexAt(at)))
                        menu->popup(grid_->viewport()->mapToGlobal(at));
                });
            }
        } else if (event->type() == QEvent::MouseButtonRelease || event->type() == QEvent::MouseMove) {
            ++pressSerial_;
        }
    }
    // The press is only observed. It goes on to the grid as usual, so clicks and selection work as
    // before.
    return kit::KVViewController::eventFilter(watched, event);
}

// Returns null in select mode, off any cell and for a record without a picture; callers must check
// before showing it. The menu deletes itself when closed, so the pointer must not be kept.
QMenu* PhotoGalleryViewController::contextMenuForIndex(const QModelIndex& index)
{
    if (selectMode_) return nullptr;
    SkyObjectImage::Ptr image = model_->imageAt(index.row());
    if (!image || !image->asset()) return nullptr;
    auto* menu = new QMenu(this);
    menu->setObjectName("Temp");
    menu->setAttribute(Qt::WA_DeleteOnClose);
    QAction* favorite = menu->addAction(image->favorite() ? Localized("Un-Favorite") : Localized("Favorite"));
    favorite->setObjectName(image->favorite() ? "heart.slash" : "heart.fill");
    // The actions hold the record itself, so they still act on the right picture if the list is
    // reset while the menu is open.
    connect(favorite, &QAction::triggered, this, [this, image] { toggleFavorite(image); });
    QAction* share = menu->addAction(Localized("Share"));
    share->setObjectName("square.and.arrow.up");
    connect(share, &QAction::triggered, this, [this, image] { shareItems({image}); });
    QAction* view = menu->addAction(Localized("View"));
    view->setObjectName("photo");
    connect(view, &QAction::triggered, this, [this, image] { openDetail(image); });
    menu->addSeparator();
    QAction* remove = menu->addAction(Localized("Delete"));
    remove->setObjectName("trash");
    connect(remove, &QAction::triggered, this, [this, image] { deleteItems({image}); });
    return menu;
}

// The row is repainted while the record is still in the model. The filter runs again afterwards
// because in the Favorites scope a record that lost its mark has to leave the list. The save has
// no completion handler, so the screen does not wait for it.
void PhotoGalleryViewController::toggleFavorite(const SkyObjectImage::Ptr& image)
{
    image->setFavorite(!image->favorite());
    model_->favoriteChanged(image);
    image->pinAndSaveWithBlock(nullptr);
    refreshPhotosWithScope_andString(searchBar_->selectedScopeButtonIndex(), searchBar_->text().toStdString());
}

// --- Deleting --------------------------------------------------------------------------------------

void PhotoGalleryViewController::deleteSelectedItems()
{
    if (numberOfSelections() > 0) deleteItems(selectedImages());
}

// Nothing is deleted until the user confirms. The handler keeps its own copy of the list, so what
// is deleted is what the alert counted, even if the selection or the grid has changed since.
void PhotoGalleryViewController::deleteItems(const List& images)
{
    if (images.empty()) return;
    const QString message =
        images.size() == 1
            ? Localized("The picture will be deleted from this computer and the image from your saved data.")
            : Localized("The %1 pictures will be deleted from this computer and the images from your saved data.")
                  .arg(int(images.size()));
    kit::KVAlertController* alert = kit::Utility::makeAlertWithTitle_message(
        images.size() == 1 ? Localized("Delete Image?") : Localized("Delete %1 Images?").arg(images.size()), message);
    std::weak_ptr<bool> alive = alive_;
    kit::Utility::addCancelAlertAction_toAlert_handler(Localized("Cancel"), alert, nullptr);
    kit::Utility::addDestructiveAlertAction_toAlert_handler(Localized("Delete"), alert, [this, alive, images] {
        if (!alive.expired()) removeImages(images);
    });
    kit::Utility::showAlert(alert);
}

void PhotoGalleryViewController::removeImages(const List& images)
{
    // Access is checked again here, since it may have been withdrawn while the confirmation was
    // open.
    if (!Grants(device::PhotoLibrary::shared().authorizationStatus())) {
        kit::Utility::showAlertWithTitle_message(
            AccessRequired(),
            Localized("This application cannot delete images on your device without you first providing permission."));
        return;
    }
    UserProfile::List records(images.begin(), images.end());
    // The profile asks the library to delete the pictures first and removes the records once they
    // are gone: pictures the library keeps keep their records. Its completion comes once for each
    // record removed and once for a request that failed; the list is read again once they stop.
    struct Deletion {
        bool failed = false, refreshQueued = false;
    };
    auto deletion = std::make_shared<Deletion>();
    std::weak_ptr<bool> alive = alive_;
    profile_.removeSkyObjectImages_withBlock(records, [this, alive, deletion](bool removed, const fnd::Error*) {
        if (alive.expired()) return;
        // One request shows this alert at most once, however many failures it reports.
        if (!removed && !deletion->failed) {
            deletion->failed = true;
            kit::Utility::showAlertWithTitle_message(Localized("Delete Failed"),
                                                     Localized("Some images could not be deleted and were kept."));
        }
        if (deletion->refreshQueued) return;
        deletion->refreshQueued = true;
        // Gathers completions that arrive together. If three records are removed in one pass, the
        // first queues the refresh, the other two return above, and the list is read once. The
        // flag is cleared before refreshing, so a completion that comes later can queue another.
        // The timer is bound to the screen and dies with it.
        QTimer::singleShot(0, this, [this, deletion] {
            deletion->refreshQueued = false;
            refreshPhotos();
        });
    });
}

// --- Sharing ---------------------------------------------------------------------------------------

void PhotoGalleryViewController::shareSelectedItems()
{
    if (numberOfSelections() > 0) shareItems(selectedImages());
}

void PhotoGalleryViewController::shareItems(const List& images)
{
    if (images.empty()) return;
    // The pictures are read at once on worker threads; their answers fill the slots under a lock
    // and the last one hands on, on the main loop, those that could be read, in the list's order.
    struct Collected {
        std::mutex lock;
        std::vector<std::optional<SharedPicture>> answers;
        size_t pending = 0;
    };
    auto collected = std::make_shared<Collected>();
    collected->answers.resize(images.size());
    // The full count is set before the first answer. A record without an asset answers at once
    // from the loop below, and with a count raised step by step it could end the whole collection
    // too early.
    collected->pending = images.size();
    std::weak_ptr<bool> alive = alive_;
    auto answered = [this, alive, collected](size_t slot, std::optional<SharedPicture> picture) {
        // Answers come from several threads, so the slot and the count change together under the
        // lock, and exactly one call sees the count reach 0. With three pictures and the second
        // unreadable, the slots end as first, empty, third, and the first and third are passed on
        // in that order.
        std::lock_guard<std::mutex> hold(collected->lock);
        collected->answers[slot] = std::move(picture);
        if (--collected->pending != 0) return;
        std::vector<SharedPicture> pictures;
        for (auto& s : collected->answers)
            if (s) pictures.push_back(std::move(*s));
        fnd::RunLoop::main().post([this, alive, pictures = std::move(pictures)]() mutable {
            // If no picture could be read, nothing is shown and the selection stays as it was.
            if (alive.expired() || pictures.empty()) return;
            if (gGallerySharePresenter) {
                gGallerySharePresenter(this, std::move(pictures));
            } else {
                auto* sheet = new ImageShareSheet(std::move(pictures), this);
                // The selection is cleared whether the sheet was accepted or dismissed. With a
                // presenter set, this screen leaves the selection alone.
                connect(sheet, &QDialog::finished, this, [this] {
                    deselectAllCells(true);
                    updateUIAfterSelectionsChanged();
                });
                sheet->open();
            }
        });
    };
    for (size_t i = 0; i < images.size(); ++i) {
        const auto& asset = images[i]->asset();
        if (!asset) {
            answered(i, std::nullopt);
            continue;
        }
        // The worker takes copies of the path and the identifier, so a refresh that replaces the
        // record's asset in the meantime cannot disturb it.
        fnd::DispatchQueue::global().async([answered, i, path = asset->path, name = asset->localIdentifier] {
            std::string bytes = ReadPicture(path);
            // Decoding serves as the check that the file is a picture, and it must come before the
            // bytes are moved away below. The file's own bytes are handed on beside the decoded
            // image, so they can be shared without being encoded again.
            const gfx::Bitmap decoded = gfx::decodeImage(
                std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
            if (decoded.isNull()) return answered(i, std::nullopt);
            answered(i, SharedPicture{name, std::move(bytes), gallery::ImageOf(decoded)});
        });
    }
}

}  // namespace app
