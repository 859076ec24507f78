#include "converter/convert/still_output.h"

namespace gleam::convert {

FileParameters& ProgramFileParameters() {
  static FileParameters parameters;
  return parameters;
}

void WriteStillPicture(const std::string&, int, const StillSettings&, imaging::Bitmap&, FileParameters&) {
  throw std::logic_error("WriteStillPicture: not implemented yet");
}

}  // namespace gleam::convert
