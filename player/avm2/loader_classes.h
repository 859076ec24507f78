#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "player/avm2/display.h"

namespace gleam::player {
class Movie;
}

namespace gleam::avm2 {

// What a LoaderInfo tells of one loaded file: a movie, a picture, or nothing yet.
class LoaderInfoObject : public DisplayNode {
 public:
  enum class State { kEmpty, kLoading, kLoaded };
  State state = State::kEmpty;
  // The file as it was read: a movie's bytes are its uncompressed image ("FWS" header).
  std::shared_ptr<const std::vector<std::uint8_t>> bytes;
  const player::Movie* movie = nullptr;  // null for pictures
  std::shared_ptr<const player::Movie> owned_movie;
  std::u16string url, loader_url;  // empty: null
  std::u16string content_type;     // empty: null
  double bytes_loaded = 0, bytes_total = 0;
  int width = 0, height = 0;
  DisplayNode* content = nullptr;
  DisplayNode* loader = nullptr;
  Object* parameters = nullptr;
  Object* shared_events = nullptr;
  Object* domain = nullptr;  // the ApplicationDomain a LoaderContext gave, or null
  void Trace(Tracer& tracer) const override;
};

// Files a Loader reads: the stage engine finds them beside the movie, builds what they hold
// and reports back through the LoaderInfo's events.
class LoadHost {
 public:
  virtual ~LoadHost() = default;
  // Starts loading `url` (relative to the movie) into `loader`; events follow at the frame's end.
  virtual void Load(DisplayNode* loader, LoaderInfoObject* info, const std::u16string& url) = 0;
  // Starts building `bytes` (a movie or a picture) into `loader`.
  virtual void LoadBytes(DisplayNode* loader, LoaderInfoObject* info, std::vector<std::uint8_t> bytes) = 0;
  // Takes what `loader` shows away and forgets any load under way.
  virtual void Unload(DisplayNode* loader, LoaderInfoObject* info) = 0;
};

void InstallLoaderClasses(VM& vm, ClassObject* dispatcher, ClassObject* display_object,
                          ClassObject* container);
// A LoaderInfo for a movie already loaded: the stage's own (`url` a file URL).
LoaderInfoObject* NewMovieLoaderInfo(VM& vm, const player::Movie& movie,
                                     std::shared_ptr<const std::vector<std::uint8_t>> bytes, double file_size,
                                     const std::u16string& url);
// An empty LoaderInfo, as a new Loader has.
LoaderInfoObject* NewLoaderInfo(VM& vm);
// Fills in what a LoaderInfo knows of a movie once it is read.
void DescribeMovie(VM& vm, LoaderInfoObject* info, const player::Movie& movie);
// The movie's file as scripts read it from LoaderInfo.bytes: uncompressed, with an "FWS" header.
std::shared_ptr<const std::vector<std::uint8_t>> UncompressedImage(const player::Movie& movie);
// Fills a LoaderInfo's parameters from a URL's query ("a=1&b=2").
void SetQueryParameters(VM& vm, LoaderInfoObject* info, const std::u16string& url);
// The LoaderInfo of the file a display object came from, or null.
LoaderInfoObject* LoaderInfoOf(VM& vm, DisplayNode* node);

}  // namespace gleam::avm2
