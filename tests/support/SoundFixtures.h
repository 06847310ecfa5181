// Sound files for the tests, written by GStreamer's own encoders: a sine tone of a given length
// as WAV, MP3, AAC in an M4A file or linear PCM in a Core Audio Format file (libav's muxer), so that no binary fixture is kept in the tree.
#pragma once

#include <gst/gst.h>

#include <string>

namespace soundtest {

// Writes the tone; true when the encoder ran to its end.
inline bool WriteTone(const std::string& path, double seconds, double frequency = 440)
{
    gst_init(nullptr, nullptr);
    const std::string extension = path.substr(path.rfind('.') + 1);
    const char* encoder = extension == "mp3"   ? "audioconvert ! lamemp3enc"
                          : extension == "m4a" ? "audioconvert ! avenc_aac ! mp4mux"
                          : extension == "caf" ? "audioconvert ! audio/x-raw,format=S16BE ! avmux_caf"
                                               : "wavenc";
    // Buffers of 10 ms at 44.1 kHz, mono.
    const std::string description = "audiotestsrc wave=sine freq=" + std::to_string(frequency) +
                                    " samplesperbuffer=441 num-buffers=" + std::to_string(int(seconds * 100 + 0.5)) +
                                    " ! audio/x-raw,rate=44100,channels=1 ! " + encoder + " ! filesink location=\"" +
                                    path + "\"";
    GError* error = nullptr;
    GstElement* pipeline = gst_parse_launch(description.c_str(), &error);
    if (!pipeline) {
        g_clear_error(&error);
        return false;
    }
    gst_element_set_state(pipeline, GST_STATE_PLAYING);
    GstBus* bus = gst_element_get_bus(pipeline);
    GstMessage* message =
        gst_bus_timed_pop_filtered(bus, 60 * GST_SECOND, GstMessageType(GST_MESSAGE_EOS | GST_MESSAGE_ERROR));
    const bool ok = message && GST_MESSAGE_TYPE(message) == GST_MESSAGE_EOS;
    if (message) gst_message_unref(message);
    gst_object_unref(bus);
    gst_element_set_state(pipeline, GST_STATE_NULL);
    gst_object_unref(pipeline);
    return ok;
}

}  // namespace soundtest
