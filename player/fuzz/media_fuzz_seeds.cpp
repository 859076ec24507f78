// Writes the media fuzzer's seed corpus: small movies made by the test SWF writer with an
// event sound and a stream sound of each format FFmpeg can encode here, and a video stream
// of each codec it can encode, so that mutations land in the sound and video data.
#include <cstdio>
#include <string>
#include <vector>

#include "tests/support/ffmpeg_encoding.h"
#include "tests/support/swf_writer.h"
#include "tests/support/swf_writer_media.h"

using namespace gleam::test_support;

namespace {

constexpr int kFrames = 6;
constexpr double kFps = 12;

struct SoundSeed {
  const char* name;
  const char* encoder;  // FFmpeg's; nullptr for PCM written here
  SwfSoundFormat format;
  int rate;
  int adpcm_bits = 4;  // ADPCM: the bits per sample the header claims
};

std::vector<std::int16_t> Interleaved(int rate, int channels, int count) {
  const std::vector<std::int16_t> tone = Tone(440, rate, count);
  std::vector<std::int16_t> out;
  for (std::int16_t s : tone)
    for (int c = 0; c < channels; ++c) out.push_back(static_cast<std::int16_t>(s >> c));
  return out;
}

// The sound's packets; PCM is one packet of raw samples.
std::vector<Bytes> Encode(const SoundSeed& seed, int count) {
  const int channels = seed.format.stereo ? 2 : 1;
  const std::vector<std::int16_t> samples = Interleaved(seed.rate, channels, count);
  if (seed.encoder) {
    std::vector<Bytes> packets = EncodeAudio(seed.encoder, seed.rate, channels, samples);
    if (seed.format.format == 1)  // ADPCM: the first two bits of each block give its size
      for (Bytes& p : packets)
        if (!p.empty()) p[0] = static_cast<std::uint8_t>((p[0] & 0x3F) | ((seed.adpcm_bits - 2) << 6));
    return packets;
  }
  Bytes raw;
  for (std::int16_t s : samples) {
    if (seed.format.sixteen_bit) {
      raw.push_back(static_cast<std::uint8_t>(s & 0xFF));
      raw.push_back(static_cast<std::uint8_t>((s >> 8) & 0xFF));
    } else {
      raw.push_back(static_cast<std::uint8_t>((s >> 8) + 128));
    }
  }
  return {raw};
}

// One event sound started on the first frame with in and out points, loops and an
// envelope, and a stream of the same format over every frame.
void WriteSoundSeed(const std::string& folder, const SoundSeed& seed) {
  const int count = seed.rate / 4;
  const std::vector<Bytes> packets = Encode(seed, count);
  Bytes event = Concat(packets);
  if (seed.format.format == 2) event.insert(event.begin(), {0, 0});  // MP3: SeekSamples
  SwfSoundInfo info;
  info.in_point = 100;
  info.out_point = static_cast<std::uint32_t>(count * 44100 / seed.rate - 100);
  info.loops = 2;
  info.envelope = {{0, 0, 32768}, {4000, 32768, 0}};
  SwfWriter swf(32, 32, kFps);
  swf.RawTag(14, EncodeDefineSound(1, seed.format, static_cast<std::uint32_t>(count), event))
      .RawTag(15, EncodeStartSound(1, info));
  const int per_frame = static_cast<int>(seed.rate / kFps);
  swf.RawTag(18, EncodeSoundStreamHead(seed.format, static_cast<std::uint16_t>(per_frame)));
  // Packets dealt to the frames, in order; the MP3 blocks start with their sample count and
  // seek.
  const std::size_t per_block = (packets.size() + kFrames - 1) / kFrames;
  for (int f = 0; f < kFrames; ++f) {
    Bytes block;
    if (seed.format.format == 2)
      block = {static_cast<std::uint8_t>(per_frame & 0xFF), static_cast<std::uint8_t>(per_frame >> 8), 0, 0};
    if (packets.size() == 1) {
      const Bytes& raw = packets[0];
      const std::size_t from = raw.size() * static_cast<std::size_t>(f) / kFrames & ~std::size_t{3};
      const std::size_t to = raw.size() * static_cast<std::size_t>(f + 1) / kFrames & ~std::size_t{3};
      block.insert(block.end(), raw.begin() + static_cast<std::ptrdiff_t>(from),
                   raw.begin() + static_cast<std::ptrdiff_t>(to));
    } else {
      for (std::size_t p = per_block * static_cast<std::size_t>(f);
           p < packets.size() && p < per_block * static_cast<std::size_t>(f + 1); ++p)
        block.insert(block.end(), packets[p].begin(), packets[p].end());
    }
    swf.RawTag(19, block).ShowFrame();
  }
  swf.Save(folder + "/" + seed.name + ".swf");
}

// A video stream placed on the stage, its ratio stepping a frame at a time.
void WriteVideoSeed(const std::string& folder, const char* name, const char* encoder, int codec) {
  const std::vector<std::uint32_t> colours = {0xE02020, 0x20C040, 0x2040E0, 0xF0F0F0, 0x101010, 0xE0E020};
  const std::vector<Bytes> packets = EncodeVideo(encoder, 32, 24, colours, 3);
  SwfWriter swf(32, 24, kFps);
  swf.RawTag(60,
             EncodeDefineVideoStream(1, static_cast<std::uint16_t>(packets.size()), 32, 24, 1, true, codec));
  for (std::size_t f = 0; f < packets.size(); ++f) {
    swf.RawTag(61, EncodeVideoFrame(1, static_cast<std::uint16_t>(f), packets[f]));
    if (f == 0)
      swf.PlaceObject2(SwfPlace::New(1, 1).Ratio(0));
    else
      swf.PlaceObject2(SwfPlace::Modify(1).Ratio(static_cast<std::uint16_t>(f)));
    swf.ShowFrame();
  }
  swf.Save(folder + "/" + name + ".swf");
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: media_fuzz_seeds <folder>\n");
    return 2;
  }
  const std::string folder = argv[1];
  const std::vector<SoundSeed> sounds = {
      {"pcm_native_16_stereo", nullptr, {0, 2, true, true}, 22050},
      {"pcm_little_16", nullptr, {3, 1, true, false}, 11025},
      {"pcm_little_8", nullptr, {3, 0, false, false}, 5512},
      {"adpcm_2", "adpcm_swf", {1, 1, true, false}, 11025, 2},
      {"adpcm_3", "adpcm_swf", {1, 1, true, false}, 11025, 3},
      {"adpcm_4_stereo", "adpcm_swf", {1, 2, true, true}, 22050, 4},
      {"adpcm_5", "adpcm_swf", {1, 3, true, false}, 44100, 5},
      {"mp3", "libmp3lame", {2, 2, true, false}, 22050},
      {"mp3_stereo", "libmp3lame", {2, 3, true, true}, 44100},
      {"nellymoser", "nellymoser", {6, 1, true, false}, 11025},
      {"nellymoser_8k", "nellymoser", {5, 0, true, false}, 8000},
      {"nellymoser_16k", "nellymoser", {4, 0, true, false}, 16000},
      {"speex", "libspeex", {11, 0, true, false}, 16000},
  };
  for (const SoundSeed& seed : sounds)
    if (!seed.encoder || HasEncoder(seed.encoder)) WriteSoundSeed(folder, seed);
  if (HasEncoder("flv")) WriteVideoSeed(folder, "video_h263", "flv", 2);
  if (HasEncoder("flashsv")) WriteVideoSeed(folder, "video_screen", "flashsv", 3);
  return 0;
}
