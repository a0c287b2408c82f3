// The study window; see study_window.h.
#include "study_window.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QSettings>
#include <QShortcut>
#include <QSlider>
#include <QTabWidget>
#include <QThread>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>

#include "SEGment.h"
#include "app/i18n/language.h"
#include "coding_view.h"
#include "compare_view.h"
#include "dialogs.h"
#include "image_pane.h"
#include "setup.h"
#include "study/notices.h"
#include "study_texts.h"
#include "style.h"

namespace blocklab::app::study {
namespace {

QString tr8(const char* s) { return ui_text(kStudyContext, s); }

constexpr const char* kSettingsGroup = "study";
constexpr QSize kStartSize(1100, 720);

struct ExportKind {
  int kind;
  const char* extension;
  const char* filter;
};
constexpr ExportKind kExportKinds[] = {{StudyView::Png, "png", text::kPngFilter},
                                       {StudyView::Svg, "svg", text::kSvgFilter},
                                       {StudyView::Csv, "csv", text::kCsvFilter}};

}  // namespace

StudyWindow::StudyWindow(TForm1& form) : QWidget(&form, Qt::Window), form_(form) {
  setObjectName(QStringLiteral("studyWindow"));
  setWindowTitle(tr8(text::kTitle));
  setFont(form_font());
  setWindowIcon(window_icon());

  askExportFileName = [this](const QString& filter, const QString& suggested) {
    return QFileDialog::getSaveFileName(this, tr8(text::kExportTitle), suggested, filter);
  };
  showError = [this](const QString& text) { show_error_box(this, text); };

  follow_ = new QLabel;
  follow_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  follow_->setWordWrap(true);
  tabs_ = new QTabWidget;
  views_ = {new DifferenceView, new CoefficientView,    new BasisView,
            new CompactionView, new RateDistortionView, new MaskView,
            new LoupeView,      new CodingView,         new CompareView};
  const char* names[] = {text::kDifference, text::kCoefficients,   text::kBasis,
                         text::kCompaction, text::kRateDistortion, text::kMask,
                         text::kLoupe,      text::kCodingView,     text::kCompare};
  for (int v = 0; v < kViews; ++v) {
    tabs_->addTab(views_[v], tr8(names[v]));
    connect(views_[v], &StudyView::changed, this, [this, v] {
      dirty_[v] = true;
      if (tabs_->currentIndex() == v) refresh_current();
    });
    connect(views_[v], &StudyView::status, this, &StudyWindow::set_status);
    connect(views_[v], &StudyView::export_requested, this, &StudyWindow::export_view);
  }
  connect(view_as<MaskView>(Mask), &MaskView::reset_requested, this,
          [this] { view_as<MaskView>(Mask)->reset(form_.settings().keep); });
  // A click on a spot of the difference view's pictures or the coefficient view's input centres
  // the loupe there.
  for (const View from : {Difference, Coefficients})
    for (ImagePane* pane : views_[from]->findChildren<ImagePane*>())
      connect(pane, &ImagePane::clicked, this, [this, from](int x, int y) {
        if (x >= model_.extent().width || y >= model_.extent().height) return;
        show_view(Loupe);
        view_as<LoupeView>(Loupe)->centre_on(x, y, tabs_->tabText(from));
      });
  connect(tabs_, &QTabWidget::currentChanged, this, [this] {
    set_status(QString());
    refresh_current();
  });
  add_view_keys();
  // One line that never changes the layout: what a hover or a click says is cut to fit.
  status_ = new QLabel;
  status_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  status_->setFixedHeight(fontMetrics().height() + 4);
  status_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(follow_);
  layout->addWidget(tabs_, 1);
  layout->addWidget(status_);

  connect(&families_watcher_, &QFutureWatcherBase::finished, this, &StudyWindow::families_done);

  QSettings settings;
  settings.beginGroup(QString::fromLatin1(kSettingsGroup));
  if (!restoreGeometry(settings.value(QStringLiteral("geometry")).toByteArray()))
    resize(kStartSize);
  tabs_->setCurrentIndex(
      std::clamp(settings.value(QStringLiteral("view"), 0).toInt(), 0, kViews - 1));

  view_as<MaskView>(Mask)->reset(form_.settings().keep);
  dirty_.fill(true);
  follow_form();
}

StudyWindow::~StudyWindow() {
  if (isVisible()) save_geometry();
  families_watcher_.disconnect(this);
  families_watcher_.waitForFinished();
}

// The form's controls and commands that change what the window shows. The form's own handlers
// are bound first (by its layout), so these run after them and see their results.
void StudyWindow::follow_form() {
  connect(form_.RadioGroup1Buttons, &QButtonGroup::idToggled, this, [this](int, bool on) {
    if (on) settings_changed();
  });
  connect(form_.ComboBox1, &QComboBox::currentTextChanged, this, &StudyWindow::settings_changed);
  connect(form_.TrackBar1, &QSlider::valueChanged, this, [this](int n) {
    view_as<MaskView>(Mask)->reset(n);
    settings_changed();
  });
  connect(form_.CheckBox2, &QCheckBox::toggled, this, &StudyWindow::settings_changed);
  for (QAbstractButton* command :
       {static_cast<QAbstractButton*>(form_.Button1), static_cast<QAbstractButton*>(form_.Button5),
        static_cast<QAbstractButton*>(form_.Button2)})
    connect(command, &QAbstractButton::clicked, this, &StudyWindow::pictures_changed);
}

void StudyWindow::pictures_changed() {
  pictures_read_ = false;
  dirty_.fill(true);
  if (isVisible()) refresh_current();
}

void StudyWindow::settings_changed() {
  dirty_.fill(true);
  if (isVisible()) refresh_current();
}

// Ctrl+Page Down and Ctrl+Page Up step to the next and the previous view, round; Alt+1 to Alt+7
// go to one, as its tab's tooltip says.
void StudyWindow::add_view_keys() {
  const auto add = [this](QKeySequence keys, auto go) {
    auto* shortcut = new QShortcut(keys, this);
    connect(shortcut, &QShortcut::activated, this, go);
  };
  const auto step = [this](int by) {
    tabs_->setCurrentIndex((tabs_->currentIndex() + by + kViews) % kViews);
  };
  add(QKeySequence(Qt::CTRL | Qt::Key_PageDown), [step] { step(1); });
  add(QKeySequence(Qt::CTRL | Qt::Key_PageUp), [step] { step(-1); });
  for (int v = 0; v < kViews; ++v) {
    const QKeySequence keys(Qt::ALT | Qt::Key(Qt::Key_1 + v));
    add(keys, [this, v] { tabs_->setCurrentIndex(v); });
    tabs_->setTabToolTip(v, keys.toString(QKeySequence::NativeText));
  }
}

void StudyWindow::show_view(View v) { tabs_->setCurrentIndex(v); }

QString StudyWindow::status_text() const { return status_->text(); }
QString StudyWindow::follow_text() const { return follow_->text(); }

void StudyWindow::set_status(const QString& text) {
  status_->setText(QString(text).replace(QLatin1Char('\n'), QStringLiteral("　")));
}

// The form's settings, the picture's extent (where it is cut, how) and where its gray levels
// come from.
QString StudyWindow::heading() const {
  const FormPictures& p = model_.pictures();
  QString out = settings_text(form_) + QStringLiteral("　　");
  if (p.source == GraySource::None) return out + tr8(text::kNoPicture);
  const std::string crop = blocklab::study::crop_notice(p.extent, p.whole);
  out += crop.empty() ? QStringLiteral("%1×%2").arg(p.extent.width).arg(p.extent.height)
                      : QString::fromStdString(crop);
  return out + QStringLiteral("　") +
         tr8(p.source == GraySource::Picture ? text::kGrayFromPicture : text::kGrayFromMatrix);
}

void StudyWindow::refresh_current() {
  const int v = tabs_->currentIndex();
  try {
    if (!pictures_read_) {
      model_.set_pictures(read_pictures(form_));
      pictures_read_ = true;
    }
    model_.set_settings(read_settings(form_));
    follow_->setText(heading());
    // The families are wanted sooner or later: start them now, away from the GUI thread.
    if (!model_.families()) start_families();
    if (!dirty_[v]) return;
    dirty_[v] = false;
    views_[v]->refresh(model_);
    views_[v]->update_export_buttons();
  } catch (const std::exception& e) {
    set_status(QString::fromUtf8(e.what()));
  }
}

// One job at a time, at low priority, so the GUI thread keeps a core: a job for an older picture
// runs out, and its end starts the one for the picture shown now.
void StudyWindow::start_families() {
  if (!model_.has_blocks() || families_watcher_.isRunning()) return;
  families_generation_ = model_.picture_generation();
  families_watcher_.setFuture(QtConcurrent::run(
      [](std::shared_ptr<const picture::PictureMatrix> input, picture::Extent extent) {
        QThread::currentThread()->setPriority(QThread::LowPriority);
        return compute_families(std::move(input), extent);
      },
      model_.pictures().input, model_.extent()));
}

void StudyWindow::families_done() {
  if (families_generation_ != model_.picture_generation()) {
    if (isVisible() && !families_watcher_.isRunning()) start_families();
    return;
  }
  if (model_.families()) return;
  try {
    model_.set_families(families_watcher_.future().result());
  } catch (const std::exception& e) {
    set_status(QString::fromUtf8(e.what()));
    return;
  }
  dirty_[Compaction] = dirty_[RateDistortion] = true;
  if (isVisible()) refresh_current();
}

void StudyWindow::refresh_now(bool wait) {
  refresh_current();
  // A job for an older picture first runs out; a job that failed is not tried forever.
  for (int jobs = 0; jobs < 3 && wait && views_[tabs_->currentIndex()]->needs_families() &&
                     !model_.families() && model_.has_blocks();
       ++jobs) {
    if (!families_watcher_.isRunning()) start_families();
    families_watcher_.waitForFinished();
    families_done();
  }
  refresh_current();
}

bool StudyWindow::export_view(int kind) {
  StudyView* v = views_[tabs_->currentIndex()];
  const ExportKind* k = nullptr;
  for (const ExportKind& e : kExportKinds)
    if (e.kind == kind) k = &e;
  if (!k || !(v->exports() & kind)) return false;
  if (!v->can_export(StudyView::Export(kind))) {
    set_status(tr8(text::kNothingToExport));
    return false;
  }
  QString stem = v->file_stem();
  if (v != views_[Compaction] && v != views_[RateDistortion])
    stem += QLatin1Char('-') + kind_name(static_cast<int>(model_.settings().kind));
  QString path = askExportFileName(tr8(k->filter),
                                   stem + QLatin1Char('.') + QString::fromLatin1(k->extension));
  if (path.isEmpty()) return false;
  if (QFileInfo(path).suffix().isEmpty())
    path += QLatin1Char('.') + QString::fromLatin1(k->extension);
  bool ok = false;
  try {
    ok = kind == StudyView::Png   ? v->write_png(path)
         : kind == StudyView::Svg ? v->write_svg(path)
                                  : v->write_csv(path);
  } catch (const std::exception& e) {
    showError(QString::fromUtf8(e.what()));
    return false;
  }
  if (ok) {
    set_status(tr8(text::kExported) + path);
  } else {
    set_status(tr8(text::kExportFailed) + path);
    showError(tr8(text::kExportFailed) + path);
  }
  return ok;
}

void StudyWindow::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  refresh_current();
}

void StudyWindow::closeEvent(QCloseEvent* event) {
  save_geometry();
  QWidget::closeEvent(event);
}

void StudyWindow::save_geometry() const {
  QSettings settings;
  settings.beginGroup(QString::fromLatin1(kSettingsGroup));
  settings.setValue(QStringLiteral("geometry"), saveGeometry());
  settings.setValue(QStringLiteral("view"), tabs_->currentIndex());
}

}  // namespace blocklab::app::study
