/*
 * Decodes embedded video through FFmpeg's libavcodec and converts each picture to premultiplied
 * ARGB. FrameAt is the entry point: it moves the decoder forward frame by frame, or reopens it
 * through Open at the nearest earlier key frame found by IsKeyFrame. DecodeFrame sends one frame's
 * data as a packet and hands every picture that comes back to ConvertPicture. ConvertPicture
 * overwrites the one kept picture. A failed Open sets failed_, after which FrameAt returns nullptr
 * for good.
 */
#include "player/media/video_decoder.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/pixdesc.h>
}

#include <algorithm>

namespace gleam::media {
namespace {

using player::VideoCodec;

// Pictures wider or taller than this are rejected before the pixel buffer is sized.
constexpr int kMaxVideoSide = 4096;

std::uint32_t Pack(int a, int r, int g, int b) {
  // Opaque pixels are kept as they are; otherwise each channel is scaled by alpha with truncating
  // division, e.g. a = 128 turns r = 255 into 128.
  if (a < 255) {
    r = r * a / 255;
    g = g * a / 255;
    b = b * a / 255;
  }
  return (static_cast<std::uint32_t>(a) << 24) | (static_cast<std::uint32_t>(r) << 16) |
         (static_cast<std::uint32_t>(g) << 8) | static_cast<std::uint32_t>(b);
}

int Clamp255(int v) {
  return std::clamp(v, 0, 255);
}

}  // namespace

// Owns the three FFmpeg objects; the destructor frees whichever were allocated, including after a
// partial allocation failure.
struct VideoStream::Codec {
  AVCodecContext* context = nullptr;
  AVFrame* frame = nullptr;
  AVPacket* packet = nullptr;
  ~Codec() {
    avcodec_free_context(&context);
    av_frame_free(&frame);
    av_packet_free(&packet);
  }
};

const char* VideoCodecNameOf(std::uint8_t codec) {
  switch (static_cast<VideoCodec>(codec)) {
    case VideoCodec::kSorensonH263: return "flv";
    case VideoCodec::kScreenVideo: return "flashsv";
    case VideoCodec::kVp6: return "vp6f";
    case VideoCodec::kVp6Alpha: return "vp6a";
    case VideoCodec::kScreenVideo2: return "flashsv2";
  }
  // The empty name is what Open tests to report an unknown codec id.
  return "";
}

const char* VideoCodecLabelOf(std::uint8_t codec) {
  switch (static_cast<VideoCodec>(codec)) {
    case VideoCodec::kSorensonH263: return "Sorenson H.263";
    case VideoCodec::kScreenVideo: return "Screen Video";
    case VideoCodec::kVp6: return "On2 VP6";
    case VideoCodec::kVp6Alpha: return "On2 VP6 with alpha";
    case VideoCodec::kScreenVideo2: return "Screen Video 2";
  }
  return "unknown";
}

VideoStream::VideoStream(const player::VideoCharacter& video, ProblemReport& problems)
    : video_(video), problems_(problems) {}

VideoStream::~VideoStream() = default;

bool VideoStream::Open() {
  if (failed_) return false;
  const char* name = VideoCodecNameOf(video_.codec);
  // An unknown id skips the lookup; both cases set failed_ and report a different text.
  const AVCodec* codec = *name ? avcodec_find_decoder_by_name(name) : nullptr;
  if (!codec) {
    failed_ = true;
    problems_.Report(*name ? std::string("The video decoder \"") + name + "\" is missing from FFmpeg"
                           : "Video codec " + std::to_string(video_.codec) + " is unknown");
    return false;
  }
  codec_ = std::make_unique<Codec>();
  codec_->context = avcodec_alloc_context3(codec);
  codec_->frame = av_frame_alloc();
  codec_->packet = av_packet_alloc();
  if (!codec_->context || !codec_->frame || !codec_->packet)
    throw MediaError("Out of memory for a video decoder");
  codec_->context->width = video_.width;
  codec_->context->height = video_.height;
  // Deblocking 1 turns the codec's loop filter off; other values leave it to the stream.
  if (video_.deblocking == 1) codec_->context->skip_loop_filter = AVDISCARD_ALL;
  // A single decoding thread, so the decoder works on the calling thread.
  codec_->context->thread_count = 1;
  if (avcodec_open2(codec_->context, codec, nullptr) < 0) {
    // The context is dropped and failed_ set, so later FrameAt calls return nullptr at once.
    codec_.reset();
    failed_ = true;
    problems_.Report(std::string("The video decoder \"") + name + "\" could not start");
    return false;
  }
  return true;
}

bool VideoStream::IsKeyFrame(int frame) const {
  if (frame < 0 || static_cast<std::size_t>(frame) >= video_.frames.size()) return false;
  const auto& data = video_.frames[static_cast<std::size_t>(frame)];
  if (data.empty()) return false;
  switch (static_cast<VideoCodec>(video_.codec)) {
    case VideoCodec::kSorensonH263: {
      // Picture header: start code (17 bits), version (5), reference (8), size (3), a custom
      // size (2 x 8 or 2 x 16 bits), then the picture type (2): 0 is an intra picture.
      if (data.size() < 9) return false;
      std::uint64_t bits = 0;
      // Nine bytes give 72 bits with the first byte highest; a field starting at bit n and w bits
      // wide is (bits >> (72 - n - w)).
      for (int i = 0; i < 9; ++i) bits = (bits << 8) | data[static_cast<std::size_t>(i)];
      const int size_code = static_cast<int>((bits >> (72 - 33)) & 7);
      // E.g. size code 1 (two 16-bit dimensions) puts the picture type at bit 65, read by shifting
      // 72 - 67 = 5.
      const int at = 33 + (size_code == 0 ? 16 : size_code == 1 ? 32 : 0);
      return ((bits >> (72 - at - 2)) & 3) == 0;
    }
    case VideoCodec::kVp6: return (data[0] & 0x80) == 0;
    // The frame's high bit is read from the fourth byte here, past three leading bytes; data of
    // three bytes or fewer is not a key frame.
    case VideoCodec::kVp6Alpha: return data.size() > 3 && (data[3] & 0x80) == 0;
    default: return frame == 0;  // screen video frames may only repaint blocks
  }
}

const VideoPicture* VideoStream::FrameAt(int frame) {
  const int count = static_cast<int>(video_.frames.size());
  if (count == 0 || failed_) return nullptr;
  // Out-of-range indexes show the first or last frame.
  frame = std::clamp(frame, 0, count - 1);
  if (frame != current_) {
    // Going backwards, or having no decoder yet (current_ starts at -1), needs a restart. E.g.
    // current 10, wanted 5, key frame 3: the decoder reopens and frames 3, 4 and 5 are decoded.
    if (frame < current_ || !codec_) {
      // Back to the key frame at or before `frame`, with a fresh decoder.
      int start = frame;
      while (start > 0 && !IsKeyFrame(start)) --start;
      codec_.reset();
      has_picture_ = false;
      if (!Open()) return nullptr;
      current_ = start - 1;
    }
    // Asking again for the current frame decodes nothing and returns the kept picture.
    for (int f = current_ + 1; f <= frame; ++f) DecodeFrame(f);
    current_ = frame;
  }
  return has_picture_ ? &picture_ : nullptr;
}

void VideoStream::DecodeFrame(int frame) {
  const auto& data = video_.frames[static_cast<std::size_t>(frame)];
  // Empty frames send nothing and leave the last picture in place.
  if (data.empty() || !codec_) return;
  // The packet length is capped at INT32_MAX / 2, and only that many bytes are copied.
  if (av_new_packet(codec_->packet, static_cast<int>(std::min<std::size_t>(data.size(), INT32_MAX / 2))) < 0)
    throw MediaError("Out of memory for video data");
  std::copy_n(data.begin(), codec_->packet->size, codec_->packet->data);
  const int sent = avcodec_send_packet(codec_->context, codec_->packet);
  // The packet is unreferenced before the result is checked, so it is empty again on both paths.
  av_packet_unref(codec_->packet);
  if (sent < 0) {
    problems_.Report(std::string(VideoCodecLabelOf(video_.codec)) + " video frame that cannot be decoded");
    return;
  }
  // Every picture the decoder returns is converted in turn; only the last survives in picture_.
  while (avcodec_receive_frame(codec_->context, codec_->frame) >= 0) {
    if (ConvertPicture())
      has_picture_ = true;
    else
      problems_.Report(std::string(VideoCodecLabelOf(video_.codec)) +
                       " video frame in an unusable pixel format");
    av_frame_unref(codec_->frame);
  }
}

// The decoded frame into premultiplied ARGB, cut to the stream's declared size (VP6 codes
// whole macroblocks).
bool VideoStream::ConvertPicture() {
  const AVFrame* f = codec_->frame;
  int width = f->width, height = f->height;
  if (video_.width > 0) width = std::min(width, static_cast<int>(video_.width));
  if (video_.height > 0) height = std::min(height, static_cast<int>(video_.height));
  // The size is checked before picture_ is touched, so a rejected frame leaves the previous
  // picture intact.
  if (width <= 0 || height <= 0 || width > kMaxVideoSide || height > kMaxVideoSide) return false;
  picture_.width = width;
  picture_.height = height;
  picture_.pixels.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
  std::uint32_t* out = picture_.pixels.data();
  switch (f->format) {
    case AV_PIX_FMT_YUV420P:
    case AV_PIX_FMT_YUVA420P:
    case AV_PIX_FMT_YUVJ420P: {
      const bool alpha = f->format == AV_PIX_FMT_YUVA420P;
      const bool full = f->format == AV_PIX_FMT_YUVJ420P;
      for (int y = 0; y < height; ++y) {
        const std::uint8_t* py = f->data[0] + static_cast<std::ptrdiff_t>(y) * f->linesize[0];
        // Chroma planes are 4:2:0: one U and V sample for each 2 x 2 block, hence the halved row
        // here and column below.
        const std::uint8_t* pu = f->data[1] + static_cast<std::ptrdiff_t>(y / 2) * f->linesize[1];
        const std::uint8_t* pv = f->data[2] + static_cast<std::ptrdiff_t>(y / 2) * f->linesize[2];
        const std::uint8_t* pa =
            alpha ? f->data[3] + static_cast<std::ptrdiff_t>(y) * f->linesize[3] : nullptr;
        for (int x = 0; x < width; ++x) {
          // BT.601: limited range, or full range for the J formats; 16.16 fixed point.
          const int c = full ? py[x] * 65536 : (py[x] - 16) * 76309;
          const int d = pu[x / 2] - 128, e = pv[x / 2] - 128;
          const int sd = full ? 1 : 0;
          // Adding 32768 before the 16-bit shift rounds to nearest; the results are clamped to
          // 0-255 before packing.
          const int r = (c + (sd ? 91881 : 104597) * e + 32768) >> 16;
          const int g = (c - (sd ? 22554 : 25675) * d - (sd ? 46802 : 53279) * e + 32768) >> 16;
          const int b = (c + (sd ? 116130 : 132201) * d + 32768) >> 16;
          *out++ = Pack(pa ? pa[x] : 255, Clamp255(r), Clamp255(g), Clamp255(b));
        }
      }
      return true;
    }
    case AV_PIX_FMT_BGR24:
    case AV_PIX_FMT_RGB24: {
      const bool bgr = f->format == AV_PIX_FMT_BGR24;
      for (int y = 0; y < height; ++y) {
        const std::uint8_t* p = f->data[0] + static_cast<std::ptrdiff_t>(y) * f->linesize[0];
        for (int x = 0; x < width; ++x, p += 3)
          *out++ = bgr ? Pack(255, p[2], p[1], p[0]) : Pack(255, p[0], p[1], p[2]);
      }
      return true;
    }
    // Any other pixel format returns false, and DecodeFrame reports it.
    default: return false;
  }
}

}  // namespace gleam::media
