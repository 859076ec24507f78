// Loading a movie and the movie information labels.
#include <QApplication>
#include <QCoreApplication>
#include <QFileDialog>
#include <QMessageBox>

#include "converter/app/frame_geometry.h"
#include "converter/app/main_window.h"
#include "converter/app/widgets/standard_message.h"
#include "converter/convert/ui/sure_form.h"
#include "converter/movie/swf_parser.h"

namespace gleam::app {
namespace {

const char kPathHint[] = "Click 'Open' button to load your SWF file.";
const char kVideoFormatError[] = "       Can not be recognize the video format!";
const char kSwfFormatError[] = "       Can not be recognize the SWF format!";

void ShowPathHint(QLineEdit* path) {
  path->setPlaceholderText(QString::fromLatin1(kPathHint));
  QPalette palette = path->palette();
  palette.setColor(QPalette::PlaceholderText, QColor(192, 192, 192));
  path->setPalette(palette);
}

QString ChooseMovie(QWidget* owner) {
  QFileDialog dialog(owner, QStringLiteral("Open"));
  dialog.setFileMode(QFileDialog::ExistingFile);
  dialog.setNameFilters({QStringLiteral("Flash SWF (*.swf)"), QStringLiteral("Other Media (*)")});
  // Raised above every window so that it cannot end up behind the main window.
  dialog.setWindowFlag(Qt::WindowStaysOnTopHint);
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
  return dialog.selectedFiles().first();
}

}  // namespace

// Creates the Open button, the read-only path field, the caption and value label pairs and the
// hidden status line, then installs the file chooser as OpenDialog1.
void TForm1::BuildMovieArea() {
  OPEN_BUTTON = new TVellButton(this);
  OPEN_BUTTON->setObjectName("OPEN_BUTTON");
  OPEN_BUTTON->setPicture(ArtPixmap("button_open.png"), true);
  OPEN_BUTTON->setGeometry(388, 53, 67, 31);
  OPEN_BUTTON->setToolTip(QStringLiteral("Open"));
  connect(OPEN_BUTTON, &TVellButton::clicked, this, &TForm1::OPEN_BUTTONClick);

  path = new QLineEdit(this);
  path->setObjectName("path");
  path->setGeometry(110, 58, 265, 21);
  // With the field read-only and input methods off, the path can change only through
  // OPEN_BUTTONClick.
  path->setReadOnly(true);
  path->setFrame(false);
  path->setAttribute(Qt::WA_InputMethodEnabled, false);
  ShowPathHint(path);

  // Each label is sized to its text when it is created, so the single-space value labels start
  // narrow until SetInfo gives them real text.
  auto label = [this](const char* name, const char* text, int left, int top) {
    auto* l = new QLabel(QString::fromLatin1(text), this);
    l->setObjectName(name);
    l->move(left, top);
    l->adjustSize();
    return l;
  };
  Label4 = label("Label4", "Size:", 550, 87);
  size_info = label("size_info", " ", 578, 87);
  Label3 = label("Label3", "Aspect:", 537, 111);
  aspect_info = label("aspect_info", " ", 578, 111);
  Label2 = label("Label2", "Total Frames:", 642, 87);
  frame_info = label("frame_info", " ", 706, 87);
  Label10 = label("Label10", "Work Area:", 652, 111);
  work_info = label("work_info", " ", 706, 111);

  status_line = new QLabel(this);
  status_line->setObjectName("status_line");
  status_line->setGeometry(310, 501, 200, 22);
  status_line->hide();

  // OpenDialog1 is stored as a callable; OPEN_BUTTONClick checks that it is set and treats an
  // unset one like a cancelled dialog.
  OpenDialog1 = [this] { return ChooseMovie(this); };
}

void TForm1::pathKeyPress() {
  ShowStandardMessage(this, QMessageBox::Information, QString::fromLatin1(kPathHint));
}

// adjustSize after setText keeps the label as wide as its new text. Without it, a longer value
// would be clipped at the old width.
static void SetInfo(QLabel* label, const QString& text) {
  label->setText(text);
  label->adjustSize();
}

// The footer shows the notice elided to its width, the whole of it as the tooltip.
void TForm1::ShowStatus(const QString& notice) {
  status_line->setToolTip(notice);
  // The text is elided to the label's fixed width (200 pixels, set in BuildMovieArea).
  status_line->setText(status_line->fontMetrics().elidedText(notice, Qt::ElideRight, status_line->width()));
  // An empty notice hides the line instead of showing a blank label.
  status_line->setVisible(!notice.isEmpty());
}

// A rejected file leaves no trace of itself or of the movie before it: both players are
// emptied and the window returns to the state it starts in, so no label, button or size
// describes a movie that is no longer loaded and Convert asks for a movie.
void TForm1::ShowNoMovie() {
  // Stopping the timer first keeps Timer1Timer from copying frame numbers into SS_EDIT once the
  // movie is gone.
  Timer1->stop();
  path->clear();
  for (movie::TShockwaveFlash* player : {flash_preview, flash_capture}) {
    if (player != nullptr) player->SetMovie(QString());
  }
  if (flash_preview != nullptr) flash_preview->hide();
  ShowStatus(QString());
  player_ready = false;
  SetPlayButtonsEnabled(false);
  for (QLabel* info : {frame_info, size_info, aspect_info, work_info, total_info})
    SetInfo(info, QStringLiteral(" "));

  // All frame counters return to zero. RepaintTimeline and the timeline handlers read last_frame
  // == 0 as "no movie", so they go idle.
  movie_width = 0;
  movie_height = 0;
  last_frame = 0;
  frame_limit = 0;
  start_frame = 0;
  end_frame = 0;
  current_frame = 0;
  picture_count = 0;
  // keep_ratio is off while the size boxes are zeroed, so pic_widthChange and pic_heightChange do
  // not rescale the partner. setCurrentIndex does not emit activated, so ComboBox2Change does not
  // run. The ratio stays 0 afterwards.
  keep_ratio = false;
  pic_width->setValue(0);
  pic_height->setValue(0);
  ComboBox2->setCurrentIndex(0);
  size_ratio = 0;
  keep_ratio = true;
  CheckBox5->setText(QStringLiteral("  Constrain Proportion"));

  // While edit_guard is set, SS_EDITChange and ES_EDITChange return at once, so resetting these
  // texts does not seek the player.
  edit_guard = true;
  SS_EDIT->setText(QStringLiteral("0"));
  ES_EDIT->setText(QStringLiteral("0"));
  edit_guard = false;
  work_image->hide();
  // Both markers go back to the two ends of the strip.
  Panel1->move(kTimelineLeft, Panel1->y());
  Panel2->move(kTimelineRight, Panel2->y());
  RepaintTimeline();
}

// Open is disabled and a wait cursor is shown for the whole load. Every way out re-enables the
// button and restores the cursor.
void TForm1::OPEN_BUTTONClick() {
  setCursor(Qt::WaitCursor);
  if (flash_preview != nullptr) flash_preview->Stop();
  OPEN_BUTTON->setEnabled(false);
  // processEvents lets the disabled button and the cursor be drawn before the blocking dialog and
  // parse.
  QCoreApplication::processEvents();

  const QString chosen = OpenDialog1 ? OpenDialog1() : QString();
  // Loading goes ahead only if a path came back and both players exist. Otherwise only the button
  // and cursor are restored.
  if (!chosen.isEmpty() && flash_preview != nullptr && flash_capture != nullptr) {
    flash_preview->hide();
    flash_capture->hide();
    try {
      QCoreApplication::processEvents();
      QPalette palette = path->palette();
      palette.setColor(QPalette::Text, Qt::black);
      path->setPalette(palette);
      path->setText(chosen);

      // ReadFrameRect may throw. Any std::exception from here to the end of the try lands in the
      // catch, which reports a video-format error and resets the window.
      const movie::header_rect rect = movie::TSWFParser().ReadFrameRect(chosen.toStdString());
      // The values are widened to 64 bits before subtracting, so the difference cannot overflow.
      // The result is divided by 20 and truncated: left 0, right 11000 gives 550.
      movie_width = static_cast<std::int32_t>((static_cast<std::int64_t>(rect.right) - rect.left) / 20);
      movie_height = static_cast<std::int32_t>((static_cast<std::int64_t>(rect.bottom) - rect.top) / 20);
      // A zero or negative size falls back to Panel3's size. This also keeps size_ratio from
      // dividing by zero.
      if (movie_width < 1) movie_width = Panel3->width();
      if (movie_height < 1) movie_height = Panel3->height();
      size_ratio = static_cast<double>(movie_width) / movie_height;

      flash_preview->resize(movie_width, movie_height);
      flash_capture->resize(movie_width, movie_height);
      // The preview is scaled to fit inside Panel3, while the capture player keeps the movie's own
      // size.
      const PanelPlacement fit =
          FitIntoPanel(movie_width, movie_height, size_ratio, Panel3->width(), Panel3->height());
      flash_preview->setGeometry(fit.left, fit.top, fit.width, fit.height);

      flash_preview->show();
      flash_capture->show();
      flash_preview->SetScaleMode(0);
      flash_capture->SetScaleMode(0);
      flash_preview->setFocus();

      flash_preview->SetBGColor(QStringLiteral("0"));
      flash_capture->SetBGColor(QStringLiteral("0"));
      flash_preview->SetMovie(path->text());
      flash_capture->SetMovie(path->text());

      start_frame = 0;
      // end_frame and frame_limit hold the last frame index: a 120-frame movie gives 119.
      end_frame = static_cast<std::int64_t>(flash_preview->TotalFrames()) - 1;
      frame_limit = static_cast<std::int64_t>(flash_preview->TotalFrames()) - 1;

      pic_width->setValue(movie_width);
      pic_height->setValue(movie_height);
      // CheckBox5Click recomputes size_ratio from the new width and height when the box is
      // checked.
      CheckBox5Click();

      // Any ready state other than 4 is reported as an SWF format error and the window is reset.
      // This path restores the cursor and button itself and returns, so it skips the
      // flash_capture->show() after the try.
      if (flash_preview->ReadyState() != 4) {
        convert::ShowSureDialog(this, convert::kSureMessage, QString::fromLatin1(kSwfFormatError));
        ShowNoMovie();
        unsetCursor();
        QCoreApplication::processEvents();
        OPEN_BUTTON->setEnabled(true);
        return;
      }

      last_frame = static_cast<std::int64_t>(flash_preview->TotalFrames()) - 1;
      // A one-frame movie (last_frame 0) switches to manual sampling with 30 pictures and hides
      // the picture count. Any longer movie uses automatic sampling at one frame per picture.
      if (last_frame != 0) {
        RadioButton1->setChecked(true);
        IPS->setValue(1);
        Label6->setText(QStringLiteral("frames snatch at a picture."));
        Label6->adjustSize();
        total_info->show();
      } else {
        RadioButton3->setChecked(true);
        IPS1->setValue(30);
        total_info->hide();
      }

      SetInfo(size_info, QString::number(movie_width) + " x " + QString::number(movie_height));
      // The aspect is width divided by height: 550 x 400 gives 1.375, formatted by
      // FormatHashDotHash and followed by " : 1".
      SetInfo(aspect_info,
              QString::fromStdString(FormatHashDotHash(static_cast<double>(movie_width) / movie_height)) +
                  " : 1");
      SetInfo(frame_info, QString::number(last_frame) + " Frames.");
      SetInfo(work_info, QString::number(end_frame - start_frame) + " Frames.");
      ApplyPictureCount();

      // The guard keeps the edits' change handlers from treating these writes as typed start and
      // end frames.
      edit_guard = true;
      SS_EDIT->setText(QStringLiteral("0"));
      ES_EDIT->setText(QString::number(end_frame));
      edit_guard = false;

      work_image->show();
      current_frame = 0;
      RepaintTimeline();

      SetPlayButtonsEnabled(true);
      Panel1->move(kTimelineLeft, Panel1->y());
      Panel2->move(kTimelineRight, Panel2->y());
      // The work bar spans the whole strip, from 11 pixels right of the start marker to the end
      // marker.
      work_image->setGeometry(kTimelineLeft + 11, work_image->y(), kTimelineRight - kTimelineLeft,
                              work_image->height());
      ShowStatus(QString::fromStdString(flash_preview->player().CutShortNotice()));
      // player_ready is set last, so handlers that test it stay inactive until all the state above
      // is in place.
      player_ready = true;
    } catch (const std::exception&) {
      convert::ShowSureDialog(this, convert::kSureMessage, QString::fromLatin1(kVideoFormatError));
      ShowNoMovie();
    }
    flash_capture->show();
  }
  QCoreApplication::processEvents();
  OPEN_BUTTON->setEnabled(true);
  unsetCursor();
}

}  // namespace gleam::app
