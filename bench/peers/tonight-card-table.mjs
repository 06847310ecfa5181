// The tonight screen's Sun and Moon card for a few places and dates from an independent library
// (astronomy-engine), written as one JSON document on standard output; the tonight screen's and the
// planner's tests read it (the build runs this script into the build folder). Instants are Julian
// dates (UT); null where there is no such event. For each case, at local noon of its date in a
// fixed zone, the events of the night that begins that evening, sought from the day's sunrise (from
// noon where the Sun neither rises nor sets) for one day, with refraction and the upper limb:
//   sunset, moonrise, moonset: the first after the start;
//   sunrise: the next morning's, the first after half a day from the start;
//   dusk, dawn: the Sun's centre at -18 degrees going down after the start, coming up after half
//     a day from it;
//   moonFraction: the Moon's illuminated fraction at noon; moonAge: days since the last new moon;
//   planets: each planet's first rise and set after the start, by the engine's body number.
import * as Astronomy from 'astronomy-engine';
import { measuredDeltaT } from './measured-delta-t.mjs';

// Delta T near the present as measured, as the engine takes it.
Astronomy.SetDeltaTFunction(measuredDeltaT(Astronomy.DeltaT_EspenakMeeus));

const kJ2000 = 2451545.0;
const jd = (time) => (time ? time.ut + kJ2000 : null);

const cases = [
  { name: 'Paris in December', latitude: 48.8566, longitude: 2.3522, zoneHours: 1, date: [2026, 12, 16] },
  { name: 'Tromso in June', latitude: 69.6496, longitude: 18.956, zoneHours: 2, date: [2026, 6, 21] },
  { name: 'Sydney in December', latitude: -33.8688, longitude: 151.2093, zoneHours: 11, date: [2026, 12, 16] },
  { name: 'Denver in December', latitude: 39.7392, longitude: -104.9903, zoneHours: -7, date: [2026, 12, 17] },
  { name: 'Paris in June', latitude: 48.8566, longitude: 2.3522, zoneHours: 2, date: [2026, 6, 21] },
  { name: 'Sydney in June', latitude: -33.8688, longitude: 151.2093, zoneHours: 10, date: [2026, 6, 21] },
  { name: 'Denver in June', latitude: 39.7392, longitude: -104.9903, zoneHours: -6, date: [2026, 6, 21] },
];

const rows = cases.map((c) => {
  const observer = new Astronomy.Observer(c.latitude, c.longitude, 0);
  const [y, m, d] = c.date;
  const midnight = Astronomy.MakeTime(new Date(Date.UTC(y, m - 1, d) - c.zoneHours * 3600e3));
  const noon = midnight.AddDays(0.5);
  const dayRise = Astronomy.SearchRiseSet(Astronomy.Body.Sun, observer, +1, midnight, 1);
  const start = dayRise && dayRise.ut <= noon.ut ? dayRise : noon;
  const event = (body, direction, from = start) => jd(Astronomy.SearchRiseSet(body, observer, direction, from, 1));
  let newMoon = Astronomy.SearchMoonPhase(0, noon.AddDays(-31), 31);
  for (;;) {
    const next = Astronomy.SearchMoonPhase(0, newMoon.AddDays(1), 31);
    if (!next || next.ut > noon.ut) break;
    newMoon = next;
  }
  return {
    ...c,
    noon: jd(noon),
    sunrise: event(Astronomy.Body.Sun, +1, start.AddDays(0.5)),
    sunset: event(Astronomy.Body.Sun, -1),
    moonrise: event(Astronomy.Body.Moon, +1),
    moonset: event(Astronomy.Body.Moon, -1),
    dusk: jd(Astronomy.SearchAltitude(Astronomy.Body.Sun, observer, -1, start, 1, -18)),
    dawn: jd(Astronomy.SearchAltitude(Astronomy.Body.Sun, observer, +1, start.AddDays(0.5), 1, -18)),
    planets: [
      [1, Astronomy.Body.Mercury], [2, Astronomy.Body.Venus], [4, Astronomy.Body.Mars],
      [5, Astronomy.Body.Jupiter], [6, Astronomy.Body.Saturn], [7, Astronomy.Body.Uranus],
      [8, Astronomy.Body.Neptune],
    ].map(([number, body]) => ({ number, body, rise: event(body, +1), set: event(body, -1) })),
    moonFraction: Astronomy.Illumination(Astronomy.Body.Moon, noon).phase_fraction,
    moonAge: noon.ut - newMoon.ut,
  };
});

process.stdout.write(JSON.stringify({ cases: rows }, null, 1));
