/*
 * Wraps one parsed movie with its stage, script engine, renderer and optional sound behind a
 * control-like MoviePlayer interface. Loading builds all of these in locals and moves them into
 * members only after every step that can throw, so a failed load leaves the player as empty as the
 * Unload at its start left it. Time enters through Tick or AdvanceTime; each advances the stage
 * and, when sound is on, mixes one frame interval. Painting turns the header's stage rectangle,
 * the zoom and the scale mode into a stage-to-device transform for the Renderer, and Paint and
 * PaintWithAlpha then copy the QImage into B,G,R bytes.
 */
#include "player/render/movie_player.h"

#include <QImage>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>

#include "player/media/movie_sound.h"
#include "player/movie.h"
#include "player/render/installed_font_metrics.h"
#include "player/render/renderer.h"
#include "player/render/script_engines.h"
#include "player/stage.h"

namespace gleam::player {
namespace {

constexpr double kDefaultFrameRate = 12.0;
constexpr double kMaxFrameRate = 120.0;
// An AdvanceTime call advances at most this many frames; any time left beyond them is dropped.
constexpr int kMaxCatchUpTicks = 4;

std::vector<std::uint8_t> ReadFile(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  if (!file) throw SwfError("Cannot open the movie file " + path);
  file.seekg(0, std::ios::end);
  const std::streamoff size = file.tellg();
  if (size < 0) throw SwfError("Cannot read the movie file " + path);
  // The size is checked before the buffer is allocated, so an oversized file throws instead of
  // reserving its whole length.
  if (static_cast<std::uint64_t>(size) > kMaxMovieBytes) throw SwfError("The movie file is too large");
  file.seekg(0, std::ios::beg);
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size));
  file.read(reinterpret_cast<char*>(bytes.data()), size);
  if (!file) throw SwfError("Cannot read the movie file " + path);
  return bytes;
}

// Reads up to six hex digits after an optional '#' and then an optional "0x", and gives -1 for
// empty, longer or non-hex text; e.g. "#00ff80" gives 0x00FF80 = 65408.
int ParseHexColour(const std::string& text) {
  std::string digits = text;
  if (!digits.empty() && digits[0] == '#') digits.erase(0, 1);
  if (digits.size() > 2 && digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X')) digits.erase(0, 2);
  if (digits.empty() || digits.size() > 6) return -1;
  int value = 0;
  for (char c : digits) {
    const int v = std::isdigit(static_cast<unsigned char>(c)) ? c - '0'
                  : (c >= 'a' && c <= 'f')                    ? c - 'a' + 10
                  : (c >= 'A' && c <= 'F')                    ? c - 'A' + 10
                                                              : -1;
    if (v < 0) return -1;
    value = value * 16 + v;
  }
  return value;
}

}  // namespace

MoviePlayer::MoviePlayer() {
  // The font metrics are installed before any movie is parsed, and by default each media problem
  // prints one line to standard error.
  UseInstalledFontMetrics();
  problems_.SetSink(
      [](const std::string& problem) { std::fprintf(stderr, "gleamcast: %s\n", problem.c_str()); });
}
MoviePlayer::~MoviePlayer() = default;

void MoviePlayer::SetSoundEnabled(bool enabled) {
  sound_enabled_ = enabled;
  if (!enabled) {
    if (stage_) {
      // Both listeners are detached before sound_ is destroyed, so the stage keeps no pointer to a
      // freed MovieSound.
      stage_->SetFrameListener(nullptr);
      stage_->script_sounds().SetListener(nullptr);
    }
    sound_.reset();
    sound_out_.clear();
    return;
  }
  if (!sound_) StartSound();
}

// Sound from the frame now shown on: its sounds start and its interval is mixed.
void MoviePlayer::StartSound() {
  if (!sound_enabled_ || !stage_) return;
  sound_ = std::make_unique<media::MovieSound>(*movie_, FrameRate(), problems_);
  // The listeners are attached before the shown frames are entered, and the MixFrame that follows
  // adds the current frame's interval at once.
  stage_->SetFrameListener(sound_.get());
  stage_->script_sounds().SetListener(sound_.get());
  sound_->EnterShownFrames(*stage_);
  MixFrame();
}

void MoviePlayer::AfterTick() {
  if (sound_) MixFrame();
}

void MoviePlayer::MixFrame() {
  // The scripts' sound transforms are applied first, so this frame's samples already reflect them.
  sound_->ApplyTransforms(stage_->script_sounds().EffectiveTransforms());
  sound_->MixFrame(sound_out_);
}

std::vector<std::int16_t> MoviePlayer::TakeSound() {
  std::vector<std::int16_t> out;
  // Swapping hands over the samples and leaves sound_out_ empty for the next frames.
  out.swap(sound_out_);
  return out;
}

void MoviePlayer::Load(const std::string& path) {
  Unload();
  std::vector<std::uint8_t> bytes = ReadFile(path);
  // Set before LoadFromMemory so that its name comparison keeps the path; Load passes the same
  // string as the name.
  environment_.movie_path = path;
  LoadFromMemory(std::move(bytes), path);
}

void MoviePlayer::LoadFromMemory(std::vector<std::uint8_t> bytes, const std::string& name) {
  Unload();
  std::unique_ptr<class Movie> movie = Movie::Parse(bytes);
  // A name that differs from the path means the bytes did not come through Load, so the scripts
  // see no movie path.
  if (name != environment_.movie_path) environment_.movie_path.clear();  // loaded from memory
  auto stage = std::make_unique<Stage>(*movie);
  auto renderer = std::make_unique<Renderer>(*movie);
  std::unique_ptr<ScriptEngine> engine = CreateScriptEngine(*movie, *stage, environment_);
  // The engine is attached before Start, so the stage has it from its first frame.
  stage->SetScriptEngine(engine.get());
  stage->SetTraceOutput(environment_.trace);
  stage->Start();
  renderer->SetProblemReport(&problems_);
  // Members are replaced only here, after everything that can throw has run.
  movie_ = std::move(movie);
  stage_ = std::move(stage);
  engine_ = std::move(engine);
  renderer_ = std::move(renderer);
  path_ = name;
  playing_ = true;  // the control starts playing a movie as soon as it is loaded
  pending_ms_ = 0.0;
  zoom_ = 1.0;
  bgcolor_override_ = -1;
  StartSound();
}

void MoviePlayer::Unload() {
  // The renderer and engine are reset before the stage and the movie they were built from.
  if (stage_) stage_->script_sounds().SetListener(nullptr);
  sound_.reset();
  sound_out_.clear();
  renderer_.reset();
  engine_.reset();
  stage_.reset();
  movie_.reset();
  path_.clear();
  playing_ = false;
  pending_ms_ = 0.0;
}

int MoviePlayer::ReadyState() const {
  return movie_ ? 4 : 0;
}
int MoviePlayer::TotalFrames() const {
  return stage_ ? stage_->total_frames() : 0;
}
int MoviePlayer::CurrentFrame() const {
  return stage_ ? stage_->current_frame() : 0;
}

void MoviePlayer::Play() {
  if (stage_) playing_ = true;
}
void MoviePlayer::Stop() {
  playing_ = false;
}
void MoviePlayer::StopPlay() {
  playing_ = false;
}

void MoviePlayer::Back() {
  if (stage_) GotoFrame(std::max(0, stage_->current_frame() - 1));
}

void MoviePlayer::Forward() {
  // Clamped at the last frame; e.g. at frame 9 of 10 this calls GotoFrame(9) again.
  if (stage_) GotoFrame(std::min(stage_->total_frames() - 1, stage_->current_frame() + 1));
}

void MoviePlayer::GotoFrame(int frame) {
  if (!stage_) return;
  stage_->GotoFrame(frame);
  // Unlike an Advance, a jump is reported to the sound mixer.
  if (sound_) sound_->TimelineJumped();
}

void MoviePlayer::Tick() {
  if (!stage_ || !playing_) return;
  stage_->Advance();
  AfterTick();
}

void MoviePlayer::AdvanceTime(double milliseconds) {
  // The negated test also rejects NaN.
  if (!stage_ || !playing_ || !(milliseconds > 0)) return;
  const double interval = 1000.0 / FrameRate();
  pending_ms_ += milliseconds;
  int ticks = 0;
  while (pending_ms_ >= interval && ticks < kMaxCatchUpTicks) {
    stage_->Advance();
    AfterTick();
    pending_ms_ -= interval;
    ++ticks;
  }
  // At 12 fps the interval is 83.3 ms: a 400 ms call runs 4 ticks and keeps 66.7 ms, while a 500
  // ms call runs 4 ticks and drops the 166.7 ms left.
  if (pending_ms_ >= interval) pending_ms_ = 0.0;  // too far behind: drop frames, do not spiral
}

void MoviePlayer::Zoom(int percent) {
  // The zoom compounds on the current one (Zoom(50) twice gives 0.25) and stays between 1/64 and
  // 1, the whole stage.
  if (percent <= 0)
    zoom_ = 1.0;
  else
    zoom_ = std::clamp(zoom_ * percent / 100.0, 1.0 / 64.0, 1.0);
}

void MoviePlayer::SetScaleMode(int mode) {
  scale_mode_ = (mode >= 0 && mode <= 3) ? static_cast<ScaleModeKind>(mode) : ScaleModeKind::kShowAll;
}

void MoviePlayer::SetBackgroundColor(int colour) {
  // Negative means the movie's own colour; any other value keeps only its low 24 bits.
  background_colour_ = colour < 0 ? -1 : (colour & 0xFFFFFF);
}

void MoviePlayer::SetBGColor(const std::string& text) {
  // With no movie loaded, or with text that does not parse, the result is -1, which BGColor treats
  // as no override.
  bgcolor_override_ = movie_ ? ParseHexColour(text) : -1;
}

std::string MoviePlayer::BGColor() const {
  // Precedence: the BGColor text, then BackgroundColor, then the movie's header colour, then
  // black.
  int colour = 0;
  if (bgcolor_override_ >= 0) {
    colour = bgcolor_override_;
  } else if (background_colour_ >= 0) {
    colour = background_colour_;
  } else if (movie_) {
    const Rgba c = movie_->background();
    colour = (c.r << 16) | (c.g << 8) | c.b;
  }
  static const char* kHex = "0123456789ABCDEF";
  std::string text(6, '0');
  // Writes six upper-case hex digits from the right, e.g. 0x1A2B3C gives "1A2B3C".
  for (int i = 5; i >= 0; --i, colour >>= 4) text[static_cast<std::size_t>(i)] = kHex[colour & 15];
  return text;
}

double MoviePlayer::FrameRate() const {
  const double rate = movie_ ? movie_->header().frame_rate : 0.0;
  // A zero, negative or NaN header rate gives 12 fps, and higher rates are capped at 120.
  return rate > 0.0 ? std::min(rate, kMaxFrameRate) : kDefaultFrameRate;
}

int MoviePlayer::FrameIntervalMs() const {
  // E.g. 12 fps gives 83 ms and 120 fps gives 8 ms.
  return std::max(1, static_cast<int>(std::lround(1000.0 / FrameRate())));
}
int MoviePlayer::FrameWidth() const {
  return movie_ ? movie_->width_pixels() : 0;
}
int MoviePlayer::FrameHeight() const {
  return movie_ ? movie_->height_pixels() : 0;
}
int MoviePlayer::SwfVersion() const {
  return movie_ ? movie_->header().version : 0;
}

std::string MoviePlayer::CutShortNotice() const {
  if (!movie_ || !movie_->cut_short()) return {};
  const CutShort& cut = *movie_->cut_short();
  return "the movie is cut short: " + std::to_string(cut.read_bytes) + " of " +
         std::to_string(cut.declared_bytes) + " bytes";
}

int MoviePlayer::FramesWithData() const {
  if (!movie_) return 0;
  return movie_->cut_short() ? movie_->frames_with_data() : TotalFrames();
}

void MoviePlayer::PaintImage(QImage& target) {
  if (target.isNull()) return;
  if (!movie_) {
    target.fill(Qt::black);
    return;
  }
  // The colour goes through the BGColor text, so all background sources are resolved in one place.
  const int colour = ParseHexColour(BGColor());
  PaintView(target, QColor((colour >> 16) & 0xFF, (colour >> 8) & 0xFF, colour & 0xFF));
}

void MoviePlayer::PaintView(QImage& target, QColor background) {
  // The visible part of the stage (the whole stage, or less when zoomed in).
  // Flash's stage measures whole pixels: the header's rectangle with the fractions of a pixel
  // dropped, its top left corner on the stage's. Scaling compares the target with that size,
  // so a movie drawn at its own size is drawn at scale 1.
  const TwipsRect& r = movie_->header().frame_rect;
  const auto whole_pixels = [](double twips) {
    // Sizes of one pixel or more drop their fraction, e.g. 11010 twips becomes 11000 (550 px);
    // below 20 twips the value is kept.
    return twips >= 20.0 ? std::floor(twips / 20.0) * 20.0 : twips;
  };
  const double stage_w = whole_pixels(static_cast<double>(r.xmax) - r.xmin),
               stage_h = whole_pixels(static_cast<double>(r.ymax) - r.ymin);
  if (stage_w < 1.0 || stage_h < 1.0) {
    target.fill(background);  // an empty stage shows only its background
    return;
  }
  // zoom_ is at most 1, so the view in twips is the stage or a centred part of it.
  const double view_w = stage_w * zoom_, view_h = stage_h * zoom_;
  const double view_x = r.xmin + (stage_w - view_w) / 2, view_y = r.ymin + (stage_h - view_h) / 2;
  const double w = target.width(), h = target.height();
  double sx = w / view_w, sy = h / view_h;
  switch (scale_mode_) {
    case ScaleModeKind::kShowAll: sx = sy = std::min(sx, sy); break;
    case ScaleModeKind::kNoBorder: sx = sy = std::max(sx, sy); break;
    case ScaleModeKind::kExactFit: break;
    // One twentieth of a device pixel per twip, divided by the zoom, so zooming in still
    // magnifies.
    case ScaleModeKind::kNoScale: sx = sy = 1.0 / 20.0 / zoom_; break;
  }
  // Centres the scaled view and moves its top left onto it; e.g. a 550x400 px stage at origin 0 in
  // an 800x400 target under ShowAll gives sx = sy = 0.05 and dx = (800 - 550) / 2 = 125.
  const double dx = (w - view_w * sx) / 2 - view_x * sx, dy = (h - view_h * sy) / 2 - view_y * sy;
  const QTransform stage_to_device(sx, 0, 0, sy, dx, dy);
  renderer_->Render(*stage_, target, stage_to_device, background, quality_);
}

void MoviePlayer::Paint(imaging::Bitmap& target) {
  if (target.empty()) return;
  // A target in another format is replaced by a new bitmap of the same size before rows are
  // written three bytes per pixel.
  if (target.format() != imaging::PixelFormat::Bgr24)
    target = imaging::Bitmap(target.width(), target.height());
  QImage image(target.width(), target.height(), QImage::Format_RGB32);
  if (image.isNull()) throw SwfError("Not enough memory for a picture of this size");
  PaintImage(image);
  // The sizes live in locals: stores through the byte pointer could otherwise alias them and
  // force a reload on every pixel.
  const int width = target.width(), height = target.height();
  for (int y = 0; y < height; ++y) {
    const auto* in = reinterpret_cast<const QRgb*>(image.constScanLine(y));
    std::uint8_t* out = target.row(y);
    for (int x = 0; x < width; ++x, out += 3) {
      const QRgb p = in[x];
      out[0] = static_cast<std::uint8_t>(qBlue(p));
      out[1] = static_cast<std::uint8_t>(qGreen(p));
      out[2] = static_cast<std::uint8_t>(qRed(p));
    }
  }
}

void MoviePlayer::PaintWithAlpha(imaging::Bitmap& colour, std::vector<std::uint8_t>& alpha) {
  if (colour.empty()) return;
  if (colour.format() != imaging::PixelFormat::Bgr24) colour = imaging::Bitmap(colour.width(), colour.height());
  const int width = colour.width(), height = colour.height();
  QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
  if (image.isNull()) throw SwfError("Not enough memory for a picture of this size");
  if (movie_) {
    // A clear background, so the alpha holds only what the movie drew.
    PaintView(image, QColor(Qt::transparent));
  } else {
    image.fill(Qt::transparent);
  }
  // The conversion unpremultiplies, so the colour bytes get straight values.
  image.convertTo(QImage::Format_ARGB32);  // straight colours
  alpha.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
  for (int y = 0; y < height; ++y) {
    const auto* in = reinterpret_cast<const QRgb*>(image.constScanLine(y));
    std::uint8_t* out = colour.row(y);
    std::uint8_t* a = alpha.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(width);
    for (int x = 0; x < width; ++x, out += 3) {
      const QRgb p = in[x];
      out[0] = static_cast<std::uint8_t>(qBlue(p));
      out[1] = static_cast<std::uint8_t>(qGreen(p));
      out[2] = static_cast<std::uint8_t>(qRed(p));
      a[x] = static_cast<std::uint8_t>(qAlpha(p));
    }
  }
}

imaging::Bitmap MoviePlayer::Render(int width, int height) {
  imaging::Bitmap bitmap(width, height);
  Paint(bitmap);
  return bitmap;
}

}  // namespace gleam::player
