// Writes the seed inputs of the picture, header and settings fuzzers into the folder given:
// small pictures made by our own writers, a movie header and settings files.
#include <cstdio>
#include <fstream>
#include <string>

#include "imaging/bitmap.h"
#include "imaging/file_parameters.h"
#include "imaging/image_file.h"
#include "tests/support/swf_writer.h"

using namespace gleam;

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: fuzz_seeds <folder>\n");
    return 2;
  }
  const std::string folder = argv[1];
  imaging::Bitmap picture(13, 7);
  for (int y = 0; y < picture.height(); ++y) {
    for (std::size_t x = 0; x < picture.stride(); ++x)
      picture.row(y)[x] = static_cast<std::uint8_t>(x * 19 + y * 37);
  }
  const imaging::FileParameters parameters;
  for (const char* name : {"seed.png", "seed.jpg", "seed.bmp", "seed.gif"}) {
    imaging::WriteImageFile(folder + "/" + name, picture, parameters);
  }
  test_support::SwfWriter movie(120, 90);
  movie.ShowFrame();
  movie.Save(folder + "/seed.swf", test_support::SwfCompression::kZlib);
  movie.Save(folder + "/seed-plain.swf");
  std::ofstream(folder + "/seed.ini")
      << "[Setup]\r\nOutputDir=/home/a b\r\nOutputOption=1\r\n; note\r\n[Other]\r\nK = v\r\n";
  std::ofstream(folder + "/seed.store")
      << "[SOFTWARE\\Key]\n\"Name\"=\"value \\\"q\\\"\\nline\"\n[SOFTWARE\\Key\\Sub]\n\"A\"=\"b\"\n";
  return 0;
}
