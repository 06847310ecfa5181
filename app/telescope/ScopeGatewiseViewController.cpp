/*
 * Builds the setup screen of a telescope mount and carries the user's edits back to the preset and
 * to the mount. If the mount is open over the AUX protocol, its configuration and user settings
 * are read first and the rows are built in the callback; otherwise they are built at once. rows_
 * holds each row with the condition that decides whether it appears, and buildSections lays out
 * those that apply in sections_ and in the table, which must stay in step so that a tap finds its
 * row. Edits go into the in-memory preset or userSettings_ and raise needsSave_; hiding the screen
 * then persists the preset and writes to the mount. Mount commands run through the session's
 * perform and query, with results handled in callbacks.
 */
#include "ScopeGatewiseViewController.h"

#include <AppTheme.h>
#include <CTelescope.h>
#include <HalcyonDriver.h>
#include <KVSegmentedControl.h>
#include <KVSwitch.h>
#include <KVTableView.h>
#include <KVTableViewCell.h>
#include <LumisightEngine.h>
#include <RadioButtonTableViewCell.h>
#include <SwitchedTableViewCell.h>
#include <Timer.h>
#include <UserProfile.h>

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QSlider>

#include <cmath>
#include <cstdio>

namespace app {

namespace {

// The first argument is Qt's translation context, so catalogue entries for these texts must be
// filed under that name. Without a matching entry Qt returns the source text itself.
QString TrScopeGatewiseViewController(const char* text)
{
    return QCoreApplication::translate("ScopeGatewiseViewController", text);
}
std::string TextScopeGatewiseViewController(const char* text)
{
    return TrScopeGatewiseViewController(text).toStdString();
}

// Sliders count in hundredths so that the fractional rows (power, slew rate) keep their values.
constexpr float kSliderScale = 100;

QString Format(const char* format, float value)
{
    char text[32];
    if (std::string(format).find('d') != std::string::npos)
        std::snprintf(text, sizeof text, format, int(value));  // whole values truncate towards zero
    else
        std::snprintf(text, sizeof text, format, double(value));
    return QString::fromUtf8(text);
}

}  // namespace

// Sets the default save action, then decides when the rows can be built. Without an open AUX mount
// buildRows runs straight away, and the row conditions see telescopeConfig_ and userSettings_ as
// they were initialised. With one, the screen has no rows until the configuration arrives.
ScopeGatewiseViewController::ScopeGatewiseViewController(TelescopeSession& session, EquipmentSettings::Ptr preset,
                                                         QWidget* parent)
    : kit::SettingsSubviewTableController(parent), session_(session), scopeSettings_(std::move(preset))
{
    setObjectName("ScopeQVView");
    setWindowTitle(TrScopeGatewiseViewController("Scope Setup"));
    // The lambda keeps a reference to the session's profile, so the profile has to outlive this
    // screen. viewWillDisappear calls save_ if it is set.
    save_ = [&profile = session_.profile()](const EquipmentSettings::Ptr& p) {
        p->persistForUserProfile_withBlock(profile, {});
    };
    CTelescope& t = session_.telescope();
    if (t.protocolId != EquipmentSettings::kCorvantaAux || !telescopeOpen()) {
        buildRows();
        return;
    }
    // The rows follow the mount's configuration and settings, read on the link queue first.
    session_.readAuxConfiguration(this, [this](const TelescopeSession::AuxConfiguration& r) {
        userSettings_ = r.settings;
        telescopeConfig_ = r.config;
        // Has to come before buildRows, which copies the initial slider, switch and radio states
        // out of the preset and userSettings_. A later adjustment would not reach the controls.
        scopeSettings_->adjustSettingsForCorvantaAuxConfig(telescopeConfig_, userSettings_);
        buildRows();
    });
}

// Creates a cell for each possible row, including those that don't apply to this mount, then lets
// buildSections choose. The change handlers capture p, c and u by reference; these refer to the
// preset and to members, not to locals, so they stay valid after this method returns. Rows of one
// section must be added next to each other, since buildSections starts a new header whenever the
// section name changes.
void ScopeGatewiseViewController::buildRows()
{
    EquipmentSettings& p = *scopeSettings_;
    const sTelescopeConfigTg& c = telescopeConfig_;
    sUserSettingsTg& u = userSettings_;
    // These flags are captured by value in the row conditions, so they are fixed at build time,
    // whereas conditions that capture c read telescopeConfig_ when buildSections evaluates them.
    const bool gem = c.telIsGemB, drav = c.telIsDravB;
    const bool camera = c.telCanDoLumisightB || c.telCanDoLumisightAutoGuiderB;
    auto always = [] { return true; };

    // Utilities.
    batteryCell_ = new kit::KVTableViewCell(kit::KVTableViewCell::CellStyle::Value1, this);
    batteryCell_->textLabel()->setText(TrScopeGatewiseViewController("Battery Status"));
    addRow("Utilities", batteryCell_, [drav] { return drav; });
    addSliderRow(
        "Utilities", "Tray Lighting", 0, 10, float(u.dravTrayLighting), "%d",
        [&u](float v) { u.dravTrayLighting = int(v); }, [drav] { return drav; }, true);
    addSliderRow(
        "Utilities", "Mount Lighting", 0, 10, float(u.mountlighting), "%d", [&u](float v) { u.mountlighting = int(v); },
        [drav, &c] { return drav || c.telHasLightControlsB; }, true);
    for (auto [title, tag, shown] : {std::tuple{"Move To Switches", kMoveToSwitches, bool(c.telHasSwitchesB)},
                                     std::tuple{"GoTo Home Position", kGotoHomePosition, gem},
                                     std::tuple{"Set Home Position", kSetHomePosition, gem}}) {
        auto* cell = new kit::KVTableViewCell(kit::KVTableViewCell::CellStyle::Default, this);
        cell->textLabel()->setText(TrScopeGatewiseViewController(title));
        // The init-capture copies the flag out of the structured binding, which C++17 does not
        // allow a lambda to capture directly and which ends with this loop pass.
        addRow(
            "Utilities", cell, [shown = shown] { return shown; }, tag);
    }
    // Accessories.
    auto* focus = new kit::KVTableViewCell(kit::KVTableViewCell::CellStyle::Default, this);
    focus->textLabel()->setText("Focus Motor");
    focus->setAccessoryType(kit::KVTableViewCell::kDisclosureIndicator);
    addRow(
        "Accessories", focus, [&c] { return c.telHasFocusMotorB != 0; }, kFocusMotor);

    // Tracking rate.
    for (int rate : {1, 2, 3, 0}) {
        auto* cell = kit::RadioButtonTableViewCell::cellWithText_checked(
            QString::fromStdString(p.labelForQVTrackingRate(rate)), p.scopeQVTrackingRate() == rate);
        cell->setParent(this);
        trackingRows_.push_back(cell);
        // Rates 1, 2, 3 and 0 get tag offsets 0, 1, 2 and 3, the same as their indexes in
        // trackingRows_. The tap handler relies on this to turn a tag back into a rate and to tick
        // the right radio button.
        addRow("Tracking Rate", cell, always, kTrackingSidereal + (rate == 0 ? 3 : rate - 1));
    }
    addSwitchRow(
        "Tracking Rate", "Track RA Only", p.scopeQVTrackRAOnly(), [&p](bool on) { p.setScopeQVTrackRAOnly(on); },
        [gem] { return gem; });

    // Alignment.
    const int type = p.scopeQVAlignmentType();
    // Alignment type 2 is shared by the equatorial and the wedge rows, so the type alone can't
    // tell which is chosen. This flag does: type 2 with the flag set is wedge, without it
    // equatorial.
    const bool wedge = p.scopeQVWedgeAlignment();
    for (auto [title, tag, value] : {std::tuple{"Align Using Lumisight Auto", kLumisightAuto, 3},
                                     std::tuple{"Align Using Lumisight Manual", kLumisightManual, 4},
                                     std::tuple{"Align Using Lumisight Single-Point", kLumisightSinglePoint, 5}}) {
        auto* cell =
            kit::RadioButtonTableViewCell::cellWithText_checked(TrScopeGatewiseViewController(title), type == value);
        cell->setParent(this);
        // alignmentRows_ collects these radio rows and the switch rows further down under their
        // tags, so selectAlignment can update both kinds in one pass.
        alignmentRows_[tag] = cell;
        addRow(
            "Alignment", cell, [camera] { return camera; }, tag);
    }
    auto* calibration = new kit::KVTableViewCell(kit::KVTableViewCell::CellStyle::Value1, this);
    calibration->textLabel()->setText(TrScopeGatewiseViewController("Calibration Info"));
    addRow("Alignment", calibration, [&c] { return c.telCanDoLumisightB != 0; });
    if (c.telCanDoLumisightB) {
        // The row is created without a detail text and gets it when the answer comes back, so
        // building the screen does not wait for the mount.
        session_.query(
            [](CTelescope& scope) {
                std::pair<int32_t, int32_t> centre;
                LumisightCalibrationCenter(scope, centre.first, centre.second);
                return centre;
            },
            this,
            [calibration](std::pair<int32_t, int32_t> centre) {
                calibration->detailTextLabel()->setText(
                    TrScopeGatewiseViewController("Center %1, %2").arg(centre.first).arg(centre.second));
            });
    }
    addSwitchRow(
        "Alignment", "Lumisight Precise Goto Enabled", p.scopeQVLumisightUsePreciseGoto(),
        [this, &p](bool on) {
            // The preset takes the value even when the telescope is closed; sending it to the
            // mount is an extra step for an open link.
            p.setScopeQVLumisightUsePreciseGoto(on);
            if (telescopeOpen())
                session_.perform([on](CTelescope& scope) {
                    LumisightSetPreciseGoto(scope, on);
                    return 0;
                });
        },
        [&c] { return c.telCanDoLumisightAutoGuiderB != 0; });
    addSwitchRow(
        "Alignment", "Lumisight Wedge Align Enabled", p.scopeQVLumisightWedgeEnabled(),
        [&p](bool on) { p.setScopeQVLumisightWedgeEnabled(on); }, [&c, camera] { return c.telCanDoWedgeB && camera; });
    // These rows replace the camera rows above: each condition requires that the mount has no
    // camera. Equatorial then needs gem, the first two need its absence, and wedge depends on
    // telCanDoWedgeB alone.
    for (auto [title, tag, on, shown] :
         {std::tuple{"Align Using Pivorant", kPivorant, type == 0, !camera && !gem},
          std::tuple{"Align Using Manual Align", kManual, type == 1, !camera && !gem},
          std::tuple{"Align Using Equatorial Align", kEquatorial, type == 2 && !wedge, !camera && gem},
          std::tuple{"Align Using Wedge Align", kWedge, type == 2 && wedge, !camera && bool(c.telCanDoWedgeB)}}) {
        // The switches carry no action of their own: only a tap on the row changes the method.
        kit::SwitchedTableViewCell* cell = addSwitchRow(
            "Alignment", title, on, {}, [shown = shown] { return shown; }, tag);
        // Mouse events pass through the switch to the row beneath, so a click on the switch is
        // handled as a row tap. Without this the switch would flip by itself, leaving the other
        // methods switched on and the preset unchanged.
        cell->onOffSwitch()->setAttribute(Qt::WA_TransparentForMouseEvents);
        alignmentRows_[tag] = cell;
    }
    addSwitchRow(
        "Alignment", "Hibernate Enabled", p.scopeQVHibernateEnabled(),
        [&p](bool on) { p.setScopeQVHibernateEnabled(on); }, always);

    // Slew limits: the minimum never passes the maximum, nor the maximum the minimum.
    addSliderRow(
        "Slew Limits", "Minimum", 0, 90, float(p.scopeQVSlewLimitMin()), "%d\u00ba",
        [&p](float v) { p.setScopeQVSlewLimitMin(std::min(int(v), p.scopeQVSlewLimitMax())); }, always);
    // addSliderRow returns nothing, so the new cell is taken from the end of rows_. This line must
    // directly follow the call it belongs to; a row added in between would be picked up instead.
    minimumCell_ = rows_.back().cell;
    addSliderRow(
        "Slew Limits", "Maximum", 0, 90, float(p.scopeQVSlewLimitMax()), "%d\u00ba",
        [&p](float v) { p.setScopeQVSlewLimitMax(std::max(int(v), p.scopeQVSlewLimitMin())); }, always);
    maximumCell_ = rows_.back().cell;
    const auto raLimits = [&c] { return c.telHasRaLimitsB != 0; };
    // The handler uses raEastCell_ and raWestCell_, which are assigned a few lines below. That
    // works because it runs on a toggle, not while the row is being created; the starting enabled
    // state is set separately once both cells exist.
    addSwitchRow(
        "Slew Limits", "Software RA Limits", u.raLimitsEnabled != 0,
        [this, &u](bool on) {
            u.raLimitsEnabled = on;
            raEastCell_->setEnabled(on);
            raWestCell_->setEnabled(on);
        },
        raLimits);
    addSliderRow(
        "Slew Limits", "RA East", -20, 40, float(u.raLimitMin), "%d\u00ba", [&u](float v) { u.raLimitMin = int(v); },
        raLimits);
    raEastCell_ = rows_.back().cell;
    addSliderRow(
        "Slew Limits", "RA West", -20, 40, float(u.raLimitMax), "%d\u00ba", [&u](float v) { u.raLimitMax = int(v); },
        raLimits);
    raWestCell_ = rows_.back().cell;
    raEastCell_->setEnabled(u.raLimitsEnabled != 0);
    raWestCell_->setEnabled(u.raLimitsEnabled != 0);

    // Anti-backlash.
    addSliderRow(
        "Anti-Backlash", gem ? "RA" : "Azimuth", 0, 99, float(u.backlashAzm), "%d",
        [&u](float v) { u.backlashAzm = int(v); }, always);
    addSliderRow(
        "Anti-Backlash", gem ? "Dec" : "Altitude", 0, 99, float(u.backlashAlt), "%d",
        [&u](float v) { u.backlashAlt = int(v); }, always);

    // Approach directions and charging: two segments each.
    auto segmentRow = [this](const std::string& section, const char* title, const QStringList& segments, bool second,
                             std::function<void(int)> changed, std::function<bool()> shown) {
        auto* cell = new kit::KVTableViewCell(kit::KVTableViewCell::CellStyle::Default, this);
        cell->textLabel()->setText(TrScopeGatewiseViewController(title));
        auto* control = new kit::KVSegmentedControl(segments, cell->contentView());
        // The initial segment is chosen before the handler is installed, so opening the screen
        // neither writes to the settings nor raises needsSave_.
        control->setSelectedSegmentIndex(second ? 1 : 0);
        control->setValueChangedHandler([this, changed](int segment) {
            changed(segment);
            needsSave_ = true;
        });
        auto* layout = new QHBoxLayout(cell->contentView());
        // The left margin of 150 equals the x position of the sliders in makeSliderCell, which
        // lines the controls up in one column.
        layout->setContentsMargins(150, 4, 8, 4);
        layout->addWidget(control);
        addRow(section, cell, std::move(shown));
        return control;
    };
    const QStringList approach{TrScopeGatewiseViewController("Default"), TrScopeGatewiseViewController("Reversed")};
    raAzmApproachSegControl_ = segmentRow(
        "Reverse Approach Direction", "RA/Az Axis", approach, u.reverseApproachDirectionAzm != 0,
        [&u](int s) { u.reverseApproachDirectionAzm = s == 1; }, always);
    decAltApproachSegControl_ = segmentRow(
        "Reverse Approach Direction", "Dec/Alt Axis", approach, u.reverseApproachDirectionAlt != 0,
        [&u](int s) { u.reverseApproachDirectionAlt = s == 1; }, always);

    // Advanced.
    addSliderRow(
        "Advanced", "External Power", 2, 5, u.dravMaxCurrent, "%.1fA", [&u](float v) { u.dravMaxCurrent = v; },
        [drav] { return drav; });
    chargeModeSegControl_ = segmentRow(
        "Advanced", "USB Charging",
        {TrScopeGatewiseViewController("When Off"), TrScopeGatewiseViewController("Always")}, u.dravChargePortMode != 0,
        [&u](int s) { u.dravChargePortMode = s == 1 ? 1 : 0; }, [drav] { return drav; });
    addSwitchRow(
        "Advanced", "Cord Wrap Enabled", p.scopeQVCordWrapEnabled(), [&p](bool on) { p.setScopeQVCordWrapEnabled(on); },
        [gem] { return !gem; });
    addSliderRow(
        "Advanced", "RA Guide Rate", 0, 99, float(u.guideRateRa), "%d", [&u](float v) { u.guideRateRa = int(v); },
        [gem] { return gem; });
    addSliderRow(
        "Advanced", "Dec Guide Rate", 0, 99, float(u.guideRateDec), "%d", [&u](float v) { u.guideRateDec = int(v); },
        [gem] { return gem; });
    const auto rate9 = [&c] { return c.telHasCustomRate9B != 0; };
    addSwitchRow(
        "Advanced", "Max Slew Rate Enabled", u.fastSlewRateEnabled != 0,
        [this, &u](bool on) {
            u.fastSlewRateEnabled = on;
            fastRateCell_->setEnabled(on);
        },
        rate9);
    // The upper bound is raised to at least 0.25 so that the range can't be inverted. With a
    // fastSlewRateMax of 0, for instance, the slider runs from 25 to 25 in raw units and can't be
    // moved.
    addSliderRow(
        "Advanced", "Max Slew Rate", 0.25f, std::max(0.25f, u.fastSlewRateMax), u.fastSlewRate, "%.2f",
        [&u](float v) { u.fastSlewRate = v; }, rate9);
    fastRateCell_ = rows_.back().cell;
    fastRateCell_->setEnabled(u.fastSlewRateEnabled != 0);

    // Translates a flat table row into a section and a row. With sections of 3 and 2 rows the
    // headers are table rows 0 and 4: for table row 5, the first section covers up to 3, at then
    // becomes 5, and the result is section 1, row 0. A tap on header 4 gives section 1, row -1,
    // which the range check in tableView_didSelectRowAtIndexPath rejects.
    tableView()->setRowSelectedHandler([this](int tableRow) {
        // Table rows count the section headers: find the section and row.
        int at = 0;
        for (size_t s = 0; s < sections_.size(); s++) {
            at++;  // the header
            if (tableRow < at + int(sections_[s].size())) {
                tableView_didSelectRowAtIndexPath(int(s), tableRow - at);
                return;
            }
            at += int(sections_[s].size());
        }
    });
    // Fills in the battery text straight away instead of leaving it blank until the timer first
    // fires.
    updateScopeStatus();
    if (telescopeOpen())
        updateTimer_ = fnd::Timer::scheduledTimer(5, true, [this](fnd::Timer&) { updateScopeStatus(); });
    // Comes last because the table is made from the complete rows_ list, and because the cells
    // stay hidden until this call shows them.
    buildSections();
}

ScopeGatewiseViewController::~ScopeGatewiseViewController()
{
    // The timer's callback holds a plain this pointer, so it must be stopped before the object
    // goes away.
    if (updateTimer_) updateTimer_->invalidate();
}

bool ScopeGatewiseViewController::auxOpen() const
{
    return telescopeOpen() && session_.telescope().protocolId == EquipmentSettings::kCorvantaAux;
}

// A handler in alert_ takes the message in place of the session. Otherwise the session presents it
// without a title and with a single OK button.
void ScopeGatewiseViewController::alert(const std::string& message)
{
    if (alert_)
        alert_(message);
    else
        session_.presentAlert(
            {"", message, {{TextScopeGatewiseViewController("OK"), SessionAlert::Style::Cancel, nullptr}}});
}

// Just records the row. The cell is already a child of this screen, so it is hidden here to keep a
// row that doesn't apply from being drawn; buildSections shows the others.
void ScopeGatewiseViewController::addRow(const std::string& section, kit::KVTableViewCell* cell,
                                         std::function<bool()> shown, int tag)
{
    cell->hide();
    rows_.push_back({cell, section, std::move(shown), tag});
}

kit::KVTableViewCell* ScopeGatewiseViewController::makeSliderCell(const QString& title, float minimum, float maximum,
                                                                  float value)
{
    auto* cell = new kit::KVTableViewCell(kit::KVTableViewCell::CellStyle::Value1, this);
    cell->textLabel()->setText(title);
    cell->setSelectionStyle(kit::KVTableViewCell::SelectionStyle::None);
    auto* slider = new QSlider(Qt::Horizontal, cell->contentView());
    // sliderOf looks the slider up by this object name, so the two strings must stay the same.
    slider->setObjectName("slider");
    // The range has to be set before the value, because QSlider clamps a value to its current
    // range, which is 0 to 99 by default. A limit of 90 is stored as 9000 and would be cut to 99
    // in the other order.
    slider->setRange(int(std::lround(minimum * kSliderScale)), int(std::lround(maximum * kSliderScale)));
    slider->setValue(int(std::lround(value * kSliderScale)));
    slider->setGeometry(150, 0, 120, 36);
    slider->setMinimumWidth(120);
    return cell;
}

QSlider* ScopeGatewiseViewController::sliderOf(kit::KVTableViewCell* row) const
{
    return row ? row->findChild<QSlider*>("slider") : nullptr;
}

// The slider already holds its starting value when the signals are connected, so creating a row
// doesn't count as an edit. Each movement updates the setting, the label and needsSave_, while
// letting go calls sliderFinished, which may send to the mount.
void ScopeGatewiseViewController::addSliderRow(const std::string& section, const char* title, float minimum,
                                               float maximum, float value, const char* format,
                                               std::function<void(float)> changed, std::function<bool()> shown,
                                               bool lighting)
{
    kit::KVTableViewCell* cell = makeSliderCell(TrScopeGatewiseViewController(title), minimum, maximum, value);
    QSlider* slider = sliderOf(cell);
    cell->detailTextLabel()->setText(Format(format, value));
    QObject::connect(slider, &QSlider::valueChanged, [this, cell, format, changed](int raw) {
        // Back from hundredths to the real value: raw 325 becomes 3.25. Whole-number rows cut this
        // to an int both in their handlers and in Format, so the label agrees with the number
        // handed on.
        const float v = raw / kSliderScale;
        changed(v);
        cell->detailTextLabel()->setText(Format(format, v));
        needsSave_ = true;
    });
    QObject::connect(slider, &QSlider::sliderReleased, [this, lighting] { sliderFinished(lighting); });
    addRow(section, cell, std::move(shown));
}

// The state is passed in when the cell is made, before the signal is connected, so it raises no
// change. An empty changed leaves the switch unconnected, which the alignment rows use to let
// selectAlignment set them without a callback.
kit::SwitchedTableViewCell* ScopeGatewiseViewController::addSwitchRow(const std::string& section, const char* title,
                                                                      bool on, std::function<void(bool)> changed,
                                                                      std::function<bool()> shown, int tag)
{
    auto* cell = kit::SwitchedTableViewCell::cellWithText_state(TrScopeGatewiseViewController(title), on);
    cell->setParent(this);
    if (changed)
        QObject::connect(cell->onOffSwitch(), &QAbstractButton::toggled, [this, changed](bool value) {
            changed(value);
            needsSave_ = true;
        });
    addRow(section, cell, std::move(shown), tag);
    return cell;
}

// Rebuilds the table and sections_ together from rows_. A header is added when the first visible
// row of a section comes up, so a section whose rows are all hidden gets no header. Each row needs
// a callable shown, since calling an empty std::function throws.
void ScopeGatewiseViewController::buildSections()
{
    sections_.clear();
    sectionTitles_.clear();
    kit::KVTableView* table = tableView();
    table->removeAllRows();
    for (const Row& row : rows_) {
        if (!row.shown()) continue;
        if (sectionTitles_.empty() || sectionTitles_.back() != row.section) {
            sectionTitles_.push_back(row.section);
            sections_.emplace_back();
            table->addSectionHeader(TrScopeGatewiseViewController(row.section.c_str()));
        }
        sections_.back().push_back(row.cell);
        row.cell->show();
        table->addCell(row.cell);
    }
}

// An index outside the visible sections gives an empty list.
std::vector<std::string> ScopeGatewiseViewController::rowTitles(int section) const
{
    std::vector<std::string> titles;
    if (section >= 0 && section < int(sections_.size()))
        for (kit::KVTableViewCell* cell : sections_[section]) titles.push_back(cell->textLabel()->text().toStdString());
    return titles;
}

// Searches rows_, so it also finds rows that are not in the table. The comparison is with the
// displayed, translated text; if titles repeat, the first row added wins, and without a match the
// result is null.
kit::KVTableViewCell* ScopeGatewiseViewController::rowWithTitle(const std::string& title) const
{
    for (const Row& row : rows_)
        if (row.cell->textLabel()->text().toStdString() == title) return row.cell;
    return nullptr;
}

// Stores the chosen method and makes its row the one that is marked. The tag must be one of those
// in the map, because at throws for others. Wedge and equatorial both store type 2, so the wedge
// flag is written on each call and is cleared when another method is picked.
void ScopeGatewiseViewController::selectAlignment(int tag)
{
    EquipmentSettings& p = *scopeSettings_;
    static const std::map<int, int> types = {
        {kPivorant, 0},      {kManual, 1},          {kEquatorial, 2},          {kWedge, 2},
        {kLumisightAuto, 3}, {kLumisightManual, 4}, {kLumisightSinglePoint, 5}};
    p.setScopeQVAlignmentType(types.at(tag));
    p.setScopeQVWedgeAlignment(tag == kWedge);
    for (auto& [rowTag, cell] : alignmentRows_) {
        // The map holds two cell classes with separate setChecked methods. The cast that doesn't
        // fit yields null, and its branch is skipped.
        if (auto* radio = dynamic_cast<kit::RadioButtonTableViewCell*>(cell)) radio->setChecked(rowTag == tag);
        if (auto* toggle = dynamic_cast<kit::SwitchedTableViewCell*>(cell)) toggle->setChecked(rowTag == tag);
    }
}

void ScopeGatewiseViewController::tableView_didSelectRowAtIndexPath(int section, int row)
{
    if (section < 0 || section >= int(sections_.size()) || row < 0 || row >= int(sections_[section].size())) return;
    kit::KVTableViewCell* cell = sections_[section][row];
    // Raised before the tag is looked up, so a tap on any valid row leads to a save on leaving,
    // even if the row has no action of its own.
    needsSave_ = true;
    int tag = 0;
    for (const Row& r : rows_)
        if (r.cell == cell) tag = r.tag;
    EquipmentSettings& p = *scopeSettings_;
    switch (tag) {
    case kMoveToSwitches:
        session_.perform([](CTelescope& t) { return AuxStartLevelling(t); });
        doneClicked();
        break;
    case kGotoHomePosition: {
        // Copied out here because the command runs later on the link queue and should not read the
        // preset from there. The RA and Dec fields carry an azimuth and an altitude, matching what
        // the set-home case below stores in them.
        const float azimuth = p.scopeQVHomePositionRA(), altitude = p.scopeQVHomePositionDec();
        session_.perform([azimuth, altitude](CTelescope& t) { return AuxGotoAltAz(t, azimuth, altitude); });
        doneClicked();
        break;
    }
    case kSetHomePosition: {
        struct Read {
            int result = 0;
            float azimuth = 0, altitude = 0;
        };
        session_.query(
            [](CTelescope& t) {
                Read r;
                r.result = AuxGetAltAz(t, r.azimuth, r.altitude);
                return r;
            },
            this,
            [preset = scopeSettings_](const Read& r) {
                // A failed read leaves the stored home position as it was instead of overwriting
                // it with zeros.
                if (r.result != 0) return;
                preset->setScopeQVHomePositionRA(r.azimuth);
                preset->setScopeQVHomePositionDec(r.altitude);
            });
        break;
    }
    case kFocusMotor:
        if (openFocuser_) openFocuser_();
        break;
    case kTrackingSidereal:
    case kTrackingSidereal + 1:
    case kTrackingSidereal + 2:
    case kTrackingSidereal + 3: {
        const int index = tag - kTrackingSidereal;
        // Reverses the tag numbering from buildRows: offset 1 gives rate 2, and offset 3, the last
        // row, gives rate 0.
        p.setScopeQVTrackingRate(index == 3 ? 0 : index + 1);
        for (size_t i = 0; i < trackingRows_.size(); i++) trackingRows_[i]->setChecked(int(i) == index);
        break;
    }
    case kPivorant:
    case kEquatorial:
    case kWedge:
    case kManual:
    case kLumisightAuto:
    case kLumisightManual:
    case kLumisightSinglePoint: selectAlignment(tag); break;
    default: break;
    }
}

// Runs when any slider is let go, but writes at once for the lighting rows of a telIsDravB mount
// alone, so the light changes while the user watches. Other values wait for viewWillDisappear. The
// whole settings structure is sent, so pending edits from other rows go with it; needsSave_ stays
// set and the preset is still saved later.
void ScopeGatewiseViewController::sliderFinished(bool lighting)
{
    if (!lighting || !auxOpen() || !telescopeConfig_.telIsDravB) return;
    const sUserSettingsTg settings = userSettings_;
    session_.perform([settings](CTelescope& t) { return AuxWriteUserSettings(t, settings); });
}

// A level or charger code outside its table gives an empty word, not a read past the array. For
// example 12.5 volts, level 2 and charger 0 give "Discharging - 12.50V (High)", while the defaults
// of 0, -1 and -1 give " - 0.00V ()".
std::string ScopeGatewiseViewController::batteryStatusText(bool open, double volts, int level, int charger)
{
    if (!open) return TextScopeGatewiseViewController("Not Connected");
    static const char* levels[] = {"Low", "Medium", "High"};
    static const char* chargers[] = {"Discharging", "Charging", "Charged", "Fault"};
    const QString levelWord = level >= 0 && level <= 2 ? TrScopeGatewiseViewController(levels[level]) : QString();
    const QString chargerWord =
        charger >= 0 && charger <= 3 ? TrScopeGatewiseViewController(chargers[charger]) : QString();
    char voltage[32];
    std::snprintf(voltage, sizeof voltage, "%.2f", volts);
    return TrScopeGatewiseViewController("%1 - %2V (%3)").arg(chargerWord, voltage, levelWord).toStdString();
}

void ScopeGatewiseViewController::updateScopeStatus()
{
    if (!batteryCell_) return;
    if (!telescopeOpen()) {
        batteryCell_->detailTextLabel()->setText(QString::fromStdString(batteryStatusText(false, 0, -1, -1)));
        return;
    }
    struct Battery {
        double volts = 0;
        int level = -1, charger = -1;
    };
    session_.query(
        [](CTelescope&) {
            Battery b;
            AuxGetBatteryStatus(b.volts, b.level, b.charger);
            return b;
        },
        this,
        [this](const Battery& b) {
            // The link may have closed while the query was under way, so it is tested again here;
            // a late answer then shows the not-connected text instead of old readings.
            batteryCell_->detailTextLabel()->setText(
                QString::fromStdString(batteryStatusText(telescopeOpen(), b.volts, b.level, b.charger)));
        });
}

// Saves the preset first, so the edits are kept even if the mount can't be reached, and then
// writes to the mount by protocol. needsSave_ is cleared when the telescope was open; with a
// closed link it stays set, and the next hide saves the preset again.
void ScopeGatewiseViewController::viewWillDisappear()
{
    if (needsSave_ && save_) save_(scopeSettings_);
    if (needsSave_ && telescopeOpen()) {
        EquipmentSettings& p = *scopeSettings_;
        const int protocol = session_.telescope().protocolId;
        if (protocol == EquipmentSettings::kHalcyon) {
            const int minimum = p.scopeQVSlewLimitMin(), maximum = p.scopeQVSlewLimitMax();
            session_.perform(
                [minimum, maximum](CTelescope& t) { return HalcyonSetAltitudeLimits(t, minimum, maximum); });
        } else if (protocol == EquipmentSettings::kCorvantaAux) {
            // Written on the link queue; the screen may be gone when the outcome comes back, so the
            // outcome goes to the session, the preset and the alert handler only.
            const sUserSettingsTg settings = userSettings_;
            const std::string failed = TextScopeGatewiseViewController(
                "Can't store settings in telescope.  Make sure it's powered on and you're joined to "
                "its WiFi network.");
            TelescopeSession& session = session_;
            // Captures the session and a copy of the handler instead of this, since it may run
            // after the screen is gone. Both write stages share it, and the second starts only if
            // the first succeeded, so the user sees at most one message.
            auto tell = [&session, handler = alert_, failed] {
                if (handler)
                    handler(failed);
                else
                    session.presentAlert(
                        {"", failed, {{TextScopeGatewiseViewController("OK"), SessionAlert::Style::Cancel, nullptr}}});
            };
            struct Written {
                int result = 0;
                sTelescopeConfigTg fresh{};
            };
            session_.query(
                [settings](CTelescope& t) {
                    Written w;
                    w.result = AuxWriteUserSettings(t, settings);
                    // The configuration is read back after the write, so that the mount options
                    // below are worked out from the mount's state with the new settings in place.
                    if (w.result == 0) AuxGetTelescopeConfig(&t, &w.fresh);
                    return w;
                },
                nullptr,
                [&session, preset = scopeSettings_, tell](const Written& w) {
                    if (w.result != 0) {
                        tell();
                        return;
                    }
                    // This second stage depends on the fresh configuration and therefore has to
                    // wait for the first one's result. The options are worked out here and passed
                    // by value, so the queued command doesn't touch the preset.
                    const AuxMountOptions options = preset->auxMountOptions(w.fresh);
                    session.perform([options](CTelescope& t) { return AuxApplyMountOptions(t, options); }, nullptr,
                                    [tell](int result) {
                                        if (result != 0) tell();
                                    });
                });
        }
        needsSave_ = false;
    }
    if (updateTimer_) updateTimer_->invalidate();
    updateTimer_.reset();
}

// Goes through rows_ and not the table, so hidden rows are themed too. sliderOf gives null for
// rows without a slider, and an empty style sheet brings back the normal look after night vision.
void ScopeGatewiseViewController::applyTheme()
{
    kit::SettingsSubviewTableController::applyTheme();
    const QString night =
        "QSlider::groove:horizontal { background: rgb(191, 0, 0); height: 4px; border-radius: 2px; } "
        "QSlider::handle:horizontal { background: rgb(191, 0, 0); width: 14px; margin: -6px 0; "
        "border-radius: 7px; }";
    for (const Row& row : rows_) {
        if (QSlider* slider = sliderOf(row.cell))
            slider->setStyleSheet(kit::AppTheme::isNightVision() ? night : QString());
        if (auto* toggle = dynamic_cast<kit::SwitchedTableViewCell*>(row.cell)) toggle->onOffSwitch()->colorize();
    }
}

// Hiding is what triggers the save, so there is no separate save step for the user. Qt can send
// more than one hide event in a widget's life, so viewWillDisappear tests needsSave_ and
// updateTimer_ before acting on them.
void ScopeGatewiseViewController::hideEvent(QHideEvent* event)
{
    kit::SettingsSubviewTableController::hideEvent(event);
    viewWillDisappear();
}

}  // namespace app
