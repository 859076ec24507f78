#pragma once

namespace gleam::media {

// What a Sound object sets for the sounds of its owner: volume and the four channel gains
// of a transform (pan is a transform), each 0..100 as scripts give them.
struct SoundTransform {
  double volume = 100;
  double left_to_left = 100, left_to_right = 0;
  double right_to_right = 100, right_to_left = 0;

  // Pan -100 (left only) .. 100 (right only): the other side is turned down.
  static SoundTransform Pan(double pan, double volume = 100) {
    SoundTransform t;
    t.volume = volume;
    if (pan > 0) t.left_to_left = 100 - pan;
    if (pan < 0) t.right_to_right = 100 + pan;
    return t;
  }
  double pan() const {
    if (left_to_left < 100) return 100 - left_to_left;
    if (right_to_right < 100) return right_to_right - 100;
    return 0;
  }
};

}  // namespace gleam::media
