/*
 * Gives each requested GIF frame the next movie-timed delay, clamped to the 16-bit hundredths
 * range and written as seconds.
 */
#include "converter/convert/movie_delay.h"

#include <algorithm>

#include "converter/convert/delay.h"

namespace gleam::convert {

std::string MovieDelayChoices::ani_delay_text() const {
  const std::int64_t hundredths = std::clamp<std::int64_t>(hundredths_.Add(picture_time_), 0, 65535);
  return FormatDelaySeconds(static_cast<double>(hundredths) / 100.0);
}

}  // namespace gleam::convert
