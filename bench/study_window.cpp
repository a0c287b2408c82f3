// The study window's views, measured as the user meets them (offscreen, or on a real display with
// QT_QPA_PLATFORM=xcb).
//
// study/<view>/400x300 times a control's change followed by a forced repaint of the view in
// sight, on the GUI thread alone; study/families/400x300 is the job that computes the energy
// compaction and rate-distortion families of all five transforms away from the GUI thread.
//
// study/latency/... time what the user waits for: the wall time from posting an input event (a
// key or a click, as the platform would deliver it) to the end of the last frame that repaints
// the view, once the event loop has nothing more to do; every view of StudyWindow::View is
// measured, the new ones included. cpu_ms is the GUI thread's CPU time over the same span,
// frames the frames that painted the view, worst_ms the longest wait of the run.
//   <view>/control  the view's own control (the first one it has when the table below names none)
//   <view>/n        the main window's N, a key on its slider: every view follows it
//   <view>/picture  (the chart views) a new picture opened in the main window, until its charts
//                   are drawn from the families computed for it
//   loupe16/n, coefficients16/n: the same at 16x, where every cell carries its value
// The budgets: one 60 Hz frame (16.7 ms) of CPU time and 50 ms of wall time after a control's
// change, 150 ms of wall time for a new picture's charts on two cores.
#include "study_window.h"

#include <benchmark/benchmark.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QSlider>
#include <QSpinBox>
#include <QThread>
#include <QToolButton>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <ctime>
#include <functional>
#include <memory>

#include "SEGment.h"
#include "graphics/colour.h"
#include "graphics/picture.h"
#include "process/memory.h"
#include "study_hook.h"
#include "views.h"

namespace {

namespace study = blocklab::app::study;
namespace graphics = blocklab::graphics;
using study::StudyWindow;

// A photograph-like picture: shading, edges and noise; another seed gives another picture.
graphics::Bitmap lecture_bitmap(unsigned seed = 0) {
  graphics::Bitmap bitmap(400, 300);
  for (int y = 0; y < 300; ++y) {
    for (int x = 0; x < 400; ++x) {
      const unsigned noise = ((unsigned(x) + seed) * 2654435761u) ^ (unsigned(y) * 40503u);
      const int r = std::clamp(
          int(128 + 100 * std::sin(x * 0.02) * std::cos(y * 0.03)) + int(noise % 16u), 0, 255);
      const int g = (x / 50 + y / 40) % 2 ? 200 : 40;
      bitmap.set_colour(
          x, y,
          graphics::make_colour(std::uint8_t(r), std::uint8_t(g), std::uint8_t(noise >> 8 & 0xFF)));
    }
  }
  return bitmap;
}

struct Fixture {
  std::unique_ptr<TForm1> form;
  StudyWindow* window = nullptr;
  // Two pictures that Open takes in turn, so that each is new to the window.
  QStringList pictures;
  int opened = 0;
};

Fixture& fixture() {
  static Fixture f;
  if (!f.form) {
    for (unsigned seed : {0u, 7u}) {
      f.pictures << QDir::temp().filePath(QStringLiteral("blocklab-study-bench-%1.bmp").arg(seed));
      graphics::Picture(lecture_bitmap(seed))
          .save(QFile::encodeName(f.pictures.back()).toStdString());
    }
    f.form = std::make_unique<TForm1>();
    f.form->askOpenFileName = [] { return f.pictures[f.opened++ % 2]; };
    f.form->showError = [](const QString& text) { qFatal("%s", qPrintable(text)); };
    f.form->show();
    f.form->Button1Click();
    f.form->Button5Click();
    f.form->RadioGroup1Item2->setChecked(true);
    study::install_study_window(*f.form);
    f.window = study::open_study_window(*f.form);
    f.window->resize(1100, 720);
    // The steady state: the families of the picture are there (computed once per picture).
    f.window->show_view(StudyWindow::RateDistortion);
    f.window->refresh_now();
  }
  return f;
}

// Shows the view, brings it up to date, then times `change` followed by the repaint it causes.
template <typename Change>
void time_view(benchmark::State& state, StudyWindow::View view, Change&& change) {
  Fixture& f = fixture();
  f.window->show_view(view);
  f.window->refresh_now();
  QCoreApplication::processEvents();
  int i = 0;
  for (auto _ : state) {
    change(f, i++);
    f.window->view(view)->repaint();
    QCoreApplication::processEvents();
  }
}

void difference(benchmark::State& state) {
  time_view(state, StudyWindow::Difference,
            [](Fixture& f, int i) { f.form->TrackBar1->setValue(3 + i % 2); });
}

void coefficients(benchmark::State& state) {
  // Each change is a new transform on a picture whose coefficients are not computed yet.
  time_view(state, StudyWindow::Coefficients, [](Fixture& f, int i) {
    study::FormPictures fresh = f.window->model().pictures();
    auto input = std::make_shared<blocklab::picture::PictureMatrix>(*fresh.input);
    (*input)[0][0] = i % 2;
    fresh.input = std::move(input);
    f.window->model().set_pictures(std::move(fresh));
    (i % 2 ? f.form->RadioGroup1Item2 : f.form->RadioGroup1Item3)->setChecked(true);
  });
}

void basis(benchmark::State& state) {
  time_view(state, StudyWindow::Basis, [](Fixture& f, int) {
    f.window->view_as<study::BasisView>(StudyWindow::Basis)->all_box()->toggle();
  });
}

void compaction(benchmark::State& state) {
  time_view(state, StudyWindow::Compaction, [](Fixture& f, int i) {
    f.window->view_as<study::CompactionView>(StudyWindow::Compaction)
        ->measure_box()
        ->setCurrentIndex(i % 2);
  });
}

void rate_distortion(benchmark::State& state) {
  time_view(state, StudyWindow::RateDistortion, [](Fixture& f, int i) {
    f.window->view_as<study::RateDistortionView>(StudyWindow::RateDistortion)
        ->method_box()
        ->setCurrentIndex(i % 3);
  });
}

void mask(benchmark::State& state) {
  time_view(state, StudyWindow::Mask, [](Fixture& f, int i) {
    f.window->view_as<study::MaskView>(StudyWindow::Mask)->toggle(i % 8, 7 - i % 8)->click();
  });
}

void loupe(benchmark::State& state) {
  // A new N: the three pictures are rebuilt and the visible part redrawn at 8x.
  Fixture& f = fixture();
  f.window->view_as<study::LoupeView>(StudyWindow::Loupe)->zoom_box()->setValue(8);
  time_view(state, StudyWindow::Loupe,
            [](Fixture& f, int i) { f.form->TrackBar1->setValue(3 + i % 2); });
}

void loupe_zoom(benchmark::State& state) {
  time_view(state, StudyWindow::Loupe, [](Fixture& f, int i) {
    f.window->view_as<study::LoupeView>(StudyWindow::Loupe)->zoom_box()->setValue(1 + i % 16);
  });
}

void families(benchmark::State& state) {
  Fixture& f = fixture();
  const auto input = f.window->model().pictures().input;
  for (auto _ : state) benchmark::DoNotOptimize(study::compute_families(input, {400, 300}));
}

// ---- wall latency, from a posted input event to the painted frame ----------------------------

using Clock = std::chrono::steady_clock;

double thread_cpu_ms() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

// The application, watching every event it delivers: an event handled at the outermost level
// during which a widget of the watched view was painted ends a frame (the backing store is
// flushed within that same event, offscreen as on a display).
class FrameClock final : public QApplication {
 public:
  using QApplication::QApplication;

  bool notify(QObject* receiver, QEvent* event) override {
    if (depth_ == 0) ++delivered_;
    if (event->type() == QEvent::Paint && watched_ && receiver->isWidgetType()) {
      auto* w = static_cast<QWidget*>(receiver);
      if (w == watched_ || watched_->isAncestorOf(w)) painted_ = true;
    }
    ++depth_;
    const bool handled = QApplication::notify(receiver, event);
    if (--depth_ == 0 && painted_) {
      painted_ = false;
      ++frames_;
      frame_end_ = Clock::now();
      frame_cpu_ = thread_cpu_ms();
    }
    return handled;
  }

  QWidget* watched_ = nullptr;
  long delivered_ = 0;
  int frames_ = 0;
  Clock::time_point frame_end_;
  double frame_cpu_ = 0.0;

 private:
  int depth_ = 0;
  bool painted_ = false;
};

FrameClock& frame_clock() { return *static_cast<FrameClock*>(QCoreApplication::instance()); }

// Runs the event loop until a pass delivers nothing, done() holds and a frame has been painted
// (or ten seconds pass); returns whether it got there.
bool run_until_idle(const std::function<bool()>& done, bool need_frame) {
  FrameClock& clock = frame_clock();
  const auto give_up = Clock::now() + std::chrono::seconds(10);
  while (Clock::now() < give_up) {
    const long before = clock.delivered_;
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    if (clock.delivered_ != before) continue;
    if (done() && (!need_frame || clock.frames_ > 0)) return true;
    QThread::usleep(100);  // a job on another thread is still running: leave it the core
  }
  return false;
}

// Everything posted, painted and computed so far is done with.
void settle() {
  run_until_idle([] { return true; }, false);
}

struct Waited {
  double wall_ms, cpu_ms;
  int frames;
};

// Posts the input, then waits for the view's last frame.
Waited wait_for_frame(QWidget* view, const std::function<void()>& post,
                      const std::function<bool()>& done) {
  FrameClock& clock = frame_clock();
  settle();
  clock.watched_ = view;
  clock.frames_ = 0;
  const auto start = Clock::now();
  const double cpu = thread_cpu_ms();
  post();
  if (!run_until_idle(done, true)) qFatal("no frame of the view within 10 s");
  clock.watched_ = nullptr;
  return {std::chrono::duration<double, std::milli>(clock.frame_end_ - start).count(),
          clock.frame_cpu_ - cpu, clock.frames_};
}

void post_key(QWidget* to, Qt::Key key) {
  QCoreApplication::postEvent(to, new QKeyEvent(QEvent::KeyPress, key, Qt::NoModifier));
  QCoreApplication::postEvent(to, new QKeyEvent(QEvent::KeyRelease, key, Qt::NoModifier));
}

void post_click(QWidget* to) {
  const QPointF at = QRectF(to->rect()).center();
  const QPointF global = to->mapToGlobal(at);
  QCoreApplication::postEvent(to, new QMouseEvent(QEvent::MouseButtonPress, at, global,
                                                  Qt::LeftButton, Qt::LeftButton, Qt::NoModifier));
  QCoreApplication::postEvent(to, new QMouseEvent(QEvent::MouseButtonRelease, at, global,
                                                  Qt::LeftButton, Qt::NoButton, Qt::NoModifier));
}

// Which way a control at value of [low, high] steps: away from an end it stands at, else up and
// down in turn.
bool step_up(int value, int low, int high, int i) {
  return value <= low || (value < high && i % 2 == 0);
}

// The input that changes a control by one step: a key on a combo box, a spin box or a slider, a
// click on a button.
std::function<void(int)> stepper(QWidget* control) {
  if (auto* box = qobject_cast<QComboBox*>(control))
    return [box](int i) {
      post_key(box,
               step_up(box->currentIndex(), 0, box->count() - 1, i) ? Qt::Key_Down : Qt::Key_Up);
    };
  if (auto* spin = qobject_cast<QSpinBox*>(control))
    return [spin](int i) {
      post_key(spin, step_up(spin->value(), spin->minimum(), spin->maximum(), i) ? Qt::Key_Up
                                                                                 : Qt::Key_Down);
    };
  if (auto* slider = qobject_cast<QSlider*>(control))
    return [slider](int i) {
      post_key(slider, step_up(slider->value(), slider->minimum(), slider->maximum(), i)
                           ? Qt::Key_Right
                           : Qt::Key_Left);
    };
  return [control](int) { post_click(control); };
}

// The control of a view that its latency is measured by: the one a teacher turns most, for the
// views this names; for any other, the first combo box, spin box or check box it shows.
QWidget* control_of(StudyWindow& w, int v) {
  switch (v) {
    case StudyWindow::Difference:
      return w.view_as<study::DifferenceView>(StudyWindow::Difference)->gain_box();
    case StudyWindow::Coefficients:
      return w.view_as<study::CoefficientView>(StudyWindow::Coefficients)->zoom_box();
    case StudyWindow::Basis:
      return w.view_as<study::BasisView>(StudyWindow::Basis)->all_box();
    case StudyWindow::Compaction:
      return w.view_as<study::CompactionView>(StudyWindow::Compaction)->measure_box();
    case StudyWindow::RateDistortion:
      return w.view_as<study::RateDistortionView>(StudyWindow::RateDistortion)->method_box();
    case StudyWindow::Mask:
      return w.view_as<study::MaskView>(StudyWindow::Mask)->toggle(2, 5);
    case StudyWindow::Loupe:
      return w.view_as<study::LoupeView>(StudyWindow::Loupe)->zoom_box();
    default:
      for (QWidget* c : w.view(StudyWindow::View(v))->findChildren<QWidget*>())
        if ((qobject_cast<QComboBox*>(c) || qobject_cast<QSpinBox*>(c) ||
             qobject_cast<QCheckBox*>(c)) &&
            c->isEnabled())
          return c;
      return nullptr;
  }
}

void report(benchmark::State& state, const std::vector<Waited>& waits) {
  double cpu = 0.0, worst = 0.0, frames = 0.0;
  for (const Waited& w : waits) {
    cpu += w.cpu_ms;
    frames += w.frames;
    worst = std::max(worst, w.wall_ms);
  }
  const double n = std::max<std::size_t>(1, waits.size());
  state.counters["cpu_ms"] = cpu / n;
  state.counters["frames"] = frames / n;
  state.counters["worst_ms"] = worst;
}

// Times the view's frames after each input; setup runs once, with the view in sight.
void time_latency(
    benchmark::State& state, int v, std::function<void(Fixture&)> setup,
    std::function<void(Fixture&, int)> input,
    std::function<bool(Fixture&)> done = [](Fixture&) { return true; }) {
  Fixture& f = fixture();
  f.window->show_view(StudyWindow::View(v));
  f.window->refresh_now();
  if (setup) setup(f);
  settle();
  std::vector<Waited> waits;
  int i = 0;
  for (auto _ : state) {
    const Waited w = wait_for_frame(
        f.window->view(StudyWindow::View(v)), [&] { input(f, i++); }, [&] { return done(f); });
    state.SetIterationTime(w.wall_ms / 1e3);
    waits.push_back(w);
  }
  report(state, waits);
}

void set_zoom(Fixture& f, int v, int zoom) {
  QSpinBox* box =
      v == StudyWindow::Loupe
          ? f.window->view_as<study::LoupeView>(StudyWindow::Loupe)->zoom_box()
          : f.window->view_as<study::CoefficientView>(StudyWindow::Coefficients)->zoom_box();
  box->setValue(zoom);
}

void register_latency() {
  const auto add = [](const QString& name, auto fn) {
    const std::string copied = name.toStdString();  // the library keeps its own copy
    benchmark::RegisterBenchmark(copied.c_str(), fn)
        ->Unit(benchmark::kMillisecond)
        ->UseManualTime();
  };
  Fixture& f = fixture();
  for (int v = 0; v < StudyWindow::kViews; ++v) {
    study::StudyView* view = f.window->view(StudyWindow::View(v));
    const QString stem = QStringLiteral("study/latency/") + view->file_stem().section('-', 0, 0);
    if (QWidget* control = control_of(*f.window, v)) {
      add(stem + QStringLiteral("/control"), [v, step = stepper(control)](benchmark::State& s) {
        time_latency(s, v, {}, [&](Fixture&, int i) { step(i); });
      });
    }
    add(stem + QStringLiteral("/n"), [v](benchmark::State& s) {
      time_latency(s, v, {},
                   [step = stepper(fixture().form->TrackBar1)](Fixture&, int i) { step(i); });
    });
    if (view->needs_families()) {
      add(stem + QStringLiteral("/picture"), [v](benchmark::State& s) {
        time_latency(
            s, v, {}, [](Fixture& f, int) { post_click(f.form->Button1); },
            [](Fixture& f) { return f.window->model().families() != nullptr; });
      });
    }
  }
  for (const int v : {int(StudyWindow::Loupe), int(StudyWindow::Coefficients)}) {
    const QString stem = QStringLiteral("study/latency/") +
                         f.window->view(StudyWindow::View(v))->file_stem() + QStringLiteral("16/n");
    add(stem, [v](benchmark::State& s) {
      time_latency(
          s, v, [v](Fixture& f) { set_zoom(f, v, 16); },
          [step = stepper(fixture().form->TrackBar1)](Fixture&, int i) { step(i); });
      set_zoom(fixture(), v, v == StudyWindow::Loupe ? 4 : 1);
    });
  }
}

}  // namespace

int main(int argc, char** argv) {
  blocklab::process::keep_freed_memory();  // as the program does
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  FrameClock app(argc, argv);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  const auto add = [](const char* name, void (*fn)(benchmark::State&)) {
    benchmark::RegisterBenchmark(name, fn)->Unit(benchmark::kMillisecond)->UseRealTime();
  };
  add("study/difference/400x300", difference);
  add("study/coefficients/400x300", coefficients);
  add("study/basis/400x300", basis);
  add("study/compaction/400x300", compaction);
  add("study/rate_distortion/400x300", rate_distortion);
  add("study/mask/400x300", mask);
  add("study/loupe/400x300", loupe);
  add("study/loupe_zoom/400x300", loupe_zoom);
  add("study/families/400x300", families);
  register_latency();
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  for (const QString& path : fixture().pictures) QFile::remove(path);
  fixture().form.reset();
  return 0;
}
