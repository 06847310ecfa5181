/*
 * Serves one night's hour entries to a Qt table, and the column icons with their help titles to
 * its header. setNight replaces the stored JSON as a whole; from then on views pull, and data()
 * formats the requested cell through AstroWeatherHourlyTableViewCell at each request. Colours and
 * tinted icons are likewise worked out when asked for. No text or colour is kept between requests,
 * so themeChanged only has to announce a change.
 */
#include "AstroWeatherHourlyModel.h"

#include "AppIcons.h"
#include "AppTheme.h"
#include "AstroWeatherHourlyTableViewCell.h"
#include "ChartArtwork.h"

#include "Localized.h"

#include <QIcon>
#include <QPixmap>

namespace tonight {

namespace {

// The section number is the index into this table, so the rows must stand in the order of
// AstroWeatherHourlyTableViewCell::Column; swapping two would put an icon and title over another
// column's values.
const AstroWeatherHourlyModel::ColumnHelp kHelp[AstroWeatherHourlyTableViewCell::kColumns] = {
    {"AstroWeather-Time", "Local Time", "Hour by hour time for each set of weather conditions."},
    {"AstroWeather-SkyQuality", "Sky Quality",
     "Astronomical sky quality index. Combines factors like cloud cover, humidity, wind speed, temperature, dew "
     "point, and seeing. Each factor is weighted based on its impact on atmospheric clarity. The index is rated from "
     "0 to 5, with higher values indicating optimal observation conditions."},
    {"AstroWeather-CloudCover", "Cloud Cover", "Cloud cover percentage at the specific time."},
    {"AstroWeather-Seeing", "Seeing",
     "Astronomical seeing index. Measures atmospheric turbulence from 1 to 5. A high score (5) indicates stable "
     "skies, while a low score (1) suggests high turbulence, affecting observation clarity. It considers "
     "temperature, wind, dew point, and humidity."},
    {"AstroWeather-Precipitation", "Precipitation", "Precipitation probability at the specific time."},
    {"AstroWeather-Wind", "Wind Speed", "Wind speed at 180 meters above ground."},
    {"AstroWeather-Humidity", "Relative Humidity", "Relative humidity at 2 meters for the specific time."},
    {"AstroWeather-Temperature", "Temperature", "Temperature at 2 meters for the specific time."},
    {"AstroWeather-DewPoint", "Dew Point", "Dew Point at 2 meters for the specific time."},
};

}  // namespace

const AstroWeatherHourlyModel::ColumnHelp& AstroWeatherHourlyModel::columnHelp(int column)
{
    // A number outside 0 to 8 falls back to the time column, so the reference is valid for any
    // argument: -1 and 9 both give row 0.
    return kHelp[column < 0 || column >= AstroWeatherHourlyTableViewCell::kColumns ? 0 : column];
}

AstroWeatherHourlyModel::AstroWeatherHourlyModel(QObject* parent) : QAbstractTableModel(parent) {}

void AstroWeatherHourlyModel::setNight(nlohmann::json night, nlohmann::json hourlyUnits)
{
    // Rows and units change within one reset, so no view can pair new rows with old units or keep
    // indexes into the old night. A night that is not an array leaves the table empty; units that
    // are not an object leave the figures without units.
    beginResetModel();
    night_ = night.is_array() ? std::move(night) : nlohmann::json::array();
    units_ = hourlyUnits.is_object() ? std::move(hourlyUnits) : nlohmann::json::object();
    endResetModel();
}

int AstroWeatherHourlyModel::rowCount(const QModelIndex& parent) const
{
    // The table is flat, so an index given as parent has no children.
    return parent.isValid() ? 0 : static_cast<int>(night_.size());
}

int AstroWeatherHourlyModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : AstroWeatherHourlyTableViewCell::kColumns;
}

QVariant AstroWeatherHourlyModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount() || index.column() >= columnCount()) return {};
    switch (role) {
    case Qt::DisplayRole:
        return AstroWeatherHourlyTableViewCell::forEntry(night_[size_t(index.row())], units_)
            .texts()[size_t(index.column())];
    case Qt::TextAlignmentRole: return int(Qt::AlignCenter);
    case Qt::ForegroundRole: return kit::AppTheme::themeLabelColor();
    default: return {};
    }
}

QVariant AstroWeatherHourlyModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || section >= AstroWeatherHourlyTableViewCell::kColumns)
        return QAbstractTableModel::headerData(section, orientation, role);
    const ColumnHelp& help = columnHelp(section);
    switch (role) {
    case Qt::DecorationRole:
        return QIcon(QPixmap::fromImage(
            app::ChartArtwork::tinted(app::AppIcons::image(help.icon, 40), kit::AppTheme::themeLabelColor())));
    case Qt::ToolTipRole:
    case Qt::AccessibleTextRole: return app::Localized(help.title);
    // The display role ends here too, with no text; the base class would supply the section
    // number, 1 to 9, beside the icon.
    default: return {};
    }
}

void AstroWeatherHourlyModel::themeChanged()
{
    // An empty table has no last row to name. With 5 rows the range runs from (0, 0) to (4, 8);
    // the header needs its own signal because dataChanged covers cells only.
    if (rowCount() > 0) emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
    emit headerDataChanged(Qt::Horizontal, 0, columnCount() - 1);
}

}  // namespace tonight
