// A player of one sound file (any format GStreamer decodes: WAV, MP3, AAC in M4A ..., and linear
// PCM in Core Audio Format files, which are played from a WAV copy of their samples), made
// for a file, prepared, played, paused and stopped from the main thread. Playing runs on
// GStreamer's own threads; the end of the sound reaches the delegate on the main run loop.
//
// Where the sound goes is one setting for the whole process (setOutput): the desktop's sound
// server by default; tests send it to a fake sink and read what was played from the players
// (how long each played) and from the play log (which files started, in what order).
#pragma once

#include <functional>
#include <memory>
#include <string>

namespace dev {

class AudioPlayer {
public:
    class Delegate {
    public:
        virtual ~Delegate() = default;
        // The sound played to its end (every loop of it), or stopped on a decoding error.
        virtual void audioPlayerDidFinishPlaying_successfully(AudioPlayer& player, bool successfully) = 0;
    };

    // A player for the file, prepared up to its first sample (so that playing starts at once);
    // null with the reason in *error when the file is missing or holds no sound it can decode.
    static std::unique_ptr<AudioPlayer> initWithContentsOfFile(const std::string& path, std::string* error);
    ~AudioPlayer();
    AudioPlayer(const AudioPlayer&) = delete;
    AudioPlayer& operator=(const AudioPlayer&) = delete;

    // Readies the output; true when the player can play.
    bool prepareToPlay();
    // Starts or resumes playing; true when it started.
    bool play();
    // Holds the sound where it is; play() resumes there.
    void pause();
    // Stops the sound; play() starts it again from the beginning.
    void stop();
    bool isPlaying() const { return playing_; }

    // Linear volume from 0 to 1; it applies at once, also while playing.
    float volume() const { return volume_; }
    void setVolume(float volume);
    // Times the sound is played again after its first play (0: once; negative: until stopped).
    int numberOfLoops() const { return numberOfLoops_; }
    void setNumberOfLoops(int loops) { numberOfLoops_ = loops; }
    // Told when the sound ends; not owned (the delegate outlives its use or is cleared first).
    Delegate* delegate() const { return delegate_; }
    void setDelegate(Delegate* delegate) { delegate_ = delegate; }

    const std::string& path() const { return path_; }
    // The sound's length in seconds (0 while not known: a raw MP3 stream tells its length only
    // once enough of it was read).
    double duration() const;
    // Seconds of sound handed to the output since the player was made, loops included.
    double playedSeconds() const;

    // The output of every player made afterwards, as a GStreamer bin description
    // ("autoaudiosink", the default; "fakesink sync=true" plays silently in real time).
    static void setOutput(std::string description);
    static std::string output();
    // What the players did, for tests and diagnostics: a sound started from its beginning,
    // played to its end (every loop), or was cut off (stopped, or its player let go, while it
    // played), with the seconds of it handed to the output by then.
    struct PlayEvent {
        enum Kind { kStarted, kEnded, kCut } kind;
        std::string path;
        double playedSeconds;
    };
    // Called on the main thread with every event; null clears it.
    static void setPlayLog(std::function<void(const PlayEvent& event)> log);

private:
    struct State;
    AudioPlayer(std::string path, std::shared_ptr<State> state);
    void ended(bool successfully);
    void log(PlayEvent::Kind kind) const;

    std::string path_;
    std::shared_ptr<State> state_;
    Delegate* delegate_ = nullptr;
    float volume_ = 1.0f;
    int numberOfLoops_ = 0;
    int loopsPlayed_ = 0;
    mutable double duration_ = 0;
    bool playing_ = false;
    bool atStart_ = true;
};

}  // namespace dev
