// The application delegate's sounds: interface sounds, the looping ambient sound, and the
// selected object's pronunciation and audio tour, each on its own player.
#include "ChartViewController.h"
#include "CSkyChart.h"
#include "Paths.h"
#include "Settings.h"
#include "ZenitharaAppDelegate.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>

namespace app {

namespace {

constexpr int kDesignationCount = 16;
constexpr size_t kDesignationSize = 256;
// The ambient sound loops for good (10000 times over).
constexpr int kAmbientLoops = 10000;
constexpr float kHushedAmbientFactor = 0.33f;

// Empty until setSoundFileFinder is called; getSoundFilesForObject finds no files while it is.
ZenitharaAppDelegate::SoundFileFinder& Finder()
{
    static ZenitharaAppDelegate::SoundFileFinder finder;
    return finder;
}

// The 16 designation buffers: made on first use and kept.
char* DesignationBuffers()
{
    // One zeroed block of 16 * 256 = 4096 bytes; designation i starts at i * 256, so the third is
    // at 512. Each lookup writes over the last one's names, so they must be copied out before the
    // next.
    static char* buffers = new char[kDesignationCount * kDesignationSize]();
    return buffers;
}

// A name of a bundle folder, or a full path as it is.
std::string BundleSoundPath(const std::string& name, const char* folder)
{
    // front() needs a name that isn't empty, which both callers check first. "Silence.caf" with
    // "Sounds" becomes the bundle path of "Sounds/Silence.caf".
    if (name.front() == '/') return name;
    return fnd::Paths::bundleFilePath(std::string(folder) + "/" + name);
}

// A directory, a missing file and a path that can't be examined all give false, without throwing.
bool ExistsZenitharaAppDelegateSounds(const std::string& path)
{
    std::error_code error;
    return std::filesystem::is_regular_file(path, error);
}

// Without a chart controller the effects count as on, so a sound can be played before the chart
// screen exists.
bool SoundEffectsOff(const ChartViewController* controller)
{
    return controller && !controller->settings()->soundEffects;
}

}  // namespace

void ZenitharaAppDelegate::setSoundFileFinder(SoundFileFinder finder) { Finder() = std::move(finder); }

// ---- Ambient sound

bool ZenitharaAppDelegate::playAmbientSound_volume(const std::string& name, float volume)
{
    // An empty name is the way to turn the sound off. The stopped player is kept, and false here
    // means only that nothing plays.
    if (name.empty()) {
        if (ambientAudioPlayer_) ambientAudioPlayer_->stop();
        return false;
    }
    // The old sound ends before the new file is checked, so a missing or unreadable file leaves
    // silence, not the previous sound.
    ambientAudioPlayer_.reset();
    const std::string path = BundleSoundPath(name, "AmbientSounds");
    if (!ExistsZenitharaAppDelegateSounds(path)) {
        // The bundle ships no ambient sounds, so the built-in default names none it has: that is
        // silence, not a fault. A file of the user's that is gone is reported.
        if (name.front() == '/')
            std::fprintf(stderr, "Ambient sound file '%s' doesn't exist at '%s'\n", name.c_str(), path.c_str());
        return false;
    }
    std::string error;
    ambientAudioPlayer_ = dev::AudioPlayer::initWithContentsOfFile(path, &error);
    if (!ambientAudioPlayer_) {
        std::fprintf(stderr, "Ambient sound named '%s' had error %s\n", name.c_str(), error.c_str());
        return false;
    }
    ambientAudioPlayer_->setNumberOfLoops(kAmbientLoops);
    ambientAudioPlayer_->setVolume(volume);
    ambientAudioPlayer_->prepareToPlay();
    return ambientAudioPlayer_->play();
}

// Must be paired with a resume: the volume kept is the one in force now. From 0.6 it lowers to
// 0.198 and keeps 0.6; called twice in a row it would keep 0.198. Without a player it keeps 0,
// which makes the resume do nothing.
void ZenitharaAppDelegate::hushAmbientAudio()
{
    oldAmbientVolume_ = ambientAudioPlayer_ ? ambientAudioPlayer_->volume() : 0;
    if (ambientAudioPlayer_) ambientAudioPlayer_->setVolume(oldAmbientVolume_ * kHushedAmbientFactor);
}

void ZenitharaAppDelegate::resumeAmbientAudioVolume()
{
    // The kept volume stays: a later resume without a lowering sets it again.
    if (oldAmbientVolume_ != 0 && ambientAudioPlayer_) ambientAudioPlayer_->setVolume(oldAmbientVolume_);
}

// ---- Interface sounds

void ZenitharaAppDelegate::initSound()
{
    // A desktop has no shared audio category to choose: interface sounds mix with other
    // programs' sound, as the ambient category does.
    playInterfaceSound_volume("Silence.caf", 0.0f);
}

// force plays the sound even when the user has sound effects switched off. The empty name is
// turned away here because BundleSoundPath reads its first character.
bool ZenitharaAppDelegate::playInterfaceSound_volume_force(const std::string& name, float volume, bool force)
{
    if (name.empty() || (!force && SoundEffectsOff(chartController_))) return false;
    return playSoundAtPath_volume_force(BundleSoundPath(name, "Sounds"), volume, force);
}

bool ZenitharaAppDelegate::playSoundAtPath_volume_force(const std::string& path, float volume, bool force)
{
    if (path.empty() || (!force && SoundEffectsOff(chartController_))) return false;
    // Checked before the old player is dropped, so a missing file leaves the previous interface
    // sound playing.
    if (!ExistsZenitharaAppDelegateSounds(path)) {
        std::fprintf(stderr, "Sound file doesn't exist at '%s'\n", path.c_str());
        return false;
    }
    // The previous interface sound stops as its player goes.
    uxAudioPlayer_.reset();
    std::string error;
    uxAudioPlayer_ = dev::AudioPlayer::initWithContentsOfFile(path, &error);
    if (!uxAudioPlayer_) {
        std::fprintf(stderr, "Sound at '%s' had error %s\n", path.c_str(), error.c_str());
        return false;
    }
    uxAudioPlayer_->setVolume(volume);
    uxAudioPlayer_->prepareToPlay();
    return uxAudioPlayer_->play();
}

// ---- Pronunciations and audio tours

void ZenitharaAppDelegate::getSoundFilesForSelectedObject()
{
    // With no chart or no selection this passes null, which still clears the previous object's
    // files.
    const ChartViewController* controller = chartController_;
    const CSkyChart* chart = controller ? controller->pSkyChart() : nullptr;
    getSoundFilesForObject(chart ? chart->selectedObject() : nullptr);
}

void ZenitharaAppDelegate::getSoundFilesForObject(CSkyObject* object)
{
    // A tour that plays or is paused keeps the files of its object.
    if (isPlayingAudioTour() || isAudioTourPaused()) return;
    // Both paths start empty, then the designations are tried in order and the first hit of each
    // kind is kept. The two are independent: the tour may come from the third name and the
    // pronunciation from the first. The loop ends early once both are found.
    objectPronunciationFilePath_.clear();
    clearValuesForAudioTour();
    const ChartViewController* controller = chartController_;
    CSkyChart* chart = controller ? controller->pSkyChart() : nullptr;
    if (!object || !chart || !Finder()) return;
    char* names = DesignationBuffers();
    // The count is capped at the number of buffers, so the loop can't read past the block whatever
    // count is returned.
    const int count = std::min(kDesignationCount, chart->objectInfo().getObjectDesignations(
                                                      object, names, kDesignationCount, kDesignationSize));
    for (int i = 0; i < count && (objectAudioTourFilePath_.empty() || objectPronunciationFilePath_.empty()); i++) {
        const char* bytes = names + i * kDesignationSize;
        // strnlen stops at the buffer's end, so a name that fills all 256 bytes without a
        // terminator is still read within bounds.
        std::string designation(bytes, strnlen(bytes, kDesignationSize));
        // A slash would split the file name into folders: "C/2020 F3" is looked up as "C2020 F3".
        designation.erase(std::remove(designation.begin(), designation.end(), '/'), designation.end());
        if (designation.empty()) continue;
        if (objectAudioTourFilePath_.empty()) {
            if (auto tour = Finder()(designation, "SkyAudio", "m4a")) {
                objectAudioTourFilePath_ = *tour;
                // The ID comes from the chart's selection, so the object passed in is expected to
                // be the selected one.
                objectIDForAudioTour_ = chart->selectedObjectID();
            }
        }
        if (objectPronunciationFilePath_.empty()) {
            if (auto pronunciation = Finder()(designation, "Pronunciations", "mp3"))
                objectPronunciationFilePath_ = *pronunciation;
        }
    }
}

// Goes through the interface sound player, so it replaces a sound playing there. It is forced, so
// the sound effects setting doesn't silence it; an empty path gives false.
bool ZenitharaAppDelegate::playPronunciationForCurrentObject()
{
    return playInterfaceSound_volume_force(objectPronunciationFilePath_, 1.0f, true);
}

void ZenitharaAppDelegate::clearValuesForAudioTour()
{
    objectAudioTourFilePath_.clear();
    ClearSkyObjectID(&objectIDForAudioTour_);
}

// Does nothing while a tour plays. A paused tour is not continued but started afresh with a new
// player; resumePlayingAudioTour continues it.
bool ZenitharaAppDelegate::playAudioTourWithDelegate(dev::AudioPlayer::Delegate* delegate)
{
    if ((audioTourPlayer_ && audioTourPlayer_->isPlaying()) || objectAudioTourFilePath_.empty()) return false;
    audioTourPlayer_.reset();
    std::string error;
    audioTourPlayer_ = dev::AudioPlayer::initWithContentsOfFile(objectAudioTourFilePath_, &error);
    objectAudioTourPaused_ = false;
    if (!audioTourPlayer_) {
        std::fprintf(stderr, "Error playing sound: %s\nError: %s\n", objectAudioTourFilePath_.c_str(), error.c_str());
        return false;
    }
    audioTourPlayer_->prepareToPlay();
    audioTourPlayer_->setVolume(1.0f);
    // Set before play() so that the delegate is in place for whatever the player reports from the
    // start.
    audioTourPlayer_->setDelegate(delegate);
    if (!audioTourPlayer_->play()) return false;
    // Lowered only once the tour really plays, so a failed start leaves the ambient volume alone.
    hushAmbientAudio();
    return true;
}

// The path counts too: once clearValuesForAudioTour has emptied it, no tour is playing, whatever
// the player says.
bool ZenitharaAppDelegate::isPlayingAudioTour() const
{
    return !objectAudioTourFilePath_.empty() && audioTourPlayer_ && audioTourPlayer_->isPlaying();
}

// Empty IDs are ruled out first, so that having no object never matches having no tour.
bool ZenitharaAppDelegate::isCurrentAudioForObject(const SkyObjectID* id) const
{
    if (IsSkyObjectIDEmpty(id) || IsSkyObjectIDEmpty(&objectIDForAudioTour_)) return false;
    return SkyObjectIDsEqual(id, &objectIDForAudioTour_);
}

bool ZenitharaAppDelegate::pauseAudioTour()
{
    if (!audioTourPlayer_ || !audioTourPlayer_->isPlaying()) return false;
    audioTourPlayer_->pause();
    objectAudioTourPaused_ = true;
    // The ambient sound returns to its kept volume for the pause, and resuming the tour lowers it
    // again.
    resumeAmbientAudioVolume();
    return true;
}

bool ZenitharaAppDelegate::isAudioTourPaused() const { return audioTourPlayer_ && objectAudioTourPaused_; }

// True means a tour was paused, not that it now plays. If play() fails, the paused flag stays and
// the call can be repeated.
bool ZenitharaAppDelegate::resumePlayingAudioTour()
{
    if (!isAudioTourPaused()) return false;
    if (audioTourPlayer_->play()) {
        objectAudioTourPaused_ = false;
        hushAmbientAudio();
    }
    return true;
}

void ZenitharaAppDelegate::stopAudioTour()
{
    if (audioTourPlayer_ && audioTourPlayer_->isPlaying()) {
        audioTourPlayer_->stop();
        resumeAmbientAudioVolume();
    }
    // The flag and the path are cleared before the lookup, which returns at once while a tour
    // plays or is paused. The lookup then catches up with any selection made during the tour.
    objectAudioTourPaused_ = false;
    clearValuesForAudioTour();
    getSoundFilesForSelectedObject();
}

void ZenitharaAppDelegate::setAudioTourPlayerDelegate(dev::AudioPlayer::Delegate* delegate)
{
    if (audioTourPlayer_) audioTourPlayer_->setDelegate(delegate);
}

void ZenitharaAppDelegate::audioPlayerDidFinishPlaying_successfully(dev::AudioPlayer& /*player*/, bool /*successfully*/)
{
    resumeAmbientAudioVolume();
    // Emptying the path makes isPlayingAudioTour false, so the lookup that follows isn't turned
    // away even if the player still reports that it plays.
    clearValuesForAudioTour();
    getSoundFilesForSelectedObject();
}

}  // namespace app
