#pragma once

#include <QWidget>

#include "imaging/bitmap.h"

namespace gleam::app {

// Resampling filters of the image view: "Smooth", "Sharpen", "Sawtooth".
enum class ResampleFilter { BSpline = 0, Lanczos3 = 1, None = 2 };

// The hidden image buffer save_image: holds the working frame of capture and conversion.
class TSaveImageView : public QWidget {
  Q_OBJECT

 public:
  explicit TSaveImageView(QWidget* parent = nullptr) : QWidget(parent) {}

  imaging::Bitmap bitmap;
  ResampleFilter zoom_filter = ResampleFilter::Lanczos3;
};

}  // namespace gleam::app
