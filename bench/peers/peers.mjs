// The peer libraries' side of the speed comparisons, on the inputs of cases.json: prints one JSON
// line per benchmark with the items per second of its best round. Run by compare.py, which runs
// the engine's side in the same script run and prints the ratios.
//   solar_system_frame: per chart date, the apparent equatorial and horizontal place of the Sun,
//     the Moon, the planets and Pluto (Equator + Horizon), and the Galilean moons; item = one date.
//   sgp4_near_earth, sdp4_deep_space: one propagation of one element set; item = one propagation.
import { readFileSync } from 'node:fs';
import * as Astronomy from 'astronomy-engine';
import { json2satrec, sgp4 } from 'satellite.js';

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

function solarSystem() {
  const { place, solarSystem: s } = cases;
  const observer = new Astronomy.Observer(place.latitudeDeg, place.longitudeDeg, place.heightM);
  const bodies = [Astronomy.Body.Sun, Astronomy.Body.Moon, Astronomy.Body.Mercury, Astronomy.Body.Venus,
    Astronomy.Body.Mars, Astronomy.Body.Jupiter, Astronomy.Body.Saturn, Astronomy.Body.Uranus,
    Astronomy.Body.Neptune, Astronomy.Body.Pluto];
  let sink = 0;
  measure('solar_system_frame', s.dates, () => {
    for (let i = 0; i < s.dates; i++) {
      const time = Astronomy.MakeTime(s.firstJulianDate + i * s.stepDays - 2451545.0);
      for (const body of bodies) {
        const eq = Astronomy.Equator(body, time, observer, true, true);
        const hor = Astronomy.Horizon(time, observer, eq.ra, eq.dec, 'normal');
        sink += hor.altitude;
      }
      sink += Astronomy.JupiterMoons(time).io.x;
    }
  });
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

const wanted = process.argv.slice(2);
const run = (name) => wanted.length === 0 || wanted.includes(name);
if (run('solar_system_frame')) solarSystem();
if (run('sgp4_near_earth')) satellites('sgp4_near_earth', cases.satellites.nearEarth);
if (run('sdp4_deep_space')) satellites('sdp4_deep_space', cases.satellites.deepSpace);
