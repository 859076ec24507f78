#pragma once

#include <gif_lib.h>

#include <string>

namespace gleam::imaging {

// giflib's text for an error code. Some of its failures leave the code unset, and it has no
// text for codes it does not know, so those get a plain description of their own.
inline std::string GifErrorText(int code) {
  const char* text = GifErrorString(code);
  return text ? std::string(text) : "damaged image data (giflib code " + std::to_string(code) + ")";
}

}  // namespace gleam::imaging
