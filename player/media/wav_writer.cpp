/*
 * Writes interleaved 16-bit stereo samples as a PCM WAV file at the mix rate. A 44-byte RIFF
 * header is built in memory with little-endian helpers, followed by the raw samples. Any write or
 * close failure deletes the file and throws MediaError.
 */
#include "player/media/wav_writer.h"

#include <cstdio>
#include <memory>

#include "player/media/media_error.h"

namespace gleam::media {
namespace {

void PutU32(std::uint8_t* at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) at[i] = static_cast<std::uint8_t>(v >> (8 * i));
}
void PutU16(std::uint8_t* at, std::uint16_t v) {
  at[0] = static_cast<std::uint8_t>(v);
  at[1] = static_cast<std::uint8_t>(v >> 8);
}

}  // namespace

void WriteWav(const std::string& path, const StereoSamples& samples) {
  // Two bytes per sample, both channels counted.
  const std::uint64_t data_bytes = static_cast<std::uint64_t>(samples.size()) * 2;
  // The RIFF size field holds 36 plus the data size, so the data must leave room for those 36
  // bytes in 32 bits.
  if (data_bytes > 0xFFFFFFFFull - 36) throw MediaError("The sound is too long for a WAV file");
  std::uint8_t header[44] = {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E', 'f', 'm', 't', ' '};
  PutU32(header + 4, static_cast<std::uint32_t>(36 + data_bytes));
  PutU32(header + 16, 16);                // fmt chunk size
  PutU16(header + 20, 1);                 // PCM
  PutU16(header + 22, 2);                 // channels
  PutU32(header + 24, kMixRate);          // sample rate
  PutU32(header + 28, kMixRate * 2 * 2);  // bytes per second
  PutU16(header + 32, 4);                 // block align
  PutU16(header + 34, 16);                // bits per sample
  header[36] = 'd', header[37] = 'a', header[38] = 't', header[39] = 'a';
  PutU32(header + 40, static_cast<std::uint32_t>(data_bytes));
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "wb"), std::fclose);
  if (!file) throw MediaError("Cannot create " + path);
  bool ok = std::fwrite(header, 1, sizeof header, file.get()) == sizeof header;
  // Samples are written little-endian, as the machine holds them.
  if (ok && !samples.empty())
    ok = std::fwrite(samples.data(), 2, samples.size(), file.get()) == samples.size();
  // The handle is released before closing, so the close result can be checked and fclose is not
  // called a second time.
  std::FILE* raw = file.release();
  if (std::fclose(raw) != 0) ok = false;
  if (!ok) {
    // A partly written file is removed before the error is thrown.
    std::remove(path.c_str());
    throw MediaError("Cannot write " + path);
  }
}

}  // namespace gleam::media
