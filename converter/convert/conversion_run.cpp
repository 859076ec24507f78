/*
 * Runs one conversion. A Pass checks the destination, fixes the output format, counts the pictures
 * and loops over them: for each it names the output, asks about overwriting, captures the player's
 * frame, resamples it and applies the effect, hands it to the GIF assembly, the animation writer
 * or a still file, and then steps the player on. Afterwards it finishes the single output file,
 * reports failures and asks the completion question. Dialogs, progress and event processing all go
 * through the surroundings, and ConversionRun refuses a second run while one is in progress.
 */
#include "converter/convert/conversion_run.h"

#include <filesystem>
#include <memory>
#include <optional>
#include <system_error>

#include "converter/animation/animation_error.h"
#include "converter/animation/animation_writer.h"
#include "converter/convert/convert_error.h"
#include "converter/convert/delay.h"
#include "converter/convert/gif_assembly.h"
#include "converter/convert/movie_delay.h"
#include "converter/convert/output_naming.h"
#include "converter/convert/picture_count.h"
#include "converter/convert/rounding.h"
#include "converter/convert/run_messages.h"
#include "converter/convert/still_output.h"
#include "converter/effects/frame_effect.h"
#include "imaging/resample.h"

namespace gleam::convert {

namespace {

// Clears a flag when the scope ends, on every path.
class FlagGuard {
 public:
  explicit FlagGuard(bool& flag) : flag_(flag) { flag_ = true; }
  ~FlagGuard() { flag_ = false; }
  FlagGuard(const FlagGuard&) = delete;
  FlagGuard& operator=(const FlagGuard&) = delete;

 private:
  bool& flag_;
};

std::string FolderOf(const std::string& file_name) {
  std::size_t slash = file_name.rfind('/');
  // The trailing slash is kept: "/a/b.png" gives "/a/", and a name without a slash gives an empty
  // string.
  return slash == std::string::npos ? std::string() : file_name.substr(0, slash + 1);
}

// Cancel wins over acceptance; acceptance with yes-to-all gives kYesAll, and no flag at all gives
// kNo.
SureAnswer ToAnswer(const SureFlags& flags) {
  if (flags.sure_cancelled) return SureAnswer::kCancel;
  if (flags.sure_accepted) return flags.sure_yes_to_all ? SureAnswer::kYesAll : SureAnswer::kOk;
  return SureAnswer::kNo;
}

animation::AnimationFormat AnimationFormatOf(int format_index) {
  switch (format_index) {
    case kFormatMp4: return animation::AnimationFormat::kMp4;
    case kFormatWebm: return animation::AnimationFormat::kWebm;
    case kFormatApng: return animation::AnimationFormat::kApng;
    default: return animation::AnimationFormat::kWebp;
  }
}

bool IsVideo(int format_index) {
  return format_index == kFormatMp4 || format_index == kFormatWebm;
}

std::string FailureMessage(std::int32_t failed, std::int32_t attempted, const std::string& error) {
  // Example: 2 failed of 5 attempted gives "2 of 5 pictures could not be written.", with the error
  // after a carriage return; 1 attempted uses the singular.
  std::string message = "          Error! " + std::to_string(failed) + " of " + std::to_string(attempted) +
                        (attempted == 1 ? " picture" : " pictures") + " could not be written.";
  if (!error.empty()) message += "\r          " + error;
  return message;
}

}  // namespace

// The state of one run from its start checks to its end.
class ConversionRun::Pass {
 public:
  explicit Pass(ConversionRun& run) : run_(run) {}

  RunOutcome Run() {
    // With no folder chosen, or one that cannot be made, a message is shown and the untouched
    // outcome is returned.
    if (!CheckDestination()) return outcome_;
    // The output's kind is fixed for the whole run: a run that switched between the animated
    // GIF and still files half-way could give neither.
    format_index_ = run_.dialog_.format_index();
    // Checked before anything is counted or opened, so an unknown format throws with no side
    // effects on the player.
    if (format_index_ < kFormatAnimatedGif || format_index_ > kLastFormat)
      throw ConvertError("Unknown output format " + std::to_string(format_index_) + ".");
    CountPictures();
    // A cancel requested before this run started is dropped.
    run_.cancel_requested_ = false;
    run_.surroundings_.SetProgressRange(outcome_.picture_count);
    run_.surroundings_.SetProgress(0);
    // Lets the reset progress show before the first capture.
    run_.surroundings_.ProcessEvents();
    animation_settings_ = run_.dialog_.animation_settings();
    if (format_index_ == kFormatAnimatedGif) {
      // The GIF is made before the loop at the output size; the movie-following delay choices are
      // made only when the dialog asks for them.
      gif_ = std::make_unique<AnimatedGifAssembly>(run_.dialog_.gif_quality(), OutputWidth(), OutputHeight(),
                                                   Transparent());
      if (animation_settings_.delay_follows_movie)
        movie_delay_ = std::make_unique<MovieDelayChoices>(run_.dialog_, PictureTime());
    }
    PictureLoop();
    // A writer error stops the loop (see AddToAnimation), and the run throws here, before
    // FinishOutput and Complete, so no summary or question follows.
    if (!animation_error_.empty()) {
      animation_.reset();  // no file
      throw ConvertError("The animation \"" + last_name_ + "\" could not be written: " + animation_error_);
    }
    FinishOutput();
    Complete();
    return outcome_;
  }

 private:
  int OutputWidth() const { return static_cast<int>(RoundHalfEven32(run_.main_.pic_width())); }
  int OutputHeight() const { return static_cast<int>(RoundHalfEven32(run_.main_.pic_height())); }

  void Message(std::string_view text) {
    run_.surroundings_.ShowSureDialog(SureMode::Message, std::string(text), "");
  }

  // Only the chosen-folder destination is checked; the movie's own folder is used as it is.
  bool CheckDestination() {
    if (!run_.dialog_.to_folder()) return true;
    std::string folder = run_.dialog_.output_dir();
    if (folder.empty()) {
      Message(kSelectFolderMessage);
      return false;
    }
    std::error_code error;
    if (std::filesystem::is_directory(folder, error)) return true;
    // One level only: a missing parent is not created.
    if (!std::filesystem::create_directory(folder, error) || error) {
      Message(kPathDisabledMessage);
      return false;
    }
    return true;
  }

  void CountPictures() {
    RunMainSettings& main = run_.main_;
    outcome_.picture_count = PictureCount(main.start_frame(), main.end_frame(), main.IPS());
    main.set_picture_count(outcome_.picture_count);
    // Manual mode clears the frame limit and starts the player, so the branch below also applies
    // to it.
    if (main.manual_mode()) {
      main.set_frame_limit(0);
      run_.flash_capture_.Play();
    }
    // Without a frame limit the count comes from IPS1, rounded, instead of the frame range.
    if (main.frame_limit() == 0) {
      outcome_.picture_count = RoundHalfEven32(main.IPS1());
      main.set_picture_count(outcome_.picture_count);
    }
  }

  // How long one picture lasts when it follows the movie: the frame duration times the
  // picture step, or the pause between pictures taken while the movie plays.
  animation::Seconds PictureTime() {
    const double rate = run_.flash_capture_.FrameRate();
    // Without a frame limit, pictures are taken 60 ms apart, matching the Wait(60) in Advance.
    if (run_.main_.frame_limit() == 0) return {60, 1000};
    // A rate that is zero, negative or NaN falls back to a tenth of a second.
    if (!(rate > 0)) return {1, 10};
    // The picture step is at least one frame.
    return animation::MovieFrameTime(rate, std::max<std::int64_t>(1, RoundHalfEven(run_.main_.IPS())));
  }

  OutputNaming Naming() const {
    OutputNaming naming;
    naming.path = run_.main_.path();
    naming.destination = run_.dialog_.to_folder() ? Destination::kChosenFolder : Destination::kMovieFolder;
    naming.chosen_folder = run_.dialog_.output_dir();
    naming.format_index = format_index_;
    naming.picture_count = outcome_.picture_count;
    return naming;
  }

  void PictureLoop() {
    std::int32_t i = 0;
    RunEnd end = RunEnd::kCompleted;
    for (; i < outcome_.picture_count; ++i) {
      // Checked before each picture, so a cancel raised during the last picture's dialogs or event
      // processing stops the loop here.
      if (run_.cancel_requested_) {
        end = RunEnd::kCancelled;
        break;
      }
      // Progress counts every started picture, skipped and failed ones included.
      ++progress_;
      run_.surroundings_.SetProgress(progress_);
      run_.surroundings_.ProcessEvents();

      PictureReport report;
      report.picture_number = i;
      report.picture_count = outcome_.picture_count;
      std::optional<RunEnd> stop;
      bool captured = false;
      try {
        // If naming or the overwrite question throws, the picture counts as failed with captured
        // still false, so the player is not moved and the next picture takes the same frame.
        report.output_name = BuildOutputName(Naming(), i);
        last_name_ = report.output_name;
        OverwriteVerdict verdict = Confirm(report.output_name);
        // A cancel at the overwrite question leaves the loop without reporting this picture.
        if (verdict == OverwriteVerdict::kCancelRun) {
          end = RunEnd::kOverwriteCancelled;
          break;
        }
        if (verdict == OverwriteVerdict::kSkip) {
          ++outcome_.skipped_count;
          report.result = PictureResult::kSkipped;
          run_.surroundings_.PictureFinished(report);
          continue;  // the player stays: the next picture takes this frame
        }
        // Set before the capture, so a capture or write that throws still moves the player on.
        captured = true;
        ++attempted_;
        std::vector<std::uint8_t> alpha;
        // The alpha buffer is filled only when the picture keeps transparency.
        imaging::Bitmap frame = CaptureFrame(Transparent() ? &alpha : nullptr);
        Deliver(std::move(frame), std::move(alpha), report);
      } catch (const std::exception& error) {
        ++outcome_.failed_count;
        outcome_.last_error = error.what();
        report.result = PictureResult::kFailed;
        report.error = error.what();
      }
      run_.surroundings_.PictureFinished(report);
      if (!animation_error_.empty()) break;  // the run ends with the writer's error
      // A failed picture still moves the player on, so that every later picture keeps the
      // frame its number stands for.
      if (captured) stop = Advance();
      if (stop) {
        end = *stop;
        break;
      }
    }
    // The index the loop stopped at: picture_count after a full run, otherwise the picture being
    // handled when it broke.
    outcome_.loop_position = i;
    outcome_.end = end;
  }

  OverwriteVerdict Confirm(const std::string& output_name) {
    return ConfirmOverwrite(
        output_name, format_index_, sure_yes_to_all_, [this](const OverwriteQuestion& question) {
          SureFlags flags =
              run_.surroundings_.ShowSureDialog(SureMode::Overwrite, question.message, question.hint);
          // Events queued while the dialog was open are handled before the picture is captured.
          run_.surroundings_.ProcessEvents();
          return ToAnswer(flags);
        });
  }

  // Leaving the background out is asked for and the format keeps alpha.
  bool Transparent() const {
    return animation_settings_.transparent && FormatKeepsTransparency(format_index_);
  }

  // The picture of the current frame; with `alpha` without the stage background, its alpha
  // resampled like the colours (effects change the colours only).
  imaging::Bitmap CaptureFrame(std::vector<std::uint8_t>* alpha = nullptr) {
    RunMainSettings& main = run_.main_;
    int width = OutputWidth();
    int height = OutputHeight();
    imaging::Bitmap capture_bitmap(width, height);
    // The render quality is set before every paint.
    run_.flash_capture_.SetQuality(main.render_quality());
    if (alpha) {
      // A player that cannot give alpha makes this picture fail; the loop catches the error.
      if (!run_.flash_capture_.PaintWithAlpha(capture_bitmap, *alpha))
        throw ConvertError("This player cannot leave the movie's background out.");
    } else {
      run_.flash_capture_.PaintTo(capture_bitmap);
    }
    imaging::Bitmap frame = std::move(capture_bitmap);
    if (main.movie_width() != main.pic_width() || main.movie_height() != main.pic_height()) {
      imaging::ResampleFilter filter = imaging::FilterForInterpolationIndex(main.interpolation_index());
      // The alpha goes first because it reads frame's size before frame is replaced by the
      // resampled picture, and it uses the same filter as the colours.
      if (alpha) *alpha = ResampleAlpha(*alpha, frame.width(), frame.height(), width, height, filter);
      frame = imaging::Resample(frame, width, height, filter);
    }
    // The effect runs after resampling and touches the colours only, so the alpha stays as
    // captured.
    effects::ApplyFrameEffect(main.effect_name(), frame);
    run_.surroundings_.ProcessEvents();
    return frame;
  }

  static std::vector<std::uint8_t> ResampleAlpha(const std::vector<std::uint8_t>& alpha, int from_width,
                                                 int from_height, int width, int height,
                                                 imaging::ResampleFilter filter) {
    // The alpha plane goes through the colour resampler as a grey picture, and the first of three
    // bytes per resampled pixel is read back: alpha {0, 255} becomes pixels (0,0,0) and
    // (255,255,255).
    imaging::Bitmap grey(from_width, from_height);
    for (int y = 0; y < from_height; ++y)
      for (int x = 0; x < from_width; ++x) {
        const std::uint8_t a = alpha[static_cast<std::size_t>(y) * static_cast<std::size_t>(from_width) +
                                     static_cast<std::size_t>(x)];
        grey.set_pixel(x, y, {a, a, a});
      }
    const imaging::Bitmap scaled = imaging::Resample(grey, width, height, filter);
    std::vector<std::uint8_t> out(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x)
        out[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)] =
            scaled.row(y)[3 * x];
    return out;
  }

  void Deliver(imaging::Bitmap frame, std::vector<std::uint8_t> alpha, PictureReport& report) {
    if (gif_) {
      // When they exist, the movie-following choices take the dialog's place for the per-picture
      // settings.
      GifFrameChoices& choices = movie_delay_ ? static_cast<GifFrameChoices&>(*movie_delay_) : run_.dialog_;
      gif_->AddPictureOverlapped(std::move(frame), choices, std::move(alpha));
      report.result = PictureResult::kAddedToGif;
      return;
    }
    if (IsSingleFileFormat(format_index_)) {
      AddToAnimation(frame, alpha, report.output_name);
      // Other single-file formats report the same result as the GIF.
      report.result = PictureResult::kAddedToGif;
      return;
    }
    WriteStillPicture(report.output_name, format_index_, run_.dialog_.still_settings(), frame,
                      ProgramFileParameters(), alpha);
    // Only still files are recorded per picture; single-file outputs are recorded once they are
    // finished.
    outcome_.written_files.push_back(report.output_name);
    report.result = PictureResult::kWritten;
  }

  // Opens the animated file at the first picture; the writer keeps it in a temporary file
  // until the end. A writer error ends the run: the file could not be made whole.
  void AddToAnimation(const imaging::Bitmap& frame, const std::vector<std::uint8_t>& alpha,
                      const std::string& output_name) {
    try {
      if (!animation_) OpenAnimation(output_name);
      animation_->AddPicture(frame, alpha, AnimationDelay());
      if (sound_) animation_->AddSound(run_.flash_capture_.NextSound(sound_step_));
    } catch (const animation::AnimationError& error) {
      // The error is kept so the loop stops and Run throws, and it is rethrown so this picture
      // also counts as failed.
      animation_error_ = error.what();
      throw;
    }
  }

  void OpenAnimation(const std::string& output_name) {
    animation::AnimationOptions options;
    options.width = OutputWidth();
    options.height = OutputHeight();
    options.loop_count = run_.dialog_.cycle() ? 0 : 1;
    options.lossless = animation_settings_.lossless;
    options.crf = animation_settings_.crf;
    options.quality = animation_settings_.webp_quality;
    options.picture_time = PictureTime();
    options.alpha = Transparent();
    // Sound is taken only for video with a frame limit; its step is the same frame step Advance
    // uses, at least 1.
    if (IsVideo(format_index_) && run_.main_.frame_limit() > 0) {
      sound_step_ = static_cast<std::int32_t>(std::max<std::int64_t>(1, RoundHalfEven(run_.main_.IPS())));
      sound_ = run_.flash_capture_.StartSound();
    }
    options.sound = sound_;
    animation_ = animation::OpenAnimationWriter(AnimationFormatOf(format_index_), output_name, options);
  }

  // The typed delay (read for every picture, as the GIF does) or the movie's.
  animation::Seconds AnimationDelay() {
    // Video always follows the movie's timing; otherwise the typed delay is parsed for each
    // picture in hundredths, so a change made in the dialog during the run applies to later
    // pictures.
    if (animation_settings_.delay_follows_movie || IsVideo(format_index_)) return PictureTime();
    const double seconds = ParseDelaySeconds(run_.dialog_.ani_delay_text());
    return {DelayHundredths(seconds), 100};
  }

  // Steps to the next picture's frame; a value when the loop must end.
  std::optional<RunEnd> Advance() {
    try {
      CapturePlayer& player = run_.flash_capture_;
      // With a frame limit, a player on its last frame ends the run as kMovieEnded: with 100
      // frames, frame 99 stops.
      if (run_.main_.frame_limit() > 0 && player.CurrentFrame() >= player.TotalFrames() - 1)
        return RunEnd::kMovieEnded;
      if (run_.main_.frame_limit() == 0) {
        // Without a frame limit the movie plays on, and pictures are taken 60 ms apart.
        run_.surroundings_.Wait(60);
        run_.surroundings_.ProcessEvents();
      } else {
        std::int64_t next =
            static_cast<std::int64_t>(player.CurrentFrame()) + RoundHalfEven(run_.main_.IPS());
        // The sum is formed in 64 bits and capped at INT32_MAX, so a large step cannot overflow
        // the frame number.
        player.GotoFrame(static_cast<std::int32_t>(std::min<std::int64_t>(next, INT32_MAX)));
      }
    } catch (const std::exception& error) {
      // A failed step counts as a failure but does not end the loop.
      ++outcome_.failed_count;
      outcome_.last_error = error.what();
    }
    // A cancel raised during the wait or the seek ends the loop before the next picture.
    if (run_.cancel_requested_) return RunEnd::kCancelled;
    return std::nullopt;
  }

  void FinishOutput() {
    run_.surroundings_.SetBusyCursor(true);
    struct CursorGuard {
      RunSurroundings& surroundings;
      ~CursorGuard() { surroundings.SetBusyCursor(false); }
    } cursor{run_.surroundings_};
    if (animation_) {
      // Moved out so the writer is destroyed when this function returns, whether it finished, was
      // cancelled or threw.
      std::unique_ptr<animation::AnimationWriter> writer = std::move(animation_);
      // A cancelled run leaves no file: the writer goes without putting its file in place.
      if (outcome_.end == RunEnd::kCancelled || outcome_.end == RunEnd::kOverwriteCancelled) return;
      try {
        // A Finish that returns false records no file.
        if (writer->Finish()) outcome_.written_files.push_back(last_name_);
      } catch (const std::exception& error) {
        throw ConvertError("The animation \"" + last_name_ + "\" could not be written: " + error.what());
      }
      return;
    }
    if (!gif_) return;
    std::unique_ptr<AnimatedGifAssembly> gif = std::move(gif_);
    try {
      // The callback passed to Finish waits 10 ms and processes events each time the assembly
      // calls it.
      bool written = gif->Finish(last_name_, run_.dialog_, [this] {
        run_.surroundings_.Wait(10);
        run_.surroundings_.ProcessEvents();
      });
      if (written) outcome_.written_files.push_back(last_name_);
    } catch (const std::exception& error) {
      throw ConvertError("The animated GIF \"" + last_name_ + "\" could not be written: " + error.what());
    }
  }

  void Complete() {
    // A single-file output cancelled at the overwrite question gets no summary.
    if (IsSingleFileFormat(format_index_) && outcome_.end == RunEnd::kOverwriteCancelled) return;
    // A video, APNG or WebP that was cancelled or had no picture was never made.
    if (format_index_ >= kFormatMp4 && outcome_.written_files.empty()) return;
    if (outcome_.failed_count > 0) {
      run_.surroundings_.ProcessEvents();
      // Failures from naming or stepping are counted without a capture, so attempted_ can be
      // smaller; the max keeps "n of m" with m at least n: 3 failures with 2 attempted read "3 of
      // 3".
      Message(FailureMessage(outcome_.failed_count, std::max(attempted_, outcome_.failed_count),
                             outcome_.last_error));
      // Nothing was made: there is no finished generation to announce.
      if (outcome_.written_files.empty()) {
        run_.surroundings_.ProcessEvents();
        return;
      }
    }
    // The completion question is asked unless the skipped count equals the loop position, as when
    // every picture the loop reached was skipped.
    if (outcome_.skipped_count != outcome_.loop_position) {
      run_.surroundings_.ProcessEvents();
      outcome_.completion_asked = true;
      SureFlags answer =
          run_.surroundings_.ShowSureDialog(SureMode::Question, std::string(kCompletionQuestion), "");
      if (answer.sure_accepted) {
        // Opens the folder of the last named picture.
        run_.surroundings_.OpenFolder(FolderOf(last_name_));
        outcome_.folder_opened = true;
      }
    }
    run_.surroundings_.ProcessEvents();
  }

  ConversionRun& run_;
  RunOutcome outcome_;
  int format_index_ = 0;
  bool sure_yes_to_all_ = false;
  std::int32_t progress_ = 0;
  std::int32_t attempted_ = 0;  // pictures that got as far as the capture
  std::string last_name_;
  std::unique_ptr<AnimatedGifAssembly> gif_;
  std::unique_ptr<MovieDelayChoices> movie_delay_;
  AnimationSettings animation_settings_;
  std::unique_ptr<animation::AnimationWriter> animation_;
  // Non-empty once the animation writer has failed; it ends the loop and the run.
  std::string animation_error_;
  // Whether the player's sound is being added to a video.
  bool sound_ = false;
  // The frame step used when taking sound.
  std::int32_t sound_step_ = 1;
};

ConversionRun::ConversionRun(RunMainSettings& main, RunDialogChoices& dialog, RunSurroundings& surroundings,
                             CapturePlayer& flash_capture)
    : main_(main), dialog_(dialog), surroundings_(surroundings), flash_capture_(flash_capture) {}

// Refuses a Best-quality GIF setting when pixels times pictures exceed kBestPixelLimit, after a
// message; any other quality always passes.
bool ConversionRun::SizeGuardRefuses() {
  std::int64_t pictures = PictureCount(main_.start_frame(), main_.end_frame(), main_.IPS());
  std::int64_t pixels = RoundHalfEven(main_.pic_width() * main_.pic_height());
  std::int64_t total = 0;
  // On 64-bit overflow the product counts as too many only when both factors have the same sign,
  // so that the true product is positive.
  bool too_many = __builtin_mul_overflow(pixels, pictures, &total) ? (pixels > 0) == (pictures > 0)
                                                                   : total > kBestPixelLimit;
  if (!too_many || dialog_.gif_quality() != GifQuality::Best) return false;
  surroundings_.ShowSureDialog(SureMode::Message, std::string(kSizeGuardMessage), "");
  return true;
}

RunOutcome ConversionRun::RunConversion() {
  // A call made while a run is in progress, for instance from a click handled during its event
  // processing, returns an empty outcome at once.
  if (run_in_progress_) return RunOutcome{};
  FlagGuard in_progress(run_in_progress_);
  // The Pass holds all per-run state, so each call starts fresh.
  Pass pass(*this);
  return pass.Run();
}

}  // namespace gleam::convert
