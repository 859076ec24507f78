/*
 * Turns the command line's words for formats, qualities, effects, colours, sizes and delays into
 * the converter's values. Most parsers hand a table of alias lists to Lookup, which compares words
 * folded to lower-case letters and digits and, when nothing matches, throws UsageError listing the
 * first alias of each entry. The render-quality and effect tables are built at run time from the
 * player's and the effects' own names. Delay, colour and size are parsed by hand, and FormatName
 * maps a format index back to a display name.
 */
#include "cli/choice_names.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <utility>
#include <vector>

#include "cli/cli_error.h"
#include "converter/effects/frame_effect.h"

namespace gleam::cli {

namespace {

// Lower case, letters and digits only: "Black/White" and "black-white" read alike.
std::string Folded(const std::string& word) {
  std::string folded;
  for (char c : word)
    if (std::isalnum(static_cast<unsigned char>(c)))
      folded += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return folded;
}

template <typename Value>
Value Lookup(const std::string& option, const std::string& word,
             const std::vector<std::pair<std::vector<const char*>, Value>>& table) {
  std::string folded = Folded(word);
  std::string accepted;
  for (const auto& [names, value] : table) {
    for (const char* name : names)
      if (Folded(name) == folded && !folded.empty()) return value;
    // Built as the loop goes, so it holds every entry's first name only when nothing matched and
    // the error is thrown.
    accepted += (accepted.empty() ? "" : ", ") + std::string(names.front());
  }
  throw UsageError("option --" + option + " does not know \"" + word + "\" (choose " + accepted + ")");
}

}  // namespace

// Several words may name one format; only the first of each list appears in the error message.
int ParseFormat(const std::string& word) {
  return Lookup<int>("format", word,
                     {{{"gif", "animated-gif", "animation"}, convert::kFormatAnimatedGif},
                      {{"still-gif"}, convert::kFormatStillGif},
                      {{"jpeg", "jpg"}, convert::kFormatJpeg},
                      {{"bmp"}, convert::kFormatBmp},
                      {{"tga", "targa"}, convert::kFormatTarga},
                      {{"tiff", "tif"}, convert::kFormatTiff},
                      {{"pcx"}, convert::kFormatPcx},
                      {{"png"}, convert::kFormatPng},
                      {{"ico", "icon"}, convert::kFormatIcon},
                      {{"mp4"}, convert::kFormatMp4},
                      {{"webm"}, convert::kFormatWebm},
                      {{"apng"}, convert::kFormatApng},
                      {{"webp"}, convert::kFormatWebp}});
}

convert::GifQuality ParseQuality(const std::string& word) {
  return Lookup<convert::GifQuality>("quality", word,
                                     {{{"general"}, convert::GifQuality::General},
                                      {{"good"}, convert::GifQuality::Good},
                                      {{"best"}, convert::GifQuality::Best},
                                      {{"fine"}, convert::GifQuality::Fine}});
}

player::StageQuality ParseRenderQuality(const std::string& word) {
  std::vector<std::pair<std::vector<const char*>, player::StageQuality>> table;
  // Casts each integer from 0 up to k16x16Linear to the enum, so every value in that range is
  // matched by its one name from StageQualityName.
  for (int i = 0; i <= static_cast<int>(player::StageQuality::k16x16Linear); ++i) {
    const auto quality = static_cast<player::StageQuality>(i);
    table.push_back({{player::StageQualityName(quality).data()}, quality});
  }
  return Lookup<player::StageQuality>("render-quality", word, table);
}

int ParseInterpolation(const std::string& word) {
  return Lookup<int>("interpolation", word,
                     {{{"smooth", "bspline"}, convert::kInterpolationSmooth},
                      {{"sharpen", "lanczos3"}, convert::kInterpolationSharpen},
                      {{"sawtooth", "none"}, convert::kInterpolationSawtooth}});
}

std::string ParseEffect(const std::string& word) {
  std::vector<std::pair<std::vector<const char*>, std::string>> table;
  // The names are copied into strings first so the c_str pointers in the table stay valid while
  // Lookup runs; names is not changed afterwards, so its buffers do not move.
  std::vector<std::string> names(effects::kEffectNames.begin(), effects::kEffectNames.end());
  for (const std::string& name : names) table.push_back({{name.c_str()}, name});
  // Extra spellings that return these texts as the effect's name; being later in the table, they
  // are tried only after every effect name.
  table.push_back({{"greyscale", "grey", "gray"}, "GrayScale"});
  table.push_back({{"bw"}, "Black/White"});
  return Lookup<std::string>("effect", word, table);
}

convert::BmpColours ParseBmpColours(const std::string& word) {
  return Lookup<convert::BmpColours>(
      "bmp-colours", word,
      {{{"bw", "black-white"}, convert::BmpColours::kBlackWhite},
       {{"bw-dither", "black-white-dithering"}, convert::BmpColours::kBlackWhiteDithering},
       {{"16"}, convert::BmpColours::kColours16},
       {{"256"}, convert::BmpColours::kColours256},
       {{"24", "true"}, convert::BmpColours::kTrueColour}});
}

convert::DepthChoice ParseDepth(const std::string& option, const std::string& word) {
  return Lookup<convert::DepthChoice>(option, word,
                                      {{{"mono", "monochrome"}, convert::DepthChoice::kMonochrome},
                                       {{"256"}, convert::DepthChoice::kColours256},
                                       {{"24", "true"}, convert::DepthChoice::kTrueColour}});
}

convert::TiffCompressionChoice ParseTiffCompression(const std::string& word) {
  return Lookup<convert::TiffCompressionChoice>(
      "tiff-compression", word,
      {{{"none", "uncompressed"}, convert::TiffCompressionChoice::kUncompressed},
       {{"lzw"}, convert::TiffCompressionChoice::kLzw},
       {{"jpeg"}, convert::TiffCompressionChoice::kJpeg},
       {{"zip", "deflate"}, convert::TiffCompressionChoice::kZip}});
}

convert::IconSizeChoice ParseIconSize(const std::string& word) {
  return Lookup<convert::IconSizeChoice>("ico-size", word,
                                         {{{"16"}, convert::IconSizeChoice::kSize16},
                                          {{"32"}, convert::IconSizeChoice::kSize32},
                                          {{"64"}, convert::IconSizeChoice::kSize64}});
}

convert::IconColours ParseIconColours(const std::string& word) {
  return Lookup<convert::IconColours>("ico-colours", word,
                                      {{{"16"}, convert::IconColours::kColours16},
                                       {{"256"}, convert::IconColours::kColours256},
                                       {{"true", "16m", "24", "32"}, convert::IconColours::kTrueColour}});
}

std::string ParseDelay(const std::string& word) {
  constexpr double kLongestDelay = 655.35;  // 65535 hundredths, the most a GIF frame holds
  // ".5" passes and becomes "0.5", which parses as 0.5; "." has no digit and "1.2.3" has two
  // stops, so both throw, as does "" for lack of a digit.
  const bool digits_and_one_stop =
      std::all_of(word.begin(), word.end(), [](char c) { return (c >= '0' && c <= '9') || c == '.'; }) &&
      std::count(word.begin(), word.end(), '.') <= 1;
  const bool has_digit = std::any_of(word.begin(), word.end(), [](char c) { return c >= '0' && c <= '9'; });
  double seconds = 0;
  if (digits_and_one_stop && has_digit) {
    // from_chars wants a digit before the stop; "5." and ".5" are numbers all the same.
    const std::string number = (word.front() == '.' ? "0" : "") + word;
    // The shape was checked above, so only the value is needed here, for the limit test below.
    std::from_chars(number.data(), number.data() + number.size(), seconds);
  }
  if (!digits_and_one_stop || !has_digit || seconds > kLongestDelay) {
    throw UsageError(
        "option --delay needs seconds from 0 to 655.35 written with digits and a full stop (as 0.05), not "
        "\"" +
        word + "\"");
  }
  // The caller gets the text as typed, not the parsed number: ".5" stays ".5".
  return word;
}

imaging::Rgb ParseColour(const std::string& option, const std::string& word) {
  // One leading '#' is dropped; "#ff8000" gives 0xff8000, so red 255, green 128 and blue 0 from
  // the shifts below, whose casts keep the low eight bits. Requiring six digits caps the value at
  // 0xFFFFFF.
  std::string hex = !word.empty() && word[0] == '#' ? word.substr(1) : word;
  unsigned value = 0;
  auto [end, error] = std::from_chars(hex.data(), hex.data() + hex.size(), value, 16);
  if (hex.size() != 6 || error != std::errc() || end != hex.data() + hex.size()) {
    throw UsageError("option --" + option + " needs a colour as RRGGBB, not \"" + word + "\"");
  }
  return {static_cast<std::uint8_t>(value >> 16), static_cast<std::uint8_t>(value >> 8),
          static_cast<std::uint8_t>(value)};
}

PictureSize ParseSize(const std::string& word) {
  // The first 'x' or 'X' splits the sides: "640x480" gives 640 by 480, while "x480", "640x" and
  // "640x480x2" fail the whole-text check and "-5x5" fails the range.
  std::size_t x = word.find_first_of("xX");
  auto number = [&](std::string_view text, int& out) {
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), out);
    return error == std::errc() && end == text.data() + text.size() && out >= 0 && out <= 10000;
  };
  PictureSize size;
  if (x == std::string::npos || !number(std::string_view(word).substr(0, x), size.width) ||
      !number(std::string_view(word).substr(x + 1), size.height)) {
    throw UsageError("option --size needs WIDTHxHEIGHT with each side from 0 to 10000, not \"" + word + "\"");
  }
  return size;
}

const char* FormatName(int format_index) {
  static const char* const kNames[] = {"animated GIF", "still GIF", "JPEG", "BMP",  "Targa", "TIFF", "PCX",
                                       "PNG",          "icon",      "MP4",  "WebM", "APNG",  "WebP"};
  // kNames is indexed by format index; anything below 0 or above kLastFormat gives "unknown".
  return format_index >= 0 && format_index <= convert::kLastFormat ? kNames[format_index] : "unknown";
}

}  // namespace gleam::cli
