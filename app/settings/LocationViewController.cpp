/*
 * Shows and edits one place (name, latitude, longitude, elevation, standard time zone) and writes
 * it either to an observing site, when one is set, or else to the chart and its settings. The
 * form's widgets hold the working copy: typed edits, picker choices and location fixes are all put
 * into the fields, and saveToSettingsOrSite() reads them back from there, so saved numbers have
 * the precision of the displayed text. The hemisphere lives in the N/S and E/W segments and the
 * text fields show magnitudes only. The flags for creating or editing a site decide in
 * viewWillAppear() which buttons show, so they have to be set before the page appears. Saving does
 * nothing until the constructor has finished.
 */
#include "LocationViewController.h"
#include "ChartModel.h"
#include "ChartState.h"

#include "AngleFormats.h"
#include "AtlasPlaces.h"
#include "ChartViewController.h"
#include "CSkyChart.h"
#include "KVNavigationController.h"
#include "KVRoundedBorderedButton.h"
#include "KVSegmentedControl.h"
#include "KVTableView.h"
#include "KVTableViewCell.h"
#include "KVTextField.h"
#include "LocationDatabase.h"
#include "LocationGroupPickerViewController.h"
#include "LocationMapPickerViewController.h"
#include "LocationPickerViewController.h"
#include "ObservingSite.h"
#include "Settings.h"
#include "SettingsPages.h"
#include "SitePages.h"
#include "SkyConstants.h"
#include "UserProfile.h"
#include "Utility.h"
#include "ZenitharaAppDelegate.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>

namespace settings {

namespace {

// Used by formatFlags() when the model has no chart to ask.
constexpr int kDefaultLatLonFormat = 11;

// One query shared by all pages. The function-local static is built on first use, so it can be set
// at any point of start-up; while it is empty, showMapPicker() goes ahead without asking.
std::function<bool()>& InternetQuery()
{
    static std::function<bool()> query;
    return query;
}

// Shared replacement for the system clock; while it is empty, Now() reads the real time.
std::function<double()>& Clock()
{
    static std::function<double()> clock;
    return clock;
}

// Seconds since the Unix epoch, with fractions. The location fix needs it to look up the time zone
// of the place.
double Now()
{
    if (Clock()) return Clock()();
    using namespace std::chrono;
    return duration<double>(system_clock::now().time_since_epoch()).count();
}

// A row of the form: a label on the left, the controls on the right.
kit::KVTableViewCell* FieldRow(const QString& title, std::initializer_list<QWidget*> controls, QLabel** label = nullptr)
{
    auto* cell = new kit::KVTableViewCell;
    cell->setSelectionStyle(kit::KVTableViewCell::SelectionStyle::None);
    auto* row = new QHBoxLayout(cell->contentView());
    row->setContentsMargins(16, 4, 16, 4);
    QLabel* made = CellLabel(title, cell->contentView());
    made->setMinimumWidth(90);
    row->addWidget(made);
    for (QWidget* control : controls) {
        control->setParent(cell->contentView());
        // Labels such as "meters" keep their natural width (stretch 0), while text fields and
        // segments share what is left of the row.
        row->addWidget(control, qobject_cast<QLabel*>(control) ? 0 : 1);
    }
    if (label) *label = made;
    return cell;
}

}  // namespace

void LocationViewController::setInternetQuery(std::function<bool()> query) { InternetQuery() = std::move(query); }

void LocationViewController::setClockForTesting(std::function<double()> clock) { Clock() = std::move(clock); }

// Turns typed text into signed degrees, negative for south or west. With limit 90 and the S
// segment chosen, a parsed magnitude of 95 is clamped to 90 and returned as -90. The limit applies
// to the magnitude, before the sign is put on.
double LocationViewController::readAngle(const QString& text, bool southOrWest, double limit)
{
    const QByteArray utf8 = text.trimmed().toUtf8();
    // Blank text counts as zero. The return also guards the back() call below, which must not be
    // made on an empty string.
    if (utf8.isEmpty()) return 0;
    // The magnitude alone from the engine's reader; the sign from the text and the segment, so
    // that a typed minus and the S or W segment never cancel each other.
    const double magnitude = std::fabs(ParseSexagesimal(utf8.constData()));
    const QChar last = text.trimmed().back().toUpper();
    // A leading minus or a trailing S or W, in either case, makes the angle negative even when the
    // segment says N or E. The segment then follows, because the fields are rewritten from the
    // signed value.
    const bool typedNegative = utf8.startsWith('-') || last == QChar('S') || last == QChar('W');
    const double clamped = std::fmin(magnitude, limit);
    return (typedNegative || southOrWest) ? -clamped : clamped;
}

// Takes the number at the start of the text and ignores what follows: "120 m" gives 120. Text
// without a leading number gives 0, as do "inf" and "nan", so no non-finite value reaches a site
// or the chart.
double LocationViewController::readLeadingNumber(const QString& text)
{
    const QByteArray utf8 = text.trimmed().toUtf8();
    char* end = nullptr;
    const double value = std::strtod(utf8.constData(), &end);
    return end == utf8.constData() || !std::isfinite(value) ? 0 : value;
}

// Formats the magnitude only: the sign and direction flags are masked out and the absolute value
// is used, because the N/S segment carries the hemisphere. For -33.5 the text stands for 33.5 and
// the segment shows S. The engine's formatter takes radians, hence the conversion from degrees.
QString LocationViewController::latitudeText(double degrees, int formatFlags)
{
    char text[64] = "";
    FormatDegrees2(formatFlags & ~(kAngleSign | kAngleDirection), text, sizeof text,
                   std::fabs(degrees) * kDegToRadFull);
    return QString::fromUtf8(text);
}

QString LocationViewController::longitudeText(double degrees, int formatFlags)
{
    char text[64] = "";
    FormatDegrees3(formatFlags & ~(kAngleSign | kAngleDirection), text, sizeof text,
                   std::fabs(degrees) * kDegToRadFull);
    return QString::fromUtf8(text);
}

// The sign is always written and there is one decimal: 5.5 becomes "+5.5" and -8 becomes "-8.0".
// readLeadingNumber() accepts both forms when the field is read back.
QString LocationViewController::timeZoneText(double hours)
{
    char text[32] = "";
    std::snprintf(text, sizeof text, "%+2.1f", hours);
    return QString::fromLatin1(text);
}

LocationViewController::LocationViewController(app::ChartModel& model, app::UserProfile& profile, QWidget* parent)
    : SettingsSubviewController(parent), model_(model), profile_(profile)
{
    setObjectName("LocationView");
    setWindowTitle(L("Location"));
    // Chart mode has a help page; site mode (a site set later) has none.
    setHelpFilename("Location.html");

    leftButton_ = new QToolButton(this);
    leftButton_->setObjectName("leftBarButton");
    leftButton_->hide();
    rightButton_ = new QToolButton(this);
    rightButton_->setObjectName("rightBarButton");
    rightButton_->hide();
    auto* bar = new QWidget(this);
    auto* barLayout = new QHBoxLayout(bar);
    barLayout->setContentsMargins(8, 4, 8, 4);
    barLayout->addWidget(leftButton_);
    barLayout->addStretch();
    barLayout->addWidget(rightButton_);
    // The base class must already have installed a vertical box layout, since the cast is
    // unchecked. Index 0 puts the button bar above the table.
    static_cast<QVBoxLayout*>(layout())->insertWidget(0, bar);
    connect(leftButton_, &QToolButton::clicked, this, [this] {
        if (creatingNewSite_) cancelTouched();
    });
    // The same button has two jobs: it leaves the page for a new site, and switches between Edit
    // and Save for an existing one. In chart mode neither flag is set and a click does nothing.
    connect(rightButton_, &QToolButton::clicked, this, [this] {
        if (creatingNewSite_)
            saveTouched();
        else if (editingExistingSite_)
            setEditing_animated(!editing_, true);
    });

    auto field = [this](const char* name) {
        auto* made = new kit::KVTextField;
        made->setObjectName(name);
        made->setMinimumHeight(30);
        // Qt emits editingFinished on Return as well as on loss of focus, so one Return may commit
        // twice. For a site, the comparison in saveToSettingsOrSite() keeps the second commit from
        // saving the record again.
        connect(made, &QLineEdit::editingFinished, this, [this, made] { textFieldDidEndEditing(made); });
        connect(made, &QLineEdit::returnPressed, made, [made] { made->clearFocus(); });
        return made;
    };
    locationNameTF_ = field("locationNameTF");
    kit::KVTextField::limitLength(locationNameTF_);
    latitudeTF_ = field("latitudeTF");
    longitudeTF_ = field("longitudeTF");
    altitudeTF_ = field("altitudeTF");
    timeZoneTF_ = field("timeZoneTF");
    northSouthControl_ = new kit::KVSegmentedControl({L("N"), L("S")});
    northSouthControl_->setObjectName("northSouthControl");
    eastWestControl_ = new kit::KVSegmentedControl({L("E"), L("W")});
    eastWestControl_->setObjectName("eastWestControl");
    northSouthControl_->setFixedWidth(90);
    eastWestControl_->setFixedWidth(90);
    // A change of hemisphere is a change of the place: it is written like an edit.
    northSouthControl_->setValueChangedHandler([this](int) { textFieldDidEndEditing(nullptr); });
    eastWestControl_->setValueChangedHandler([this](int) { textFieldDidEndEditing(nullptr); });
    auto* meters = new QLabel(L("meters"));
    meters->setObjectName("metersLabel");
    auto* hours = new QLabel(L("hours from GMT"));
    hours->setObjectName("hoursFromGMTLabel");

    kit::KVTableView* table = tableView();
    table->addCell(FieldRow(L("Name"), {locationNameTF_}));
    table->addCell(FieldRow(L("Latitude"), {latitudeTF_, northSouthControl_}));
    table->addCell(FieldRow(L("Longitude"), {longitudeTF_, eastWestControl_}));
    table->addCell(FieldRow(L("Elevation"), {altitudeTF_, meters}));
    table->addCell(FieldRow(L("Standard Time Zone"), {timeZoneTF_, hours}, &timeZoneLabel_));
    timeZoneLabel_->setObjectName("timeZoneLabel");

    auto* orCell = new kit::KVTableViewCell;
    orCell->setSelectionStyle(kit::KVTableViewCell::SelectionStyle::None);
    auto* orRow = new QHBoxLayout(orCell->contentView());
    orLabel_ = CellLabel(L("Or"), orCell->contentView());
    orLabel_->setObjectName("orLabel");
    orLabel_->setAlignment(Qt::AlignCenter);
    orRow->addWidget(orLabel_);
    table->addCell(orCell);

    auto* buttonsCell = new kit::KVTableViewCell;
    buttonsCell->setSelectionStyle(kit::KVTableViewCell::SelectionStyle::None);
    auto* buttons = new QVBoxLayout(buttonsCell->contentView());
    buttons->setContentsMargins(16, 6, 16, 6);
    auto button = [&](const char* title, const char* name, std::function<void()> action) {
        auto* made = new kit::KVRoundedBorderedButton(L(title), buttonsCell->contentView());
        made->setObjectName(name);
        made->addBorder();
        made->setMinimumHeight(36);
        connect(made, &QAbstractButton::clicked, this, std::move(action));
        buttons->addWidget(made);
        return made;
    };
    currentLocationBtn_ = button("Use Current Location", "currentLocationBtn", [this] { getLocationAutomatically(); });
    // Without a location service the button says why it cannot be used.
    if (const std::string why = dev::LocationManager::unavailableReason(); !why.empty()) {
        currentLocationBtn_->setEnabled(false);
        currentLocationBtn_->setToolTip(QString::fromStdString(why));
    }
    pickLocationBtn_ = button("Choose Location From List", "pickLocationBtn", [this] { showLocationGroupPicker(); });
    pickLocationFromMapBtn_ = button("Choose Location From Map", "pickLocationFromMapBtn", [this] { showMapPicker(); });
    saveLocationBtn_ = button("Save", "saveLocationBtn", [] {});
    saveLocationBtn_->hide();
    table->setRowHeight(table->addCell(buttonsCell), 150);

    settings_ = model_.settings();
    if (CSkyChart* chart = ChartOf(model_)) {
        QString name = settings_ ? QString::fromStdString(settings_->locationName) : QString();
        // The settings hold a fixed key for the current location, not its translation. It is
        // translated here for display, and saveToSettingsOrSite() turns the translated text back
        // into the key.
        if (name == QLatin1String(app::Settings::kCurrentLocation)) name = L(app::Settings::kCurrentLocation);
        // The chart keeps angles in radians and the time zone as a fraction of a day, while the
        // fields want degrees and hours: a zone of -0.25 becomes -6 and is shown as "-6.0".
        setTextFieldsWithLatitude_longitude_altitude_timeZone_locationName(
            chart->mechanics().latitude() / kDegToRadFull, chart->mechanics().longitude() / kDegToRadFull,
            chart->mechanics().CSkyCoordinates::altitude(), chart->mechanics().timeZone() * 24, name);
    }
    kit::Utility::setUILabelsOf_textColor(this, kit::KVTableViewCell::textColor());
    // Set last: until then textFieldDidEndEditing() and saveToSettingsOrSite() return early, so
    // building and filling the form cannot write half-set values back to the chart.
    initialized_ = true;
}

// The manager reports to this page through its delegate, so the link is cut before the page goes
// away and no late callback reaches a destroyed object.
LocationViewController::~LocationViewController()
{
    if (locationMgr_) locationMgr_->setDelegate(nullptr);
}

// The chart's own latitude format is used for both angles, so the form follows the format chosen
// for the chart.
int LocationViewController::formatFlags() const
{
    if (CSkyChart* chart = ChartOf(model_)) return chart->mechanics().latFormat();
    return kDefaultLatLonFormat;
}

// Switches the page from the chart to a site: from here on, saves go to the site and leave the
// chart alone. A null site only clears the link and leaves the fields as they are. A site without
// a location is shown at 0, 0.
void LocationViewController::setObservingSite(std::shared_ptr<app::ObservingSite> site)
{
    observingSite_ = std::move(site);
    if (!observingSite_) return;
    setHelpFilename({});
    const auto place = observingSite_->latitudeLongitude().value_or(std::make_pair(0.0, 0.0));
    setTextFieldsWithLatitude_longitude_altitude_timeZone_locationName(
        place.first, place.second, observingSite_->elevation(), observingSite_->timezone(),
        QString::fromStdString(observingSite_->name()));
}

// The single way values get into the form; it takes signed degrees, metres and hours. It does not
// save, so callers that change the place call saveToSettingsOrSite() afterwards. Elevation is
// rounded to whole metres by the format.
void LocationViewController::setTextFieldsWithLatitude_longitude_altitude_timeZone_locationName(
    double latitude, double longitude, double altitude, double timeZone, const QString& name)
{
    const int flags = formatFlags();
    northSouthControl_->setSelectedSegmentIndex(latitude < 0 ? 1 : 0);
    latitudeTF_->setText(latitudeText(latitude, flags));
    eastWestControl_->setSelectedSegmentIndex(longitude < 0 ? 1 : 0);
    longitudeTF_->setText(longitudeText(longitude, flags));
    char metres[32] = "";
    std::snprintf(metres, sizeof metres, "%.0f", altitude);
    altitudeTF_->setText(QString::fromLatin1(metres));
    timeZoneLabel_->setText(L("Standard Time Zone"));
    timeZoneTF_->setText(timeZoneText(timeZone));
    locationNameTF_->setText(name);
}

// The reverse of the setter above: segment and text are joined into signed degrees, limited to 90
// for latitude and 180 for longitude. Elevation and time zone are taken as typed, without a range
// check.
LocationViewController::Values LocationViewController::readFields() const
{
    Values values;
    values.name = locationNameTF_->text().toStdString();
    values.latitude = readAngle(latitudeTF_->text(), northSouthControl_->selectedSegmentIndex() == 1, 90);
    values.longitude = readAngle(longitudeTF_->text(), eastWestControl_->selectedSegmentIndex() == 1, 180);
    values.elevation = readLeadingNumber(altitudeTF_->text());
    values.timeZone = readLeadingNumber(timeZoneTF_->text());
    return values;
}

// Reads the fields afresh and writes them to one of two targets. With an observing site, the
// record is updated and persisted; otherwise the chart is moved and the settings get the name.
void LocationViewController::saveToSettingsOrSite()
{
    if (!initialized_) return;
    Values values = readFields();
    // The substitute name goes into the saved record or settings; the text field itself stays
    // empty.
    if (values.name.empty()) values.name = L("Untitled Site").toStdString();
    if (observingSite_) {
        // A commit that changes nothing (a field left as it was, a segment set to what it shows)
        // does not save the record again.
        const auto place = observingSite_->latitudeLongitude();
        // The site's setters are handed floats, so the typed doubles are narrowed before the
        // comparison: 5.3 as a double differs from 5.3 as a float and would look like a change
        // every time. A site that has no location yet always counts as changed, so its first
        // commit is saved even at 0, 0.
        if (observingSite_->name() == values.name && place && place->first == values.latitude &&
            place->second == values.longitude && observingSite_->elevation() == float(values.elevation) &&
            observingSite_->timezone() == float(values.timeZone))
            return;
        observingSite_->setObject("name", values.name);
        observingSite_->setObject(
            "location", {{"__type", "GeoPoint"}, {"latitude", values.latitude}, {"longitude", values.longitude}});
        observingSite_->setElevation(float(values.elevation));
        observingSite_->setTimezone(float(values.timeZone));
        observingSite_->persistForUserProfile_withBlock(profile_, nullptr);
        return;
    }
    app::ChartViewController* controller = model_.controller();
    CSkyChart* chart = ChartOf(model_);
    // Without a controller and chart nothing is written, not even the name in the settings, so
    // name and position stay in step.
    if (!controller || !chart) return;
    // Stores the key in place of its translation, so the saved name does not depend on the
    // language of the interface.
    if (settings_)
        settings_->locationName = values.name == L(app::Settings::kCurrentLocation).toStdString()
                                      ? std::string(app::Settings::kCurrentLocation)
                                      : values.name;
    // The chart's place setter marks its positions for recomputing; the view stays on the same
    // part of the sky.
    // The place, its zone and its name are heard together once they are all set.
    app::ChartState::Batch batch(controller->chartState());
    // Longitude comes before latitude here, and both are in radians; the elevation stays in
    // metres.
    app::ChartViewController::movePlaceKeepingTheView(*chart, values.longitude * kDegToRadFull,
                                                      values.latitude * kDegToRadFull, values.elevation);
    // The controller takes hours, unlike the fraction of a day that the constructor reads from the
    // chart's mechanics.
    controller->setTimeZone(values.timeZone);
    UpdateSettingsViewController();
    model_.requestFrame();
}

// Commits an edit: the fields are read, rewritten in the standard format and then saved, so
// out-of-range or unreadable input is replaced on screen by the value actually used. A latitude
// read as 95 is shown as 90 before it is saved. The segments pass null because no text field is
// involved.
void LocationViewController::textFieldDidEndEditing(kit::KVTextField* field)
{
    if (field && activeTF_ == field) activeTF_ = nullptr;
    if (!initialized_) return;
    const Values values = readFields();
    setTextFieldsWithLatitude_longitude_altitude_timeZone_locationName(
        values.latitude, values.longitude, values.elevation, values.timeZone, QString::fromStdString(values.name));
    saveToSettingsOrSite();
}

// Receives the choice made in the list or map picker and saves it at once, without waiting for an
// edit to end. A null location changes nothing.
void LocationViewController::locationPicked(const Location* location)
{
    if (!location) return;
    // The record may be a temporary: everything is taken from it now.
    const QString name = location->name ? QString::fromUtf8(location->name) : QString();
    setTextFieldsWithLatitude_longitude_altitude_timeZone_locationName(location->latitude, location->longitude,
                                                                       location->altitude, location->timeZone, name);
    saveToSettingsOrSite();
}

// MARK: - Current location

void LocationViewController::getLocationAutomatically()
{
    // A second press starts over: the old manager is detached first, so that a fix still on its
    // way to it cannot overwrite the fields.
    if (locationMgr_) locationMgr_->setDelegate(nullptr);
    locationMgr_ = dev::LocationManager::make();
    locationMgr_->setDelegate(this);
    // While permission is undecided, the request only asks; the work goes on in
    // locationManagerDidChangeAuthorization() when the answer arrives. The delegate has to be set
    // before this, or that answer would be missed.
    if (locationMgr_->authorizationStatus() == dev::AuthorizationStatus::NotDetermined)
        locationMgr_->requestWhenInUseAuthorization();
    else
        authorizationStep();
}

// Reached both from the button and from a change of permission. A refusal drops the manager and
// tells the user, an authorized status starts the updates, and anything else waits for the next
// change.
void LocationViewController::authorizationStep()
{
    if (!locationMgr_) return;
    const dev::AuthorizationStatus status = locationMgr_->authorizationStatus();
    if (status == dev::AuthorizationStatus::Denied || status == dev::AuthorizationStatus::Restricted) {
        locationMgr_->setDelegate(nullptr);
        locationMgr_.reset();
        kit::Utility::showAlertWithTitle_message(
            L("Location Unavailable"),
            L("The location service of this computer is not allowed to give its position. The place stays as it "
              "was."));
        return;
    }
    if (!dev::LocationManager::isAuthorized(status)) return;
    // The fields keep the place until a fix replaces them (or a failure says why none came).
    locationMgr_->startUpdatingLocation();
}

void LocationViewController::locationManagerDidChangeAuthorization(dev::LocationManager* manager)
{
    // Answers only the manager now in use; one replaced by a later press is ignored.
    if (manager == locationMgr_.get()) authorizationStep();
}

void LocationViewController::locationManager_didUpdateLocations(dev::LocationManager* manager,
                                                                const std::vector<dev::DeviceLocation>& locations)
{
    // An empty batch is skipped without stopping the updates, so the page goes on waiting for a
    // real fix.
    if (manager != locationMgr_.get() || locations.empty()) return;
    // One fix is enough: updates stop here, or later ones would keep overwriting what the user
    // types.
    manager->stopUpdatingLocation();
    const dev::DeviceLocation& last = locations.back();
    // The standard offset of the place's own zone, whatever zone the machine is set to.
    const double hours = app::AtlasPlaces::standardTimeZoneHours(last.latitude, last.longitude, Now());
    // A fix without an altitude is entered as 0 metres. The name is the translated one, which the
    // save turns back into the settings key in chart mode.
    setTextFieldsWithLatitude_longitude_altitude_timeZone_locationName(
        last.latitude, last.longitude, last.altitude.value_or(0), hours, L(app::Settings::kCurrentLocation));
    saveToSettingsOrSite();
}

void LocationViewController::locationManager_didFailWithError(dev::LocationManager* manager, const fnd::Error& error)
{
    if (manager) manager->stopUpdatingLocation();
    // The failing manager is stopped in any case, but only the one now in use brings up an alert.
    if (manager != locationMgr_.get()) return;
    // The error's message is preferred; its description is used when the message is empty.
    kit::Utility::showAlertWithTitle_message(
        L("Location Unavailable"),
        L("The current location could not be found (%1). The place stays as it was.")
            .arg(QString::fromStdString(error.message.empty() ? error.description() : error.message)));
}

// MARK: - Pickers

void LocationViewController::showPicker(QWidget* picker, const char* objectName)
{
    ShowOnStackOf(picker, this, objectName);
}

void LocationViewController::showLocationGroupPicker()
{
    auto* picker = new LocationGroupPickerViewController(model_, profile_);
    // The choice comes back through locationPicked(), which fills the fields and saves.
    picker->setLocationPickerDelegate(this);
    picker->setWindowTitle(L("Location Groups"));
    showPicker(picker, "LocationGroupPickerStack");
}

// The connection is checked before the picker is created, so a refusal leaves nothing to clean up.
void LocationViewController::showMapPicker()
{
    // Without a query (a page shown on its own) the map is tried.
    const bool connected = !InternetQuery() || InternetQuery()();
    if (!connected) {
        kit::Utility::showAlertWithTitle_message(L("No Internet Connection"),
                                                 L("You must be connected to the Internet to use Maps."));
        return;
    }
    auto* picker = new LocationMapPickerViewController(model_);
    picker->setStandAlone(standAlone_);
    picker->setLocationPickerDelegate(this);
    picker->setWindowTitle(L("Pick Location"));
    showPicker(picker, "LocationMapPickerStack");
}

// MARK: - Site modes

void LocationViewController::viewWillAppear()
{
    // An existing site is changed by hand only: the list, map and current location buttons are
    // hidden, along with the "Or" label above them. The fields follow editing_, so the page opens
    // read-only unless editing was already turned on.
    if (editingExistingSite_) {
        for (QWidget* button : {static_cast<QWidget*>(currentLocationBtn_), static_cast<QWidget*>(pickLocationBtn_),
                                static_cast<QWidget*>(pickLocationFromMapBtn_)}) {
            button->setEnabled(false);
            button->hide();
        }
        orLabel_->hide();
        setFieldsEnabled(editing_);
        rightButton_->setText(editing_ ? L("Save") : L("Edit"));
        rightButton_->show();
    }
    // A new site can be left by Cancel or Save, so closing the modal is turned off too.
    if (creatingNewSite_) {
        setModalDismiss(false);
        setWindowTitle(L("New Observing Site"));
        leftButton_->setText(L("Cancel"));
        rightButton_->setText(L("Save"));
        leftButton_->show();
        rightButton_->show();
        // Cancel is the way back (it deletes the new site): the bar's Back would leave it behind.
        ui::NavigationController::setHidesBackButton(this, true);
    }
}

void LocationViewController::setFieldsEnabled(bool enabled)
{
    for (QWidget* control :
         {static_cast<QWidget*>(northSouthControl_), static_cast<QWidget*>(eastWestControl_),
          static_cast<QWidget*>(locationNameTF_), static_cast<QWidget*>(latitudeTF_),
          static_cast<QWidget*>(longitudeTF_), static_cast<QWidget*>(altitudeTF_), static_cast<QWidget*>(timeZoneTF_)})
        control->setEnabled(enabled);
}

// Turning editing on enables the fields; turning it off is the Save action, which disables them
// and writes the site. The second parameter is not used.
void LocationViewController::setEditing_animated(bool editing, bool)
{
    editing_ = editing;
    setFieldsEnabled(editing);
    if (editing) {
        // Comes after the fields are enabled, because a disabled widget cannot take the focus in
        // Qt.
        locationNameTF_->setFocus();
        rightButton_->setText(L("Save"));
        return;
    }
    if (activeTF_) activeTF_->clearFocus();
    activeTF_ = nullptr;
    // Disabled fields can still be read, so saving after they are locked works. An unchanged site
    // is not persisted again.
    saveToSettingsOrSite();
    rightButton_->setText(L("Edit"));
}

// Leaves the page by popping as many levels as needed. With a site list at level 0, another page
// at level 1 and this one at level 2, the search finds level 0 and two pages are popped; with no
// list, the target stays at level 1 and one page is popped.
void LocationViewController::popBackToLocationPicker()
{
    auto* stack = dynamic_cast<ui::NavigationController*>(navigationStack());
    // With no stack, or with this page at its root, there is nothing to go back to, so the page is
    // dismissed.
    if (!stack || stack->depth() < 2) return dismiss();
    // Back to the nearest site list below this page, or one level when there is none.
    int target = stack->depth() - 2;
    for (int level = stack->depth() - 2; level >= 0; --level)
        if (dynamic_cast<LocationPickerViewController*>(stack->viewControllerAt(level))) {
            target = level;
            break;
        }
    // The depth is read again on each turn, and a pop that fails ends the loop instead of
    // repeating it for ever.
    while (stack->depth() - 1 > std::max(target, 0) && stack->popViewController()) {}
}

// Undoes the creation of a new site by removing it from the profile, then goes back once the
// removal has reported. Outside creation it acts as Done.
void LocationViewController::cancelTouched()
{
    if (!creatingNewSite_) return doneClicked();
    std::shared_ptr<app::ObservingSite> site = observingSite_;
    // The removal may report after the page has been destroyed; the QPointer turns null then and
    // the callback does nothing. The local shared pointer keeps the site alive for the call.
    QPointer<LocationViewController> self(this);
    profile_.removeObservingSite_withBlock(site, [self](bool, const fnd::Error*) {
        if (!self) return;
        self->observingSite_.reset();
        self->popBackToLocationPicker();
    });
}

// Writes nothing itself: edits reach the site through textFieldDidEndEditing(), so for a new site
// this only leaves the page.
void LocationViewController::saveTouched()
{
    if (!creatingNewSite_) return doneClicked();
    popBackToLocationPicker();
}

void LocationViewController::doneClicked_withCompletion(std::function<void()> completion)
{
    SettingsSubviewController::doneClicked_withCompletion(std::move(completion));
}

}  // namespace settings
