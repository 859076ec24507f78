#include "converter/animation/webp_writer.h"

#include <webp/encode.h>
#include <webp/mux.h>

#include <limits>
#include <vector>

#include "converter/animation/animation_error.h"
#include "converter/animation/picture_pixels.h"
#include "imaging/file_output.h"

namespace gleam::animation {

namespace {

class WebpWriter final : public AnimationWriter {
 public:
  WebpWriter(const std::string& path, const AnimationOptions& options) : path_(path), options_(options) {
    if (options.width < 1 || options.height < 1 || options.width > WEBP_MAX_DIMENSION ||
        options.height > WEBP_MAX_DIMENSION)
      throw AnimationError("An animated WebP holds pictures of 1x1 to 16383x16383.");
    if (options.loop_count < 0 || options.loop_count > 0xFFFF)
      throw AnimationError("An animated WebP plays 0 (forever) to 65535 times.");
    if (options.quality < 0 || options.quality > 100) throw AnimationError("The WebP quality is 0 to 100.");
    WebPAnimEncoderOptions encoder_options;
    if (!WebPAnimEncoderOptionsInit(&encoder_options))
      throw AnimationError("libwebp does not match its headers.");
    encoder_options.anim_params.loop_count = options.loop_count;
    encoder_options.anim_params.bgcolor = 0x00000000;
    encoder_ = WebPAnimEncoderNew(options.width, options.height, &encoder_options);
    if (!encoder_) throw AnimationError("libwebp's animation encoder could not be made.");
    if (!WebPConfigInit(&config_)) throw AnimationError("libwebp does not match its headers.");
    config_.lossless = options.lossless ? 1 : 0;
    config_.quality = options.lossless ? 75.0f : static_cast<float>(options.quality);
    config_.method = 4;
    config_.thread_level = 1;
    if (!WebPValidateConfig(&config_)) throw AnimationError("libwebp refused the encoding choices.");
  }

  ~WebpWriter() override { WebPAnimEncoderDelete(encoder_); }

  void AddPicture(const imaging::Bitmap& picture, std::span<const std::uint8_t> alpha,
                  Seconds duration) override {
    CheckPicture(picture, alpha, options_.width, options_.height);
    ToRgbRows(picture, alpha, options_.alpha, rows_);
    WebPPicture frame;
    if (!WebPPictureInit(&frame)) throw AnimationError("libwebp does not match its headers.");
    frame.width = options_.width;
    frame.height = options_.height;
    frame.use_argb = 1;
    struct Release {
      WebPPicture& picture;
      ~Release() { WebPPictureFree(&picture); }
    } release{frame};
    const int stride = options_.width * (options_.alpha ? 4 : 3);
    const int imported = options_.alpha ? WebPPictureImportRGBA(&frame, rows_.data(), stride)
                                        : WebPPictureImportRGB(&frame, rows_.data(), stride);
    if (!imported) throw AnimationError("libwebp could not take a picture (out of memory).");
    if (!WebPAnimEncoderAdd(encoder_, &frame, Timestamp(), &config_)) throw EncoderError();
    elapsed_.Add(duration);
    ++pictures_;
  }

  bool Finish() override {
    if (pictures_ == 0) return false;
    if (!WebPAnimEncoderAdd(encoder_, nullptr, Timestamp(), nullptr)) throw EncoderError();
    WebPData data;
    WebPDataInit(&data);
    struct Clear {
      WebPData& data;
      ~Clear() { WebPDataClear(&data); }
    } clear{data};
    if (!WebPAnimEncoderAssemble(encoder_, &data)) throw EncoderError();
    try {
      imaging::WriteFileAtomically(path_, std::span(data.bytes, data.size));
    } catch (const imaging::ImagingError& error) {
      throw AnimationError(error.what());
    }
    return true;
  }

 private:
  int Timestamp() const {
    if (elapsed_.units() > std::numeric_limits<int>::max())
      throw AnimationError("An animated WebP lasts at most 24 days.");
    return static_cast<int>(elapsed_.units());
  }

  AnimationError EncoderError() const {
    const char* reason = WebPAnimEncoderGetError(encoder_);
    return AnimationError(std::string("libwebp could not encode the animation: ") +
                          (reason && *reason ? reason : "unknown error"));
  }

  std::string path_;
  AnimationOptions options_;
  WebPAnimEncoder* encoder_ = nullptr;
  WebPConfig config_;
  ElapsedTime elapsed_{1000};
  std::vector<std::uint8_t> rows_;
  std::int64_t pictures_ = 0;
};

}  // namespace

std::unique_ptr<AnimationWriter> OpenWebpWriter(const std::string& path, const AnimationOptions& options) {
  return std::make_unique<WebpWriter>(path, options);
}

}  // namespace gleam::animation
