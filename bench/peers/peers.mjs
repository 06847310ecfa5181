// The peer libraries' side of the speed comparisons, on the inputs of cases.json: prints one JSON
// line per benchmark with the items per second of its best round (PEER_ROUNDS rounds). Run by
// compare.py one round at a time, alternating with the engine's side, which pairs the rounds and
// prints the ratios.
//   solar_system_frame_1s_apart, solar_system_frame_independent: per chart date, the apparent
//     equatorial and horizontal place of the Sun, the Moon, the planets and Pluto (Equator +
//     Horizon), and the Galilean moons, the dates one second or independentStepDays apart;
//     item = one date. With PEER_SPOT set, the second also prints each date's apparent right
//     ascension and declination of date of the bodies (JSON line with "spot", degrees, date by
//     date in the bodies' order), computed after the timing with the measured delta T.
//   rise_set, rise_set_independent: the rise, transit and set of the Sun and the Moon on each
//     local day of a year at a mid-latitude place; item = one event. Every search of the library
//     stands alone: both names run the same work (the engine's side of the second makes a search
//     for every call, as a screen asking for one event does). With PEER_SPOT set, the second also
//     prints the events themselves (JSON line with "spot": Julian dates UT, null for none, in the
//     loop's order), found after the timing with the measured delta T, for compare.py's spot
//     comparison with the engine's.
//   sgp4_near_earth, sdp4_deep_space: one propagation of one element set; item = one propagation.
//   satellite_catalogue_frame: the whole catalogue of cases.json's satelliteCatalogue propagated to
//     one chart date after another, through the library's WASM bulk propagator on its
//     single-thread runtime (position and velocity); item = one propagation.
import { readFileSync } from 'node:fs';
import * as Astronomy from 'astronomy-engine';
import { BulkPropagator, EciBaseCalculator, createSingleThreadRuntime, json2satrec, sgp4 } from 'satellite.js';
import { measuredDeltaT } from './measured-delta-t.mjs';

const cases = JSON.parse(readFileSync(new URL('./cases.json', import.meta.url), 'utf8'));
const kRoundSeconds = Number(process.env.PEER_ROUND_SECONDS || 0.5);
const kRounds = Number(process.env.PEER_ROUNDS || 5);

// The process's processor time in seconds (all its threads: the JIT and the collector work for the
// peer too). The engine's side is timed the same way (Google Benchmark's CPU time), so that a core
// shared with other work slows neither side's figure.
function cpuSeconds() {
  const usage = process.cpuUsage();
  return (usage.user + usage.system) / 1e6;
}

// Best items per processor second over the rounds; each round repeats the work for at least a
// round's time.
function measure(name, items, work) {
  work();  // warm-up: lets the JIT compile the paths
  let best = 0;
  for (let round = 0; round < kRounds; round++) {
    let done = 0;
    const start = cpuSeconds();
    let seconds = 0;
    do {
      work();
      done += items;
      seconds = cpuSeconds() - start;
    } while (seconds < kRoundSeconds);
    best = Math.max(best, done / seconds);
  }
  console.log(JSON.stringify({ name, items_per_second: best }));
}

// The Sun, the Moon, the planets and Pluto, in the engine's order.
const kBodies = [Astronomy.Body.Sun, Astronomy.Body.Moon, Astronomy.Body.Mercury, Astronomy.Body.Venus,
  Astronomy.Body.Mars, Astronomy.Body.Jupiter, Astronomy.Body.Saturn, Astronomy.Body.Uranus,
  Astronomy.Body.Neptune, Astronomy.Body.Pluto];

function solarSystem(name, stepDays) {
  const { place, solarSystem: s } = cases;
  const observer = new Astronomy.Observer(place.latitudeDeg, place.longitudeDeg, place.heightM);
  let sink = 0;
  measure(name, s.dates, () => {
    for (let i = 0; i < s.dates; i++) {
      const time = Astronomy.MakeTime(s.firstJulianDate + i * stepDays - 2451545.0);
      for (const body of kBodies) {
        const eq = Astronomy.Equator(body, time, observer, true, true);
        const hor = Astronomy.Horizon(time, observer, eq.ra, eq.dec, 'normal');
        sink += hor.altitude;
      }
      sink += Astronomy.JupiterMoons(time).io.x;
    }
  });
  if (process.env.PEER_SPOT && name === 'solar_system_frame_independent') {
    // Each date's apparent right ascension and declination of date (degrees), body by body.
    Astronomy.SetDeltaTFunction(measuredDeltaT(Astronomy.DeltaT_EspenakMeeus));
    const spot = [];
    for (let i = 0; i < s.dates; i++) {
      const time = Astronomy.MakeTime(s.firstJulianDate + i * stepDays - 2451545.0);
      for (const body of kBodies) {
        const eq = Astronomy.Equator(body, time, observer, true, true);
        spot.push(eq.ra * 15, eq.dec);
      }
    }
    Astronomy.SetDeltaTFunction(Astronomy.DeltaT_EspenakMeeus);
    console.log(JSON.stringify({ name, spot }));
  }
  return sink;
}

// Rise, transit and set of the Sun and the Moon on each local day of the year, each searched from
// the local midnight: rise and set over one day (SearchRiseSet), the transit as the next upper
// meridian crossing (SearchHourAngle); item = one event.
function riseSet(name) {
  const { place, utcOffsetHours, firstLocalMidnightJulianDate, days } = cases.riseSet;
  const observer = new Astronomy.Observer(place.latitudeDeg, place.longitudeDeg, place.heightM);
  const first = firstLocalMidnightJulianDate - utcOffsetHours / 24 - 2451545.0;
  // Every event of the year in the loop's order (day, body; rise, set, transit) to the visitor.
  const events = (visit) => {
    for (let d = 0; d < days; d++) {
      const start = Astronomy.MakeTime(first + d);
      for (const body of [Astronomy.Body.Sun, Astronomy.Body.Moon]) {
        for (const direction of [+1, -1]) visit(Astronomy.SearchRiseSet(body, observer, direction, start, 1));
        visit(Astronomy.SearchHourAngle(body, observer, 0, start, +1).time);
      }
    }
  };
  let sink = 0;
  measure(name, days * 2 * 3, () => events((time) => { if (time) sink += time.ut; }));
  if (process.env.PEER_SPOT && name === 'rise_set_independent') {
    Astronomy.SetDeltaTFunction(measuredDeltaT(Astronomy.DeltaT_EspenakMeeus));
    const spot = [];
    events((time) => spot.push(time ? time.ut + 2451545.0 : null));
    console.log(JSON.stringify({ name, spot }));
  }
  return sink;
}

// The element set in the form the library reads (OMM fields; angles in degrees, revolutions/day).
function satrecOf(set, epochJulianDate) {
  const [inclination, node, eccentricity, perigee, anomaly, revPerDay, bstar] = set;
  const epoch = new Date((epochJulianDate - 2440587.5) * 86400000).toISOString().replace('Z', '');
  return json2satrec({
    OBJECT_NAME: 'BENCH', OBJECT_ID: '2023-001A', EPOCH: epoch, MEAN_MOTION: revPerDay,
    ECCENTRICITY: eccentricity, INCLINATION: inclination, RA_OF_ASC_NODE: node, ARG_OF_PERICENTER: perigee,
    MEAN_ANOMALY: anomaly, NORAD_CAT_ID: 1, ELEMENT_SET_NO: 999, REV_AT_EPOCH: 0, BSTAR: bstar,
    MEAN_MOTION_DOT: 0, MEAN_MOTION_DDOT: 0,
  });
}

function satellites(name, sets) {
  const s = cases.satellites;
  const satrecs = sets.map((set) => satrecOf(set, s.epochJulianDate));
  let sink = 0;
  measure(name, satrecs.length * s.minutes.count, () => {
    for (const satrec of satrecs)
      for (let i = 0; i < s.minutes.count; i++) {
        const state = sgp4(satrec, s.minutes.first + i * s.minutes.step);
        if (state) sink += state.position.x;
      }
  });
  return sink;
}

// The catalogue's element set k: every deepEvery-th set one of the deep-space sets in turn, the
// others the near-Earth sets in turn, with the node and mean anomaly turned by k times the
// catalogue's steps (the engine's side builds the same).
function catalogueSets() {
  const { satellites: { nearEarth, deepSpace }, satelliteCatalogue: c } = cases;
  const sets = [];
  for (let k = 0; k < c.count; k++) {
    const deep = k % c.deepEvery === c.deepEvery - 1;
    const set = [...(deep ? deepSpace[Math.floor(k / c.deepEvery) % deepSpace.length] : nearEarth[k % nearEarth.length])];
    set[1] = (set[1] + k * c.nodeStepDeg) % 360;
    set[4] = (set[4] + k * c.anomalyStepDeg) % 360;
    sets.push(set);
  }
  return sets;
}

async function satelliteCatalogue() {
  const { satellites, satelliteCatalogue: c } = cases;
  const satrecs = catalogueSets().map((set) => satrecOf(set, satellites.epochJulianDate));
  const dates = [];
  for (let f = 0; f < c.frames; f++) {
    const minutes = c.firstMinutes + f * c.stepMinutes;
    dates.push(new Date((satellites.epochJulianDate - 2440587.5) * 86400000 + minutes * 60000));
  }
  const runtime = await createSingleThreadRuntime();
  const propagator = new BulkPropagator({
    runtime, calculators: [new EciBaseCalculator()], satRecsCount: satrecs.length, datesCount: 1,
  });
  propagator.setSatRecs(satrecs);
  let sink = 0;
  // One run per chart frame: that frame's date for the whole catalogue.
  measure('satellite_catalogue_frame', satrecs.length * dates.length, () => {
    for (const date of dates) {
      propagator.setDates([date]);
      propagator.run();
      sink += propagator.getRawOutput().eci.position[0];
    }
  });
  propagator.dispose();
  return sink;
}

const wanted = process.argv.slice(2);
const run = (name) => wanted.length === 0 || wanted.includes(name);
if (run('solar_system_frame_1s_apart')) solarSystem('solar_system_frame_1s_apart', cases.solarSystem.stepDays);
if (run('solar_system_frame_independent'))
  solarSystem('solar_system_frame_independent', cases.solarSystem.independentStepDays);
if (run('rise_set')) riseSet('rise_set');
if (run('rise_set_independent')) riseSet('rise_set_independent');
if (run('sgp4_near_earth')) satellites('sgp4_near_earth', cases.satellites.nearEarth);
if (run('sdp4_deep_space')) satellites('sdp4_deep_space', cases.satellites.deepSpace);
if (run('satellite_catalogue_frame')) await satelliteCatalogue();
