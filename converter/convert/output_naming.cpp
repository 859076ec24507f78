/*
 * Builds a run's output file names and asks before an existing file is replaced. BuildOutputName
 * joins OutputFolder, MovieBaseName, a zero-padded PictureIndex (still formats only) and
 * OutputExtension. ConfirmOverwrite checks the name on disk and passes the question to the
 * caller's ask callback. It turns the answer into a verdict and may set the caller's yes_to_all
 * flag, which stops the questions for later pictures.
 */
#include "converter/convert/output_naming.h"

#include <array>
#include <filesystem>
#include <stdexcept>
#include <system_error>

#include "converter/convert/run_interfaces.h"

namespace gleam::convert {
namespace {

// Indexed by format index, so two formats can share an extension: 0 and 1 are both "gif", and 7
// (PNG) and 11 (APNG) are both "png".
constexpr std::array<std::string_view, 13> kExtensions = {"gif", "gif", "jpg", "bmp",  "tga", "tif", "pcx",
                                                          "png", "ico", "mp4", "webm", "png", "webp"};
// Counted in code points, not bytes.
constexpr std::size_t kShownNameLimit = 40;

// Only "/" separates folders; a path without one is its own file name.
std::string_view FileNamePart(std::string_view path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

// An empty folder stays empty, so the output name has no folder part.
std::string WithClosingSlash(std::string folder) {
  if (!folder.empty() && folder.back() != '/') folder += '/';
  return folder;
}

// Byte length of the first `count` code points of UTF-8 text (the whole text when it
// has fewer). Continuation bytes (10xxxxxx) never start a character.
std::size_t Utf8PrefixBytes(std::string_view text, std::size_t count) {
  std::size_t characters = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Example: in "éa" (bytes C3 A9 61) with count 1, byte 0 raises characters to 1, byte 1 is a
    // continuation, and byte 2 finds characters == 1 and returns 2.
    const bool starts_character = (static_cast<unsigned char>(text[i]) & 0xC0) != 0x80;
    if (starts_character && characters++ == count) return i;
  }
  return text.size();
}

std::size_t Utf8Length(std::string_view text) {
  std::size_t characters = 0;
  // Counts each byte that is not a continuation byte, so each UTF-8 character is counted once.
  for (const char byte : text) characters += (static_cast<unsigned char>(byte) & 0xC0) != 0x80;
  return characters;
}

}  // namespace

std::string MovieBaseName(std::string_view path) {
  const std::string_view name = FileNamePart(path);
  // Only the last full stop is cut: "clip.v2.swf" gives "clip.v2", and ".swf" gives an empty name.
  const std::size_t dot = name.rfind('.');
  return std::string(dot == std::string_view::npos ? name : name.substr(0, dot));
}

std::string OutputFolder(const OutputNaming& naming) {
  if (naming.destination == Destination::kChosenFolder) return WithClosingSlash(naming.chosen_folder);
  // Without a "/" the folder part is empty.
  const std::size_t slash = naming.path.rfind('/');
  return slash == std::string::npos ? std::string() : naming.path.substr(0, slash + 1);
}

std::string_view OutputExtension(int format_index) {
  if (format_index < 0 || format_index >= static_cast<int>(kExtensions.size())) {
    throw std::out_of_range("format index " + std::to_string(format_index) + " is not 0..12");
  }
  return kExtensions[format_index];
}

std::string PictureIndex(std::int64_t picture_number, std::int64_t picture_count) {
  // Example: picture 7 of 120 gives "007", and 1000 pictures give width 4. A number with more
  // digits than the count is never cut.
  std::string digits = std::to_string(picture_number);
  const std::size_t width = std::to_string(picture_count).size();
  if (digits.size() < width) digits.insert(0, width - digits.size(), '0');
  return digits;
}

std::string BuildOutputName(const OutputNaming& naming, std::int64_t picture_number) {
  std::string name = OutputFolder(naming) + MovieBaseName(naming.path);
  // Single-file formats add no index, so every picture number maps to the same name.
  if (!IsSingleFileFormat(naming.format_index)) name += PictureIndex(picture_number, naming.picture_count);
  name += '.';
  name += OutputExtension(naming.format_index);
  return name;
}

OverwriteQuestion MakeOverwriteQuestion(std::string_view output_name) {
  const std::string_view file_name = FileNamePart(output_name);
  OverwriteQuestion question;
  std::string shown(file_name);
  // Only names of more than 40 code points are cut; a name of exactly 40 stays whole and the hint
  // stays empty.
  if (Utf8Length(file_name) > kShownNameLimit) {
    question.hint = shown;
    shown = std::string(file_name.substr(0, Utf8PrefixBytes(file_name, kShownNameLimit))) + "...";
  }
  question.message = shown + "\ralready exist,overwrite currently file?";
  return question;
}

OverwriteVerdict ConfirmOverwrite(const std::string& output_name, int format_index, bool& yes_to_all,
                                  const std::function<SureAnswer(const OverwriteQuestion&)>& ask) {
  std::error_code error;
  // With the error_code overload, a failed existence check yields false, so the file counts as
  // absent and is written without asking.
  if (yes_to_all || !std::filesystem::exists(output_name, error)) return OverwriteVerdict::kWrite;
  switch (ask(MakeOverwriteQuestion(output_name))) {
    case SureAnswer::kCancel: return OverwriteVerdict::kCancelRun;
    case SureAnswer::kNo: return OverwriteVerdict::kSkip;
    case SureAnswer::kYesAll: yes_to_all = true; return OverwriteVerdict::kWrite;
    case SureAnswer::kOk:
      // Every picture of a single-file format has the same name, so a plain Ok would otherwise ask
      // again for each picture.
      if (IsSingleFileFormat(format_index)) yes_to_all = true;
      return OverwriteVerdict::kWrite;
  }
  // Reached only when ask returns a value outside the four answers.
  return OverwriteVerdict::kSkip;
}

}  // namespace gleam::convert
