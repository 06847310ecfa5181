// What the chart view, its controller and its settings document ask of the application they run
// in: interface and ambient sounds, the selected object's pronunciation and audio tour, the
// connection state and the busy overlay, the screen dimmer and idle timer the settings apply,
// whether a telescope is connecting, and the sky catalogues. The application's delegate is the
// host; the controller is handed it (ChartViewController::setDelegate) and may run without one.
#pragma once

#include <string>

class CSkyDatabase;
struct SkyObjectID;

namespace app {

class ChartView;

class ChartHost {
public:
    virtual ~ChartHost() = default;

    // Sounds: an interface sound (silent while the chart's settings have sound effects off) and
    // the looped ambient sound (empty: none). True when playing started.
    virtual bool playInterfaceSound_volume(const std::string& name, float volume) = 0;
    virtual bool playAmbientSound_volume(const std::string& name, float volume) = 0;

    // The selected object's spoken name and audio tour (found again by the first call).
    virtual void getSoundFilesForSelectedObject() = 0;
    virtual bool hasPronunciationForCurrentObject() const = 0;
    virtual bool hasAudioTourForCurrentObject() const = 0;
    virtual bool playPronunciationForCurrentObject() = 0;
    virtual bool playAudioTour() = 0;
    virtual bool isPlayingAudioTour() const = 0;
    virtual bool isAudioTourPaused() const = 0;
    virtual bool isCurrentAudioForObject(const SkyObjectID* id) const = 0;
    virtual bool pauseAudioTour() = 0;
    virtual bool resumePlayingAudioTour() = 0;
    virtual void stopAudioTour() = 0;

    // The application's own chart view, and its motion step after a frame of that view.
    virtual ChartView* chartView() const = 0;
    virtual void readMotion() = 0;
    virtual bool internetConnected() const = 0;
    // The busy overlay, counted: each showActivity(true) is taken back by a showActivity(false).
    virtual void showActivity(bool show, bool fullScreenBlocked = true) = 0;

    // Services the settings apply.
    virtual void useScreenDimmer(bool on) = 0;
    virtual void setScreenBrightness(float brightness) = 0;
    virtual void setIdleTimerDisabled(bool disabled) = 0;
    virtual bool connectingScope() const = 0;
    virtual CSkyDatabase* skyData() const = 0;
};

}  // namespace app
