#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "converter/convert/still_settings.h"
#include "imaging/bitmap.h"
#include "player/stage_quality.h"

namespace gleam::convert {

// What the conversion run asks of its surroundings. The conversion dialog implements these
// over its controls and the main window, gleamcast-cli over its options and the terminal.
// Every value is read anew at each use, so a choice changed during a run takes effect from
// its next use.

// Format index: the item index of the conversion dialog's format list.
inline constexpr int kFormatAnimatedGif = 0;
inline constexpr int kFormatStillGif = 1;
inline constexpr int kFormatJpeg = 2;
inline constexpr int kFormatBmp = 3;
inline constexpr int kFormatTarga = 4;
inline constexpr int kFormatTiff = 5;
inline constexpr int kFormatPcx = 6;
inline constexpr int kFormatPng = 7;
inline constexpr int kFormatIcon = 8;
// Appended after the original nine: one file each, like the animated GIF.
inline constexpr int kFormatMp4 = 9;
inline constexpr int kFormatWebm = 10;
inline constexpr int kFormatApng = 11;
inline constexpr int kFormatWebp = 12;
inline constexpr int kLastFormat = kFormatWebp;

// True for the formats whose whole run goes into one file: the animated GIF, the videos,
// APNG and WebP.
constexpr bool IsSingleFileFormat(int format_index) {
  return format_index == kFormatAnimatedGif || (format_index >= kFormatMp4 && format_index <= kLastFormat);
}

// True for the formats that can leave the movie's background out and keep alpha: PNG, TIFF,
// Targa, APNG and WebP with their alpha, the still and animated GIF with a transparent entry.
constexpr bool FormatKeepsTransparency(int format_index) {
  switch (format_index) {
    case kFormatAnimatedGif:
    case kFormatStillGif:
    case kFormatTarga:
    case kFormatTiff:
    case kFormatPng:
    case kFormatApng:
    case kFormatWebp: return true;
    default: return false;
  }
}

// The choices of the video, APNG and WebP panes, and the choices every animated output shares.
struct AnimationSettings {
  int crf = -1;              // video: constant rate factor, -1 for the encoder's default
  bool lossless = false;     // WebP lossless (and the video encoders' lossless modes)
  int webp_quality = 90;     // lossy WebP, 0..100
  bool transparent = false;  // leave the stage background out and keep alpha
  // Each picture lasts the movie's frame duration times the picture step instead of the
  // delay typed into the GIF pane (videos always follow the movie).
  bool delay_follows_movie = false;
};

// The GIF pane's quality radio buttons: "General" (RadioButton4), "Good" (RadioButton5),
// "Best" (RadioButton3), "Fine" (RadioButton6). The values are stored; a new one goes last.
enum class GifQuality { General, Good, Best, Fine };

// The main window's interpolation list: 0 "Smooth", 1 "Sharpen", 2 "Sawtooth".
inline constexpr int kInterpolationSmooth = 0;
inline constexpr int kInterpolationSharpen = 1;
inline constexpr int kInterpolationSawtooth = 2;

// The main-window settings a run reads.
class RunMainSettings {
 public:
  virtual ~RunMainSettings() = default;
  virtual std::int64_t start_frame() const = 0;
  virtual std::int64_t end_frame() const = 0;
  // TotalFrames - 1 of the loaded movie; 0 means: capture while the player plays.
  virtual std::int64_t frame_limit() const = 0;
  virtual void set_frame_limit(std::int64_t frame_limit) = 0;
  virtual double IPS() const = 0;        // one picture every IPS frames
  virtual double IPS1() const = 0;       // picture count when frames are not stepped
  virtual bool manual_mode() const = 0;  // "Manually" (RadioButton3) checked
  virtual double pic_width() const = 0;
  virtual double pic_height() const = 0;
  virtual std::int32_t movie_width() const = 0;
  virtual std::int32_t movie_height() const = 0;
  virtual int interpolation_index() const = 0;  // ComboBox1 of the main window
  virtual std::string effect_name() const = 0;  // Label11
  virtual std::string path() const = 0;         // full path of the movie file
  // The stage quality chosen for the preview, at which the capture player draws too.
  virtual player::StageQuality render_quality() const = 0;
  virtual void set_picture_count(std::int32_t picture_count) = 0;
};

// The GIF pane's frame choices, read for every frame added to an animated GIF.
class GifFrameChoices {
 public:
  virtual ~GifFrameChoices() = default;
  virtual std::string ani_delay_text() const = 0;  // seconds, as typed
  virtual void set_ani_delay_text(const std::string& text) = 0;
  virtual bool cycle() const = 0;  // Cycle_check
};

// The conversion dialog's choices a run reads.
class RunDialogChoices : public GifFrameChoices {
 public:
  virtual int format_index() const = 0;        // 0..kLastFormat, see kFormat*
  virtual bool to_folder() const = 0;          // "To Folder " (RadioButton2) checked
  virtual std::string output_dir() const = 0;  // Edit1
  virtual GifQuality gif_quality() const = 0;
  // The choices of the still formats' setup panes.
  virtual StillSettings still_settings() const = 0;
  virtual AnimationSettings animation_settings() const { return {}; }
};

// Layouts of the message dialog: 0 question (Ok, Cancel), 1 message (Ok), 2 overwrite
// question (Ok, Yes all, No, Cancel).
enum class SureMode { Question = 0, Message = 1, Overwrite = 2 };

// The answer flags the message dialog leaves behind. The close button sets none of them,
// which reads as No.
struct SureFlags {
  bool sure_accepted = false;
  bool sure_yes_to_all = false;
  bool sure_cancelled = false;
};

// What became of one picture number of the loop.
// kAddedToGif: added to the run's one animated file (GIF, video, APNG or WebP).
enum class PictureResult { kWritten, kAddedToGif, kSkipped, kFailed };
struct PictureReport {
  std::int32_t picture_number = 0;
  std::int32_t picture_count = 0;
  std::string output_name;
  PictureResult result = PictureResult::kWritten;
  std::string error;  // for kFailed
};

// Messages, questions, progress and the event loop.
class RunSurroundings {
 public:
  virtual ~RunSurroundings() = default;
  // ShowSureDialog centred over the conversion dialog. Lines of the message are separated by
  // carriage returns ('\r'). A non-empty hint is the full text of a shortened name, shown when
  // the pointer rests on the message.
  virtual SureFlags ShowSureDialog(SureMode mode, const std::string& message, const std::string& hint) = 0;
  // Lets pending window events run; the close button can set the cancel request here.
  virtual void ProcessEvents() = 0;
  // Waits about this long while events keep running (and, while playing, the player plays).
  virtual void Wait(int milliseconds) = 0;
  // The dialog's gauge.
  virtual void SetProgressRange(std::int32_t maximum) = 0;
  virtual void SetProgress(std::int32_t value) = 0;
  virtual void SetBusyCursor(bool busy) = 0;
  // Opens a folder with the desktop's default action.
  virtual void OpenFolder(const std::string& folder) = 0;
  // Told after every picture number of the loop, for progress reports; does nothing unless
  // overridden.
  virtual void PictureFinished(const PictureReport& report) { (void)report; }
};

// The off-screen player `flash_capture`, already at start_frame, stopped and sized to the
// output size. Frame numbers start at 0.
class CapturePlayer {
 public:
  virtual ~CapturePlayer() = default;
  virtual void Play() = 0;
  virtual void GotoFrame(std::int32_t frame) = 0;
  virtual std::int32_t CurrentFrame() = 0;
  virtual std::int32_t TotalFrames() = 0;
  // The stage quality of the pictures painted from now on.
  virtual void SetQuality(player::StageQuality quality) = 0;
  // Paints the player's current picture at its own size into `canvas` at (0, 0); `canvas`
  // is a 24-bit bitmap and keeps its size.
  virtual void PaintTo(imaging::Bitmap& canvas) = 0;
  // The same without the stage background: `alpha` gets one byte per pixel (0 clear, 255
  // opaque), row 0 at the top. False when this player cannot leave the background out.
  virtual bool PaintWithAlpha(imaging::Bitmap& canvas, std::vector<std::uint8_t>& alpha) {
    (void)canvas;
    (void)alpha;
    return false;
  }
  // The movie's frame rate in frames per second; 0 when it is not known.
  virtual double FrameRate() { return 0; }
  // Starts the movie's sound at the current frame; false when there is none to give.
  virtual bool StartSound() { return false; }
  // The mixed sound of the next `frames` frames from where the sound stands (44.1 kHz,
  // interleaved stereo 16-bit samples).
  virtual std::vector<std::int16_t> NextSound(std::int32_t frames) {
    (void)frames;
    return {};
  }
};

}  // namespace gleam::convert
