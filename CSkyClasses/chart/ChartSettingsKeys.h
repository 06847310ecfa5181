// Reads and writes the chart's keys of a settings document: the observer, the time, the display,
// the coordinate formats, the selection and the home object, the user locations, the highlighted
// and configured objects, and the chart document's keys between them. CSkyChart's
// readFromCSettings and writeToCSettings call these.
#pragma once

class CSettings;
class CSkyChart;

class ChartSettingsKeys {
public:
    // Appends the chart's keys to the list, or reads them from it (what a key lacks takes its
    // default). Both return 1.
    static int write(CSkyChart& chart, CSettings* list, bool userLocations, bool objects);
    static int read(CSkyChart& chart, const CSettings* list, bool userLocations, bool objects);

private:
    static void writeObjectKeys(CSkyChart& chart, CSettings* list);
    static void readObjectKeys(CSkyChart& chart, const CSettings* list);
};
