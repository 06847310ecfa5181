// The events finder's expected list for one year from an independent library (astronomy-engine),
// written as one JSON document on standard output; the finder's tests read it (the build runs
// this script into the build folder). Instants are Julian dates (UT).
//   lunarEclipses, solarEclipses: every eclipse of the year with its kind and the instant of
//     its greatest eclipse.
//   moonQuarters: every new moon (0), first quarter (1), full moon (2) and last quarter (3).
//   elongations: the greatest elongations of Mercury and Venus, with the elongation in degrees
//     and whether the planet is an evening (east of the Sun) or a morning object.
import * as Astronomy from 'astronomy-engine';
import { measuredDeltaT } from './measured-delta-t.mjs';

// Delta T near the present as measured, as the engine takes it.
Astronomy.SetDeltaTFunction(measuredDeltaT(Astronomy.DeltaT_EspenakMeeus));

const kYear = 2024;
const kJ2000 = 2451545.0;

const start = Astronomy.MakeTime(new Date(Date.UTC(kYear, 0, 1)));
const end = Astronomy.MakeTime(new Date(Date.UTC(kYear + 1, 0, 1)));
const jd = (time) => time.ut + kJ2000;

const lunarEclipses = [];
for (let e = Astronomy.SearchLunarEclipse(start); e.peak.ut < end.ut; e = Astronomy.NextLunarEclipse(e.peak))
  lunarEclipses.push({ kind: e.kind, peak: jd(e.peak) });

const solarEclipses = [];
for (let e = Astronomy.SearchGlobalSolarEclipse(start); e.peak.ut < end.ut;
  e = Astronomy.NextGlobalSolarEclipse(e.peak))
  solarEclipses.push({ kind: e.kind, peak: jd(e.peak) });

const moonQuarters = [];
for (let q = Astronomy.SearchMoonQuarter(start); q.time.ut < end.ut; q = Astronomy.NextMoonQuarter(q))
  moonQuarters.push({ quarter: q.quarter, time: jd(q.time) });

const elongations = [];
for (const body of [Astronomy.Body.Mercury, Astronomy.Body.Venus]) {
  // Each search finds the next greatest elongation after its start, evening or morning.
  for (let t = start; ;) {
    const e = Astronomy.SearchMaxElongation(body, t);
    if (e.time.ut >= end.ut) break;
    elongations.push({ body, time: jd(e.time), elongation: e.elongation, visibility: e.visibility });
    t = e.time.AddDays(1);
  }
}

process.stdout.write(JSON.stringify({ year: kYear, lunarEclipses, solarEclipses, moonQuarters, elongations }, null, 1));
