#pragma once

#include <QByteArray>
#include <QObject>
#include <memory>
#include <vector>

class QAudioSink;
class QIODevice;

namespace gleam::movie {

// The preview's loudspeaker: plays the player's mixed sound (44.1 kHz stereo 16-bit)
// through Qt Multimedia's default output. Samples are queued as the picture moves on and
// handed to the device as it has room; a queue longer than a few frames (the picture ran
// ahead, or the device stalled) is cut so that the sound stays with the picture. Without an
// audio device it stays silent after one line on standard error.
class AudioOutput : public QObject {
  Q_OBJECT

 public:
  explicit AudioOutput(QObject* parent = nullptr);
  ~AudioOutput() override;

  bool available() const { return sink_ != nullptr; }
  void Write(const std::vector<std::int16_t>& samples);
  void Clear();  // a jump or a stop: what waits is dropped

  void SetVolume(double volume);  // 0..1
  double volume() const { return volume_; }
  void SetMuted(bool muted);
  bool muted() const { return muted_; }

 private:
  void Push();

  std::unique_ptr<QAudioSink> sink_;
  QIODevice* device_ = nullptr;
  QByteArray queue_;
  double volume_ = 1.0;
  bool muted_ = false;
};

}  // namespace gleam::movie
