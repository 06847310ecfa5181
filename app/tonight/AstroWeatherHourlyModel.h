// The hour table of a weather page as an item model: one row per hour entry of the night, the nine
// columns of AstroWeatherHourlyTableViewCell, and a header whose sections are the columns' icons
// (tinted for the theme) with their help titles as tooltips.
#pragma once

#include <nlohmann/json.hpp>

#include <QAbstractTableModel>
#include <QString>

namespace tonight {

class AstroWeatherHourlyModel : public QAbstractTableModel {
public:
    // A column's icon name (AppIcons) and its help: title and message, in the column's order.
    struct ColumnHelp {
        const char* icon;
        const char* title;
        const char* message;
    };
    static const ColumnHelp& columnHelp(int column);

    explicit AstroWeatherHourlyModel(QObject* parent = nullptr);

    // The night's entries and the reply's "hourly_units".
    void setNight(nlohmann::json night, nlohmann::json hourlyUnits);
    const nlohmann::json& night() const { return night_; }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    // Repaints texts and icons in the current theme.
    void themeChanged();

private:
    nlohmann::json night_ = nlohmann::json::array();
    nlohmann::json units_ = nlohmann::json::object();
};

}  // namespace tonight
