#include "converter/convert/conversion_run.h"

#include "converter/convert/convert_error.h"
#include "converter/convert/picture_count.h"
#include "converter/convert/rounding.h"
#include "converter/convert/run_messages.h"

namespace gleam::convert {

ConversionRun::ConversionRun(RunMainSettings& main, RunDialogChoices& dialog, RunSurroundings& surroundings,
                             CapturePlayer& flash_capture)
    : main_(main), dialog_(dialog), surroundings_(surroundings), flash_capture_(flash_capture) {}

bool ConversionRun::SizeGuardRefuses() {
  std::int64_t pictures = PictureCount(main_.start_frame(), main_.end_frame(), main_.IPS());
  std::int64_t pixels = RoundHalfEven(main_.pic_width() * main_.pic_height());
  std::int64_t total = 0;
  bool too_many = __builtin_mul_overflow(pixels, pictures, &total) ? (pixels > 0) == (pictures > 0)
                                                                   : total > kBestPixelLimit;
  if (!too_many || dialog_.gif_quality() != GifQuality::Best) return false;
  surroundings_.ShowSureDialog(SureMode::Message, std::string(kSizeGuardMessage), "");
  return true;
}

RunOutcome ConversionRun::RunConversion() { throw ConvertError("not implemented yet"); }

}  // namespace gleam::convert
