// The event searches' expected values from an independent library (astronomy-engine), written as
// one JSON document on standard output; the engine's event tests read it (the build runs this
// script into the build folder). Instants are Julian dates (UT), places degrees (east positive).
//   lunarEclipses: every lunar eclipse of the years, with its kind and contacts P1 U1 U2 U3 U4 P4
//     (null where the phase does not happen).
//   solarEclipses: every solar eclipse of the years, with its kind and, when central, the place
//     of greatest eclipse.
//   localSolarEclipses: every solar eclipse seen from the place, with its kind, obscuration and
//     contacts (C1, C2 and C3 null when partial, peak, C4).
//   relativeLongitudes: the oppositions (outer planets) and the conjunctions with the Sun of the
//     planets Mercury to Neptune: the apparent geocentric ecliptic longitudes differ by 180
//     degrees or are equal.
import * as Astronomy from 'astronomy-engine';
import { measuredDeltaT } from './measured-delta-t.mjs';

// Delta T near the present as measured, as the engine takes it.
Astronomy.SetDeltaTFunction(measuredDeltaT(Astronomy.DeltaT_EspenakMeeus));

const kFirstYear = 2020;
const kLastYear = 2030;
const kPlace = { latitudeDeg: 42.0, longitudeDeg: -3.5, heightM: 0 };
const kJ2000 = 2451545.0;

const start = Astronomy.MakeTime(new Date(Date.UTC(kFirstYear, 0, 1)));
const end = Astronomy.MakeTime(new Date(Date.UTC(kLastYear + 1, 0, 1)));
const jd = (time) => (time ? time.ut + kJ2000 : null);
const minutes = (m) => m / 1440.0;

function lunarEclipses() {
  const out = [];
  for (let e = Astronomy.SearchLunarEclipse(start); e.peak.ut < end.ut; e = Astronomy.NextLunarEclipse(e.peak)) {
    const peak = e.peak.ut + kJ2000;
    const phase = (sd, sign) => (sd > 0 ? peak + sign * minutes(sd) : null);
    out.push({
      kind: e.kind, peak, obscuration: e.obscuration,
      p1: phase(e.sd_penum, -1), u1: phase(e.sd_partial, -1), u2: phase(e.sd_total, -1),
      u3: phase(e.sd_total, +1), u4: phase(e.sd_partial, +1), p4: phase(e.sd_penum, +1),
    });
  }
  return out;
}

function solarEclipses() {
  const out = [];
  for (let e = Astronomy.SearchGlobalSolarEclipse(start); e.peak.ut < end.ut;
    e = Astronomy.NextGlobalSolarEclipse(e.peak)) {
    out.push({
      kind: e.kind, peak: jd(e.peak), distanceKm: e.distance,
      latitude: e.latitude ?? null, longitude: e.longitude ?? null,
    });
  }
  return out;
}

function localSolarEclipses() {
  const observer = new Astronomy.Observer(kPlace.latitudeDeg, kPlace.longitudeDeg, kPlace.heightM);
  const out = [];
  for (let e = Astronomy.SearchLocalSolarEclipse(start, observer); e.peak.time.ut < end.ut;
    e = Astronomy.NextLocalSolarEclipse(e.peak.time, observer)) {
    out.push({
      kind: e.kind, obscuration: e.obscuration, c1: jd(e.partial_begin.time), c2: jd(e.total_begin?.time),
      peak: jd(e.peak.time), c3: jd(e.total_end?.time), c4: jd(e.partial_end.time),
      sunAltitude: e.peak.altitude,
    });
  }
  return out;
}

// The wrapped difference (degrees, -180 to 180) of the apparent geocentric ecliptic longitudes of
// date of a planet and the Sun, less the angle: light time and aberration applied to both.
function longitudeGap(body, angle, time) {
  const planet = Astronomy.Ecliptic(Astronomy.GeoVector(body, time, true)).elon;
  const sun = Astronomy.SunPosition(time).elon;
  let gap = (planet - sun - angle) % 360;
  if (gap > 180) gap -= 360;
  if (gap <= -180) gap += 360;
  return gap;
}

// Oppositions and conjunctions with the Sun as almanacs define them, from the apparent geocentric
// longitudes; each is seeded by the library's own search of heliocentric relative longitudes (a
// light-time and aberration convention that lies 5 to 45 minutes away) and refined within a day.
function relativeLongitudes() {
  const planets = [['Mercury', 1], ['Venus', 2], ['Mars', 4], ['Jupiter', 5], ['Saturn', 6], ['Uranus', 7],
    ['Neptune', 8]];
  const out = [];
  for (const [name, number] of planets) {
    const body = Astronomy.Body[name];
    const inner = number < 3;
    for (const relative of [0, 180]) {
      // Relative longitude 0: inferior conjunction of an inner planet, opposition of an outer
      // one; 180: the other conjunction with the Sun.
      const opposition = !inner && relative === 0;
      const angle = opposition ? 180 : 0;
      let t = start;
      for (;;) {
        t = Astronomy.SearchRelativeLongitude(body, relative, t);
        if (t.ut >= end.ut) break;
        // The library's search wants a function that rises through zero.
        const a = t.AddDays(-1), b = t.AddDays(1);
        const sign = longitudeGap(body, angle, a) < 0 ? 1 : -1;
        const apparent = Astronomy.Search((u) => sign * longitudeGap(body, angle, u), a, b,
          { dt_tolerance_seconds: 1 });
        if (!apparent) throw new Error(`no apparent alignment of ${name} near ${t}`);
        if (apparent.ut >= start.ut && apparent.ut < end.ut)
          out.push({ planet: number, kind: opposition ? 'opposition' : 'conjunction', time: jd(apparent) });
        t = t.AddDays(1);
      }
    }
  }
  out.sort((a, b) => a.planet - b.planet || a.time - b.time);
  return out;
}

console.log(JSON.stringify({
  about: 'astronomy-engine ' + kFirstYear + '-' + kLastYear + ', from bench/peers/event-table.mjs',
  place: kPlace, firstYear: kFirstYear, lastYear: kLastYear,
  lunarEclipses: lunarEclipses(), solarEclipses: solarEclipses(), localSolarEclipses: localSolarEclipses(),
  relativeLongitudes: relativeLongitudes(),
}, null, 1));
