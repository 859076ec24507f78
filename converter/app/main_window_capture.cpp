// Single-frame capture: the preview's frame rendered again at the output size and saved.
#include <QCoreApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>

#include "converter/app/main_window.h"
#include "converter/app/widgets/standard_message.h"
#include "converter/convert/rounding.h"
#include "converter/convert/ui/sure_form.h"
#include "imaging/file_parameters.h"
#include "imaging/image_file.h"
#include "imaging/resample.h"

namespace gleam::app {
namespace {

// File names longer than 40 characters are cut in the overwrite question and shown in full as the
// question label's tooltip.
constexpr int kShownNameLimit = 40;

// The image pack's save dialog filter, in its order; TIFF is selected at opening.
const char* const kSaveFilters[] = {
    "JPEG Bitmap (JPG) (*.jpg)",
    "CompuServe Bitmap (GIF) (*.gif)",
    "TIFF Bitmap (TIF) (*.tif)",
    "PaintBrush (PCX) (*.pcx)",
    "Portable Network Graphics (PNG) (*.png)",
    "Windows Bitmap (BMP) (*.bmp)",
    "OS/2 Bitmap (BMP) (*.bmp)",
    "Targa Bitmap (TGA) (*.tga)",
    "Portable PixMap (PXM) (*.pxm)",
    "Portable PixMap (PPM) (*.ppm)",
    "Portable GreyMap (PGM) (*.pgm)",
    "Portable Bitmap (PBM) (*.pbm)",
    "JPEG2000 (JP2) (*.jp2)",
    "JPEG2000 Code Stream (J2K) (*.j2k)",
    "Multipage PCX (DCX) (*.dcx)",
};
// Index of the TIFF entry in kSaveFilters; it must move with any reordering of that list.
constexpr int kTiffFilter = 2;

}  // namespace

QString ChooseCaptureFile(QWidget* owner) {
  QFileDialog dialog(owner, QStringLiteral("Save"));
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  QStringList filters;
  for (const char* f : kSaveFilters) filters << QString::fromLatin1(f);
  dialog.setNameFilters(filters);
  dialog.selectNameFilter(filters[kTiffFilter]);
  dialog.setDefaultSuffix(QStringLiteral("tif"));
  // The overwrite question is the converter's own.
  dialog.setOption(QFileDialog::DontConfirmOverwrite);
  // Each chosen filter sets the default suffix from its last "*." pattern without the closing
  // parenthesis: "JPEG Bitmap (JPG) (*.jpg)" gives "jpg".
  QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog, [&dialog](const QString& filter) {
    const qsizetype star = filter.lastIndexOf(QStringLiteral("*."));
    if (star >= 0) dialog.setDefaultSuffix(filter.mid(star + 2, filter.size() - star - 3));
  });
  // A cancelled dialog, or one with no selected file, gives an empty name, which CAP_BUTTONClick
  // treats as no save.
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
  return dialog.selectedFiles().first();
}

QString TForm1::OverwriteQuestion(const QString& file_name, bool* shortened) {
  QString shown = QFileInfo(file_name).fileName();
  const bool too_long = shown.size() > kShownNameLimit;
  // Only the file name part is shown: a 45-character name becomes its first 40 characters plus
  // "...", and *shortened is set.
  if (too_long) shown = shown.left(kShownNameLimit) + QStringLiteral("...");
  if (shortened != nullptr) *shortened = too_long;
  return shown + QChar('\r') + QStringLiteral("already exist,overwrite currently file?");
}

void TForm1::CAP_BUTTONClick() {
  if (flash_preview == nullptr || flash_capture == nullptr) return;
  flash_capture->show();
  // The capture player is shown and sized to the output size rounded half to even, then placed on
  // the preview's current frame so it renders the same picture.
  flash_capture->Zoom(0);
  const int width = convert::RoundHalfEven32(pic_width->value());
  const int height = convert::RoundHalfEven32(pic_height->value());
  flash_capture->resize(width, height);
  flash_capture->GotoFrame(flash_preview->CurrentFrame());
  flash_capture->setFocus();
  try {
    // A size below 1 x 1 is thrown as an ImagingError, so it ends in the same error message as a
    // failed paint or write.
    if (width < 1 || height < 1)
      throw imaging::ImagingError("The output size must be at least 1 x 1 pixels.");
    // The bitmap takes the player's actual size; Resample then brings it to the requested width
    // and height with the filter chosen in ComboBox1.
    imaging::Bitmap bitmap(flash_capture->width(), flash_capture->height(), imaging::PixelFormat::Bgr24);
    flash_capture->SetQuality(render_quality);
    flash_capture->PaintTo(bitmap);
    save_image->bitmap = std::move(bitmap);
    flash_capture->hide();
    save_image->bitmap = imaging::Resample(save_image->bitmap, width, height,
                                           imaging::FilterForInterpolationIndex(ComboBox1->currentIndex()));

    // Pending events are processed before the modal save dialog opens.
    QCoreApplication::processEvents();
    const QString file = SaveDialog1 ? SaveDialog1() : QString();
    if (!file.isEmpty()) {
      if (QFileInfo::exists(file)) {
        bool shortened = false;
        const QString question = OverwriteQuestion(file, &shortened);
        // sure_Form is created here if nothing else has created it; its tooltip holds the full
        // name only while the question is shown.
        if (convert::sure_Form == nullptr) convert::sure_Form = new convert::Tsure_Form();
        convert::sure_Form->Label1->setToolTip(shortened ? QFileInfo(file).fileName() : QString());
        convert::ShowSureDialog(this, convert::kSureQuestion, question);
        convert::sure_Form->Label1->setToolTip(QString());
        QCoreApplication::processEvents();
        // A cancel leaves the capture unsaved and returns before the final event processing.
        if (convert::sure_cancelled) return;
      }
      imaging::WriteImageFile(file.toStdString(), save_image->bitmap, imaging::FileParameters{});
    }
  } catch (const std::exception& error) {
    // The throw may come before the player was hidden, so it is hidden here as well.
    flash_capture->hide();
    // What the window's standard error report would show: the failure, never a silent loss.
    ShowStandardMessage(this, QMessageBox::Critical, QString::fromStdString(error.what()));
  }
  QCoreApplication::processEvents();
}

}  // namespace gleam::app
