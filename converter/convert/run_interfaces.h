#pragma once

#include <cstdint>
#include <string>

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
  virtual int format_index() const = 0;        // 0..8, see kFormat*
  virtual bool to_folder() const = 0;          // "To Folder " (RadioButton2) checked
  virtual std::string output_dir() const = 0;  // Edit1
  virtual GifQuality gif_quality() const = 0;
  // The choices of the still formats' setup panes.
  virtual StillSettings still_settings() const = 0;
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
};

}  // namespace gleam::convert
