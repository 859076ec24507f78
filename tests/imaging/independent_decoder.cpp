/*
 * Decodes pictures with tools independent of this library, Pillow through a Python interpreter and
 * ImageMagick's convert, by running them through the shell and capturing their standard output.
 * ReadWithPillow writes the embedded probe script beside the picture and runs it with the
 * interpreter PillowPython finds once and caches. It then parses the key=value lines into facts
 * and hex-decoded pixel bytes. RgbBytes lays out our own pictures in the same top-down R,G,B
 * order, so the two can be compared byte for byte.
 */
#include "tests/imaging/independent_decoder.h"

#include <cstdio>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace gleam::imaging::testing {
namespace {

// Prints key=value lines; pixel bytes in hex.
constexpr const char* kProbe = R"PY(
import sys
from PIL import Image
im = Image.open(sys.argv[1])
im.load()
print("format=" + str(im.format))
print("mode=" + im.mode)
print("size=%d %d" % im.size)
print("compression=" + str(im.info.get("compression", "")))
print("frames=%d" % getattr(im, "n_frames", 1))
if im.mode == "P":
    print("palette_entries=%d" % (len(im.getpalette()) // 3))
if im.format == "TIFF":
    print("bits=" + ",".join(str(b) for b in im.tag_v2.get(258, ())))
    print("samples=%d" % im.tag_v2.get(277, 1))
    print("photometric=%d" % im.tag_v2.get(262, -1))
    tables = im.tag_v2.get(347)
    if tables:
        at = bytes(tables).find(b"\xff\xdb")
        print("quant0=%d" % bytes(tables)[at + 5])
if im.format == "ICO":
    print("bits=%d" % im.ico.entry[0]["bpp"])
    print("entries=%d" % len(im.ico.entry))
if im.format == "JPEG":
    exif = im.getexif()
    print("make=" + str(exif.get(271, "")))
    print("model=" + str(exif.get(272, "")))
    print("software=" + str(exif.get(305, "")))
    print("quant0=%d" % im.quantization[0][0])
    print("quant_sum=%d" % sum(im.quantization[0]))
if im.format == "JPEG2000":
    print("codec=" + getattr(im, "codec", ""))
rgb = im.convert("RGBA" if im.mode in ("RGBA", "LA", "PA") or "transparency" in im.info else "RGB")
print("rgb=" + rgb.convert("RGB").tobytes().hex())
if rgb.mode == "RGBA":
    print("alpha=" + rgb.getchannel("A").tobytes().hex())
)PY";

// Turns each pair of hex digits into one byte, for example "ff00" into 255 and 0. An odd trailing
// digit is ignored, and a pair that is not hex makes std::stoi throw.
std::vector<std::uint8_t> FromHex(const std::string& hex) {
  std::vector<std::uint8_t> bytes(hex.size() / 2);
  for (std::size_t i = 0; i < bytes.size(); ++i)
    bytes[i] = static_cast<std::uint8_t>(std::stoi(hex.substr(2 * i, 2), nullptr, 16));
  return bytes;
}

// Reads the command's whole standard output in 64 KiB chunks until end of file, appending with
// explicit lengths so zero bytes in binary output survive. The status from pclose is the command's
// wait status, zero only on success. Only a failure to start the pipe throws here.
std::string Capture(const std::string& command, int& status) {
  FILE* pipe = ::popen(command.c_str(), "r");
  if (!pipe) throw std::runtime_error("cannot run " + command);
  std::string output;
  char buffer[65536];
  std::size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, n);
  status = ::pclose(pipe);
  return output;
}

}  // namespace

int RunCommand(const std::string& command) {
  return std::system(command.c_str());
}

// The shell's command -v succeeds only when the name resolves to something runnable; its output is
// discarded.
bool HaveCommand(const std::string& name) {
  return RunCommand("command -v " + name + " >/dev/null 2>&1") == 0;
}

std::string PillowPython() {
  // Runs once, on the first call. The fixed interpreter path is tried before the one found on the
  // search path, and the first that can import PIL is kept; an empty result tells callers to skip.
  static const std::string found = [] {
    for (const char* candidate : {"/usr/bin/python3", "python3"}) {
      if (RunCommand(std::string(candidate) + " -c 'import PIL' >/dev/null 2>&1") == 0)
        return std::string(candidate);
    }
    return std::string();
  }();
  return found;
}

PillowView ReadWithPillow(const std::string& path) {
  const std::string script = path + ".probe.py";
  std::ofstream(script) << kProbe;
  int status = 0;
  // Standard error is merged into the output, so a failure message carries Python's own error
  // text.
  const std::string output = Capture(PillowPython() + " '" + script + "' '" + path + "' 2>&1", status);
  // The probe script is removed before the status is checked, so it is gone whether or not Pillow
  // succeeded.
  std::remove(script.c_str());
  if (status != 0) throw std::runtime_error("Pillow cannot open " + path + ": " + output);
  PillowView view;
  std::istringstream lines(output);
  std::string line;
  while (std::getline(lines, line)) {
    const std::size_t eq = line.find('=');
    if (eq == std::string::npos) continue;
    // Splitting at the first '=' keeps any later '=' inside the value; a repeated key overwrites
    // the earlier value.
    const std::string key = line.substr(0, eq), value = line.substr(eq + 1);
    if (key == "rgb") {
      view.rgb = FromHex(value);
    } else if (key == "alpha") {
      view.alpha = FromHex(value);
    } else {
      view.facts[key] = value;
    }
  }
  return view;
}

std::vector<std::uint8_t> ReadRgbWithImageMagick(const std::string& path) {
  int status = 0;
  // rgb:- makes convert write raw 8-bit R,G,B bytes to standard output with no header, so the
  // captured output is the pixel data itself.
  const std::string output = Capture("convert '" + path + "' -depth 8 rgb:- 2>/dev/null", status);
  if (status != 0) throw std::runtime_error("ImageMagick cannot open " + path);
  return {output.begin(), output.end()};
}

std::vector<std::uint8_t> RgbBytes(const Bitmap& picture) {
  std::vector<std::uint8_t> bytes;
  // The byte count is computed in std::size_t, so a large picture does not overflow int.
  bytes.reserve(static_cast<std::size_t>(picture.width()) * picture.height() * 3);
  for (int y = 0; y < picture.height(); ++y) {
    for (int x = 0; x < picture.width(); ++x) {
      const Rgb c = picture.pixel(x, y);
      bytes.insert(bytes.end(), {c.r, c.g, c.b});
    }
  }
  return bytes;
}

}  // namespace gleam::imaging::testing
