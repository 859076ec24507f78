#pragma once

#include <QPixmap>

namespace gleam::setup {

// The picture at the left of the welcome and finish pages (164 x 312).
QPixmap SidePicture();
// The small icon at the top right of the inner pages (48 x 48).
QPixmap PageIcon();
// The program's icon at size x size pixels (the page icon drawn at that size).
QPixmap ProgramIcon(int size);

}  // namespace gleam::setup
