// Reading the form for the study window; see form_state.h.
#include "form_state.h"

#include "SEGment.h"
#include "app/i18n/language.h"
#include "graphics/picture.h"
#include "picture/gray.h"
#include "study_texts.h"
#include "style.h"

namespace blocklab::app::study {
namespace {

// True when Gray/Load drew Input_Matrix into this bitmap and nothing has replaced it since: the
// bitmap then equals a copy of itself with the matrix drawn in again.
bool drawn_from(const graphics::Bitmap& bitmap, const picture::PictureMatrix& m,
                picture::Extent e) {
  graphics::Bitmap drawn = bitmap;
  picture::draw_into(drawn, picture::view(m, e));
  for (int y = 0; y < e.height; ++y) {
    const std::uint32_t* a = bitmap.row(y);
    const std::uint32_t* b = drawn.row(y);
    for (int x = 0; x < e.width; ++x)
      if (a[x] != b[x]) return false;
  }
  return true;
}

}  // namespace

FormPictures read_pictures(const TForm1& form) {
  FormPictures out;
  const graphics::Picture& shown = form.Image1->picture();
  out.whole = {shown.width(), shown.height()};
  out.extent = picture::clip(out.whole);
  out.output = std::make_shared<const picture::PictureMatrix>(form.Output_Matrix);
  if (shown.empty() || out.extent.width == 0 || out.extent.height == 0) {
    out.input = std::make_shared<const picture::PictureMatrix>(form.Input_Matrix);
    return out;
  }
  const graphics::Bitmap* bitmap = shown.as_bitmap();
  if (bitmap && !drawn_from(*bitmap, form.Input_Matrix, out.extent)) {
    auto gray = std::make_shared<picture::PictureMatrix>(form.Input_Matrix);
    picture::gray_from(*bitmap, picture::view(*gray, out.extent));
    out.input = std::move(gray);
    out.source = GraySource::Picture;
  } else {
    // An icon or a metafile has no pixels of its own to read: Run uses Input_Matrix, so do we.
    out.input = std::make_shared<const picture::PictureMatrix>(form.Input_Matrix);
    out.source = GraySource::Matrix;
  }
  return out;
}

FormSettings read_settings(const TForm1& form) {
  const TForm1::Settings s = form.settings();
  return {s.kind.value_or(transform::Kind::Dft), s.mode, s.keep, s.plus};
}

QString settings_text(const TForm1& form) {
  const TForm1::Settings s = form.settings();
  const QString kind = s.kind ? kind_name(static_cast<int>(*s.kind)) : QStringLiteral("—");
  return QStringLiteral("%1 · %2 · N=%3 · %4")
      .arg(kind, form.ComboBox1->currentText(), QString::number(s.keep),
           ui_text(kStudyContext, s.plus ? text::kPlusOn : text::kPlusOff));
}

}  // namespace blocklab::app::study
