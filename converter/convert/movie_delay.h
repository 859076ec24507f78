#pragma once

#include <string>

#include "converter/animation/frame_time.h"
#include "converter/convert/run_interfaces.h"

namespace gleam::convert {

// The GIF pane's frame choices with the delay following the movie: each frame asked for gets
// the next picture's delay in hundredths, the rounding error carried so that the total time
// is kept (1/24 s gives 0.04, 0.04, 0.05, ...). The GIF assembly reads the delay once per
// frame, in order. The typed delay is left as it is; the cycle choice is the dialog's.
class MovieDelayChoices : public GifFrameChoices {
 public:
  MovieDelayChoices(GifFrameChoices& dialog, animation::Seconds picture_time)
      : dialog_(dialog), picture_time_(picture_time) {}

  std::string ani_delay_text() const override;
  void set_ani_delay_text(const std::string&) override {}
  bool cycle() const override { return dialog_.cycle(); }

 private:
  GifFrameChoices& dialog_;
  animation::Seconds picture_time_;
  mutable animation::ElapsedTime hundredths_{100};
};

}  // namespace gleam::convert
