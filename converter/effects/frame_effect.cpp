#include "converter/effects/frame_effect.h"

#include "converter/effects/black_white.h"
#include "converter/effects/channel_levels.h"
#include "converter/effects/frame_access.h"
#include "converter/effects/neighbourhood_filters.h"
#include "converter/effects/noise_filter.h"
#include "converter/effects/pixel_filters.h"

namespace gleam::effects {
namespace {

struct NamedFilter {
  std::string_view name;
  void (*filter)(imaging::Bitmap&);
};

// Tested in this order; the first match runs and no other.
constexpr NamedFilter kFilters[] = {
    {"Black/White", BlackWhite},
    {"GrayScale", GrayScale},
    {"Emboss", Emboss},
    {"Invert", Invert},
    {"Blur", Blur},
    {"Sharpen", Sharpen},
    {"Noise", Noise},
    {"Brighten", Brighten},
    {"Red", KeepRed},
    {"Green", KeepGreen},
    {"Blue", KeepBlue},
};

}  // namespace

void ApplyFrameEffect(std::string_view name, imaging::Bitmap& frame) {
  for (const NamedFilter& entry : kFilters) {
    if (entry.name == name) {
      RequireBgr24(frame);
      entry.filter(frame);
      return;
    }
  }
}

}  // namespace gleam::effects
