#include "converter/effects/frame_effect.h"

#include "converter/effects/black_white.h"
#include "converter/effects/channel_levels.h"
#include "converter/effects/frame_access.h"
#include "converter/effects/neighbourhood_filters.h"
#include "converter/effects/noise_filter.h"
#include "imaging/pixel_ops.h"

namespace gleam::effects {
namespace {

struct NamedFilter {
  std::string_view name;
  void (*filter)(imaging::Bitmap&);
};

// Tested in this order; the first match runs and no other. GrayScale, Invert and
// Brighten are the imaging library's grey conversion, negative and screen blend.
constexpr NamedFilter kFilters[] = {
    {"Black/White", BlackWhite},
    {"GrayScale", imaging::ConvertToGray},
    {"Emboss", Emboss},
    {"Invert", imaging::Negative},
    {"Blur", Blur},
    {"Sharpen", Sharpen},
    {"Noise", Noise},
    {"Brighten", imaging::ScreenBlendWithSelf},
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
