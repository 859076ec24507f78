#pragma once

#include <string>

#include "converter/convert/run_interfaces.h"
#include "converter/convert/still_settings.h"

namespace gleam::cli {

// The command line's names for the choices of the main window and the conversion dialog.
// Each parser takes the user's word (case does not matter) and throws UsageError naming the
// option and the words it accepts.

// gif, still-gif, jpeg, bmp, tga, tiff, pcx, png, ico, mp4, webm, apng, webp
int ParseFormat(const std::string& word);
convert::GifQuality ParseQuality(const std::string& word);         // general, good, best, fine
player::StageQuality ParseRenderQuality(const std::string& word);  // low, medium, high, best, 8x8, ...
int ParseInterpolation(const std::string& word);                   // smooth, sharpen, sawtooth
std::string ParseEffect(const std::string& word);                  // none, black-white, grayscale, ...
convert::BmpColours ParseBmpColours(const std::string& word);      // bw, bw-dither, 16, 256, 24
convert::DepthChoice ParseDepth(const std::string& option, const std::string& word);  // mono, 256, 24
convert::TiffCompressionChoice ParseTiffCompression(const std::string& word);         // none, lzw, jpeg, zip
convert::IconSizeChoice ParseIconSize(const std::string& word);                       // 16, 32, 64
convert::IconColours ParseIconColours(const std::string& word);                       // 16, 256, true
imaging::Rgb ParseColour(const std::string& option, const std::string& word);         // RRGGBB or #RRGGBB

// The frame delay in seconds as the dialog's delay box takes it: digits with at most one full
// stop ("0.05", "2", ".5"), from 0 to 655.35. Returns the text unchanged.
std::string ParseDelay(const std::string& word);

struct PictureSize {
  int width = 0;
  int height = 0;
};
// "WxH", each 0..10000.
PictureSize ParseSize(const std::string& word);

// The display names of the formats, for messages and the help text.
const char* FormatName(int format_index);

}  // namespace gleam::cli
