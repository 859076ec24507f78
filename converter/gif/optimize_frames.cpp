// TGIFImage::OptimizeFrames: shrinks a finished animation before it is saved.

#include <algorithm>
#include <typeinfo>
#include <vector>

#include "converter/gif/frame_rect.h"
#include "converter/gif/frame_workers.h"
#include "converter/gif/gif_image.h"
#include "converter/gif/merge_frames.h"

namespace gleam::gif {
namespace {

constexpr const char* kOptimizing = "Optimizing...";
constexpr int kStepCount = 6;

// Counts the frames visited by all steps and reports progress after each frame changed.
class OptimizeProgress {
 public:
  OptimizeProgress(const TGIFImage& image, int frame_count)
      : image_(image), total_(kStepCount * frame_count) {}
  void Visited(bool changed) {
    ++visited_;
    if (changed)
      image_.Progress(TProgressStage::psRunning, std::min(100, visited_ * 100 / total_), kOptimizing);
  }

 private:
  const TGIFImage& image_;
  int total_;
  int visited_ = 0;
};

bool DisposalIs2Or3(const TGIFGraphicControlExtension* control) {
  return control != nullptr && (control->DisposalMethod() == 2 || control->DisposalMethod() == 3);
}

std::uint16_t DelayOf(const TGIFSubImage& frame) {
  return frame.ControlExtension() != nullptr ? frame.ControlExtension()->DelayHundredths() : 0;
}

// The time a deleted frame stood on screen goes to the frame before it, whose picture stays
// visible for that time; the sum saturates instead of wrapping round to a short delay.
void AddDelay(TGIFSubImage& frame, std::uint16_t delay) {
  if (delay == 0) return;
  TGIFGraphicControlExtension* control = frame.ControlExtension();
  if (control == nullptr)
    control = &frame.FrameExtensions().Add(std::make_unique<TGIFGraphicControlExtension>(frame));
  control->SetDelayHundredths(
      static_cast<std::uint16_t>(std::min(0xFFFF, control->DelayHundredths() + delay)));
}

void SortColorMaps(TGIFImage& image, OptimizeProgress& progress) {
  if (!image.GlobalColors().Empty()) image.GlobalColors().SortByUse();
  const TGIFImageList& frames = image.Frames();
  // A local table and the indices it sorts belong to one frame; only a transparent index
  // outside its table would report a warning, and then the frames go one after the other.
  const bool quiet = std::none_of(frames.begin(), frames.end(), [](const auto& frame) {
    return !frame->LocalColors().Empty() && frame->HasTransparency();
  });
  std::vector<char> changed(static_cast<std::size_t>(frames.Count()), 0);
  const auto sort = [&](int i) {
    TGIFColorMap& table = frames[i].LocalColors();
    changed[i] = !table.Empty() && table.SortByUse();
  };
  image.Changed();
  if (quiet) {
    ForEachFrame(frames.Count(), sort);
  } else {
    for (int i = 0; i < frames.Count(); ++i) sort(i);
  }
  for (const char frame_changed : changed) progress.Visited(frame_changed != 0);
}

void DropUnusedTransparency(TGIFImage& image, OptimizeProgress& progress) {
  for (const auto& frame : image.Frames()) {
    bool changed = false;
    if (frame->HasTransparency() && frame->ControlExtension() != nullptr &&
        !DisposesThroughTransparency(*frame)) {
      const std::uint8_t transparent = frame->ControlExtension()->TransparentIndex();
      const auto& indices = frame->Indices();
      if (std::find(indices.begin(), indices.end(), transparent) == indices.end()) {
        frame->ControlExtension()->SetTransparentColorFlag(false);
        changed = true;
      }
    }
    progress.Visited(changed);
  }
}

// Disposal to background or previous is pointless before an opaque frame that covers the
// whole area of the disposed one.
void DropRedundantDisposal(TGIFImage& image) {
  TGIFImageList& frames = image.Frames();
  for (int i = 0; i + 1 < frames.Count(); ++i) {
    TGIFGraphicControlExtension* control = frames[i].ControlExtension();
    const TGIFSubImage& next = frames[i + 1];
    if (!DisposalIs2Or3(control) || next.HasTransparency()) continue;
    const std::optional<FrameRect> common = Intersection(RectOf(frames[i]), RectOf(next));
    if (common && *common == RectOf(next)) control->SetDisposalMethod(0);
  }
}

void MergeFrames(TGIFImage& image, OptimizeProgress& progress) {
  MergeAllWithPrevious(image, [&](bool has_transparency) { progress.Visited(has_transparency); });
}

void CropFrames(TGIFImage& image, OptimizeProgress& progress) {
  TGIFImageList& frames = image.Frames();
  const int count = frames.Count();
  // Cropping changes only the frame itself, so every frame is cropped on the worker
  // threads first. Then, last frame first, a frame that became empty goes and its delay
  // (with what an emptied later frame passed on to it) is added to the frame before it.
  // A frame that shows a screen of its own stays as one transparent pixel: the first one,
  // and one after a frame that is disposed (what it shows differs from the frame before).
  std::vector<char> cropped(static_cast<std::size_t>(count), 0);
  std::vector<std::uint16_t> delay(static_cast<std::size_t>(count), 0);
  image.Changed();
  ForEachFrame(count, [&](int i) {
    TGIFSubImage& frame = frames[i];
    if (frame.Empty() || !frame.HasTransparency()) return;
    delay[i] = DelayOf(frame);
    frame.CropTransparentBorder(i == 0 || DisposalIs2Or3(frames[i - 1].ControlExtension()));
    cropped[i] = 1;
  });
  int passed_on = 0;
  for (int i = count - 1; i >= 0; --i) {
    TGIFSubImage& frame = frames[i];
    const int received = passed_on;
    passed_on = 0;
    if (!cropped[i]) {
      progress.Visited(false);
      continue;
    }
    if (frame.Empty()) {
      const std::uint16_t total =
          received == 0 ? delay[i] : static_cast<std::uint16_t>(std::min(0xFFFF, delay[i] + received));
      if (i > 0) {
        AddDelay(frames[i - 1], total);
        passed_on = total;
      }
      frames.Delete(i);
    }
    progress.Visited(true);
  }
}

bool IsPassive(const TGIFExtension& extension) {
  return typeid(extension) == typeid(TGIFCommentExtension) ||
         typeid(extension) == typeid(TGIFTextExtension) ||
         typeid(extension) == typeid(TGIFUnknownAppExtension);
}

void RemovePassiveExtensions(TGIFImage& image, OptimizeProgress& progress) {
  TGIFImageList& frames = image.Frames();
  for (int i = frames.Count() - 1; i >= 0; --i) {
    const bool single = frames.Count() == 1;
    TGIFSubImage& frame = frames[i];
    TGIFExtensionList& extensions = frame.FrameExtensions();
    const int before = extensions.Count();
    for (int e = extensions.Count() - 1; e >= 0; --e) {
      const TGIFExtension& extension = extensions[e];
      const bool loop = typeid(extension) == typeid(TGIFAppExtNSLoop);
      if (IsPassive(extension) || (loop && (i > 0 || single))) extensions.Delete(e);
    }
    const TGIFGraphicControlExtension* control = frame.ControlExtension();
    if (control != nullptr && (control->DelayHundredths() == 0 || single) &&
        !control->TransparentColorFlag() && !control->UserInputFlag() &&
        (control->DisposalMethod() <= 1 || single)) {
      extensions.Remove(control);
    }
    const bool changed = extensions.Count() != before;
    if (frame.Empty() && extensions.Empty()) frames.Delete(i);
    progress.Visited(changed);
  }
}

}  // namespace

void TGIFImage::OptimizeFrames(TFrameOptimizations options, TPaletteMethod method,
                               TDiffusionMode /*diffusion*/, int /*bits*/) {
  if (frames_.Empty()) return;
  Progress(TProgressStage::psStarting, 0, kOptimizing);
  OptimizeProgress progress(*this, frames_.Count());
  try {
    if (options & foColorMaps) SortColorMaps(*this, progress);
    if (options & foCleanup) {
      DropUnusedTransparency(*this, progress);
      DropRedundantDisposal(*this);
    }
    if (options & foMerge) MergeFrames(*this, progress);
    if (options & foCrop) CropFrames(*this, progress);
    if (options & foCleanup) RemovePassiveExtensions(*this, progress);
    // Colour reduction of finished frames is not done here; the only combination that asks
    // for it with a method it cannot honour is refused.
    if (!(options & foCleanup) && (options & foReduceColors) && method == palCustom) {
      throw GIFException(kMsgInvalidReductionMethod);
    }
  } catch (...) {
    Progress(TProgressStage::psEnding, 0, kOptimizing);
    throw;
  }
  Changed();
  Progress(TProgressStage::psEnding, 100, kOptimizing);
}

}  // namespace gleam::gif
