// Renders every case of the fidelity corpus at the stage's own size and compares it with the
// reference images. Prints per case the share of pixels within 16 levels, the PSNR and
// whether the case's own checks pass. Skipped when the corpus is absent.
#include <gtest/gtest.h>

#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>

#include "player/render/movie_player.h"

namespace gleam::player {
namespace {

namespace fs = std::filesystem;

// Tags this player draws, plus tags that change nothing on screen.
const std::set<QString>& TagsInScope() {
  // A case counts as in scope only when every tag listed in its case.json appears in this set.
  static const std::set<QString> tags = {"End",
                                         "ShowFrame",
                                         "DefineShape",
                                         "DefineShape2",
                                         "DefineShape3",
                                         "DefineShape4",
                                         "PlaceObject",
                                         "PlaceObject2",
                                         "PlaceObject3",
                                         "RemoveObject",
                                         "RemoveObject2",
                                         "SetBackgroundColor",
                                         "FrameLabel",
                                         "DefineSprite",
                                         "DefineBits",
                                         "JPEGTables",
                                         "DefineBitsJPEG2",
                                         "DefineBitsJPEG3",
                                         "DefineBitsJPEG4",
                                         "DefineBitsLossless",
                                         "DefineBitsLossless2",
                                         "FileAttributes",
                                         "Metadata",
                                         "DefineSceneAndFrameLabelData",
                                         "DefineFont",
                                         "DefineFont2",
                                         "DefineFont3",
                                         "DefineFontInfo",
                                         "DefineFontInfo2",
                                         "DefineFontAlignZones",
                                         "DefineFontName",
                                         "CSMTextSettings",
                                         "DefineText",
                                         "DefineText2",
                                         "DefineEditText",
                                         "DefineMorphShape",
                                         "DefineMorphShape2",
                                         "DefineButton",
                                         "DefineButton2",
                                         "DefineButtonCxform",
                                         "DoAction"};
  return tags;
}

// The share of pixels within 16 levels below which an in-scope case counts as broken.
constexpr double kRegressionFloor = 95.0;

struct Comparison {
  double within16 = 0.0;  // share of pixels whose channels all differ by at most 16
  double psnr = 0.0;
  bool checks_pass = true;
};

// Differing sizes yield zero scores and a failed check without comparing any pixel. Only the RGB
// channels are compared, so the reference's alpha plays no part.
Comparison Compare(const QImage& rendered, const QImage& expected, const QJsonArray& checks) {
  Comparison result;
  if (rendered.size() != expected.size()) {
    result.checks_pass = false;
    return result;
  }
  const QImage a = rendered.convertToFormat(QImage::Format_RGB32);
  const QImage b = expected.convertToFormat(QImage::Format_ARGB32);
  std::vector<int> max_diff;
  max_diff.reserve(static_cast<std::size_t>(a.width()) * a.height());
  double squared = 0.0;
  std::size_t within = 0;
  for (int y = 0; y < a.height(); ++y) {
    const auto* ra = reinterpret_cast<const QRgb*>(a.constScanLine(y));
    const auto* rb = reinterpret_cast<const QRgb*>(b.constScanLine(y));
    for (int x = 0; x < a.width(); ++x) {
      const int dr = std::abs(qRed(ra[x]) - qRed(rb[x]));
      const int dg = std::abs(qGreen(ra[x]) - qGreen(rb[x]));
      const int db = std::abs(qBlue(ra[x]) - qBlue(rb[x]));
      squared += dr * dr + dg * dg + db * db;
      // A pixel's difference is its largest channel difference; within16 counts those of at most
      // 16.
      const int m = std::max({dr, dg, db});
      if (m <= 16) ++within;
      max_diff.push_back(m);
    }
  }
  const double count = static_cast<double>(max_diff.size());
  result.within16 = 100.0 * static_cast<double>(within) / count;
  const double mse = squared / (3.0 * count);
  // PSNR over all three channels; identical images give 99 in place of infinity. A mean squared
  // error of 1 gives 10 * log10(65025), about 48.1.
  result.psnr = mse == 0.0 ? 99.0 : 10.0 * std::log10(255.0 * 255.0 / mse);
  // Each check fails the comparison when more than max_outliers pixels differ by more than its
  // tolerance, and one failed check is enough.
  for (const auto& check : checks) {
    const int tolerance = check.toObject()["tolerance"].toInt();
    const int max_outliers = check.toObject()["max_outliers"].toInt();
    int outliers = 0;
    for (int m : max_diff) outliers += m > tolerance;
    if (outliers > max_outliers) result.checks_pass = false;
  }
  return result;
}

// Writes the picture and an amplified difference picture for looking at by eye.
void SaveWithDifference(const char* folder, const std::string& name, int frames, const QImage& rendered,
                        const QImage& expected) {
  // Files are named folder/name_frames, so each reference image of a case gets its own pair.
  const QString base = QString("%1/%2_%3").arg(folder).arg(QString::fromStdString(name)).arg(frames);
  rendered.save(base + ".png");
  if (rendered.size() != expected.size()) return;
  QImage difference(rendered.size(), QImage::Format_RGB32);
  const QImage e = expected.convertToFormat(QImage::Format_RGB32);
  for (int y = 0; y < rendered.height(); ++y) {
    for (int x = 0; x < rendered.width(); ++x) {
      const QRgb a = rendered.pixel(x, y), b = e.pixel(x, y);
      // Differences are multiplied by 4 and capped at 255: a difference of 10 shows as 40, and 70
      // or more as 255.
      auto d = [](int u, int v) { return std::min(255, std::abs(u - v) * 4); };
      difference.setPixel(x, y, qRgb(d(qRed(a), qRed(b)), d(qGreen(a), qGreen(b)), d(qBlue(a), qBlue(b))));
    }
  }
  difference.save(base + "_diff.png");
}

TEST(Conformance, FidelityCorpus) {
  const char* corpus = std::getenv("GLEAMCAST_CORPUS_DIR");
  const fs::path root = corpus ? fs::path(corpus) / "fidelity" : fs::path();
  // Both the variable and the fidelity folder must exist, or the whole test is skipped.
  if (!corpus || !fs::is_directory(root)) GTEST_SKIP() << "fidelity corpus not present";
  const char* dump = std::getenv("GLEAMCAST_CONFORMANCE_OUT");

  // A sorted set gives a stable order of cases across runs.
  std::set<fs::path> cases;
  for (const auto& entry : fs::directory_iterator(root))
    if (entry.is_directory()) cases.insert(entry.path());

  int images = 0, passed = 0, in_scope_images = 0, in_scope_goal = 0;
  std::printf("%-58s %5s %8s %7s %5s %s\n", "case", "frame", "<=16 %", "PSNR", "pass", "scope");
  for (const fs::path& dir : cases) {
    QFile json_file(QString::fromStdString((dir / "case.json").string()));
    // A case folder without a readable case.json is skipped silently.
    if (!json_file.open(QIODevice::ReadOnly)) continue;
    const QJsonObject info = QJsonDocument::fromJson(json_file.readAll()).object();
    // Cases whose pictures come from scripts or the mouse (an AVM2 script scrolling a text
    // field, a pointer over a button) cannot be matched by a player without either.
    const std::string case_name = dir.filename().string();
    // These two named cases are out of scope even when all their tags are.
    bool in_scope = case_name != "avm1__mouse_events_visible_enabled" &&
                    case_name != "visual__cache_as_bitmap__edittext_scroll";
    for (const auto& tag : info["tags"].toArray()) in_scope &= TagsInScope().count(tag.toString()) > 0;

    MoviePlayer player;
    // Each reference was drawn at the quality its case names.
    const auto quality = ParseStageQuality(info["quality"].toString("high").toStdString());
    // An unknown quality is reported as a failure, but the case still runs at the default quality.
    if (!quality)
      ADD_FAILURE() << case_name << ": unknown quality " << info["quality"].toString().toStdString();
    player.SetQuality(quality.value_or(kDefaultStageQuality));
    const std::string name = dir.filename().string();
    try {
      player.Load((dir / info["movie"].toString().toStdString()).string());
    } catch (const SwfError& error) {
      ADD_FAILURE() << name << ": " << error.what();
      continue;
    }
    player.Play();
    // Frames are counted from 1, and the player only moves forward, so the images must be listed
    // in non-decreasing frame order; an earlier frame would be compared against the current
    // picture.
    int shown = 1;
    for (const auto& image_value : info["images"].toArray()) {
      const QJsonObject image_info = image_value.toObject();
      const int frames = image_info["frames"].toInt();
      while (shown < frames) {
        player.Tick();
        ++shown;
      }
      const QImage expected(
          QString::fromStdString((dir / image_info["image"].toString().toStdString()).string()));
      QImage rendered(player.FrameWidth(), player.FrameHeight(), QImage::Format_RGB32);
      player.PaintImage(rendered);
      if (dump) SaveWithDifference(dump, name, frames, rendered, expected);
      const Comparison c = Compare(rendered, expected, image_info["checks"].toArray());
      ++images;
      passed += c.checks_pass;
      if (in_scope) {
        ++in_scope_images;
        // Counts in-scope images that reach the 97 % aim, separately from the softer floor checked
        // next.
        in_scope_goal += c.within16 >= 97.0;
        // Guards against regressions; the aim for every case is 97 %.
        EXPECT_GE(c.within16, kRegressionFloor) << name << " after " << frames << " frames";
      }
      std::printf("%-58s %5d %8.2f %7.2f %5s %s\n", name.substr(0, 58).c_str(), frames, c.within16, c.psnr,
                  c.checks_pass ? "yes" : "no", in_scope ? "in" : "out");
    }
  }
  // Summary of all images, passing checks, in-scope images and those at the 97 % aim.
  std::printf("images: %d, checks passed: %d; in scope: %d, at least 97%% within 16 levels: %d\n", images,
              passed, in_scope_images, in_scope_goal);
}

}  // namespace
}  // namespace gleam::player
