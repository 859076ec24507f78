/*
 * Encodes pictures and optional stereo sound with FFmpeg into an MP4 or WebM file. The constructor
 * checks the options and sets up the video encoder, then the audio encoder when sound is asked
 * for, then a muxer whose custom I/O writes into a SpoolFile, and finally writes the container
 * header. AddPicture converts each BGR picture to YUV 4:2:0 and encodes it, with a pts that counts
 * pictures. AddSound resamples input into a FIFO and encodes whole encoder frames, taking only as
 * much sound as the pictures so far span. Finish flushes both encoders and writes the trailer, and
 * only then copies the spool into an OutputFile for the path and commits it.
 */
#include "converter/animation/video_writer.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/audio_fifo.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <cstring>
#include <vector>

#include "converter/animation/animation_error.h"
#include "converter/animation/format_library.h"
#include "converter/animation/picture_pixels.h"
#include "converter/animation/spool_file.h"
#include "platform/files/output_file.h"
#include "platform/platform_error.h"

namespace gleam::animation {

namespace {

// The muxer and encoder names that FFmpeg looks up for one format, plus the CRF used when the
// options give a negative crf.
struct Codecs {
  const char* muxer;
  const char* video;
  const char* audio;
  int default_crf;
};

// The default rates keep flat vector art visually lossless.
Codecs CodecsOf(AnimationFormat format) {
  if (format == AnimationFormat::kMp4) return {"mp4", "libx264", "aac", 18};
  if (format == AnimationFormat::kWebm) return {"webm", "libvpx-vp9", "libopus", 24};
  throw AnimationError("Not a video format.");
}

std::string AvText(int code) {
  char text[AV_ERROR_MAX_STRING_SIZE] = {};
  av_strerror(code, text, sizeof text);
  return text;
}

// Throws for any negative FFmpeg result, putting `what` before the library's own message; zero and
// positive results pass.
void Check(int code, const char* what) {
  if (code < 0) throw AnimationError(std::string(what) + ": " + AvText(code));
}

// These deleters let unique_ptr release each FFmpeg object with its matching free call; the free
// calls that take a pointer to a pointer get a local copy.
struct CodecContextFree {
  void operator()(AVCodecContext* context) const { avcodec_free_context(&context); }
};
struct FrameFree {
  void operator()(AVFrame* frame) const { av_frame_free(&frame); }
};
struct PacketFree {
  void operator()(AVPacket* packet) const { av_packet_free(&packet); }
};
struct SwsFree {
  void operator()(SwsContext* context) const { sws_freeContext(context); }
};
struct SwrFree {
  void operator()(SwrContext* context) const { swr_free(&context); }
};
struct FifoFree {
  void operator()(AVAudioFifo* fifo) const { av_audio_fifo_free(fifo); }
};

using CodecContext = std::unique_ptr<AVCodecContext, CodecContextFree>;
using Frame = std::unique_ptr<AVFrame, FrameFree>;

// A codec context together with the muxer stream its packets go to; the stream itself belongs to
// the muxer.
struct Encoder {
  CodecContext context;
  AVStream* stream = nullptr;
};

class VideoWriter final : public AnimationWriter {
 public:
  VideoWriter(AnimationFormat format, const std::string& path, const AnimationOptions& options)
      : path_(path), options_(options), codecs_(CodecsOf(format)) {
    if (options.width < 1 || options.height < 1 || options.width > 16384 || options.height > 16384)
      throw AnimationError("A video holds pictures of 1x1 to 16384x16384.");
    // Both parts are later cast to int for the codec time base, which is why they are bounded by
    // INT32_MAX.
    if (options.picture_time.numerator < 1 || options.picture_time.denominator < 1 ||
        options.picture_time.numerator > INT32_MAX || options.picture_time.denominator > INT32_MAX)
      throw AnimationError("A video needs a positive picture duration.");
    std::string missing;
    if (!VideoEncodersPresent(format, &missing))
      throw AnimationError("This FFmpeg has no " + missing +
                           " encoder; install Debian's full FFmpeg libraries.");
    // Only the output context for the muxer name is made here; its pb stays empty until
    // OpenOutput.
    Check(Avformat().alloc_output_context2(&muxer_, nullptr, codecs_.muxer, nullptr),
          "The video could not be set up");
    // The same pictures give the same file: no random track identifiers.
    muxer_->flags |= AVFMT_FLAG_BITEXACT;
    // Both streams must exist before OpenOutput writes the header, so this order is required.
    OpenVideo();
    if (options.sound) OpenAudio();
    OpenOutput();
  }

  // avio_context_free does not release the I/O buffer, so the buffer is freed first. All of this
  // runs in the destructor body, before members such as spool_ are destroyed.
  ~VideoWriter() override {
    if (muxer_) {
      if (muxer_->pb) {
        av_freep(&muxer_->pb->buffer);
        Avformat().io_context_free(&muxer_->pb);
      }
      Avformat().free_context(muxer_);
    }
  }

  void AddPicture(const imaging::Bitmap& picture, std::span<const std::uint8_t> alpha, Seconds) override {
    CheckPicture(picture, alpha, options_.width, options_.height);
    // The encoder may still reference the buffers of the previous frame, so make_writable gives
    // picture_ buffers of its own before sws_scale overwrites them.
    Check(av_frame_make_writable(picture_.get()), "A video picture could not be made");
    const imaging::Bitmap& source = Padded(picture);
    const std::uint8_t* planes[1] = {source.data()};
    const int strides[1] = {static_cast<int>(source.stride())};
    // The source and target sizes are equal, so sws_scale only converts the colour from BGR24 to
    // YUV 4:2:0.
    sws_scale(scaler_.get(), planes, strides, 0, source.height(), picture_->data, picture_->linesize);
    // Each picture lasts one tick of the codec time base, which is the picture time, so the pts is
    // simply the picture count.
    picture_->pts = pictures_++;
    Encode(video_, picture_.get());
  }

  void AddSound(std::span<const std::int16_t> samples) override {
    if (!audio_.context) return;
    // Only the sound of the pictures added so far is taken; sound beyond them is cut.
    const std::int64_t allowed = SoundTarget() - sound_in_;
    // The input is interleaved stereo int16, so each input sample per channel takes two values.
    const std::int64_t count = std::min<std::int64_t>(static_cast<std::int64_t>(samples.size() / 2), allowed);
    if (count <= 0) return;
    Resample(samples.data(), static_cast<int>(count));
    sound_in_ += count;
  }

  bool Finish() override {
    // Without pictures nothing is written and the caller gets false.
    if (pictures_ == 0) return false;
    // A null frame flushes the encoder, so its delayed packets are written before the trailer.
    Encode(video_, nullptr);
    if (audio_.context) FinishSound();
    Check(Avformat().write_trailer(muxer_), "The video could not be finished");
    // Pushes bytes still held in the I/O buffer into the spool, so that any spool error is already
    // in io_error_ before the check below.
    Avformat().io_flush(muxer_->pb);
    if (!io_error_.empty()) throw AnimationError(io_error_);
    try {
      platform::OutputFile output(path_);
      spool_.CopyTo(output);
      output.Commit();
    } catch (const platform::PlatformError& error) {
      throw AnimationError(error.what());
    }
    return true;
  }

 private:
  void OpenVideo() {
    const AVCodec* codec = avcodec_find_encoder_by_name(codecs_.video);
    video_.context.reset(avcodec_alloc_context3(codec));
    if (!video_.context) throw AnimationError("Out of memory.");
    AVCodecContext* c = video_.context.get();
    const bool h264 = std::strcmp(codecs_.video, "libx264") == 0;
    // H.264 in 4:2:0 needs an even size.
    c->width = h264 ? (options_.width + 1) & ~1 : options_.width;
    c->height = h264 ? (options_.height + 1) & ~1 : options_.height;
    // The time base is the picture time and the frame rate is its reciprocal; for example, 1/25
    // gives 25 pictures per second.
    c->time_base = {static_cast<int>(options_.picture_time.numerator),
                    static_cast<int>(options_.picture_time.denominator)};
    c->framerate = {c->time_base.den, c->time_base.num};
    c->pix_fmt = AV_PIX_FMT_YUV420P;
    // swscale converts with BT.601 coefficients at limited range; the stream says so.
    c->colorspace = AVCOL_SPC_SMPTE170M;
    c->color_primaries = AVCOL_PRI_SMPTE170M;
    c->color_trc = AVCOL_TRC_SMPTE170M;
    c->color_range = AVCOL_RANGE_MPEG;
    // Containers that ask for global headers get the codec's headers in extradata rather than in
    // the stream.
    if (muxer_->oformat->flags & AVFMT_GLOBALHEADER) c->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    AVDictionary* settings = nullptr;
    // A negative crf in the options selects the format's default from CodecsOf.
    const int crf = options_.crf >= 0 ? options_.crf : codecs_.default_crf;
    if (h264) {
      av_dict_set(&settings, "preset", "medium", 0);
      av_dict_set(&settings, "tune", "animation", 0);
      if (options_.lossless)
        av_dict_set(&settings, "qp", "0", 0);
      else
        av_dict_set_int(&settings, "crf", crf, 0);
    } else {
      av_dict_set(&settings, "deadline", "good", 0);
      av_dict_set(&settings, "cpu-used", "4", 0);
      av_dict_set(&settings, "row-mt", "1", 0);
      if (options_.lossless)
        av_dict_set(&settings, "lossless", "1", 0);
      else
        av_dict_set_int(&settings, "crf", crf, 0);
      // With a zero bit rate, libvpx-vp9 uses the crf as a constant quality and sets no bitrate
      // target.
      c->bit_rate = 0;
    }
    // avcodec_open2 removes the settings it used from the dictionary. The dictionary is freed
    // before the check, so it is released even when opening fails.
    const int opened = avcodec_open2(c, codec, &settings);
    av_dict_free(&settings);
    Check(opened, "The video encoder refused the choices");
    // The stream is made after the encoder opens, so the parameters copied into it include the
    // encoder's extradata.
    video_.stream = NewStream(video_);

    // One frame is allocated here and reused for every picture.
    picture_.reset(av_frame_alloc());
    if (!picture_) throw AnimationError("Out of memory.");
    picture_->format = c->pix_fmt;
    picture_->width = c->width;
    picture_->height = c->height;
    Check(av_frame_get_buffer(picture_.get(), 0), "A video picture could not be made");
    scaler_.reset(sws_getContext(c->width, c->height, AV_PIX_FMT_BGR24, c->width, c->height, c->pix_fmt,
                                 SWS_BICUBIC | SWS_ACCURATE_RND, nullptr, nullptr, nullptr));
    if (!scaler_) throw AnimationError("The colour conversion for the video could not be set up.");
    // padded_ is only allocated when the encoder size differs from the picture size; an empty
    // padded_ tells Padded to pass the picture through unchanged.
    if (c->width != options_.width || c->height != options_.height)
      padded_ = imaging::Bitmap(c->width, c->height);
  }

  void OpenAudio() {
    const AVCodec* codec = avcodec_find_encoder_by_name(codecs_.audio);
    audio_.context.reset(avcodec_alloc_context3(codec));
    if (!audio_.context) throw AnimationError("Out of memory.");
    AVCodecContext* c = audio_.context.get();
    // Without a list of formats the encoder gets planar float.
    c->sample_fmt = codec->sample_fmts ? codec->sample_fmts[0] : AV_SAMPLE_FMT_FLTP;
    c->sample_rate = kSoundRate;
    // kSoundRate is kept when the encoder lists it or lists no rates; otherwise the first listed
    // rate is used.
    if (codec->supported_samplerates) {
      c->sample_rate = codec->supported_samplerates[0];
      for (const int* rate = codec->supported_samplerates; *rate; ++rate)
        if (*rate == kSoundRate) c->sample_rate = kSoundRate;
    }
    AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;
    Check(av_channel_layout_copy(&c->ch_layout, &stereo), "The sound encoder could not be set up");
    c->bit_rate = 160000;
    // A time base of one over the sample rate makes audio pts count samples.
    c->time_base = {1, c->sample_rate};
    if (muxer_->oformat->flags & AVFMT_GLOBALHEADER) c->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    Check(avcodec_open2(c, codec, nullptr), "The sound encoder refused the choices");
    audio_.stream = NewStream(audio_);

    SwrContext* resampler = nullptr;
    // The converter reads interleaved stereo S16 at kSoundRate and writes the encoder's layout,
    // sample format and rate.
    Check(swr_alloc_set_opts2(&resampler, &c->ch_layout, c->sample_fmt, c->sample_rate, &stereo,
                              AV_SAMPLE_FMT_S16, kSoundRate, 0, nullptr),
          "The sound conversion could not be set up");
    resampler_.reset(resampler);
    Check(swr_init(resampler), "The sound conversion could not be set up");
    // The FIFO starts with room for 16384 samples per channel, and Resample grows it as needed.
    fifo_.reset(av_audio_fifo_alloc(c->sample_fmt, c->ch_layout.nb_channels, 1 << 14));
    sound_frame_.reset(av_frame_alloc());
    if (!fifo_ || !sound_frame_) throw AnimationError("Out of memory.");
  }

  AVStream* NewStream(Encoder& encoder) {
    AVStream* stream = Avformat().new_stream(muxer_, nullptr);
    if (!stream) throw AnimationError("Out of memory.");
    Check(avcodec_parameters_from_context(stream->codecpar, encoder.context.get()),
          "A stream could not be set up");
    // The muxer may change the stream's time base when it writes the header, which is why Encode
    // rescales every packet.
    stream->time_base = encoder.context->time_base;
    return stream;
  }

  // The muxer writes into the spool file, which it may seek in to fill in its index.
  void OpenOutput() {
    // pb takes ownership of this buffer; the write flag is 1, and there is no read callback, only
    // write and seek.
    constexpr int kBufferSize = 1 << 16;
    auto* buffer = static_cast<unsigned char*>(av_malloc(kBufferSize));
    if (!buffer) throw AnimationError("Out of memory.");
    muxer_->pb = Avformat().io_alloc_context(buffer, kBufferSize, 1, this, nullptr, &VideoWriter::WritePacket,
                                             &VideoWriter::SeekPacket);
    if (!muxer_->pb) {
      av_free(buffer);
      throw AnimationError("Out of memory.");
    }
    Check(Avformat().write_header(muxer_, nullptr), "The video could not be started");
    // If the header write failed inside the spool, the spool's own message is reported instead of
    // FFmpeg's generic I/O error.
    if (!io_error_.empty()) throw AnimationError(io_error_);
  }

  // Exceptions must not cross FFmpeg's C code. A failure is therefore stored, keeping only the
  // first message, and returned as AVERROR(EIO).
  static int WritePacket(void* opaque, std::uint8_t* data, int size) {
    auto* self = static_cast<VideoWriter*>(opaque);
    try {
      self->spool_.Write(std::span<const std::uint8_t>(data, static_cast<std::size_t>(size)));
      return size;
    } catch (const std::exception& error) {
      if (self->io_error_.empty()) self->io_error_ = error.what();
      return AVERROR(EIO);
    }
  }

  static std::int64_t SeekPacket(void* opaque, std::int64_t offset, int whence) {
    auto* self = static_cast<VideoWriter*>(opaque);
    try {
      // AVSEEK_SIZE asks for the total length; it is answered from size_ without moving the
      // position.
      if (whence & AVSEEK_SIZE) return self->spool_.size();
      // AVSEEK_FORCE is only a hint bit, and it is cleared so that lseek receives a plain whence.
      return self->spool_.Seek(offset, whence & ~AVSEEK_FORCE);
    } catch (const std::exception& error) {
      if (self->io_error_.empty()) self->io_error_ = error.what();
      return AVERROR(EIO);
    }
  }

  // The picture at the encoder's size: itself, or copied with its last column and row repeated.
  const imaging::Bitmap& Padded(const imaging::Bitmap& picture) {
    if (padded_.empty()) return picture;
    // Each BGR pixel takes 3 bytes.
    const std::size_t row_bytes = static_cast<std::size_t>(picture.width()) * 3;
    for (int y = 0; y < padded_.height(); ++y) {
      // Rows past the bottom of the picture repeat its last row.
      const std::uint8_t* from = picture.row(std::min(y, picture.height() - 1));
      std::uint8_t* to = padded_.row(y);
      std::memcpy(to, from, row_bytes);
      // For example, a 641-wide picture padded to 642 gets column 641 as a copy of the row's last
      // pixel.
      for (int x = picture.width(); x < padded_.width(); ++x)
        std::memcpy(to + x * 3, from + row_bytes - 3, 3);
    }
    return padded_;
  }

  void Encode(Encoder& encoder, AVFrame* frame) {
    // Once the spool has failed, no further frames are sent to the encoder.
    if (!io_error_.empty()) throw AnimationError(io_error_);
    Check(avcodec_send_frame(encoder.context.get(), frame), "The encoder failed");
    std::unique_ptr<AVPacket, PacketFree> packet(av_packet_alloc());
    if (!packet) throw AnimationError("Out of memory.");
    for (;;) {
      const int received = avcodec_receive_packet(encoder.context.get(), packet.get());
      // EAGAIN means the encoder needs more input, and EOF comes after a flush; both end this
      // round.
      if (received == AVERROR(EAGAIN) || received == AVERROR_EOF) break;
      Check(received, "The encoder failed");
      // Every picture lasts one tick of the video's time base; WebM stores it with the block.
      if (packet->duration == 0 && encoder.context->codec_type == AVMEDIA_TYPE_VIDEO) packet->duration = 1;
      av_packet_rescale_ts(packet.get(), encoder.context->time_base, encoder.stream->time_base);
      packet->stream_index = encoder.stream->index;
      const int written = Avformat().interleaved_write_frame(muxer_, packet.get());
      // io_error_ is checked before `written` so that a spool failure reports its own message.
      if (!io_error_.empty()) throw AnimationError(io_error_);
      Check(written, "The video could not be written");
    }
  }

  // Input samples (per channel) that the pictures added so far span.
  std::int64_t SoundTarget() const {
    // The product is the picture count times a numerator of up to INT32_MAX times the rate, and it
    // is computed in 128 bits so it cannot overflow.
    const __int128 scaled = static_cast<__int128>(pictures_) * options_.picture_time.numerator * kSoundRate;
    // This rounds to the nearest sample, with halves going up; for example, scaled 7 and
    // denominator 2 give (14 + 2) / 4 = 4 for 3.5.
    return static_cast<std::int64_t>((2 * scaled + options_.picture_time.denominator) /
                                     (2 * options_.picture_time.denominator));
  }

  // Converts input samples (nullptr: drains the converter) into the FIFO and encodes every
  // whole encoder frame in it.
  void Resample(const std::int16_t* samples, int count) {
    AVCodecContext* c = audio_.context.get();
    // swr_get_out_samples gives an upper bound on the output for `count` more inputs plus whatever
    // the converter still holds.
    const int room = swr_get_out_samples(resampler_.get(), count);
    Check(room, "The sound could not be converted");
    if (room > 0) {
      Check(av_audio_fifo_realloc(fifo_.get(), av_audio_fifo_size(fifo_.get()) + room), "Out of memory");
      std::vector<std::uint8_t*> planes(static_cast<std::size_t>(c->ch_layout.nb_channels));
      std::vector<std::vector<std::uint8_t>> storage(planes.size());
      // A planar format gets one buffer per channel; a packed format puts all channels interleaved
      // in the first buffer.
      const bool planar = av_sample_fmt_is_planar(c->sample_fmt);
      const int bytes =
          av_get_bytes_per_sample(c->sample_fmt) * room * (planar ? 1 : c->ch_layout.nb_channels);
      for (std::size_t i = 0; i < planes.size(); ++i) {
        storage[i].resize(static_cast<std::size_t>(bytes));
        planes[i] = storage[i].data();
      }
      const std::uint8_t* input[1] = {reinterpret_cast<const std::uint8_t*>(samples)};
      // Passing no input drains the samples the converter still holds.
      const int converted =
          swr_convert(resampler_.get(), planes.data(), room, samples ? input : nullptr, count);
      Check(converted, "The sound could not be converted");
      if (av_audio_fifo_write(fifo_.get(), reinterpret_cast<void**>(planes.data()), converted) < converted)
        throw AnimationError("Out of memory.");
    }
    while (av_audio_fifo_size(fifo_.get()) >= c->frame_size) EncodeSoundFrame(c->frame_size);
  }

  void EncodeSoundFrame(int count) {
    AVCodecContext* c = audio_.context.get();
    AVFrame* frame = sound_frame_.get();
    // Unreferencing before av_frame_get_buffer gives each frame fresh buffers, because the encoder
    // may still hold the previous ones.
    av_frame_unref(frame);
    frame->nb_samples = count;
    frame->format = c->sample_fmt;
    frame->sample_rate = c->sample_rate;
    Check(av_channel_layout_copy(&frame->ch_layout, &c->ch_layout), "Out of memory");
    Check(av_frame_get_buffer(frame, 0), "Out of memory");
    const int taken = av_audio_fifo_read(fifo_.get(), reinterpret_cast<void**>(frame->data), count);
    // A short last frame is filled up with silence when the encoder needs whole frames.
    if (taken < count)
      av_samples_set_silence(frame->data, taken, count - taken, c->ch_layout.nb_channels, c->sample_fmt);
    // The pts counts encoder samples already sent, which matches the audio time base of one over
    // the sample rate.
    frame->pts = sound_out_;
    sound_out_ += count;
    Encode(audio_, frame);
  }

  // Pads the sound with silence to the length of the pictures, drains the converter and the
  // encoder.
  void FinishSound() {
    // Silence for 4096 stereo samples; FinishSound feeds it in pieces of at most that size.
    const std::vector<std::int16_t> silence(4096 * 2, 0);
    // Pads the input with silence until it reaches the length the pictures span; with no sound
    // added at all, the whole length is silence.
    for (std::int64_t missing = SoundTarget() - sound_in_; missing > 0; missing = SoundTarget() - sound_in_) {
      const int count = static_cast<int>(std::min<std::int64_t>(missing, 4096));
      Resample(silence.data(), count);
      sound_in_ += count;
    }
    // Drains the converter so that its buffered samples reach the FIFO.
    Resample(nullptr, 0);
    AVCodecContext* c = audio_.context.get();
    const int rest = av_audio_fifo_size(fifo_.get());
    if (rest > 0) {
      const bool small_last =
          c->codec->capabilities & (AV_CODEC_CAP_SMALL_LAST_FRAME | AV_CODEC_CAP_VARIABLE_FRAME_SIZE);
      // Codecs that take a short or variable last frame get exactly the remainder; the others get
      // a full frame that EncodeSoundFrame fills up with silence.
      EncodeSoundFrame(small_last ? rest : c->frame_size);
    }
    // Flushes the audio encoder, so its delayed packets are written before the trailer.
    Encode(audio_, nullptr);
  }

  std::string path_;
  AnimationOptions options_;
  Codecs codecs_;
  AVFormatContext* muxer_ = nullptr;
  Encoder video_;
  Encoder audio_;
  Frame picture_;
  Frame sound_frame_;
  std::unique_ptr<SwsContext, SwsFree> scaler_;
  std::unique_ptr<SwrContext, SwrFree> resampler_;
  std::unique_ptr<AVAudioFifo, FifoFree> fifo_;
  imaging::Bitmap padded_;
  // The picture count gives the video pts and feeds SoundTarget.
  std::int64_t pictures_ = 0;
  std::int64_t sound_in_ = 0;   // input samples per channel taken
  std::int64_t sound_out_ = 0;  // encoder samples per channel sent
  // Holds the first failure seen by the I/O callbacks; while it is not empty, encoding stops with
  // this message.
  std::string io_error_;
  // Declared last, so it is destroyed first among the members, after the destructor body has freed
  // the muxer.
  SpoolFile spool_;
};

}  // namespace

bool VideoEncodersPresent(AnimationFormat format, std::string* missing) {
  // Collects the names of absent encoders; for example, if both are missing for MP4 the result is
  // "libx264 and aac". Formats other than MP4 and WebM throw in CodecsOf.
  const Codecs codecs = CodecsOf(format);
  std::string absent;
  for (const char* name : {codecs.video, codecs.audio}) {
    if (avcodec_find_encoder_by_name(name)) continue;
    if (!absent.empty()) absent += " and ";
    absent += name;
  }
  if (missing) *missing = absent;
  return absent.empty();
}

std::unique_ptr<AnimationWriter> OpenVideoWriter(AnimationFormat format, const std::string& path,
                                                 const AnimationOptions& options) {
  return std::make_unique<VideoWriter>(format, path, options);
}

}  // namespace gleam::animation
