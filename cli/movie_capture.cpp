#include "cli/movie_capture.h"

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "cli/cli_error.h"
#include "player/media/media_summary.h"
#include "player/swf_error.h"

namespace gleam::cli {

namespace {

std::string Signature(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  char bytes[3] = {};
  if (!in.read(bytes, 3)) return "";
  return std::string(bytes, 3);
}

}  // namespace

bool MovieCapture::StartSound() {
  if (!player_.ParsedMovie() ||
      media::SummariseMedia(*player_.ParsedMovie(), player_.FrameRate()).sounds.empty())
    return false;
  sound_player_ = std::make_unique<player::MoviePlayer>();
  sound_player_->SetMediaProblemSink([](const std::string&) {});  // the capture's player reports them
  sound_player_->SetSoundEnabled(true);
  sound_player_->Load(player_.Movie());
  // The sound of a frame is made when playing shows it: frame 0 by the load, a later start
  // frame by the first tick from the frame before it.
  const int start = player_.CurrentFrame();
  if (start > 0) {
    sound_player_->GotoFrame(start - 1);
    sound_player_->TakeSound();
  }
  sound_player_->Play();
  sound_frames_ready_ = start == 0 ? 1 : 0;
  return true;
}

std::vector<std::int16_t> MovieCapture::NextSound(std::int32_t frames) {
  if (!sound_player_) return {};
  for (int i = sound_frames_ready_; i < frames; ++i) sound_player_->Tick();
  sound_frames_ready_ = 0;
  return sound_player_->TakeSound();
}

void LoadMovie(player::MoviePlayer& player, const std::string& path, bool quiet_about_cut) {
  std::error_code error;
  if (!std::filesystem::exists(path, error)) throw CliError(path + ": no such file");
  if (std::filesystem::is_directory(path, error)) throw CliError(path + ": is a folder, not a movie");
  std::ifstream probe(path, std::ios::binary);
  if (!probe) throw CliError(path + ": cannot be read");
  std::string signature = Signature(path);
  if (signature != "FWS" && signature != "CWS" && signature != "ZWS") {
    throw CliError(path + ": not an SWF movie");
  }
  try {
    player.Load(path);
  } catch (const player::SwfError& failure) {
    throw CliError(path + ": " + failure.what());
  }
  if (player.ReadyState() != 4) throw CliError(path + ": the movie could not be loaded");
  if (const std::string notice = player.CutShortNotice(); !notice.empty() && !quiet_about_cut) {
    std::fprintf(stderr, "gleamcast-cli: %s: %s\n", path.c_str(), notice.c_str());
  }
}

std::string CompressionOf(const std::string& path) {
  std::string signature = Signature(path);
  if (signature == "CWS") return "zlib";
  if (signature == "ZWS") return "lzma";
  return "none";
}

}  // namespace gleam::cli
