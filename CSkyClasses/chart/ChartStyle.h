// How the chart colours what it draws: the colour style of the whole picture, and the colours and
// label sizes of its marks.
#pragma once

// The picture's colour style; the values are the ones settings documents store.
enum class ChartColorStyle : int {
    kFullColor = 0,
    kGrey = 1,
    kInvertedGrey = 2,
    kRed = 3,  // night vision
    kInvertedRed = 4,
};

// Dark marks on a light ground.
constexpr bool IsInverted(ChartColorStyle style)
{
    return style == ChartColorStyle::kInvertedGrey || style == ChartColorStyle::kInvertedRed;
}
// Red for night vision.
constexpr bool IsRed(ChartColorStyle style)
{
    return style == ChartColorStyle::kRed || style == ChartColorStyle::kInvertedRed;
}

// The colours (red, green, blue, 0..1, before the colour style) and label sizes (points, before
// the screen scale) of the chart's marks.
struct ChartStyle {
    float constellationNameColor[3] = {0.5f, 0.5f, 0.5f};
    float constellationFigureColor[3] = {0.5f, 0.5f, 0.5f};
    float constellationBoundaryColor[3] = {0.24705882f, 0.38431373f, 0.5529412f};
    float constellationArtColor[3] = {0.5f, 0.5f, 0.5f};
    float asterismFigureColor[3] = {1.0f, 0.5f, 0.0f};
    float asterismNameColor[3] = {1.0f, 0.5f, 0.0f};
    // The grids of the coordinate systems 1 to 4.
    float gridColors[4][3] = {{1, 1, 1}, {1, 0.5137255f, 0}, {1, 1, 0}, {0.453125f, 0.3828125f, 0.8125f}};
    // The flat ground, highlighted objects, the telescope reticle and meteor streaks.
    float horizonColor[3] = {0.45490196f, 0.38431373f, 0.81568627f};
    float highlightColor[3] = {0.92941177f, 0.50980395f, 0.19215687f};
    float telescopeColor[3] = {0.45490196f, 0.38431373f, 0.81568627f};
    float meteorColor[3] = {1, 1, 0.5f};

    float gridLabelFontSize = 14.0f;
    float referenceLabelFontSize = 14.0f;
    float planetLabelFontSize = 14.0f;
    float starNameFontSize = 14.0f;
    float deepSkyNameFontSize = 14.0f;
};
