#include "AudioPlayer.h"

#include "CoreAudioFile.h"
#include "RunLoop.h"

#include <gst/gst.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <mutex>

#include <unistd.h>

namespace dev {

namespace {

// playbin's flags: audio only, with its own volume stage (the output may have none).
constexpr guint kPlayFlagAudio = 0x02;
constexpr guint kPlayFlagSoftVolume = 0x10;
// How long a file may take to open and decode its first samples before it counts as broken.
constexpr GstClockTime kPrepareTimeout = 10 * GST_SECOND;

std::mutex gSettingsMutex;
std::string& Output()
{
    static std::string output = "autoaudiosink";
    return output;
}
std::function<void(const AudioPlayer::PlayEvent&)>& PlayLog()
{
    static std::function<void(const AudioPlayer::PlayEvent&)> log;
    return log;
}

bool StartGStreamer(std::string* error)
{
    static std::once_flag once;
    static std::string failure;
    std::call_once(once, [] {
        GError* gerror = nullptr;
        if (!gst_init_check(nullptr, nullptr, &gerror)) {
            failure = gerror ? gerror->message : "GStreamer did not start";
            g_clear_error(&gerror);
        }
    });
    if (!failure.empty() && error) *error = failure;
    return failure.empty();
}

// A new empty file for a WAV copy in the temporary folder; empty when none can be made.
std::string NewTemporaryWavFile()
{
    std::error_code error;
    std::string name = (std::filesystem::temp_directory_path(error) / "zenithara-sound-XXXXXX.wav").string();
    if (error) return {};
    const int fd = mkstemps(name.data(), 4);
    if (fd < 0) return {};
    close(fd);
    return name;
}

std::string TakeMessage(GError* gerror, const char* fallback)
{
    std::string message = gerror && gerror->message ? gerror->message : fallback;
    g_clear_error(&gerror);
    return message;
}

}  // namespace

// What the streaming threads share with the player: the pipeline, the sound handed to the output
// and the first error met while preparing. The player on the main thread is reached only through
// `owner`, which the player clears before it goes.
struct AudioPlayer::State {
    GstElement* pipeline = nullptr;
    std::atomic<gint64> playedNs{0};
    std::atomic<bool> prepared{false};
    std::mutex errorMutex;
    std::string error;
    AudioPlayer* owner = nullptr;  // main thread only
    // A WAV copy of the file's samples that is played instead of it; removed with the state.
    std::string temporaryFile;

    // Stops the streaming threads (which the state change waits for), so that no message
    // handler runs afterwards; main thread. The state itself may then go on any thread.
    void shutDown()
    {
        if (!pipeline) return;
        gst_element_set_state(pipeline, GST_STATE_NULL);
        GstBus* bus = gst_element_get_bus(pipeline);
        gst_bus_set_sync_handler(bus, nullptr, nullptr, nullptr);
        gst_object_unref(bus);
        gst_object_unref(pipeline);
        pipeline = nullptr;
    }
    ~State()
    {
        shutDown();
        std::error_code ignored;
        if (!temporaryFile.empty()) std::filesystem::remove(temporaryFile, ignored);
    }
};

namespace {

using WeakState = std::weak_ptr<void>;

GstPadProbeReturn CountPlayed(GstPad*, GstPadProbeInfo* info, gpointer data)
{
    auto* played = static_cast<std::atomic<gint64>*>(data);
    if (GstBuffer* buffer = GST_PAD_PROBE_INFO_BUFFER(info); buffer && GST_BUFFER_DURATION_IS_VALID(buffer))
        *played += gint64(GST_BUFFER_DURATION(buffer));
    return GST_PAD_PROBE_OK;
}

}  // namespace

void AudioPlayer::setOutput(std::string description)
{
    std::lock_guard lock(gSettingsMutex);
    Output() = std::move(description);
}

std::string AudioPlayer::output()
{
    std::lock_guard lock(gSettingsMutex);
    return Output();
}

void AudioPlayer::setPlayLog(std::function<void(const PlayEvent&)> log) { PlayLog() = std::move(log); }

void AudioPlayer::log(PlayEvent::Kind kind) const
{
    if (PlayLog()) PlayLog()(PlayEvent{kind, path_, playedSeconds()});
}

std::unique_ptr<AudioPlayer> AudioPlayer::initWithContentsOfFile(const std::string& path, std::string* error)
{
    std::string failure;
    auto fail = [&](std::string message) {
        if (error) *error = std::move(message);
        return nullptr;
    };
    std::error_code code;
    if (!std::filesystem::is_regular_file(path, code)) return fail("There is no sound file at \"" + path + "\".");
    if (!StartGStreamer(&failure)) return fail(failure);

    auto state = std::make_shared<State>();
    std::string played = path;
    if (IsCoreAudioFile(path)) {
        // GStreamer has no reader of Core Audio Format files: their samples play from a WAV copy.
        state->temporaryFile = NewTemporaryWavFile();
        if (state->temporaryFile.empty()) return fail("The sound could not be prepared for playing.");
        if (!WriteCoreAudioFileAsWav(path, state->temporaryFile, &failure)) return fail(failure);
        played = state->temporaryFile;
    }
    state->pipeline = gst_element_factory_make("playbin", nullptr);
    if (!state->pipeline) return fail("GStreamer's player (playbin) is not installed.");
    gst_object_ref_sink(state->pipeline);
    GError* gerror = nullptr;
    gchar* uri = gst_filename_to_uri(played.c_str(), &gerror);
    if (!uri) return fail(TakeMessage(gerror, "The sound file's name is not a valid file name."));
    GstElement* sink = gst_parse_bin_from_description(output().c_str(), TRUE, &gerror);
    if (!sink) {
        g_free(uri);
        return fail(TakeMessage(gerror, "The sound output cannot be made."));
    }
    if (GstPad* pad = gst_element_get_static_pad(sink, "sink")) {
        gst_pad_add_probe(pad, GST_PAD_PROBE_TYPE_BUFFER, CountPlayed, &state->playedNs, nullptr);
        gst_object_unref(pad);
    }
    g_object_set(state->pipeline, "uri", uri, "audio-sink", sink, "flags", kPlayFlagAudio | kPlayFlagSoftVolume,
                 nullptr);
    g_free(uri);

    // Messages come on the streaming threads: errors met while preparing are kept for the caller;
    // afterwards the end of the sound and errors go to the player on the main run loop.
    GstBus* bus = gst_element_get_bus(state->pipeline);
    gst_bus_set_sync_handler(
        bus,
        [](GstBus*, GstMessage* message, gpointer data) {
            const auto& weak = *static_cast<WeakState*>(data);
            const GstMessageType type = GST_MESSAGE_TYPE(message);
            if (type != GST_MESSAGE_EOS && type != GST_MESSAGE_ERROR) return GST_BUS_DROP;
            auto locked = std::static_pointer_cast<State>(weak.lock());
            if (!locked) return GST_BUS_DROP;
            if (type == GST_MESSAGE_ERROR) {
                GError* gerror = nullptr;
                gst_message_parse_error(message, &gerror, nullptr);
                std::lock_guard lock(locked->errorMutex);
                if (locked->error.empty())
                    locked->error = TakeMessage(gerror, "The sound cannot be decoded.");
                else
                    g_clear_error(&gerror);
            }
            if (!locked->prepared.load()) return GST_BUS_DROP;
            const bool ended = type == GST_MESSAGE_EOS;
            fnd::RunLoop::main().post([weak, ended] {
                auto state = std::static_pointer_cast<State>(weak.lock());
                if (state && state->owner) state->owner->ended(ended);
            });
            return GST_BUS_DROP;
        },
        new WeakState(state), [](gpointer data) { delete static_cast<WeakState*>(data); });
    gst_object_unref(bus);

    // Open the file and decode up to the first sample: a file that is no sound fails here.
    GstStateChangeReturn result = gst_element_set_state(state->pipeline, GST_STATE_PAUSED);
    if (result != GST_STATE_CHANGE_FAILURE)
        result = gst_element_get_state(state->pipeline, nullptr, nullptr, kPrepareTimeout);
    {
        std::lock_guard lock(state->errorMutex);
        if (result == GST_STATE_CHANGE_FAILURE || result == GST_STATE_CHANGE_ASYNC || !state->error.empty())
            failure = state->error.empty() ? "The sound file cannot be opened." : state->error;
    }
    if (!failure.empty()) {
        state->shutDown();
        return fail(failure);
    }
    state->prepared = true;
    std::unique_ptr<AudioPlayer> player(new AudioPlayer(path, state));
    player->duration();
    return player;
}

AudioPlayer::AudioPlayer(std::string path, std::shared_ptr<State> state)
    : path_(std::move(path)), state_(std::move(state))
{
    state_->owner = this;
}

AudioPlayer::~AudioPlayer()
{
    if (playing_) log(PlayEvent::kCut);
    state_->owner = nullptr;
    state_->shutDown();
}

bool AudioPlayer::prepareToPlay()
{
    return gst_element_set_state(state_->pipeline, playing_ ? GST_STATE_PLAYING : GST_STATE_PAUSED) !=
           GST_STATE_CHANGE_FAILURE;
}

bool AudioPlayer::play()
{
    if (playing_) return true;
    const bool fromStart = atStart_;
    if (gst_element_set_state(state_->pipeline, GST_STATE_PLAYING) == GST_STATE_CHANGE_FAILURE) return false;
    playing_ = true;
    atStart_ = false;
    if (fromStart) log(PlayEvent::kStarted);
    return true;
}

void AudioPlayer::pause()
{
    if (!playing_) return;
    gst_element_set_state(state_->pipeline, GST_STATE_PAUSED);
    playing_ = false;
}

void AudioPlayer::stop()
{
    if (playing_) log(PlayEvent::kCut);
    duration();  // known by now, and no longer once the file is let go
    // Back to the beginning: the pipeline lets the file go and opens it again on the next play.
    gst_element_set_state(state_->pipeline, GST_STATE_READY);
    playing_ = false;
    atStart_ = true;
    loopsPlayed_ = 0;
}

void AudioPlayer::setVolume(float volume)
{
    volume_ = std::clamp(volume, 0.0f, 1.0f);
    g_object_set(state_->pipeline, "volume", double(volume_), nullptr);
}

double AudioPlayer::duration() const
{
    gint64 duration = 0;
    if (duration_ == 0 && state_->pipeline &&
        gst_element_query_duration(state_->pipeline, GST_FORMAT_TIME, &duration) && duration > 0)
        duration_ = double(duration) / GST_SECOND;
    return duration_;
}

double AudioPlayer::playedSeconds() const { return double(state_->playedNs.load()) / GST_SECOND; }

void AudioPlayer::ended(bool successfully)
{
    if (!playing_) return;
    if (successfully && (numberOfLoops_ < 0 || loopsPlayed_ < numberOfLoops_)) {
        loopsPlayed_++;
        gst_element_seek_simple(state_->pipeline, GST_FORMAT_TIME,
                                GstSeekFlags(GST_SEEK_FLAG_FLUSH | GST_SEEK_FLAG_ACCURATE), 0);
        return;
    }
    playing_ = false;
    log(successfully ? PlayEvent::kEnded : PlayEvent::kCut);
    stop();
    // The delegate may let this player go: nothing of it is used afterwards.
    if (delegate_) delegate_->audioPlayerDidFinishPlaying_successfully(*this, successfully);
}

}  // namespace dev
