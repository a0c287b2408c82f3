// The study window; see study_window.h.
#include "study_window.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QScreen>
#include <QScrollArea>
#include <QSettings>
#include <QShortcut>
#include <QSlider>
#include <QSpinBox>
#include <QTabWidget>
#include <QThread>
#include <QToolButton>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>

#include "SEGment.h"
#include "app/i18n/language.h"
#include "coding_view.h"
#include "compare_view.h"
#include "dialogs.h"
#include "image_pane.h"
#include "placement.h"
#include "presentation.h"
#include "setup.h"
#include "study/notices.h"
#include "study_texts.h"
#include "style.h"

namespace blocklab::app::study {
namespace {

QString tr8(const char* s) { return ui_text(kStudyContext, s); }

constexpr QSize kStartSize(1100, 720);
constexpr const char* kFigureFolderKey = "figureFolder";
const QKeySequence kFigureSetKeys(Qt::CTRL | Qt::SHIFT | Qt::Key_S);
const QKeySequence kNextViewKeys(Qt::CTRL | Qt::Key_PageDown);
const QKeySequence kPreviousViewKeys(Qt::CTRL | Qt::Key_PageUp);
// The key of the view at a tab's place (0 the first): Alt and its place from 1.
QKeySequence view_keys(int v) { return QKeySequence(Qt::ALT | Qt::Key(Qt::Key_1 + v)); }

struct ExportKind {
  int kind;
  const char* extension;
  const char* filter;
};
constexpr ExportKind kExportKinds[] = {{StudyView::Png, "png", text::kPngFilter},
                                       {StudyView::Svg, "svg", text::kSvgFilter},
                                       {StudyView::Csv, "csv", text::kCsvFilter}};

// The space a window's frame adds around its client area; none before a window manager reports it.
QMargins frame_margins(const QWidget& window) {
  const QRect frame = window.frameGeometry(), client = window.geometry();
  return {client.left() - frame.left(), client.top() - frame.top(), frame.right() - client.right(),
          frame.bottom() - client.bottom()};
}

// What the window remembers between starts: a key in its settings group, how to read the state
// as a setting, and how to set it back. A stored value it does not know changes nothing.
struct Remembered {
  QString key;
  std::function<QVariant()> read;
  std::function<void(const QVariant&)> restore;
};

// A whole number, set back only when `set` takes it.
Remembered whole_number(const char* key, std::function<int()> get, std::function<void(int)> set) {
  return {QString::fromLatin1(key), [get] { return QVariant(get()); },
          [set](const QVariant& stored) {
            bool ok = false;
            const int n = stored.toString().toInt(&ok);
            if (ok) set(n);
          }};
}

Remembered index_of(const char* key, QComboBox* box) {
  return whole_number(
      key, [box] { return box->currentIndex(); },
      [box](int i) {
        if (i >= 0 && i < box->count()) box->setCurrentIndex(i);
      });
}

// A choice kept by its item's data (a gain, a per cent), not its place in the list.
Remembered data_of(const char* key, QComboBox* box) {
  return whole_number(
      key, [box] { return box->currentData().toInt(); },
      [box](int n) {
        if (const int i = box->findData(n); i >= 0) box->setCurrentIndex(i);
      });
}

Remembered value_of(const char* key, QSpinBox* box) {
  return whole_number(
      key, [box] { return box->value(); },
      [box](int n) {
        if (n >= box->minimum() && n <= box->maximum()) box->setValue(n);
      });
}

// A choice kept by a name of its own (the method's key in the data files).
Remembered name_of(const char* key, QComboBox* box, const QStringList& names) {
  return {QString::fromLatin1(key),
          [box, names] { return QVariant(names.value(box->currentIndex())); },
          [box, names](const QVariant& stored) {
            if (const qsizetype i = names.indexOf(stored.toString()); i >= 0 && i < box->count())
              box->setCurrentIndex(int(i));
          }};
}

Remembered checked(const char* key, QAbstractButton* box) {
  return {QString::fromLatin1(key), [box] { return QVariant(box->isChecked()); },
          [box](const QVariant& stored) {
            const QString text = stored.toString();
            if (text == QLatin1String("true") || text == QLatin1String("false"))
              box->setChecked(text == QLatin1String("true"));
          }};
}

QStringList method_names() {
  QStringList names;
  for (core::Method m : core::kMethods) {
    const std::string_view key = core::method_key(m);
    names << QString::fromUtf8(key.data(), qsizetype(key.size()));
  }
  return names;
}

std::vector<Remembered> remembered(StudyWindow& w) {
  QTabWidget* tabs = w.tabs();
  auto* difference = w.view_as<DifferenceView>(StudyWindow::Difference);
  auto* rd = w.view_as<RateDistortionView>(StudyWindow::RateDistortion);
  MaskView* mask = w.view_as<MaskView>(StudyWindow::Mask);
  return {
      whole_number(
          "view", [tabs] { return tabs->currentIndex(); },
          [tabs](int v) {
            if (v >= 0 && v < tabs->count()) tabs->setCurrentIndex(v);
          }),
      name_of("method", rd->method_box(), method_names()),
      checked("jpeg", rd->jpeg_box()),
      {QStringLiteral("mask"), [mask] { return QVariant(mask->mask_text()); },
       [mask](const QVariant& stored) { mask->set_mask_text(stored.toString()); }},
      index_of("difference/style", difference->style_box()),
      data_of("difference/gain", difference->gain_box()),
      index_of("difference/heatScale", difference->scale_box()),
      index_of("compaction/measure",
               w.view_as<CompactionView>(StudyWindow::Compaction)->measure_box()),
      value_of("loupe/zoom", w.view_as<LoupeView>(StudyWindow::Loupe)->zoom_box()),
      data_of(kPresentationKey, w.presentation_box()),
  };
}

// A view that needs more room than the window has scrolls inside its tab instead of growing the
// window past the screen (at a presentation size, on a small screen).
QScrollArea* scrolled(QWidget* view) {
  auto* area = new QScrollArea;
  area->setWidget(view);
  area->setWidgetResizable(true);
  area->setFrameShape(QFrame::NoFrame);
  return area;
}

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
  askFigureFolder = [this](const QString& last) {
    return QFileDialog::getExistingDirectory(this, tr8(text::kFigureSetTitle), last);
  };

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
    tabs_->addTab(scrolled(views_[v]), tr8(names[v]));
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
  auto* bottom = new QHBoxLayout;
  bottom->addWidget(status_, 1);
  bottom->addWidget(session_controls());
  layout->addLayout(bottom);

  connect(&families_watcher_, &QFutureWatcherBase::finished, this, &StudyWindow::families_done);

  QSettings settings;
  settings.beginGroup(QString::fromLatin1(kSettingsGroup));
  if (!restoreGeometry(settings.value(QStringLiteral("geometry")).toByteArray())) {
    resize(kStartSize);
    needs_placing_ = true;
  }
  view_as<MaskView>(Mask)->reset(form_.settings().keep);
  restore_session();
  dirty_.fill(true);
  follow_form();
}

StudyWindow::~StudyWindow() {
  if (isVisible()) save_session();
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
  add(kNextViewKeys, [step] { step(1); });
  add(kPreviousViewKeys, [step] { step(-1); });
  for (int v = 0; v < kViews; ++v) {
    const QKeySequence keys = view_keys(v);
    add(keys, [this, v] { tabs_->setCurrentIndex(v); });
    tabs_->setTabToolTip(v, keys.toString(QKeySequence::NativeText));
  }
}

// Beside the status line: the presentation size, and 儲存整套圖 with its key.
QWidget* StudyWindow::session_controls() {
  auto* controls = new QWidget;
  auto* row = new QHBoxLayout(controls);
  row->setContentsMargins(0, 0, 0, 0);
  presentation_ = new QComboBox;
  for (int percent : kPresentationPercents)
    presentation_->addItem(QStringLiteral("%1 %").arg(percent), percent);
  presentation_->setToolTip(tr8(text::kPresentationTip));
  connect(presentation_, &QComboBox::currentIndexChanged, this, [this] {
    QSettings settings;
    settings.beginGroup(QString::fromLatin1(kSettingsGroup));
    settings.setValue(QString::fromLatin1(kPresentationKey), presentation_->currentData());
    set_status(tr8(text::kPresentationChosen).arg(presentation_->currentData().toInt()));
  });
  auto* label = new QLabel(tr8(text::kPresentationSize));
  label->setBuddy(presentation_);
  label->setToolTip(presentation_->toolTip());
  figure_set_ = new QToolButton;
  figure_set_->setText(tr8(text::kFigureSet));
  figure_set_->setToolTip(
      tr8(text::kFigureSetTip).arg(kFigureSetKeys.toString(QKeySequence::NativeText)));
  connect(figure_set_, &QToolButton::clicked, this, [this] { save_figure_set(); });
  auto* shortcut = new QShortcut(kFigureSetKeys, this);
  connect(shortcut, &QShortcut::activated, this, [this] { save_figure_set(); });
  row->addWidget(label);
  row->addWidget(presentation_);
  row->addWidget(figure_set_);
  return controls;
}

void StudyWindow::restore_session() {
  QSettings settings;
  settings.beginGroup(QString::fromLatin1(kSettingsGroup));
  // The views recompute when they are shown, not once per setting; a restored size is no choice
  // made now.
  for (StudyView* v : views_) v->blockSignals(true);
  const QSignalBlocker quiet(presentation_);
  for (const Remembered& r : remembered(*this))
    if (settings.contains(r.key)) r.restore(settings.value(r.key));
  for (StudyView* v : views_) v->blockSignals(false);
}

void StudyWindow::save_session() {
  QSettings settings;
  settings.beginGroup(QString::fromLatin1(kSettingsGroup));
  settings.setValue(QStringLiteral("geometry"), saveGeometry());
  for (const Remembered& r : remembered(*this)) settings.setValue(r.key, r.read());
}

// On the form's screen, clear of the form where there is room: a window with no remembered
// frame always; a remembered one when, brought whole onto its screen, it covers the form where
// the placement would not. The frame is the form's until the window manager has framed this
// window.
void StudyWindow::place_beside_form() {
  const bool placing = std::exchange(needs_placing_, false);
  QScreen* screen = form_.screen();
  if (!form_.isVisible() || !screen) return;
  QMargins margins = frame_margins(*this);
  if (margins.isNull()) margins = frame_margins(form_);
  QRect frame = geometry().marginsAdded(margins);
  const QRect form = form_.frameGeometry();
  const QSize minimum = minimumSizeHint().expandedTo(minimumSize()).grownBy(margins);
  if (!placing) {
    const QScreen* home = QGuiApplication::screenAt(frame.center());
    frame = onto(frame, (home ? home : screen)->availableGeometry());
    QList<QRect> screens;
    for (const QScreen* s : QGuiApplication::screens()) screens << s->availableGeometry();
    if (may_stay(frame, form, screen->availableGeometry(), screens, minimum)) {
      setGeometry(frame.marginsRemoved(margins));
      return;
    }
  }
  setGeometry(place_beside(form, screen->availableGeometry(), frame.size(), minimum)
                  .marginsRemoved(margins));
}

QString StudyWindow::key_help() {
  const auto line = [](const QString& keys, const char* what) {
    return QStringLiteral("  %1  %2").arg(keys, -16).arg(ui_text(kKeysContext, what));
  };
  const auto portable = [](const QKeySequence& k) {
    return k.toString(QKeySequence::PortableText);
  };
  return QStringList{ui_text(kKeysContext, text::kKeysHeading),
                     line(portable(view_keys(0)) + QStringLiteral("..") +
                              portable(view_keys(kViews - 1)).section(QLatin1Char('+'), -1),
                          text::kKeysView),
                     line(portable(kNextViewKeys), text::kKeysNextView),
                     line(portable(kPreviousViewKeys), text::kKeysPreviousView),
                     line(portable(kFigureSetKeys), text::kKeysFigureSet)}
      .join(QLatin1Char('\n'));
}

void StudyWindow::show_view(View v) { tabs_->setCurrentIndex(v); }

QString StudyWindow::status_text() const { return status_->text(); }
QString StudyWindow::follow_text() const { return follow_->text(); }

void StudyWindow::set_status(const QString& text) {
  status_->setText(QString(text).replace(QLatin1Char('\n'), tr8(text::kPartGap)));
}

// The form's settings, the picture's extent (where it is cut, how) and where its gray levels
// come from.
QString StudyWindow::heading() const {
  const FormPictures& p = model_.pictures();
  QString out = settings_text(form_) + tr8(text::kPartGap).repeated(2);
  if (p.source == GraySource::None) return out + tr8(text::kNoPicture);
  const std::string crop = blocklab::study::crop_notice(p.extent, p.whole);
  out += crop.empty() ? QStringLiteral("%1×%2").arg(p.extent.width).arg(p.extent.height)
                      : QString::fromStdString(crop);
  return out + tr8(text::kPartGap) +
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
  for (int v = 0; v < kViews; ++v)
    if (views_[v]->needs_families()) dirty_[v] = true;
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

// The suggested file name: the view's stem, with the transform it shows unless it draws all five,
// and the kind's extension.
QString StudyWindow::export_name(int view, int kind) const {
  QString stem = views_[view]->file_stem();
  if (const std::optional<core::Kind> shown = views_[view]->shown_kind(model_))
    stem += QLatin1Char('-') + kind_name(static_cast<int>(*shown));
  for (const ExportKind& k : kExportKinds)
    if (k.kind == kind) stem += QLatin1Char('.') + QString::fromLatin1(k.extension);
  return stem;
}

// Writes one export; "" when it was written, else what went wrong.
QString StudyWindow::write_export(int view, int kind, const QString& path) const {
  const StudyView* v = views_[view];
  try {
    const bool ok = kind == StudyView::Png   ? v->write_png(path)
                    : kind == StudyView::Svg ? v->write_svg(path)
                                             : v->write_csv(path);
    return ok ? QString() : tr8(text::kExportFailed) + path;
  } catch (const std::exception& e) {
    return QString::fromUtf8(e.what());
  }
}

bool StudyWindow::export_view(int kind) {
  const int view = tabs_->currentIndex();
  StudyView* v = views_[view];
  const ExportKind* k = nullptr;
  for (const ExportKind& e : kExportKinds)
    if (e.kind == kind) k = &e;
  if (!k || !(v->exports() & kind)) return false;
  if (!v->can_export(StudyView::Export(kind))) {
    set_status(tr8(text::kNothingToExport));
    return false;
  }
  QString path = askExportFileName(tr8(k->filter), export_name(view, kind));
  if (path.isEmpty()) return false;
  if (QFileInfo(path).suffix().isEmpty())
    path += QLatin1Char('.') + QString::fromLatin1(k->extension);
  const QString failure = write_export(view, kind, path);
  if (!failure.isEmpty()) {
    set_status(failure);
    showError(failure);
    return false;
  }
  set_status(tr8(text::kExported) + path);
  return true;
}

StudyWindow::FigureSet StudyWindow::save_figure_set() {
  QSettings settings;
  settings.beginGroup(QString::fromLatin1(kSettingsGroup));
  const QString folder =
      askFigureFolder(settings.value(QString::fromLatin1(kFigureFolderKey)).toString());
  if (folder.isEmpty()) return {};
  settings.setValue(QString::fromLatin1(kFigureFolderKey), folder);
  return write_figure_set(folder);
}

// Each view in turn is brought into sight and up to date (the families waited for), as a user
// exporting it by hand would; the view shown before is shown again at the end. One failure does
// not stop the others.
StudyWindow::FigureSet StudyWindow::write_figure_set(const QString& folder) {
  FigureSet set;
  QString first_failure;
  const int shown = tabs_->currentIndex();
  for (int view = 0; view < kViews; ++view) {
    show_view(View(view));
    refresh_now();
    StudyView* v = views_[view];
    for (const ExportKind& k : kExportKinds) {
      if (!(v->exports() & k.kind) || !v->can_export(StudyView::Export(k.kind))) continue;
      const QString path = QDir(folder).filePath(export_name(view, k.kind));
      const QString failure = write_export(view, k.kind, path);
      (failure.isEmpty() ? set.written : set.failed) << path;
      if (first_failure.isEmpty()) first_failure = failure;
    }
  }
  show_view(View(shown));
  if (set.written.isEmpty() && set.failed.isEmpty()) {
    set_status(tr8(text::kNothingToExport));
    return set;
  }
  QString said =
      tr8(text::kFigureSetWritten).arg(set.written.size()).arg(QDir::toNativeSeparators(folder));
  if (!set.failed.isEmpty()) {
    said += tr8(text::kFigureSetFailed).arg(set.failed.size()).arg(first_failure);
    showError(said);
  }
  set_status(said);
  return set;
}

void StudyWindow::showEvent(QShowEvent* event) {
  if (!event->spontaneous()) place_beside_form();
  QWidget::showEvent(event);
  refresh_current();
}

void StudyWindow::closeEvent(QCloseEvent* event) {
  save_session();
  QWidget::closeEvent(event);
}

}  // namespace blocklab::app::study
