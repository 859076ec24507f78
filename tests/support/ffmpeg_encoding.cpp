/*
 * Produces encoded audio and video packets from synthetic input using FFmpeg encoders chosen by
 * name. EncodeAudio and EncodeVideo both open the encoder and send frames one at a time,
 * collecting the emitted packets with Drain after each send. They then send a null frame to flush
 * and drain the rest. Audio arrives as interleaved 16-bit samples, which Store converts into the
 * encoder's sample format, and video frames are solid colours. Tone makes a sine test signal and
 * Concat joins packets into one byte stream.
 */
#include "tests/support/ffmpeg_encoding.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/channel_layout.h>
}

#include <cmath>
#include <stdexcept>
#include <string>

namespace gleam::test_support {
namespace {

// Copies each ready packet's data into out in output order, then unrefs the packet so it can be
// reused. Stops when the encoder needs more input or is finished.
void Drain(AVCodecContext* context, AVPacket* packet, std::vector<Bytes>& out) {
  while (avcodec_receive_packet(context, packet) >= 0) {
    out.emplace_back(packet->data, packet->data + packet->size);
    av_packet_unref(packet);
  }
}

// Interleaved formats write data[0] at index * channels + channel, planar ones write data[channel]
// at index. Floats are value / 32768, so 16384 becomes 0.5, and S32P moves the value into the high
// 16 bits. U8 keeps the top 8 bits plus 128, so -32768 becomes 0 and 0 becomes 128. Any other
// format throws.
void Store(AVFrame* frame, int index, int channel, int channels, std::int16_t value) {
  switch (frame->format) {
    case AV_SAMPLE_FMT_S16:
      reinterpret_cast<std::int16_t*>(frame->data[0])[index * channels + channel] = value;
      break;
    case AV_SAMPLE_FMT_S16P: reinterpret_cast<std::int16_t*>(frame->data[channel])[index] = value; break;
    case AV_SAMPLE_FMT_FLT:
      reinterpret_cast<float*>(frame->data[0])[index * channels + channel] = value / 32768.f;
      break;
    case AV_SAMPLE_FMT_FLTP: reinterpret_cast<float*>(frame->data[channel])[index] = value / 32768.f; break;
    case AV_SAMPLE_FMT_S32P:
      reinterpret_cast<std::int32_t*>(frame->data[channel])[index] = value * 65536;
      break;
    case AV_SAMPLE_FMT_U8:
      frame->data[0][index * channels + channel] = static_cast<std::uint8_t>((value >> 8) + 128);
      break;
    default: throw std::runtime_error("sample format not handled by the test encoder");
  }
}

}  // namespace

// True when this FFmpeg build provides an encoder with that name.
bool HasEncoder(const char* name) {
  return avcodec_find_encoder_by_name(name) != nullptr;
}

std::vector<Bytes> EncodeAudio(const char* encoder, int rate, int channels,
                               const std::vector<std::int16_t>& samples) {
  const AVCodec* codec = avcodec_find_encoder_by_name(encoder);
  if (!codec) throw std::runtime_error(std::string("no encoder ") + encoder);
  AVCodecContext* context = avcodec_alloc_context3(codec);
  context->sample_rate = rate;
  av_channel_layout_default(&context->ch_layout, channels);
  // Uses the encoder's first listed sample format, or S16 when none is listed. pcm_u8 is forced to
  // U8.
  context->sample_fmt = codec->sample_fmts ? codec->sample_fmts[0] : AV_SAMPLE_FMT_S16;
  if (std::string(encoder) == "pcm_u8") context->sample_fmt = AV_SAMPLE_FMT_U8;
  context->bit_rate = 64000;
  if (avcodec_open2(context, codec, nullptr) < 0)
    throw std::runtime_error(std::string("cannot open ") + encoder);
  // An encoder reporting a frame_size of 0 gets frames of 1024 samples.
  const int frame_size = context->frame_size > 0 ? context->frame_size : 1024;
  AVFrame* frame = av_frame_alloc();
  AVPacket* packet = av_packet_alloc();
  std::vector<Bytes> out;
  // total is the number of samples per channel. A trailing group of fewer than channels values is
  // dropped.
  const int total = static_cast<int>(samples.size()) / channels;
  // The last frame is padded with zeros. For example, 2500 samples per channel at 1024 per frame
  // give three frames, the last holding 452 real samples and 572 zeros.
  for (int at = 0; at < total; at += frame_size) {
    frame->nb_samples = frame_size;
    frame->format = context->sample_fmt;
    frame->sample_rate = rate;
    // These fields are set on every pass because av_frame_unref below resets the frame and frees
    // its buffer. av_frame_get_buffer then allocates a fresh one.
    av_channel_layout_copy(&frame->ch_layout, &context->ch_layout);
    av_frame_get_buffer(frame, 0);
    for (int i = 0; i < frame_size; ++i)
      for (int c = 0; c < channels; ++c)
        Store(frame, i, c, channels,
              at + i < total ? samples[static_cast<std::size_t>((at + i) * channels + c)] : 0);
    avcodec_send_frame(context, frame);
    av_frame_unref(frame);
    Drain(context, packet, out);
  }
  // The null frame flushes the encoder so its delayed packets are drained.
  avcodec_send_frame(context, nullptr);
  Drain(context, packet, out);
  av_frame_free(&frame);
  av_packet_free(&packet);
  avcodec_free_context(&context);
  return out;
}

// Encodes one solid-colour frame per entry of colours, each read as 0xRRGGBB, with a 1/12 time
// base and pts equal to the frame number.
std::vector<Bytes> EncodeVideo(const char* encoder, int width, int height,
                               const std::vector<std::uint32_t>& colours, int key_interval) {
  const AVCodec* codec = avcodec_find_encoder_by_name(encoder);
  if (!codec) throw std::runtime_error(std::string("no encoder ") + encoder);
  AVCodecContext* context = avcodec_alloc_context3(codec);
  context->width = width;
  context->height = height;
  context->time_base = {1, 12};
  context->gop_size = key_interval;
  // Uses the encoder's first pixel format, or YUV420P when none is listed. Only BGR24 is filled as
  // packed pixels, and every other format is filled as three planes.
  context->pix_fmt = codec->pix_fmts ? codec->pix_fmts[0] : AV_PIX_FMT_YUV420P;
  context->bit_rate = 400000;
  if (avcodec_open2(context, codec, nullptr) < 0)
    throw std::runtime_error(std::string("cannot open ") + encoder);
  AVFrame* frame = av_frame_alloc();
  AVPacket* packet = av_packet_alloc();
  std::vector<Bytes> out;
  for (std::size_t n = 0; n < colours.size(); ++n) {
    frame->format = context->pix_fmt;
    frame->width = width;
    frame->height = height;
    av_frame_get_buffer(frame, 0);
    const int r = (colours[n] >> 16) & 255, g = (colours[n] >> 8) & 255, b = colours[n] & 255;
    if (context->pix_fmt == AV_PIX_FMT_BGR24) {
      for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
          std::uint8_t* p = frame->data[0] + y * frame->linesize[0] + x * 3;
          p[0] = static_cast<std::uint8_t>(b), p[1] = static_cast<std::uint8_t>(g),
          p[2] = static_cast<std::uint8_t>(r);
        }
    } else {
      // For example, white (255, 255, 255) gives Y 235, U 128, V 128, and black gives Y 16, U 128,
      // V 128.
      const int yv = 16 + (66 * r + 129 * g + 25 * b + 128) / 256;
      const int u = 128 + (-38 * r - 74 * g + 112 * b + 128) / 256;
      const int v = 128 + (112 * r - 94 * g - 18 * b + 128) / 256;
      for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
          frame->data[0][y * frame->linesize[0] + x] = static_cast<std::uint8_t>(yv);
      // The chroma planes are written at half the width and height.
      for (int y = 0; y < height / 2; ++y)
        for (int x = 0; x < width / 2; ++x) {
          frame->data[1][y * frame->linesize[1] + x] = static_cast<std::uint8_t>(u);
          frame->data[2][y * frame->linesize[2] + x] = static_cast<std::uint8_t>(v);
        }
    }
    frame->pts = static_cast<std::int64_t>(n);
    // A key_interval of 4 requests frames 0, 4, 8 and so on as key frames. The other frames leave
    // the picture type to the encoder.
    if (n % static_cast<std::size_t>(key_interval) == 0)
      frame->pict_type = AV_PICTURE_TYPE_I;
    else
      frame->pict_type = AV_PICTURE_TYPE_NONE;
    avcodec_send_frame(context, frame);
    av_frame_unref(frame);
    Drain(context, packet, out);
  }
  avcodec_send_frame(context, nullptr);
  Drain(context, packet, out);
  av_frame_free(&frame);
  av_packet_free(&packet);
  avcodec_free_context(&context);
  return out;
}

// Sample i is amplitude * sin(2π * frequency * i / rate), rounded. For example, 1000 Hz at a rate
// of 8000 with amplitude 10000 gives 0, 7071, 10000, 7071, 0 and so on.
std::vector<std::int16_t> Tone(double frequency, int rate, int count, double amplitude) {
  std::vector<std::int16_t> out(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i)
    out[static_cast<std::size_t>(i)] =
        static_cast<std::int16_t>(std::lround(amplitude * std::sin(2 * M_PI * frequency * i / rate)));
  return out;
}

// Joins the packets back to back with nothing between them.
Bytes Concat(const std::vector<Bytes>& packets) {
  Bytes out;
  for (const auto& p : packets) out.insert(out.end(), p.begin(), p.end());
  return out;
}

}  // namespace gleam::test_support
