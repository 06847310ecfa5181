/*
 * Shows the chart's selected object as a header, a sectioned table and, when there is one, a
 * description page. A load asks the engine for label and value pairs, finds where sections start,
 * measures the rows, and copies the result into the table model and the header labels. The pair
 * array, section starts and row heights share one index, so they must be brought up to date
 * together: buildPairs, then formatSkyObjectInfo, then reloadData. A full load also settles the
 * pages and header texts, while a change of the chart's time or place refreshes only the pairs and
 * what derives from them.
 */
#include "ObjectInfoViewController.h"

#include "AppTheme.h"
#include "ChartModel.h"
#include "ChartView.h"
#include "ChartViewController.h"
#include "CSkyChart.h"
#include "CSkyObject.h"
#include "EngineBridge.h"
#include "KVColor.h"
#include "KVLabel.h"
#include "KVTableView.h"
#include "NotificationCenter.h"
#include "ObjectInfoRowDelegate.h"
#include "ObjectInfoStyledTableViewCell.h"
#include "RunLoop.h"
#include "Sizing.h"
#include "UserDefaults.h"
#include "Utility.h"

#include <QBoxLayout>
#include <QDialog>
#include <QFontMetricsF>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QStackedWidget>
#include <QStandardItemModel>
#include <QTextBrowser>
#include <QToolBar>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace info {

namespace {

// The information screen on view (set on each layout, cleared when it goes): only it follows the
// chart's time and place.
ObjectInfoViewController* gCurrent = nullptr;

// The header's name buffers, shared by every screen for the life of the process.
char* HeaderNameBuffers()
{
    // The block holds 16 slots of 256 bytes, 4096 in total, zeroed by the trailing parentheses so
    // that an unwritten slot reads as an empty string. The next caller overwrites it, so a name
    // must be copied out before another lookup.
    static char* buffers = new char[ObjectInfoViewController::kNameCount * ObjectInfoViewController::kNameSize]();
    return buffers;
}

// QLabel paints its text with the WindowText role, so the colour goes there. The name is the
// widget's object name, which style sheets and child lookups match on.
QLabel* MakeLabel(QWidget* parent, const QFont& font, const QColor& color, const char* name)
{
    auto* label = new QLabel(parent);
    label->setObjectName(name);
    label->setFont(font);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
    return label;
}

// Texts that are white by day are red in night vision.
QColor TextColor() { return kit::AppTheme::isNightVision() ? QColor::fromRgbF(0.9f, 0, 0) : QColor(Qt::white); }

// The size is in pixels, so it does not scale with the screen's dots per inch as a point size
// would.
QFont SystemFont(int pixels, QFont::Weight weight = QFont::Normal)
{
    QFont font;
    font.setPixelSize(pixels);
    font.setWeight(weight);
    return font;
}

// The display name: the name text up to its first comma, else the first non-empty designation.
QString DisplayName(CSkyChart* chart, CSkyObject* object)
{
    // The null test matters because building a std::string from a null pointer is undefined.
    // Without a comma, find gives npos and substr keeps the whole text: "Vega, Alpha Lyrae"
    // becomes "Vega", "Vega" stays as it is, and a text that starts with a comma becomes empty and
    // falls through to the designations.
    std::string name = object->getNameText() ? object->getNameText() : "";
    name = name.substr(0, name.find(','));
    if (!name.empty()) return QString::fromStdString(name);
    char* buffers = HeaderNameBuffers();
    const int n = chart->objectInfo().getObjectDesignations(object, buffers, ObjectInfoViewController::kNameCount,
                                                            ObjectInfoViewController::kNameSize);
    // The loop is bounded by the returned count and by the buffer's capacity, so a larger count
    // cannot read past the last slot. Slot i starts at i * 256; with no usable slot the name is an
    // empty string.
    for (int i = 0; i < n && i < ObjectInfoViewController::kNameCount; i++) {
        const char* designation = buffers + i * ObjectInfoViewController::kNameSize;
        if (*designation) return QString::fromUtf8(designation);
    }
    return {};
}

}  // namespace

// Builds the widgets first and loads last, because loadObjectInfo writes to the header labels, the
// table and the page buttons without testing them for null. Widgets made here have a parent, or
// get one from their layout, and Qt deletes them with the screen.
ObjectInfoViewController::ObjectInfoViewController(const InfoContext& context, QWidget* parent)
    : KVViewController(parent), context_(context)
{
    setObjectName("ObjectInfoViewController");
    setHelpFilename("Object Info.html");
    context_.defaults.registerDefaults({{kShowDescriptionsKey, true}});
    const bool night = kit::AppTheme::isNightVision();

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    navigationBar_ = new QToolBar(this);
    navigationBar_->setObjectName("navigationBar");
    layout->addWidget(navigationBar_);

    // Header: picture, name, summary, and the six captions with their values.
    auto* header = new QWidget(this);
    header->setObjectName("header");
    header->setAutoFillBackground(true);
    QPalette headerPalette = header->palette();
    headerPalette.setColor(QPalette::Window,
                           night ? kit::AppTheme::controlHighlightColor() : kit::AppTheme::controlBackgroundColor());
    header->setPalette(headerPalette);
    auto* headerLayout = new QGridLayout(header);
    headerLayout->setContentsMargins(16, 12, 16, 12);
    objectImageView_ = new QLabel(header);
    objectImageView_->setObjectName("objectImageView");
    objectImageView_->setFixedSize(96, 96);
    objectImageView_->setScaledContents(true);
    headerLayout->addWidget(objectImageView_, 0, 0, 3, 1, Qt::AlignTop);
    objectNameLabel_ = MakeLabel(header, SystemFont(32), TextColor(), "objectNameLabel");
    objectNameLabel_->setTextFormat(Qt::PlainText);
    headerLayout->addWidget(objectNameLabel_, 0, 1, 1, 6);
    objectDescriptionLabel_ =
        MakeLabel(header, SystemFont(14, QFont::DemiBold),
                  night ? QColor::fromRgbF(0.6f, 0, 0) : kit::KVColor::white50(), "objectDescriptionLabel");
    objectDescriptionLabel_->setTextFormat(Qt::PlainText);
    objectDescriptionLabel_->setWordWrap(true);
    headerLayout->addWidget(objectDescriptionLabel_, 1, 1, 1, 6);
    objectVisibilityLabel_ = MakeLabel(header, SystemFont(20), TextColor(), "objectVisibilityLabel");
    objectVisibilityLabel_->setText(tr("Visibility"));
    headerLayout->addWidget(objectVisibilityLabel_, 2, 1, 1, 6);
    // Captions: the engine's texts where the engine makes them, so the values are found under them.
    const std::pair<const char*, QString> captions[] = {
        {"Rises", QString::fromUtf8(LocalizeEngineString("Rises"))},
        {"Transits", QString::fromUtf8(LocalizeEngineString("Transits"))},
        {"Sets", QString::fromUtf8(LocalizeEngineString("Sets"))},
        {"Magnitude", tr("Magnitude")},
        {"Distance", QString::fromUtf8(LocalizeEngineString("Distance"))},
        {"Size", tr("Size")}};
    // Column 0 belongs to the picture, so the six captions take columns 1 to 6, the same span the
    // name and the summary cover. Captions lie in row 3 with their values below them in row 4.
    int column = 1;
    for (const auto& [key, text] : captions) {
        QLabel* caption = MakeLabel(header, ObjectInfoStyledTableViewCell::labelTextFont(),
                                    night ? QColor::fromRgbF(0.6f, 0, 0) : kit::KVColor::gray300(), "caption");
        caption->setText(text);
        QLabel* value = MakeLabel(header, ObjectInfoStyledTableViewCell::mainTextFont(), TextColor(), key);
        value->setTextFormat(Qt::PlainText);
        value->setWordWrap(true);
        headerLayout->addWidget(caption, 3, column);
        headerLayout->addWidget(value, 4, column);
        // The untranslated key serves as map key and object name, so lookups do not depend on the
        // language. loadObjectInfo dereferences the entry for its own six keys, so the two lists
        // must stay in step.
        valueLabels_[key] = value;
        column++;
    }
    audioBtn_ = new QPushButton(header);
    audioBtn_->setObjectName("audioBtn");
    audioBtn_->hide();
    connect(audioBtn_, &QPushButton::clicked, this, [this] { playAudioTourTouched(); });
    pronunciationBtn_ = new QPushButton(header);
    pronunciationBtn_->setObjectName("pronunciationBtn");
    pronunciationBtn_->setFlat(true);
    pronunciationBtn_->hide();
    connect(pronunciationBtn_, &QPushButton::clicked, this, [this] { playPronunciationTouched(); });
    headerLayout->addWidget(audioBtn_, 2, 4, 1, 1, Qt::AlignRight);
    headerLayout->addWidget(pronunciationBtn_, 2, 5, 1, 2, Qt::AlignRight);
    // Must come after the button is created, since it sets that button's state.
    setAudioBtnPlaying(false);
    headerLayout->setColumnStretch(1, 1);
    headerLayout->setColumnStretch(6, 1);
    layout->addWidget(header);

    // Pages: the description, then the data.
    pages_ = new QStackedWidget(this);
    descriptionView_ = new QWidget(pages_);
    descriptionView_->setObjectName("descriptionView");
    auto* descriptionLayout = new QVBoxLayout(descriptionView_);
    descriptionLayout->setContentsMargins(8, 8, 8, 8);
    descriptionWebView_ = new QTextBrowser(descriptionView_);
    descriptionWebView_->setObjectName("descriptionWebView");
    // With openLinks left on, QTextBrowser would load the link itself; turned off, a click just
    // emits anchorClicked and the handler below decides what happens.
    descriptionWebView_->setOpenLinks(false);
    connect(descriptionWebView_, &QTextBrowser::anchorClicked, this,
            [this](const QUrl& url) { webView_decidePolicyForNavigationAction(url); });
    descriptionLayout->addWidget(descriptionWebView_);
    mainTableViewContainer_ = new QWidget(pages_);
    mainTableViewContainer_->setObjectName("mainTableViewContainer");
    auto* tableLayout = new QVBoxLayout(mainTableViewContainer_);
    tableLayout->setContentsMargins(0, 0, 0, 0);
    mainTableView_ = new kit::KVTableView(mainTableViewContainer_);
    mainTableView_->setObjectName("mainTableView");
    mainTableView_->setShowGrid(false);
    rows_ = new QStandardItemModel(this);
    mainTableView_->setModel(rows_);
    rowDelegate_ = new ObjectInfoRowDelegate(mainTableView_->viewport(), this);
    // The delegate keeps this handler, so it holds a QPointer, which turns null when the screen is
    // destroyed, instead of a bare pointer that would dangle.
    rowDelegate_->setClockHandler([self = QPointer<ObjectInfoViewController>(this)](double jd) {
        if (self) self->setToInfoJDAndCenterObject(jd);
    });
    mainTableView_->setItemDelegate(rowDelegate_);
    // The rows lie on the theme's view background.
    QPalette tablePalette = mainTableView_->palette();
    tablePalette.setColor(QPalette::Base, kit::AppTheme::viewBackgroundColor());
    mainTableView_->setPalette(tablePalette);
    mainTableView_->viewport()->setPalette(tablePalette);
    // The table's style sheet decides the colours of everything in it (its rows' own palettes give
    // way to it once they are polished).
    const QColor background = kit::AppTheme::viewBackgroundColor();
    const QColor caption = night ? QColor::fromRgbF(0.6f, 0, 0) : kit::KVColor::gray400();
    // The doubled QWidget selector matches widgets inside the viewport but not the viewport
    // itself, a direct child of the table, which keeps the table's background. The rules with an
    // object name are more specific and therefore win over the plain QLabel rule.
    mainTableView_->setStyleSheet(
        QStringLiteral(
            "QTableView { border: none; background: %1; } QTableView QWidget QWidget { background: transparent; } "
            "QLabel { color: %2; background: transparent; }"
            " QLabel#labelTextLabel { color: %3; } QLabel#sectionHeader { background: %1; }")
            .arg(background.name(), TextColor().name(), caption.name()));
    mainTableViewContainer_->setAutoFillBackground(true);
    QPalette containerPalette = mainTableViewContainer_->palette();
    containerPalette.setColor(QPalette::Window, kit::AppTheme::viewBackgroundColor());
    mainTableViewContainer_->setPalette(containerPalette);
    tableLayout->addWidget(mainTableView_);
    pages_->addWidget(descriptionView_);
    pages_->addWidget(mainTableViewContainer_);
    layout->addWidget(pages_, 1);

    // Page buttons and the toolbar.
    auto* pageBar = new QHBoxLayout;
    pageBar->setContentsMargins(8, 2, 8, 2);
    backOnePageButton_ = new QPushButton(tr("Description"), this);
    backOnePageButton_->setObjectName("backOnePageButton");
    forwardOnePageButton_ = new QPushButton(tr("View All"), this);
    forwardOnePageButton_->setObjectName("viewAllDataButton");
    connect(backOnePageButton_, &QPushButton::clicked, this, [this] { backOnePage(); });
    connect(forwardOnePageButton_, &QPushButton::clicked, this, [this] { forwardOnePage(); });
    pageBar->addWidget(backOnePageButton_);
    pageBar->addStretch(1);
    pageBar->addWidget(forwardOnePageButton_);
    layout->addLayout(pageBar);
    toolbar_ = new QToolBar(this);
    toolbar_->setObjectName("toolbar");
    toolbar_->setToolButtonStyle(Qt::ToolButtonTextOnly);
    layout->addWidget(toolbar_);

    setUpToolbar();
    // The id is emptied before the first load so that a chart without a selection gives an empty
    // table and no "Not Found" alert.
    ClearSkyObjectID(&currentObjID_);
    loadObjectInfo(true);
    // The chart's changes of time and place reach the screen on view.
    const auto follow = [this] {
        // The test is made when the signal arrives, not when it is connected, so a hidden screen
        // ignores changes and follows them again once a layout has made it current.
        if (gCurrent == this) timeDateChanged();
    };
    connect(&context_.model, &app::ChartModel::timeChanged, this, follow);
    connect(&context_.model, &app::ChartModel::placeChanged, this, follow);
}

// Clears gCurrent here as well as in hideEvent, because a hide during the base class's destruction
// no longer reaches this class's override. The engine's strings are not owned by any widget and
// have to be released by hand.
ObjectInfoViewController::~ObjectInfoViewController()
{
    takeAudioTour(false);
    fnd::NotificationCenter::defaultCenter().removeObserver(this);
    if (gCurrent == this) gCurrent = nullptr;
    freePairs();
}

ObjectInfoViewController* ObjectInfoViewController::create(const InfoContext& context, QWidget* parent)
{
    return new ObjectInfoViewController(context, parent);
}

// loadObjectInfo reads the chart's selection and not currentObjID_, so the selection has to be
// made before the load. Without a chart the id is merely remembered and nothing loads.
void ObjectInfoViewController::setObjectID(const SkyObjectID& id)
{
    currentObjID_ = id;
    // The object becomes the chart's selection when the screen loads it.
    if (CSkyChart* sky = chart()) {
        sky->setSelectedObject(&currentObjID_);
        setUpToolbar();
        loadObjectInfo(true);
    }
}

CSkyChart* ObjectInfoViewController::chart() const { return ChartOf(context_.model); }

bool ObjectInfoViewController::portrait() const { return width() < height(); }

// After this the pointers in infoPairs_ must not be read. The zero count marks them as gone and
// keeps a second call from freeing the same strings twice.
void ObjectInfoViewController::freePairs()
{
    if (numPairs_ != 0) FreeObjectInfoStrings(infoPairs_.data(), numPairs_);
    numPairs_ = 0;
}

// Releases the previous pairs before the engine overwrites their pointers, which would otherwise
// leak. With no selection the count stays 0. Section starts and row heights still describe the old
// pairs until formatSkyObjectInfo runs.
void ObjectInfoViewController::buildPairs(CSkyChart* sky, bool portrait)
{
    freePairs();
    CSkyObject* object = sky ? sky->selectedObject() : nullptr;
    if (!object) return;
    numPairs_ = sky->objectInfo().buildObjectInfo(object, infoPairs_.data(), kMaxPairs, portrait, 1);
    // The count later indexes three arrays of kMaxPairs entries, so a value outside 0 to kMaxPairs
    // must not get through.
    numPairs_ = std::clamp(numPairs_, 0, kMaxPairs);
}

void ObjectInfoViewController::loadObjectInfo(bool full)
{
    CSkyChart* sky = chart();
    freePairs();
    CSkyObject* object = sky ? sky->selectedObject() : nullptr;
    if (!object) {
        if (!IsSkyObjectIDEmpty(&currentObjID_)) {
            // The id's name field may fill its whole array without a terminator; the extra zeroed
            // byte guarantees one.
            char name[sizeof currentObjID_.name + 1] = {};
            std::memcpy(name, currentObjID_.name, sizeof currentObjID_.name);
            kit::Utility::showAlertWithTitle_message(
                tr("Not Found"), tr("No detailed data could be found for \"%1\".").arg(QString::fromUtf8(name)));
        }
        formatSkyObjectInfo();
        reloadData();
        return;
    }
    buildPairs(sky, portrait());
    if (full) {
        // The page count starts again from 0 before findDescription runs, and the data page is
        // then appended after whatever that call counted. If it leaves 0, the data is page 0 of 1;
        // if it leaves 1, the data is page 1 of 2.
        numPages_ = 0;
        hasTips_ = false;
        findDescription(sky, object);
        showSoundButtons();
        dataPage_ = numPages_;
        numPages_++;
        fillHeader(sky, object);
    }
    // The rows, the dictionary and the six values.
    formatSkyObjectInfo();
    // Title entries, which have a null label, are left out. The map holds its own copies, so they
    // outlive freePairs; when a label occurs twice, the later value wins.
    infoPairsDictionary_.clear();
    for (int i = 0; i < numPairs_; i++)
        if (infoPairs_[i].pLabel && infoPairs_[i].pValue)
            infoPairsDictionary_[infoPairs_[i].pLabel] = infoPairs_[i].pValue;
    reloadData();
    const std::pair<const char*, const char*> values[] = {{"Rises", "Rises"},       {"Sets", "Sets"},
                                                          {"Transits", "Transits"}, {"Magnitude", "Visual Magnitude"},
                                                          {"Distance", "Distance"}, {"Size", "Apparent Size"}};
    // The first text of a pair is the header key, the second the engine's label, and they can
    // differ: "Magnitude" shows the value found under "Visual Magnitude". A label the object lacks
    // empties its field, so no value of the previous object remains.
    for (const auto& [key, label] : values) {
        const auto it = infoPairsDictionary_.find(LocalizeEngineString(label));
        valueLabels_[key]->setText(it == infoPairsDictionary_.end() ? QString() : QString::fromUtf8(it->second));
    }
    // A refresh leaves the page count alone, so the page in view is settled again only after a
    // full load.
    if (full) updateCurrentPageAnimated(false);
}

void ObjectInfoViewController::fillHeader(CSkyChart* sky, CSkyObject* object)
{
    const bool night = kit::AppTheme::isNightVision();
    const QString name = DisplayName(sky, object);
    objectNameLabel_->setText(name);
    setWindowTitle(name);
    char summary[256] = {};
    sky->objectInfo().getObjectSummaryForID(&sky->selectedObjectID(), summary, sizeof summary, false, false, false);
    objectDescriptionLabel_->setText(QString::fromUtf8(summary));
    // The picture, tinted; in night vision redrawn opaque in the tint colour first.
    CObjectInfo objectInfo = sky->objectInfo();
    const auto path = kit::Utility::objectInfoImagePathForCSkyObject_allowGeneric(objectInfo, object, true);
    QImage picture = path ? QImage(QString::fromStdString(*path)) : QImage();
    if (picture.isNull()) {
        // Hidden when there is no path or the file cannot be read, so the previous object's
        // picture does not stay beside the new name.
        objectImageView_->hide();
    } else {
        if (night) picture = kit::Sizing::tintedOpaqueImageUsingColor(picture, kit::AppTheme::defaultTintColor());
        objectImageView_->setPixmap(QPixmap::fromImage(picture));
        objectImageView_->show();
    }
}

// Wraps the value in what is left of the table's width and rounds up to 16-pixel lines. In a
// 600-pixel table with a clock, the text gets 600 - 19 - 170 - 16 = 395 pixels. A text 15 high
// gives 16 + 16 = 32, raised to the minimum of 36; one 30 high gives 32 + 16 = 48.
float ObjectInfoViewController::measuredRowHeight(const char* value, bool hasTime) const
{
    // The table fills the page area, whichever page is in view (a page not shown is not laid out;
    // its rows are measured again when it shows).
    const double tableWidth = tableWidth_();
    const double width = tableWidth - (hasTime ? ObjectInfoStyledTableViewCell::kTimeButtonRoom : 0) -
                         ObjectInfoStyledTableViewCell::kLabelColumnWidth - ObjectInfoStyledTableViewCell::kValueMargin;
    const QRectF box = QFontMetricsF(ObjectInfoStyledTableViewCell::mainTextFont())
                           .boundingRect(QRectF(0, 0, std::max(1.0, width), 400), Qt::TextWordWrap | Qt::AlignLeft,
                                         QString::fromUtf8(value ? value : ""));
    const double h = std::ceil(box.height());
    return float(std::max(36.0, 16 * std::ceil(h / 16) + 16));
}

// A table that is not visible may still have a stale or default width, so the page area's width
// stands in for it. The two can differ, for instance by a scroll bar, which
// updateCurrentPageAnimated checks for.
double ObjectInfoViewController::tableWidth_() const
{
    return mainTableView_->isVisible() ? mainTableView_->viewport()->width() : pages_->width();
}

// A pair with a null label opens a section, and its value is the title. Pairs before the first
// such entry belong to no section and get no row. The width used is recorded so that a later
// change can be noticed. There cannot be more sections than pairs, so sectionStarts_ cannot
// overflow.
void ObjectInfoViewController::formatSkyObjectInfo()
{
    measuredWidth_ = tableWidth_();
    numSections_ = 0;
    for (int i = 0; i < numPairs_; i++) {
        const SkyObjectInfoString& pair = infoPairs_[i];
        if (!pair.pLabel) {
            sectionStarts_[numSections_++] = i;
            rowHeights_[i] = kTitleRowHeight;
        } else {
            rowHeights_[i] = measuredRowHeight(pair.pValue, std::isfinite(pair.jd));
        }
    }
}

// A section runs to the next section's start, or to the end of the pairs for the last one, less
// its title entry. With starts 0 and 5 and 9 pairs, section 0 has 5 - 0 - 1 = 4 and section 1 has
// 9 - 5 - 1 = 3. An index out of range gives 0.
int ObjectInfoViewController::tableView_numberOfInfoPairsInSection(int section) const
{
    if (section < 0 || section >= numSections_) return 0;
    const int end = section + 1 < numSections_ ? sectionStarts_[section + 1] : numPairs_;
    return end - sectionStarts_[section] - 1;
}

int ObjectInfoViewController::tableView_numberOfRowsInSection(int section) const
{
    const int pairs = tableView_numberOfInfoPairsInSection(section);
    return pairs > 0 ? pairs + 1 : 0;
}

// Fills the model from the pairs, sections and heights as they stand, so formatSkyObjectInfo must
// have run since the last buildPairs. The scroll position is read before the model is emptied and
// put back at the end, so that a refresh while the user reads does not jump to the top.
void ObjectInfoViewController::reloadData()
{
    const int scroll = mainTableView_->verticalScrollBar() ? mainTableView_->verticalScrollBar()->value() : 0;
    rows_->clear();
    rowDelegate_->renewPictures();
    const auto add = [this](QStandardItem* row, int height) {
        rows_->appendRow(row);
        mainTableView_->setRowHeight(rows_->rowCount() - 1, height);
    };
    for (int s = 0; s < numSections_; s++) {
        const int rows = tableView_numberOfRowsInSection(s);
        // A title without pairs is dropped together with the gap above it.
        if (rows == 0) continue;
        add(ObjectInfoRowDelegate::gapRow(), kSectionHeaderHeight);
        const int start = sectionStarts_[s];
        add(ObjectInfoRowDelegate::titleRow(
                QString::fromUtf8(infoPairs_[start].pValue ? infoPairs_[start].pValue : "")),
            kTitleRowHeight);
        // Row 0 is the title, stored at start itself, so row r is the pair at start + r. Measured
        // heights are whole numbers, and the conversion to int loses nothing.
        for (int r = 1; r < rows; r++) {
            const SkyObjectInfoString& pair = infoPairs_[start + r];
            add(ObjectInfoRowDelegate::pairRow(QString::fromUtf8(pair.pLabel),
                                               QString::fromUtf8(pair.pValue ? pair.pValue : ""), pair.jd),
                int(rowHeights_[start + r]));
        }
    }
    if (mainTableView_->verticalScrollBar()) mainTableView_->verticalScrollBar()->setValue(scroll);
}

// Uses find because operator[] would add a null entry for an unknown caption; such a caption gives
// null.
QLabel* ObjectInfoViewController::valueLabel(const std::string& caption) const
{
    const auto it = valueLabels_.find(caption);
    return it == valueLabels_.end() ? nullptr : it->second;
}

// Decides visibility only: the toolbar goes in the two picking modes, and the page buttons go when
// there is a single page to show.
void ObjectInfoViewController::layoutViews()
{
    const bool modes = observingListToEdit() || choosingObjectForNewObservation_;
    toolbar_->setVisible(!modes);
    backOnePageButton_->setVisible(numPages_ > 1);
    forwardOnePageButton_->setVisible(numPages_ > 1);
}

// A change inside the interval is dropped, not postponed. After a refresh at 10.0 s, a change at
// 10.2 is ignored and one at 10.3 loads. The initial time of -1e300 lets the first change through.
void ObjectInfoViewController::timeDateChanged()
{
    const double now = fnd::RunLoop::main().now();
    if (now - lastUpdateTime_ <= kRefreshInterval) return;
    lastUpdateTime_ = now;
    loadObjectInfo(false);
}

void ObjectInfoViewController::forwardOnePage()
{
    currentPage_ = std::min(currentPage_ + 1, numPages_ - 1);
    updateCurrentPageAnimated(true);
}

void ObjectInfoViewController::backOnePage()
{
    currentPage_ = std::max(currentPage_ - 1, 0);
    updateCurrentPageAnimated(true);
}

// Brings the stack and the buttons in line with currentPage_, which the caller has already set.
// Without a description the data shows whatever the page number is.
void ObjectInfoViewController::updateCurrentPageAnimated(bool animated)
{
    const bool onData = currentPage_ == dataPage_ || descriptionPage_ < 0;
    pages_->setCurrentWidget(onData ? mainTableViewContainer_ : descriptionView_);
    // Comes after the switch, since only then can the table be visible and report its real width.
    // Rows measured with the page area's width are redone if that width was different.
    if (onData && mainTableView_->isVisible() && tableWidth_() != measuredWidth_) {
        formatSkyObjectInfo();
        reloadData();
    }
    backOnePageButton_->setEnabled(currentPage_ > 0);
    forwardOnePageButton_->setEnabled(currentPage_ < numPages_ - 1);
    // The flag stands for a move made by the user. Loading and showing pass false, so the screen's
    // own choice of page does not overwrite the stored preference.
    if (animated) context_.defaults.setBool(kShowDescriptionsKey, currentPage_ != dataPage_);
}

void ObjectInfoViewController::pageScrolledTo(int page)
{
    page = std::clamp(page, 0, std::max(0, numPages_ - 1));
    if (page == currentPage_) return;
    currentPage_ = page;
    context_.defaults.setBool(kShowDescriptionsKey, page != dataPage_);
    updateCurrentPageAnimated(false);
}

// Measures again only when the width has changed since the last layout, but becomes the current
// screen either way. It leaves the table's rows untouched, so callers follow it with reloadData.
void ObjectInfoViewController::viewDidLayoutSubviews()
{
    if (width() != lastViewWidth_) {
        layoutViews();
        formatSkyObjectInfo();
        lastViewWidth_ = width();
    }
    gCurrent = this;
}

void ObjectInfoViewController::showEvent(QShowEvent* event)
{
    KVViewController::showEvent(event);
    setUpModeButtons();
    takeAudioTour(true);
    // The chart's selection may have moved since the screen was made: show that one.
    if (CSkyChart* sky = chart()) {
        // The same object needs just fresh values; another one needs its own description, sounds
        // and header. When the chart has no selection, the screen keeps what it shows.
        if (SkyObjectIDsEqual(&currentObjID_, &sky->selectedObjectID())) {
            loadObjectInfo(false);
        } else if (!IsSkyObjectIDEmpty(&sky->selectedObjectID())) {
            currentObjID_ = sky->selectedObjectID();
            loadObjectInfo(true);
        }
    }
    // The page: the description when the user last read descriptions and there is one.
    const bool descriptions = context_.defaults.boolForKey(kShowDescriptionsKey);
    currentPage_ = descriptions && descriptionPage_ >= 0 ? descriptionPage_ : dataPage_;
    updateCurrentPageAnimated(false);
    // No real width equals -1, so the layout below is forced to measure the rows, now with the
    // widths of a visible screen.
    lastViewWidth_ = -1;
    viewDidLayoutSubviews();
    reloadData();
}

void ObjectInfoViewController::hideEvent(QHideEvent* event)
{
    if (gCurrent == this) gCurrent = nullptr;
    takeAudioTour(false);
    KVViewController::hideEvent(event);
    // The flag is cleared before the call, so a further hide event cannot repeat the alignment.
    if (delayedAlign_) {
        delayedAlign_ = false;
        alignScopeOnObject();
    }
}

void ObjectInfoViewController::resizeEvent(QResizeEvent* event)
{
    KVViewController::resizeEvent(event);
    // An invisible screen is skipped because showEvent does the layout when it appears. Past this
    // point the width is known to differ, so viewDidLayoutSubviews is sure to format the rebuilt
    // pairs before reloadData reads them.
    if (width() == lastViewWidth_ || !isVisible()) return;
    // A new shape may change the engine's separators (lines in portrait, commas in landscape).
    if (CSkyChart* sky = chart(); sky && sky->selectedObject()) buildPairs(sky, portrait());
    viewDidLayoutSubviews();
    reloadData();
}

void ObjectInfoViewController::keyPressEvent(QKeyEvent* event)
{
    // Returning without the base class leaves the event accepted, so the key that closes this
    // screen does not travel on to its parent.
    if (event->key() == Qt::Key_Escape || event->key() == Qt::Key_Back) {
        doneTouched();
        return;
    }
    KVViewController::keyPressEvent(event);
}

}  // namespace info
