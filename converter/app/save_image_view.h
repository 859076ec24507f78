#pragma once

#include <QWidget>

#include "imaging/bitmap.h"
#include "imaging/resample.h"

namespace gleam::app {

// The hidden image buffer save_image: holds the working frame of capture and conversion.
class TSaveImageView : public QWidget {
  Q_OBJECT

 public:
  explicit TSaveImageView(QWidget* parent = nullptr) : QWidget(parent) {}

  imaging::Bitmap bitmap;
  imaging::ResampleFilter zoom_filter = imaging::ResampleFilter::rfLanczos3;
};

}  // namespace gleam::app
