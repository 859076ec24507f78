#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace gleam::convert {

// Where the output goes: the movie's own folder ("Original Image Folder") or the folder
// typed into the dialog ("To Folder ").
enum class Destination { kMovieFolder, kChosenFolder };

// Everything a run's output names are made of.
struct OutputNaming {
  std::string path;  // the movie file, folders separated by "/"
  Destination destination = Destination::kMovieFolder;
  std::string chosen_folder;  // used with Destination::kChosenFolder, as typed
  int format_index = 0;       // 0..12; see kFormat*
  std::int64_t picture_count = 0;
};

// The file-name part of `path` (after the last "/") without its last full stop and
// what follows it; a name without a full stop stays whole.
std::string MovieBaseName(std::string_view path);

// The destination folder with a closing "/" added when it is not empty and lacks one;
// for the movie's folder, the part of `path` up to and including the last "/".
std::string OutputFolder(const OutputNaming& naming);

// "gif", "jpg", "bmp", "tga", "tif", "pcx", "png" or "ico" for format indices 0..8, then
// "mp4", "webm", "png" (APNG) and "webp" for 9..12.
// Throws std::out_of_range for any other index.
std::string_view OutputExtension(int format_index);

// The decimal digits of `picture_number`, padded on the left with "0" to as many digits
// as `picture_count` has.
std::string PictureIndex(std::int64_t picture_number, std::int64_t picture_count);

// The output file name of picture `picture_number`: folder + base name + "." + extension
// for the single-file formats (the animated GIF, video, APNG, WebP: every picture the same
// name), folder + base name + picture index + "." + extension for the still formats.
std::string BuildOutputName(const OutputNaming& naming, std::int64_t picture_number);

// The overwrite question for an existing file, as the message dialog shows it.
struct OverwriteQuestion {
  std::string message;  // shown name, "\r", "already exist,overwrite currently file?"
  std::string hint;     // the whole file name when the shown name was cut, else empty
};

// The file-name part of `output_name`; names longer than 40 characters are cut to their
// first 40 characters followed by "..." and the whole name becomes the hint. Characters
// are counted as Unicode code points of the UTF-8 text, so no character is split.
OverwriteQuestion MakeOverwriteQuestion(std::string_view output_name);

// The answers of the message dialog in question mode (Ok, No, Cancel, Yes all). Closing
// the dialog with its close button counts as kNo.
enum class SureAnswer { kOk, kNo, kCancel, kYesAll };

// What the run does with the current picture after the question.
enum class OverwriteVerdict {
  kWrite,      // write (or replace) the file
  kSkip,       // keep the existing file and skip this picture number
  kCancelRun,  // leave the picture loop
};

// Asks before replacing an existing file. When `output_name` does not exist or
// `yes_to_all` is already set, answers kWrite without asking. Otherwise `ask` shows the
// question and returns the answer; Yes all sets `yes_to_all`, and so does Ok for the
// single-file formats (the animated GIF, video, APNG, WebP), whose every picture has the same name.
OverwriteVerdict ConfirmOverwrite(const std::string& output_name, int format_index, bool& yes_to_all,
                                  const std::function<SureAnswer(const OverwriteQuestion&)>& ask);

}  // namespace gleam::convert
