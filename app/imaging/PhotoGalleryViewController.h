// The photo gallery: the user's sky images as a grid of square cells, newest first, with a search
// field that filters by object name and a scope bar (all photos, favourites, the last twelve
// hours). A tap opens the image's detail screen; the context menu (right click or a long press)
// offers favourite, share, view and delete for one image; selection mode shares or deletes
// several. Deleting asks first and takes the picture and its record together: a refusal or a
// failure leaves both. The grid is a list view in icon mode over PhotoGalleryModel.
#pragma once

#include "PhotoGalleryModel.h"

#include <KVViewController.h>
#include <PFObjectUpdateListener.h>
#include <PhotoLibrary.h>

#include <QImage>

#include <functional>
#include <memory>
#include <vector>

class QLabel;
class QListView;
class QMenu;
class QPushButton;

namespace kit {
class KVSearchBar;
}

namespace app {

struct SharedPicture;

class PhotoGalleryViewController : public kit::KVViewController {
public:
    using List = PhotoGalleryModel::List;

    // The pictures of the profile's image collection.
    explicit PhotoGalleryViewController(UserProfile& profile, QWidget* parent = nullptr);
    ~PhotoGalleryViewController() override;

    // Opens the gallery in a navigation stack over the window of `from`.
    static void showGallery(QWidget* from, UserProfile& profile);
    // On the next pass of the main loop: "Photo Access Required" with OK and Settings.
    static void showNoPhotosAccessAlert();
    // The select button's title after the authorisation asked at load, and the level named by the
    // selection-mode alert, for an authorisation state that does not grant access.
    static QString selectTitleForStatus(int status);
    static QString levelTextForStatus(int status);

    // Finds the pictures of the user's collection (on the worker) and rebuilds the list.
    void refreshPhotos();
    void refreshPhotosWithCurrentScopeAndSearchString();
    void refreshPhotosWithScope_andString(int scope, const std::string& text);
    void filterWithString(const QString& text);
    void calculateAndCacheThumbnailSize();
    QSize thumbnailSize() const { return {side_, side_}; }

    bool selectMode() const { return selectMode_; }
    void toggleSelectMode();
    int numberOfSelections() const;
    List selectedImages() const;
    void deselectAllCells(bool animated);
    // On the next pass of the main loop: the share and trash buttons and the count of selections.
    void updateUIAfterSelectionsChanged();

    // Asks once, then removes the records and their pictures.
    void deleteItems(const List& images);
    void deleteSelectedItems();
    // Reads the pictures on worker threads and hands on those that could be read.
    void shareItems(const List& images);
    void shareSelectedItems();

    // The context menu of a cell: none in selection mode or for a row without a record.
    QMenu* contextMenuForIndex(const QModelIndex& index);
    // A tap outside selection mode.
    void didSelectItem(const QModelIndex& index);
    void openDetail(const SkyObjectImage::Ptr& image);

    PhotoGalleryModel* model() const { return model_; }
    QListView* imagesCollectionView() const { return grid_; }
    kit::KVSearchBar* searchBar() const { return searchBar_; }
    QPushButton* doneButton() const { return doneButton_; }
    QPushButton* selectButton() const { return selectButton_; }
    QPushButton* shareButton() const { return shareButton_; }
    QPushButton* trashButton() const { return trashButton_; }
    QLabel* selectedItemsLabel() const { return selectedItemsLabel_; }
    QWidget* mainToolbar() const { return mainToolbar_; }
    QWidget* selectionToolbar() const { return selectionToolbar_; }
    // The queue on which the library is searched and pictures are read (tests wait for it).
    fnd::DispatchQueue& workQueue() const { return model_->pictureQueue(); }

    // What opens an image's detail screen (the detail screen joins here).
    using DetailOpener = std::function<void(QWidget* from, const SkyObjectImage::Ptr& image)>;
    static void setDetailOpener(DetailOpener opener);
    // What hands on the pictures read for sharing; by default the share sheet.
    using SharePresenter = std::function<void(QWidget* from, std::vector<SharedPicture> pictures)>;
    static void setSharePresenter(SharePresenter presenter);

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void applyTheme() override;

private:
    class Listener;
    void authorizationAnswered(device::PhotoLibrary::Authorization status);
    void removeImages(const List& images);
    void toggleFavorite(const SkyObjectImage::Ptr& image);

    PhotoGalleryModel* model_;
    class PhotoGalleryCell* cell_;
    QListView* grid_;
    kit::KVSearchBar* searchBar_;
    QWidget* mainToolbar_;
    QWidget* selectionToolbar_;
    QPushButton* doneButton_;
    QPushButton* selectButton_;
    QPushButton* cancelButton_;
    QPushButton* shareButton_;
    QPushButton* trashButton_;
    QLabel* selectedItemsLabel_;
    int side_ = 124;
    bool selectMode_ = false;
    std::shared_ptr<Listener> listener_;
    UserProfile& profile_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    int pressSerial_ = 0;
};

}  // namespace app
