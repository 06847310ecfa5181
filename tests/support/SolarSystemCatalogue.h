// A solar-system catalogue for the event searches' tests and benchmarks: the Sun, the planets,
// the Moon and the Galilean moons with the body table's diameters, written by the project's
// catalogue writer in the layout of the shipped file (root records 0 to 9 the Sun and the
// planets, 10 the Moon, then Io to Callisto).
#pragma once

#include "CPlanet.h"
#include "CSkyDataWriter.h"
#include "SkyObjects.h"
#include "SolarSystemBodies.h"

#include <memory>
#include <string>
#include <vector>

// True when the file was written. Further objects (Earth satellites ...) follow the bodies.
inline bool WriteEventBodiesCatalogue(const std::string& path, const std::vector<CSkyObject*>& extras = {})
{
    CSkyDataWriter writer;
    const float lo[3] = {-50, -50, -50}, hi[3] = {50, 50, 50};
    writer.addRegion(0, -27, 30, lo, hi);
    for (int number : {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 301, 501, 502, 503, 504}) {
        SolarSystemBodyRecord row;
        if (!GetSolarSystemBodyRecord(number, &row)) return false;
        std::unique_ptr<CSkyObject> object(CreateSkyObject(number < 10 ? 30 : 31));
        CPlanet* body = AsPlanet(object.get());
        body->setNumber(number);
        body->setPrimary(row.primary);
        body->setDiameter(2.0f * row.radius);
        body->setName(row.names[0]);
        if (writer.addObject(0, object.get()) < 0) return false;
    }
    for (CSkyObject* object : extras)
        if (writer.addObject(0, object) < 0) return false;
    return writer.write(path.c_str(), CSkyDataWriter::ByteOrder::kLittle, CSkyDataWriter::Form::kSingleFile);
}
