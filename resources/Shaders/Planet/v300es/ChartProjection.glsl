// The chart's projections on the GPU, the same formulas as the engine's projection: a body-frame
// vertex p becomes the observer-relative direction uViewerPlanetVec + uPlanetMatrix p, the view
// rotation turns it into the view frame (x toward the display centre, y to the left, z up), the
// projection selected by uProjectionType maps it to plane coordinates (P, Q) growing left and up,
// and screen pixels are uChartCenter - (P, Q) * uChartScale (y downward).

uniform vec2 uChartCenter;
uniform vec2 uChartScale;
uniform int uProjectionType;
uniform float uStereomonic;
uniform mat3 uPlanetMatrix;
uniform mat3 uChartMatrix;
uniform mat4 uMVPMatrix;
uniform vec3 uViewerPlanetVec;

const float kHalfPi = 1.5707963267948966;

// Plane coordinates far off screen on the side of the direction (which the projection cannot
// show), like the engine's failure coordinates.
vec2 OffPlane(vec3 v)
{
    return vec2(v.y < 0.0 ? -1.0e6 : 1.0e6, v.z < 0.0 ? -1.0e6 : 1.0e6);
}

vec2 ProjectViewVector(vec3 v)
{
    if (uProjectionType == 1) {
        if (v.x <= 0.0) return OffPlane(v);
        return v.yz / v.x;
    }
    if (uProjectionType == 2) return v.yz;
    if (uProjectionType == 3) {
        if (v.x <= -0.9) return OffPlane(v);
        return v.yz / (1.0 + v.x);
    }
    if (uProjectionType == 8) {
        if (v.x <= -0.9 * uStereomonic) return OffPlane(v);
        return v.yz / (v.x + uStereomonic);
    }
    float lambda = v.x == 0.0 ? (v.y > 0.0 ? kHalfPi : -kHalfPi) : atan(v.y, v.x);
    float phi = asin(clamp(v.z, -1.0, 1.0));
    if (uProjectionType == 5) return vec2(lambda, tan(phi));
    if (uProjectionType == 6) return vec2(lambda * cos(phi), kHalfPi * sin(phi));
    if (uProjectionType == 7) return vec2(lambda * cos(phi), phi);
    return vec2(lambda, phi);
}

// The body-frame vertex in screen pixels.
vec2 ChartScreenPoint(vec3 bodyPoint)
{
    vec3 direction = normalize(uViewerPlanetVec + uPlanetMatrix * bodyPoint);
    vec3 view = uChartMatrix * direction;
    return uChartCenter - ProjectViewVector(view) * uChartScale;
}
