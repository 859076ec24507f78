#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "player/media/media_error.h"
#include "player/video.h"

namespace gleam::media {

// One decoded video frame: premultiplied 0xAARRGGBB pixels, row by row.
struct VideoPicture {
  int width = 0, height = 0;
  std::vector<std::uint32_t> pixels;
};

// The FFmpeg decoder's name for a DefineVideoStream codec id, or "" for an unknown one.
const char* VideoCodecNameOf(std::uint8_t codec);
const char* VideoCodecLabelOf(std::uint8_t codec);

// Decodes one embedded video stream frame by frame, in order: a frame after the current one
// is reached by decoding the frames between; an earlier one by decoding again from the key
// frame before it. Only the picture shown is kept. Problems (a missing codec, a frame that
// does not decode) go to `problems`, each once; what cannot be decoded shows nothing.
class VideoStream {
 public:
  VideoStream(const player::VideoCharacter& video, ProblemReport& problems);
  ~VideoStream();
  VideoStream(const VideoStream&) = delete;
  VideoStream& operator=(const VideoStream&) = delete;

  // The picture of video frame `frame` (PlaceObject's ratio), or nullptr when there is none.
  const VideoPicture* FrameAt(int frame);
  // Whether `frame` starts a picture of its own (a key frame), as far as the codec tells.
  bool IsKeyFrame(int frame) const;

 private:
  struct Codec;
  bool Open();
  void DecodeFrame(int frame);
  bool ConvertPicture();

  const player::VideoCharacter& video_;
  ProblemReport& problems_;
  std::unique_ptr<Codec> codec_;
  bool failed_ = false;
  int current_ = -1;  // the last frame given to the decoder
  bool has_picture_ = false;
  VideoPicture picture_;
};

}  // namespace gleam::media
