// The details of one of the user's image records: its thumbnail, a table of two sections (six rows
// about the record: target, capture time, exposure, centre, field and rotation; then one row per
// entry of the picture's image properties), and "Show In Sky", which lays the picture on the chart
// at the record's place once the picture has loaded and the record has a centre.
#pragma once

#include <Bitmap.h>
#include <KVViewController.h>
#include <SkyObjectImage.h>

#include <QAbstractItemModel>
#include <QStringList>

#include <memory>

class QLabel;
class QTreeView;

namespace kit {
class KVButton;
}

namespace app {

class ChartViewController;

// The table's model: the two sections are the top rows, their rows below them; column 0 the
// title, column 1 the value.
class ImageMetadataModel : public QAbstractItemModel {
public:
    static constexpr int kRecordRows = 6;

    explicit ImageMetadataModel(QObject* parent = nullptr) : QAbstractItemModel(parent) {}
    void setRecord(const SkyObjectImage::Ptr& record);

    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& = {}) const override { return 2; }
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    QStringList sectionTitles_;
    std::vector<std::pair<QString, QString>> rows_[2];
};

class ImageMetadataViewController : public kit::KVViewController {
public:
    explicit ImageMetadataViewController(QWidget* parent = nullptr);

    void setSkyObjectImage(const SkyObjectImage::Ptr& image);
    SkyObjectImage::Ptr skyObjectImage() const { return skyObjectImage_.lock(); }
    const gfx::Bitmap& assetImage() const { return assetImage_; }

    // Reads the record's picture in the background; with a picture, "Show In Sky" is enabled when
    // the record has a centre.
    void loadFromSkyObjectImage();
    // The record has a centre (a right ascension or declination of 0 is a place like any other).
    bool imageHasRAandDec() const;
    // The picture on the chart at the record's place, the field 1.5 times its width; then back to
    // the first screen of the stack.
    void showInSkyButtonTapped();
    void doneTouched();

    ImageMetadataModel* model() const { return model_; }
    QTreeView* tableView() const { return table_; }
    QLabel* thumbnail() const { return thumbnail_; }
    kit::KVButton* showButton() const { return showButton_; }

    // Tells when a picture request has been answered (tests wait for it).
    std::function<void()> onPictureAnswered;

    void applyTheme() override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    std::weak_ptr<SkyObjectImage> skyObjectImage_;
    gfx::Bitmap assetImage_;
    ImageMetadataModel* model_;
    QTreeView* table_;
    QLabel* thumbnail_;
    QLabel* title_;
    kit::KVButton* showButton_;
    std::shared_ptr<int> lifetime_ = std::make_shared<int>(0);
};

}  // namespace app
