# The sources compiled outside their target's unity batches (see cmake/UnityBuild.cmake). When a
# build fails in a Unity/unity_<n>_cxx.cxx file with a redefinition (or an ambiguous call) of a
# name of an anonymous namespace, the source the error names goes here. Configure with
# -DZENITHARA_UNITY=OFF to build every source on its own.
zenithara_unity_skips(
  tests/app/core/ChartPointingTest.cpp
  tests/app/core/ChartViewKeptImageTest.cpp
  tests/app/core/ChartViewPanTargetsTest.cpp
  tests/app/core/ChartViewPlanetMapsTest.cpp
  tests/app/core/FirstStartTest.cpp
  tests/app/core/SettingsDocumentTest.cpp
  tests/app/core/URLCommandsTest.cpp
  tests/app/core/UserImagesTest.cpp
  tests/app/core/ViewSettingsChartWindowTest.cpp
  tests/app/core/VoiceControlTest.cpp
  tests/app/events/EventsFinderScreenTest.cpp
  tests/app/events/EventsFinderTest.cpp
  tests/app/events/LocalCircumstancesTest.cpp
  tests/app/events/SavedSkyEventScreenTest.cpp
  tests/app/imaging/CradloVideoTest.cpp
  tests/app/imaging/ImagePlateSolveTest.cpp
  tests/app/imaging/ImageScreensTest.cpp
  tests/app/settings/SettingsRootTest.cpp
  tests/app/settings/SettingsScriptTest.cpp
  tests/app/telescope/PresetScreensTest.cpp
  tests/app/browser/WebBrowserTest.cpp
  tests/app/tonightscreen/WidgetPublishingTest.cpp
  tools/skydata/ConstellationCatalogue.cpp
  tools/skydata/DeepSkyCatalogue.cpp
  tools/skydata/SolarSystemCatalogue.cpp
)
