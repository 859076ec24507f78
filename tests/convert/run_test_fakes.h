#pragma once

// Stand-ins for the surroundings of a conversion run: the main-window settings, the
// dialog's choices, the message dialog and event loop, and a capture player whose frames
// are told apart by their colour.

#include <cmath>
#include <deque>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "converter/convert/conversion_run.h"
#include "converter/convert/plain_main_settings.h"

namespace gleam::convert::run_fakes {

struct FakeMain : PlainMainSettings {
  FakeMain() {
    end = 10;
    limit = 99;
    width = 8;
    height = 6;
    movie_w = 8;
    movie_h = 6;
    picture_count = -1;
  }
};

struct FakeDialog : RunDialogChoices {
  int format = kFormatPng;
  bool folder_chosen = false;
  std::string folder;
  GifQuality quality = GifQuality::Good;
  std::string delay = "0.1";
  bool loop = true;
  StillSettings still;
  AnimationSettings animation;

  int format_index() const override { return format; }
  bool to_folder() const override { return folder_chosen; }
  std::string output_dir() const override { return folder; }
  GifQuality gif_quality() const override { return quality; }
  std::string ani_delay_text() const override { return delay; }
  void set_ani_delay_text(const std::string& text) override { delay = text; }
  bool cycle() const override { return loop; }
  StillSettings still_settings() const override { return still; }
  AnimationSettings animation_settings() const override { return animation; }
};

struct ShownMessage {
  SureMode mode;
  std::string text;
  std::string hint;
};

struct FakeSurroundings : RunSurroundings {
  std::vector<ShownMessage> shown;
  std::deque<SureFlags> answers;  // for questions; a question with none left reads as No
  std::vector<PictureReport> reports;
  std::vector<int> waits;
  std::vector<std::string> opened;
  int events = 0;
  std::int32_t progress_max = -1, progress = -1;
  bool busy = false;
  std::function<void()> on_events;  // runs inside ProcessEvents, e.g. to request a cancel

  SureFlags ShowSureDialog(SureMode mode, const std::string& message, const std::string& hint) override {
    shown.push_back({mode, message, hint});
    if (mode == SureMode::Message || answers.empty()) return {};
    SureFlags answer = answers.front();
    answers.pop_front();
    return answer;
  }
  void ProcessEvents() override {
    ++events;
    if (on_events) on_events();
  }
  void Wait(int milliseconds) override;  // defined by the player below through `on_wait`
  void SetProgressRange(std::int32_t maximum) override { progress_max = maximum; }
  void SetProgress(std::int32_t value) override { progress = value; }
  void SetBusyCursor(bool value) override { busy = value; }
  void OpenFolder(const std::string& folder) override { opened.push_back(folder); }
  void PictureFinished(const PictureReport& report) override { reports.push_back(report); }

  std::function<void(int)> on_wait;
  int questions(SureMode mode) const {
    int count = 0;
    for (const ShownMessage& message : shown) count += message.mode == mode;
    return count;
  }
};

inline void FakeSurroundings::Wait(int milliseconds) {
  waits.push_back(milliseconds);
  if (on_wait) on_wait(milliseconds);
}

inline constexpr SureFlags kOk{true, false, false};
inline constexpr SureFlags kYesAll{true, true, false};
inline constexpr SureFlags kNo{false, false, false};
inline constexpr SureFlags kCancel{false, false, true};

// The colour frame `frame` is painted in: distinct for the first few dozen frames.
inline imaging::Rgb FrameColour(int frame) {
  return {static_cast<std::uint8_t>(40 * (frame % 6)), static_cast<std::uint8_t>(51 * (frame / 6 % 6)),
          static_cast<std::uint8_t>(200 - 20 * (frame % 10))};
}

struct FakePlayer : CapturePlayer {
  int total = 100;
  int current = 0;
  bool playing = false;
  int play_calls = 0;
  std::vector<int> gotos;
  std::vector<int> painted;  // the frame shown at every paint
  player::StageQuality quality = player::kDefaultStageQuality;
  std::vector<player::StageQuality> painted_qualities;              // the quality of every paint
  std::function<void(int frame)> before_paint;                      // may throw to make a picture fail
  std::function<void(int frame, imaging::Bitmap& canvas)> painter;  // in place of the flat colour

  void Play() override {
    playing = true;
    ++play_calls;
  }
  void GotoFrame(std::int32_t frame) override {
    gotos.push_back(frame);
    current = std::min(frame, total - 1);
  }
  std::int32_t CurrentFrame() override { return current; }
  std::int32_t TotalFrames() override { return total; }
  void SetQuality(player::StageQuality value) override { quality = value; }
  void PaintTo(imaging::Bitmap& canvas) override {
    if (before_paint) before_paint(current);
    painted.push_back(current);
    painted_qualities.push_back(quality);
    if (painter) {
      painter(current, canvas);
    } else {
      canvas.fill(FrameColour(current));
    }
  }
  // The movie's rate and sound, for the animated outputs: with `sound` each frame gives one
  // frame interval of a 440 Hz tone.
  double frame_rate = 0;
  bool sound = false;
  int sound_starts = 0;
  std::vector<int> sound_requests;  // frames asked for at every NextSound
  std::int64_t tone_position = 0;
  // Without the background: the frame's colour, its left half clear.
  bool paints_alpha = false;
  bool PaintWithAlpha(imaging::Bitmap& canvas, std::vector<std::uint8_t>& alpha) override {
    if (!paints_alpha) return false;
    PaintTo(canvas);
    alpha.assign(static_cast<std::size_t>(canvas.width() * canvas.height()), 255);
    for (int y = 0; y < canvas.height(); ++y)
      for (int x = 0; x < canvas.width() / 2; ++x) alpha[static_cast<std::size_t>(y * canvas.width() + x)] = 0;
    return true;
  }
  double FrameRate() override { return frame_rate; }
  bool StartSound() override {
    ++sound_starts;
    return sound;
  }
  std::vector<std::int16_t> NextSound(std::int32_t frames) override {
    sound_requests.push_back(frames);
    std::vector<std::int16_t> samples;
    const auto count = static_cast<std::int64_t>(std::lround(frames * 44100.0 / frame_rate));
    for (std::int64_t i = 0; i < count; ++i, ++tone_position) {
      const auto value =
          static_cast<std::int16_t>(std::lround(9000 * std::sin(2 * M_PI * 440 * tone_position / 44100.0)));
      samples.insert(samples.end(), {value, value});
    }
    return samples;
  }
  // While playing, every wait of the run shows the next frame.
  void Attach(FakeSurroundings& surroundings) {
    surroundings.on_wait = [this](int) {
      if (playing) current = (current + 1) % total;
    };
  }
};

// A fresh folder under the test temporary directory with a movie path inside it.
class RunFixtureFolder {
 public:
  explicit RunFixtureFolder(const std::string& name) {
    folder_ = std::filesystem::temp_directory_path() / ("gleamcast_run_" + name);
    std::filesystem::remove_all(folder_);
    std::filesystem::create_directories(folder_);
  }
  ~RunFixtureFolder() { std::filesystem::remove_all(folder_); }
  std::string path(const std::string& file) const { return (folder_ / file).string(); }
  std::string folder() const { return folder_.string() + "/"; }
  std::vector<std::string> files() const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder_))
      names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    return names;
  }

 private:
  std::filesystem::path folder_;
};

// Everything a run needs, wired together.
struct RunRig {
  explicit RunRig(const std::string& name) : dir(name) {
    main.movie_path = dir.path("intro.swf");
    player.Attach(surroundings);
  }
  RunOutcome Run() {
    ConversionRun run(main, dialog, surroundings, player);
    return run.RunConversion();
  }
  RunFixtureFolder dir;
  FakeMain main;
  FakeDialog dialog;
  FakeSurroundings surroundings;
  FakePlayer player;
};

}  // namespace gleam::convert::run_fakes
