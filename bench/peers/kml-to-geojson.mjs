// Prints the GeoJSON that @tmcw/togeojson reads from a KML file (the KML reader's tests compare
// their coordinates with it): node kml-to-geojson.mjs FILE.kml
import { kml } from '@tmcw/togeojson';
import { DOMParser } from '@xmldom/xmldom';
import fs from 'fs';

const document = new DOMParser().parseFromString(fs.readFileSync(process.argv[2], 'utf8'), 'text/xml');
console.log(JSON.stringify(kml(document)));
