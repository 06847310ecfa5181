/*
 * Captures the default microphone through Qt and hands each batch to the caller's tap as mono
 * 16-bit samples with their rate. A successful start() connects the device's readyRead signal to
 * readAvailable(), which converts whatever has arrived; stop() undoes this and does nothing when
 * no source is open.
 */
#include "QtAudioInput.h"

#include <QAudioDevice>
#include <QAudioFormat>
#include <QAudioSource>
#include <QIODevice>
#include <QMediaDevices>

#include <algorithm>
#include <cmath>
#include <vector>

namespace dev {

QtAudioInput::QtAudioInput() = default;

QtAudioInput::~QtAudioInput() { stop(); }

bool QtAudioInput::start(Tap tap, std::string* error)
{
    // A second start replaces the running capture; if it then fails, nothing is left running and
    // the new tap is not stored.
    stop();
    const QAudioDevice input = QMediaDevices::defaultAudioInput();
    if (input.isNull()) {
        if (error) *error = "no microphone";
        return false;
    }
    QAudioFormat format;
    format.setSampleRate(16000);
    format.setChannelCount(1);
    format.setSampleFormat(QAudioFormat::Int16);
    // The preferred format may have another rate or channel count, so readAvailable() goes by the
    // source's format.
    if (!input.isFormatSupported(format)) format = input.preferredFormat();
    if (format.sampleFormat() != QAudioFormat::Int16 && format.sampleFormat() != QAudioFormat::Float) {
        if (error) *error = "the microphone offers neither 16-bit nor floating-point samples";
        return false;
    }
    source_ = std::make_unique<QAudioSource>(input, format);
    device_ = source_->start();
    if (!device_ || source_->error() != QAudio::NoError) {
        if (error) *error = "the microphone did not open";
        source_.reset();
        device_ = nullptr;
        return false;
    }
    tap_ = std::move(tap);
    QObject::connect(device_, &QIODevice::readyRead, device_, [this] { readAvailable(); });
    return true;
}

void QtAudioInput::stop()
{
    if (!source_) return;
    // Disconnected first so that stopping the source cannot call readAvailable(); the source owns
    // the device, so its pointer is only cleared.
    if (device_) QObject::disconnect(device_, nullptr, nullptr, nullptr);
    source_->stop();
    source_.reset();
    device_ = nullptr;
    tap_ = nullptr;
}

void QtAudioInput::readAvailable()
{
    if (!source_ || !device_ || !tap_) return;
    const QByteArray bytes = device_->readAll();
    const QAudioFormat format = source_->format();
    const int channels = std::max(1, format.channelCount());
    const int bytesPerFrame = format.bytesPerFrame();
    if (bytesPerFrame <= 0) return;
    const qsizetype frames = bytes.size() / bytesPerFrame;
    std::vector<int16_t> mono(static_cast<size_t>(frames));
    for (qsizetype i = 0; i < frames; ++i) {
        const char* frame = bytes.constData() + i * bytesPerFrame;
        double sum = 0;
        for (int c = 0; c < channels; ++c) {
            if (format.sampleFormat() == QAudioFormat::Int16)
                sum += reinterpret_cast<const int16_t*>(frame)[c];
            else
                sum += reinterpret_cast<const float*>(frame)[c] * 32767.0;
        }
        // Averaging keeps the level of one channel: stereo 1000 and 2001 give 1500.5, stored as
        // 1501. The clamp catches float samples beyond full scale: mono 1.5 becomes 49150.5,
        // stored as 32767.
        mono[i] = static_cast<int16_t>(std::clamp(std::lround(sum / channels), -32768L, 32767L));
    }
    if (!mono.empty()) tap_(mono.data(), mono.size(), format.sampleRate());
}

}  // namespace dev
