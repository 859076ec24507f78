/*
 * Encodes a bitmap as lossless JPEG 2000 through OpenJPEG, as a JP2 file or a bare code stream.
 * The picture is converted to 24-bit BGR and copied channel by channel into a three-component sRGB
 * OpenJPEG image. It is then compressed into a MemoryStream that the write, skip and seek
 * callbacks drive, and the bytes are taken from it. The unique_ptr deleters release the codec,
 * stream and image on every path, the throws included.
 */
#include "imaging/jpeg2000_writer.h"

#include <openjpeg.h>

#include <memory>

#include "imaging/file_output.h"
#include "imaging/memory_stream.h"

namespace gleam::imaging {
namespace {

OPJ_SIZE_T StreamWrite(void* data, OPJ_SIZE_T size, void* user) {
  return static_cast<MemoryStream*>(user)->Write(data, size);
}
OPJ_OFF_T StreamSkip(OPJ_OFF_T count, void* user) {
  auto* stream = static_cast<MemoryStream*>(user);
  // A skip may move past the end without writing; a later write there resizes the vector, which
  // fills the gap with zeros.
  stream->Seek(stream->position() + count);
  return count;
}
OPJ_BOOL StreamSeek(OPJ_OFF_T position, void* user) {
  static_cast<MemoryStream*>(user)->Seek(static_cast<std::uint64_t>(position));
  return OPJ_TRUE;
}

struct CodecDeleter {
  void operator()(opj_codec_t* codec) const { opj_destroy_codec(codec); }
};
struct StreamDeleter {
  void operator()(opj_stream_t* stream) const { opj_stream_destroy(stream); }
};
struct ImageDeleter {
  void operator()(opj_image_t* image) const { opj_image_destroy(image); }
};

}  // namespace

std::vector<std::uint8_t> EncodeJpeg2000(const Bitmap& picture, Jpeg2000Container container) {
  if (picture.empty()) throw ImagingError("Cannot write an empty picture as JPEG 2000");
  const Bitmap pixels = ToBgr24(picture);
  opj_image_cmptparm_t components[3] = {};
  for (auto& c : components) {
    c.dx = c.dy = 1;
    c.w = static_cast<OPJ_UINT32>(pixels.width());
    c.h = static_cast<OPJ_UINT32>(pixels.height());
    c.prec = 8;
    c.sgnd = 0;
  }
  std::unique_ptr<opj_image_t, ImageDeleter> image(opj_image_create(3, components, OPJ_CLRSPC_SRGB));
  if (!image) throw ImagingError("JPEG 2000 encoding failed to start");
  image->x0 = image->y0 = 0;
  image->x1 = components[0].w;
  image->y1 = components[0].h;
  for (int y = 0; y < pixels.height(); ++y) {
    const std::uint8_t* p = pixels.row(y);
    for (int x = 0; x < pixels.width(); ++x, p += 3) {
      const std::size_t i = static_cast<std::size_t>(y) * pixels.width() + x;
      // Bitmap rows hold B, G, R, while component 0 of the sRGB image is red, so the bytes are
      // swapped.
      image->comps[0].data[i] = p[2];
      image->comps[1].data[i] = p[1];
      image->comps[2].data[i] = p[0];
    }
  }
  opj_cparameters_t parameters;
  opj_set_default_encoder_parameters(&parameters);
  parameters.tcp_numlayers = 1;
  // One layer at rate 0 sets no size target; with the reversible wavelet (irreversible = 0) and
  // the colour transform (tcp_mct) the output is lossless.
  parameters.tcp_rates[0] = 0;  // lossless
  parameters.cp_disto_alloc = 1;
  parameters.irreversible = 0;
  parameters.tcp_mct = 1;
  int smaller_side = std::min(pixels.width(), pixels.height());
  // Adds a resolution level while the smaller side halved that many times stays above zero, up to
  // 6. For example, 20 gives 10, 5, 2, 1 and then 0, so 5 levels; a 1-pixel side keeps 1.
  int resolutions = 1;
  while (resolutions < 6 && (smaller_side >> resolutions) > 0) ++resolutions;
  parameters.numresolution = resolutions;

  std::unique_ptr<opj_codec_t, CodecDeleter> codec(
      opj_create_compress(container == Jpeg2000Container::kJp2 ? OPJ_CODEC_JP2 : OPJ_CODEC_J2K));
  if (!codec || !opj_setup_encoder(codec.get(), &parameters, image.get())) {
    throw ImagingError("JPEG 2000 encoding failed to start");
  }
  MemoryStream memory;
  std::unique_ptr<opj_stream_t, StreamDeleter> stream(opj_stream_default_create(OPJ_FALSE));
  opj_stream_set_user_data(stream.get(), &memory, nullptr);
  opj_stream_set_write_function(stream.get(), StreamWrite);
  opj_stream_set_skip_function(stream.get(), StreamSkip);
  opj_stream_set_seek_function(stream.get(), StreamSeek);
  if (!opj_start_compress(codec.get(), image.get(), stream.get()) || !opj_encode(codec.get(), stream.get()) ||
      !opj_end_compress(codec.get(), stream.get())) {
    throw ImagingError("JPEG 2000 encoding failed");
  }
  // The stream holds a pointer to `memory`, so it is destroyed before the buffer is moved out.
  stream.reset();
  return memory.Take();
}

void WriteJpeg2000(const std::string& path, const Bitmap& picture, Jpeg2000Container container) {
  WriteFileAtomically(path, EncodeJpeg2000(picture, container));
}

}  // namespace gleam::imaging
