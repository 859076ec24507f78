/*
 * Loads FFmpeg's libavformat on first use and fills a FormatLibrary with its functions.
 * std::call_once makes the loading happen once even when several threads ask. The outcome, either
 * the table or an error text, is kept in statics, so every later call returns the same table or
 * raises the same error again.
 */
#include "converter/animation/format_library.h"

#include <dlfcn.h>

#include <mutex>
#include <string>

#include "converter/animation/animation_error.h"

namespace gleam::animation {

namespace {

template <typename Function>
void Resolve(void* library, const char* name, Function& function, std::string& missing) {
  // dlsym gives null for a missing symbol; only the first missing name is kept for the message.
  function = reinterpret_cast<Function>(dlsym(library, name));
  if (!function && missing.empty()) missing = name;
}

}  // namespace

const FormatLibrary& Avformat() {
  static FormatLibrary library;
  static std::string error;
  static std::once_flag once;
  std::call_once(once, [] {
    // The library the headers were made for: its major version names the file.
    const std::string file = "libavformat.so." + std::to_string(LIBAVFORMAT_VERSION_MAJOR);
    // RTLD_NOW resolves all symbols at load time, so a broken library fails here rather than
    // partway through a video; RTLD_LOCAL keeps its symbols out of the global namespace.
    void* handle = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
      const char* reason = dlerror();
      error = "FFmpeg's " + file + " cannot be loaded (" + (reason ? reason : "not found") +
              "); install Debian's libavformat";
      return;
    }
    std::string missing;
    Resolve(handle, "avformat_alloc_output_context2", library.alloc_output_context2, missing);
    Resolve(handle, "avformat_free_context", library.free_context, missing);
    Resolve(handle, "avformat_new_stream", library.new_stream, missing);
    Resolve(handle, "avformat_write_header", library.write_header, missing);
    Resolve(handle, "av_interleaved_write_frame", library.interleaved_write_frame, missing);
    Resolve(handle, "av_write_trailer", library.write_trailer, missing);
    Resolve(handle, "avio_alloc_context", library.io_alloc_context, missing);
    Resolve(handle, "avio_context_free", library.io_context_free, missing);
    Resolve(handle, "avio_flush", library.io_flush, missing);
    // A partly filled table is never returned, because any missing function becomes the error
    // raised below.
    if (!missing.empty()) error = file + " lacks " + missing;
    // The handle stays open for the program's life.
  });
  if (!error.empty()) throw AnimationError(error);
  return library;
}

}  // namespace gleam::animation
