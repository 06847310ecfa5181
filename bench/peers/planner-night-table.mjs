// The Sun's crossings of -18 degrees of altitude (the ends of astronomical night) from an
// independent library (astronomy-engine), for the planner's tests: one JSON document on standard
// output, the build runs this script into the build folder. For each place and date, every
// crossing from the day before to two days after, as Julian dates (UT) with the direction
// (-1 setting, +1 rising); none where the Sun never goes that low.
import * as Astronomy from 'astronomy-engine';
import { measuredDeltaT } from './measured-delta-t.mjs';

// Delta T near the present as measured, as the engine takes it.
Astronomy.SetDeltaTFunction(measuredDeltaT(Astronomy.DeltaT_EspenakMeeus));

const kJ2000 = 2451545.0;
const places = [
  { name: 'Greenwich in December', longitude: 0.0, latitude: 51.48, date: [2026, 12, 16] },
  { name: 'Sydney in December', longitude: 151.21, latitude: -33.87, date: [2026, 12, 16] },
  { name: 'Quito in March', longitude: -78.47, latitude: -0.18, date: [2027, 3, 1] },
  { name: 'Oslo at midsummer', longitude: 10.75, latitude: 59.91, date: [2026, 6, 21] },
];

const table = {};
for (const place of places) {
  const observer = new Astronomy.Observer(place.latitude, place.longitude, 0);
  const [year, month, day] = place.date;
  const start = Astronomy.MakeTime(new Date(Date.UTC(year, month - 1, day - 1)));
  const crossings = [];
  for (const direction of [-1, +1]) {
    let time = start;
    for (;;) {
      const found = Astronomy.SearchAltitude(Astronomy.Body.Sun, observer, direction, time, 3 - (time.ut - start.ut), -18);
      if (!found) break;
      crossings.push({ direction, jd: found.ut + kJ2000 });
      time = found.AddDays(0.01);
    }
  }
  crossings.sort((a, b) => a.jd - b.jd);
  table[place.name] = crossings;
}
console.log(JSON.stringify(table, null, 1));
