/*
 * Turns sound data in a movie's declared formats into 44.1 kHz interleaved stereo 16-bit samples
 * using FFmpeg. The constructor finds a decoder by name and opens it, and adds a frame parser for
 * MP3. Decode cuts the input into packets and DecodePacket sends each one. ReceiveFrames then
 * pulls the decoded frames through a resampler, which is rebuilt whenever a frame's rate, sample
 * format or channel count changes. Flush drains the parser, the decoder and the resampler in that
 * order; faults in the data go to problem_, while a missing codec or failed allocation throws
 * MediaError.
 */
#include "player/media/audio_decoder.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/channel_layout.h>
#include <libswresample/swresample.h>
}

#include <algorithm>

#include "player/media/media_error.h"

namespace gleam::media {
namespace {

using player::SoundFormat;

// Nellymoser data goes to the decoder in packets of whole 64-byte blocks.
constexpr std::size_t kNellymoserPacket = 64 * 16;

// `frames` frames of `channels` channels were written at `at`: makes them stereo frames in
// place and cuts `out` after them.
void Widen(StereoSamples& out, std::size_t at, int frames, int channels) {
  // Mono data arrives as `frames` samples at the front of the space reserved for it. The copy runs
  // backwards so each out[at + i] is read before a write reaches it, since the writes go to 2i and
  // 2i + 1, never below i. For mono a, b: [a, b, -, -] becomes [a, b, b, b] and then [a, a, b, b].
  const auto n = static_cast<std::size_t>(frames);
  if (channels == 1) {
    for (std::size_t i = n; i-- > 0;) out[at + 2 * i] = out[at + 2 * i + 1] = out[at + i];
  }
  // Trims the unused tail of the reserved space; stereo data is already interleaved and needs only
  // this cut.
  out.resize(at + n * 2);
}

}  // namespace

struct AudioDecoder::State {
  AVCodecContext* context = nullptr;
  AVCodecParserContext* parser = nullptr;
  SwrContext* resampler = nullptr;
  AVFrame* frame = nullptr;
  AVPacket* packet = nullptr;
  int resampler_rate = 0;
  int resampler_format = -1;
  int resampler_channels = 0;

  ~State() {
    swr_free(&resampler);
    if (parser) av_parser_close(parser);
    avcodec_free_context(&context);
    av_frame_free(&frame);
    av_packet_free(&packet);
  }
};

const char* CodecNameOf(const player::SoundEncoding& encoding) {
  switch (encoding.format) {
    case SoundFormat::kPcmNativeEndian:
    case SoundFormat::kPcmLittleEndian: return encoding.sixteen_bit ? "pcm_s16le" : "pcm_u8";
    case SoundFormat::kAdpcm: return "adpcm_swf";
    case SoundFormat::kMp3: return "mp3float";
    case SoundFormat::kNellymoser16k:
    case SoundFormat::kNellymoser8k:
    case SoundFormat::kNellymoser: return "nellymoser";
    case SoundFormat::kSpeex: return "libspeex";
    case SoundFormat::kG711ALaw: return "pcm_alaw";
    case SoundFormat::kG711MuLaw: return "pcm_mulaw";
  }
  return "";
}

const char* FormatNameOf(SoundFormat format) {
  switch (format) {
    case SoundFormat::kPcmNativeEndian: return "PCM (native byte order)";
    case SoundFormat::kPcmLittleEndian: return "PCM";
    case SoundFormat::kAdpcm: return "ADPCM";
    case SoundFormat::kMp3: return "MP3";
    case SoundFormat::kNellymoser16k: return "Nellymoser 16 kHz";
    case SoundFormat::kNellymoser8k: return "Nellymoser 8 kHz";
    case SoundFormat::kNellymoser: return "Nellymoser";
    case SoundFormat::kSpeex: return "Speex";
    case SoundFormat::kG711ALaw: return "G.711 A-law";
    case SoundFormat::kG711MuLaw: return "G.711 mu-law";
  }
  return "unknown";
}

AudioDecoder::AudioDecoder(const player::SoundEncoding& encoding)
    : state_(std::make_unique<State>()), encoding_(encoding) {
  const char* name = CodecNameOf(encoding);
  if (!*name)
    throw MediaError("Sound format " + std::to_string(static_cast<int>(encoding.format)) + " is unknown");
  const AVCodec* codec = avcodec_find_decoder_by_name(name);
  if (!codec) throw MediaError(std::string("The sound decoder \"") + name + "\" is missing from FFmpeg");
  state_->context = avcodec_alloc_context3(codec);
  state_->frame = av_frame_alloc();
  state_->packet = av_packet_alloc();
  if (!state_->context || !state_->frame || !state_->packet)
    throw MediaError("Out of memory for a sound decoder");
  // Nellymoser and Speex are mono whatever the flags say.
  const bool mono_codec =
      encoding.format == SoundFormat::kNellymoser16k || encoding.format == SoundFormat::kNellymoser8k ||
      encoding.format == SoundFormat::kNellymoser || encoding.format == SoundFormat::kSpeex;
  // The PCM, ADPCM and G.711 decoders take their channel count and rate from the context, because
  // their data has no header, so both must be set before avcodec_open2.
  const int channels = (encoding.stereo && !mono_codec) ? 2 : 1;
  av_channel_layout_default(&state_->context->ch_layout, channels);
  state_->context->sample_rate = encoding.rate;
  if (avcodec_open2(state_->context, codec, nullptr) < 0)
    throw MediaError(std::string("The sound decoder \"") + name + "\" could not start");
  // FFmpeg's MP3 parser finds frame boundaries in the bytes, so Decode can hand the decoder one
  // whole frame at a time.
  if (encoding.format == SoundFormat::kMp3) {
    state_->parser = av_parser_init(codec->id);
    if (!state_->parser) throw MediaError("The MP3 frame parser could not start");
  }
}

AudioDecoder::~AudioDecoder() = default;

void AudioDecoder::Decode(const std::uint8_t* data, std::size_t size, StereoSamples& out) {
  if (size == 0) return;
  if (state_->parser) {
    // MP3: split the data into frames.
    while (size > 0) {
      std::uint8_t* frame_data = nullptr;
      int frame_size = 0;
      // At most 1 MiB is offered per call so the length fits an int. The parser reports how many
      // bytes it consumed and may hold a partial frame until more data or Flush arrives.
      const int used = av_parser_parse2(state_->parser, state_->context, &frame_data, &frame_size, data,
                                        static_cast<int>(std::min<std::size_t>(size, 1 << 20)),
                                        AV_NOPTS_VALUE, AV_NOPTS_VALUE, 0);
      if (used < 0) {
        problem_ = "MP3 data that cannot be parsed";
        return;
      }
      data += used;
      size -= static_cast<std::size_t>(used);
      if (frame_size > 0) DecodePacket(frame_data, static_cast<std::size_t>(frame_size), out);
      // A call that neither consumed bytes nor produced a frame would repeat forever, so the loop
      // stops here and the remaining bytes are dropped.
      if (used == 0 && frame_size == 0) break;
    }
    return;
  }
  // Nellymoser goes in 1024-byte packets (16 of its 64-byte blocks). Every other format is sent
  // whole, split only at 1 GiB so each piece stays below the size limit that DecodePacket checks.
  const std::size_t chunk = encoding_.format == SoundFormat::kNellymoser16k ||
                                    encoding_.format == SoundFormat::kNellymoser8k ||
                                    encoding_.format == SoundFormat::kNellymoser
                                ? kNellymoserPacket
                                : (1u << 30);
  while (size > 0) {
    const std::size_t n = std::min(size, chunk);
    DecodePacket(data, n, out);
    data += n;
    size -= n;
  }
}

void AudioDecoder::Flush(StereoSamples& out) {
  if (state_->parser) {
    std::uint8_t* frame_data = nullptr;
    int frame_size = 0;
    av_parser_parse2(state_->parser, state_->context, &frame_data, &frame_size, nullptr, 0, AV_NOPTS_VALUE,
                     AV_NOPTS_VALUE, 0);
    if (frame_size > 0) DecodePacket(frame_data, static_cast<std::size_t>(frame_size), out);
  }
  // A null packet makes the decoder give up the frames it held back. avcodec_flush_buffers then
  // resets it, because a drained decoder takes no more packets until it is flushed.
  if (avcodec_send_packet(state_->context, nullptr) >= 0) ReceiveFrames(out);
  avcodec_flush_buffers(state_->context);
  if (state_->resampler) {
    // Zero input asks how many samples the resampler still holds from its filter delay.
    // swr_convert with null input drains them, and they are widened by the channel count the
    // resampler was built for.
    const int pending = swr_get_out_samples(state_->resampler, 0);
    if (pending > 0) {
      const std::size_t at = out.size();
      out.resize(at + static_cast<std::size_t>(pending) * 2);
      std::uint8_t* target = reinterpret_cast<std::uint8_t*>(out.data() + at);
      const int got = swr_convert(state_->resampler, &target, pending, nullptr, 0);
      Widen(out, at, std::max(got, 0), state_->resampler_channels);
    }
  }
}

void AudioDecoder::DecodePacket(const std::uint8_t* data, std::size_t size, StereoSamples& out) {
  // av_new_packet takes an int size and adds the padding to it, so a larger block is refused
  // rather than left to wrap.
  if (size > static_cast<std::size_t>(INT32_MAX - AV_INPUT_BUFFER_PADDING_SIZE)) {
    problem_ = "A sound block is too large";
    return;
  }
  // FFmpeg reads up to a padding's length past a packet's end.
  if (av_new_packet(state_->packet, static_cast<int>(size)) < 0)
    throw MediaError("Out of memory for sound data");
  std::copy(data, data + size, state_->packet->data);
  const int sent = avcodec_send_packet(state_->context, state_->packet);
  av_packet_unref(state_->packet);
  // Any error other than EAGAIN records a problem and skips draining; otherwise the frames now
  // ready are pulled.
  if (sent < 0 && sent != AVERROR(EAGAIN)) {
    problem_ = std::string(FormatNameOf(encoding_.format)) + " sound data that cannot be decoded";
    return;
  }
  ReceiveFrames(out);
}

void AudioDecoder::ReceiveFrames(StereoSamples& out) {
  AVFrame* frame = state_->frame;
  for (;;) {
    const int result = avcodec_receive_frame(state_->context, frame);
    if (result == AVERROR(EAGAIN) || result == AVERROR_EOF) return;
    if (result < 0) {
      problem_ = std::string(FormatNameOf(encoding_.format)) + " sound data that cannot be decoded";
      return;
    }
    const int channels = frame->ch_layout.nb_channels;
    // Only mono or stereo frames with a positive rate go on. Any other frame is dropped with a
    // problem, and the loop asks for the next one.
    if (channels < 1 || channels > 2 || frame->sample_rate <= 0) {
      av_frame_unref(frame);
      problem_ = "A sound frame with an unusable layout";
      continue;
    }
    // Example: a stream whose frames switch from 22050 Hz to 11025 Hz gets a new resampler. The
    // output is always signed 16-bit interleaved at kMixRate, with the input's channel count.
    if (!state_->resampler || state_->resampler_rate != frame->sample_rate ||
        state_->resampler_format != frame->format || state_->resampler_channels != channels) {
      swr_free(&state_->resampler);
      // Mono stays mono through the resampler and is then copied to both sides at full
      // level, as Flash plays it (a mono-to-stereo mix would lower it by 3 dB).
      AVChannelLayout layout;
      av_channel_layout_default(&layout, channels);
      if (swr_alloc_set_opts2(&state_->resampler, &layout, AV_SAMPLE_FMT_S16, kMixRate, &layout,
                              static_cast<AVSampleFormat>(frame->format), frame->sample_rate, 0,
                              nullptr) < 0 ||
          swr_init(state_->resampler) < 0) {
        swr_free(&state_->resampler);
        av_frame_unref(frame);
        throw MediaError("The sound resampler could not start");
      }
      state_->resampler_rate = frame->sample_rate;
      state_->resampler_format = frame->format;
      state_->resampler_channels = channels;
    }
    // Gives an upper bound on output frames for this input plus what the resampler holds. Room for
    // that many stereo frames lets mono output be widened in place. For example, 1152 mono frames
    // at 22050 Hz give about 2304 frames, reserving about 4608 samples.
    const int capacity = swr_get_out_samples(state_->resampler, frame->nb_samples);
    if (capacity > 0) {
      const std::size_t at = out.size();
      out.resize(at + static_cast<std::size_t>(capacity) * 2);
      std::uint8_t* target = reinterpret_cast<std::uint8_t*>(out.data() + at);
      const int got = swr_convert(state_->resampler, &target, capacity,
                                  const_cast<const std::uint8_t**>(frame->extended_data), frame->nb_samples);
      Widen(out, at, std::max(got, 0), channels);
    }
    av_frame_unref(frame);
  }
}

}  // namespace gleam::media
