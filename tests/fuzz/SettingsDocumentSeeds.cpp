// Writes the seeds of the settings-documents fuzz target into a folder: the documents the program
// writes with the chart's own writer, one of a new chart and one of a chart moved away from every
// default a document keeps without a sky database (site, time, view, formats, switches, styles,
// limits), with two sites of the user. Usage: settings-document-seeds <folder>.
#include "CSettings.h"
#include "CSkyChart.h"
#include "LocationDatabase.h"
#include "SettingsText.h"

#include <cmath>
#include <cstdio>
#include <string>

namespace {

constexpr double kDeg = M_PI / 180;

bool Write(const std::string& path, CSkyChart& chart)
{
    CSettings* list = new CSettings("ZenitharaSettingsVersion", "3");
    chart.writeToCSettings(list, true, true);
    const std::string text = SettingsToText(list);
    DeleteCSettingsTree(list);
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    const bool ok = std::fwrite(text.data(), 1, text.size(), f) == text.size();
    return std::fclose(f) == 0 && ok;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2 || !InitLocationDatabase(false)) return 2;
    const std::string folder = argv[1];
    CSkyChart plain(nullptr, "");
    if (!Write(folder + "/new-chart.skyset", plain)) return 1;

    CSkyChart chart(nullptr, "");
    chart.setLocation(-70.7 * kDeg, -29.25 * kDeg, 2400);
    chart.setTimeZone(-4.0 / 24);
    chart.setJulianDate(2460123.25);
    chart.editableMechanics().setCalendar(1);
    chart.editableMechanics().setDeltaT(false, 69.0 / 86400);
    chart.editableMechanics().setAutoDST(false);
    chart.setDisplayCenterLonLatSystem(1, 83 * kDeg, -5 * kDeg);
    chart.setProjection(1);
    chart.setFieldOfView(12 * kDeg);
    chart.setFlippedHoriz(true);
    chart.editableMechanics().setPrecession(false, false, 2433282.4235);
    chart.editableMechanics().setAberrationOn(true);
    chart.editableMechanics().setRefractionOn(false);
    chart.editableMechanics().setDateFormat("%d.%m.%Y");
    chart.editableMechanics().setTimeFormat("%H:%M");
    chart.editableMechanics().setRADecFormat(2);
    chart.editableMechanics().setHomeOffset(0.5, 0.25, 0.01);
    chart.setHorizonAltitude(2 * kDeg);
    chart.setHorizonTexture("Desert.png");
    chart.changeDocument([&](ChartDocument& k) {
        k.showHorizon = 0;
        k.horizonStyle = 3;
        k.showPlanetGrids = 1;
        k.marsStyle = 2;
        k.starScale = 0.75f;
        k.showMilkyWay = 1;
        k.milkyWayStyle = 7;
        k.showGrid = 1;
        k.gridGalactic = 1;
        k.showHRDiagram = 1;
    });
    chart.setHRDiagramRect(false, 0.05f, 0.1f, 0.3f, 0.2f);
    chart.setStarMagLimit(7.25f);
    chart.setDeepSkyMagLimit(10.5f);
    const Location sites[] = {{"Backyard", 0, 13.4f, 52.5f, 40, 1, 0, ""},
                              {"Dark site \"Süd\"", 0, -17.88f, 28.76f, 2396, 0, 0, ""}};
    for (int i = 0; i < 2; i++) InsertUserLocation(i, &sites[i]);
    if (!Write(folder + "/observing-chart.skyset", chart)) return 1;
    return 0;
}
