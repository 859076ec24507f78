/*
 * Plays 16-bit stereo sound at 44.1 kHz through Qt's default output device. The constructor opens
 * a QAudioSink in push mode, keeping the QIODevice that start() returns. It leaves sink_ null when
 * no device or format is available, and every later call then does nothing. Write appends samples
 * to queue_, drops the oldest bytes beyond a quarter second, and calls Push. Push hands over as
 * much of the queue as the sink has room for. Volume and mute both set the sink's volume, so
 * muting keeps the chosen level.
 */
#include "converter/movie/ui/audio_output.h"

#include <QAudioDevice>
#include <QAudioFormat>
#include <QAudioSink>
#include <QMediaDevices>
#include <algorithm>
#include <cstdio>

namespace gleam::movie {
namespace {

constexpr int kRate = 44100;
// 44100 frames of 2 channels at 2 bytes: 176400 bytes per second.
constexpr int kBytesPerSecond = kRate * 2 * 2;
// The most sound that may wait for the device: a quarter of a second.
constexpr int kMaxQueueBytes = kBytesPerSecond / 4;

// The sound server's own complaint when it cannot be reached is left out: the output says
// it once, in its own words.
QtMessageHandler previous_handler = nullptr;
void QuietAboutTheSoundServer(QtMsgType type, const QMessageLogContext& context, const QString& message) {
  // Messages with this prefix are dropped; all others go to the handler that was installed before.
  if (message.startsWith(QLatin1String("PulseAudioService:"))) return;
  if (previous_handler) previous_handler(type, context, message);
}

QAudioDevice DefaultOutput() {
  // The filter is installed only around the device query and the previous handler restored after.
  previous_handler = qInstallMessageHandler(QuietAboutTheSoundServer);
  QAudioDevice device = QMediaDevices::defaultAudioOutput();
  qInstallMessageHandler(previous_handler);
  return device;
}

}  // namespace

AudioOutput::AudioOutput(QObject* parent) : QObject(parent) {
  const QAudioDevice device = DefaultOutput();
  QAudioFormat format;
  format.setSampleRate(kRate);
  format.setChannelCount(2);
  format.setSampleFormat(QAudioFormat::Int16);
  if (device.isNull() || !device.isFormatSupported(format)) {
    std::fprintf(stderr, "gleamcast: no audio output device; movies play without sound\n");
    return;
  }
  sink_ = std::make_unique<QAudioSink>(device, format);
  // 17640 bytes, a tenth of a second held by the device.
  sink_->setBufferSize(kBytesPerSecond / 10);
  device_ = sink_->start();
  if (!device_) {
    std::fprintf(stderr, "gleamcast: the audio output device could not start; movies play without sound\n");
    // Without a started device sink_ is reset, so available() reports false and Write returns at
    // once.
    sink_.reset();
  }
}

AudioOutput::~AudioOutput() {
  if (sink_) sink_->stop();
}

void AudioOutput::Write(const std::vector<std::int16_t>& samples) {
  if (!sink_ || samples.empty()) return;
  queue_.append(reinterpret_cast<const char*>(samples.data()), static_cast<qsizetype>(samples.size() * 2));
  // The cut is rounded down to a multiple of 4 bytes, one stereo frame, so the channels never
  // swap; an excess of 66 removes 64.
  if (queue_.size() > kMaxQueueBytes) queue_.remove(0, (queue_.size() - kMaxQueueBytes) & ~3);
  Push();
}

void AudioOutput::Clear() {
  queue_.clear();
}

void AudioOutput::Push() {
  if (!device_) return;
  // Free room is rounded down to whole frames as well.
  const qsizetype room = sink_->bytesFree() & ~3;
  const qsizetype n = std::min<qsizetype>(room, queue_.size());
  if (n <= 0) return;
  const qint64 written = device_->write(queue_.constData(), n);
  // Whatever the device does not take stays queued until the next Write calls Push.
  if (written > 0) queue_.remove(0, written);
}

void AudioOutput::SetVolume(double volume) {
  volume_ = std::clamp(volume, 0.0, 1.0);
  // A muted sink stays at 0, while volume_ keeps the level for unmuting.
  if (sink_) sink_->setVolume(muted_ ? 0.0 : volume_);
}

void AudioOutput::SetMuted(bool muted) {
  muted_ = muted;
  if (sink_) sink_->setVolume(muted_ ? 0.0 : volume_);
}

}  // namespace gleam::movie
