#pragma once

#include <functional>
#include <set>
#include <stdexcept>
#include <string>

namespace gleam::media {

// Raised inside the media library for data that cannot be decoded; callers turn it into
// silence or an empty video frame and a report.
class MediaError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Collects the problems met while playing a movie's sound and video (a missing codec, a
// corrupt block) and passes each distinct one to the sink once.
class ProblemReport {
 public:
  using Sink = std::function<void(const std::string&)>;
  void SetSink(Sink sink) { sink_ = std::move(sink); }
  void Report(const std::string& problem) {
    if (seen_.size() < kMaxDistinct && seen_.insert(problem).second && sink_) sink_(problem);
  }
  const std::set<std::string>& problems() const { return seen_; }

 private:
  static constexpr std::size_t kMaxDistinct = 64;
  Sink sink_;
  std::set<std::string> seen_;
};

}  // namespace gleam::media
