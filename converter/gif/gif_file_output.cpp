#include "converter/gif/gif_file_output.h"

#include "converter/gif/gif_exception.h"
#include "platform/files/output_file.h"
#include "platform/platform_error.h"

namespace gleam::gif {

void SaveGifFile(const std::filesystem::path& file_name,
                 const std::function<void(std::ostream&)>& write_gif) {
  try {
    platform::OutputFile file(file_name);
    try {
      write_gif(file.Stream());
    } catch (const GIFException&) {
      // A failed write shows as a bad stream; the file knows why it failed.
      if (!file.stream_error().empty()) throw GIFException(file.stream_error());
      throw;
    }
    file.Commit();
  } catch (const platform::PlatformError& error) {
    throw GIFException(error.what());
  }
}

}  // namespace gleam::gif
