// Delta T (TT - UT1, seconds) as measured on the first of January of 2015 to 2026 (the U.S. Naval
// Observatory's deltat.data), interpolated by day, for the peers' searches near the present: a
// peer given the measured Earth rotation computes the same instants as the engine, so that what
// the tests compare is the geometry of the search, not two guesses of delta T. Outside those
// years the peer's own model stands.
const FIRST_YEAR = 2015;
const MEASURED = [67.6439, 68.1024, 68.5927, 68.9676, 69.2202, 69.3612,
                  69.3594, 69.2945, 69.2039, 69.1752, 69.1377, 69.1099];

export function measuredDeltaT(ownModel) {
  return ut => {
    const year = 2000 + ut / 365.25;
    const i = Math.floor(year - FIRST_YEAR);
    if (i < 0 || i >= MEASURED.length - 1) return ownModel(ut);
    const f = year - FIRST_YEAR - i;
    return MEASURED[i] * (1 - f) + MEASURED[i + 1] * f;
  };
}
