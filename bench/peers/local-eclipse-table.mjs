// The local circumstances of the next solar eclipse after a date at each of a list of places, by
// astronomy-engine, as the saved sky event tests compare them:
//   node local-eclipse-table.mjs '[{"latitude": 32.78, "longitude": -96.8, "after": 2460408.5}, ...]'
// prints one record per place: its kind ("partial", "annular", "total"), the contacts that exist
// (Julian dates, UT) and the share of the Sun's disc hidden at the peak (obscuration). Delta T is
// the measured one near the present, as the engine's.
import * as Astronomy from 'astronomy-engine';
import { measuredDeltaT } from './measured-delta-t.mjs';

Astronomy.SetDeltaTFunction(measuredDeltaT(Astronomy.DeltaT_EspenakMeeus));

const J2000 = 2451545.0;
const places = JSON.parse(process.argv[2]);
const jd = event => (event ? event.time.ut + J2000 : null);
const table = places.map(({ latitude, longitude, after }) => {
  const observer = new Astronomy.Observer(latitude, longitude, 0);
  const eclipse = Astronomy.SearchLocalSolarEclipse(Astronomy.MakeTime(after - J2000), observer);
  return {
    kind: eclipse.kind,
    partialBegin: jd(eclipse.partial_begin),
    totalBegin: jd(eclipse.total_begin),
    peak: jd(eclipse.peak),
    totalEnd: jd(eclipse.total_end),
    partialEnd: jd(eclipse.partial_end),
    obscuration: eclipse.obscuration,
  };
});
console.log(JSON.stringify(table));
