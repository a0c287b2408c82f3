// The study window's views, measured as the user meets them: a control changes, the view in
// sight recomputes and repaints (offscreen). study/<view>/400x300 on a 400 x 300 picture, with the
// control each view answers to; study/families/400x300 is the job that computes the energy
// compaction and rate-distortion families of all five transforms away from the GUI thread.
#include "study_window.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QSlider>
#include <QSpinBox>
#include <QToolButton>
#include <algorithm>
#include <cmath>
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

// A photograph-like picture: shading, edges and noise.
graphics::Bitmap lecture_bitmap() {
  graphics::Bitmap bitmap(400, 300);
  for (int y = 0; y < 300; ++y) {
    for (int x = 0; x < 400; ++x) {
      const unsigned noise = (unsigned(x) * 2654435761u) ^ (unsigned(y) * 40503u);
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
};

Fixture& fixture() {
  static Fixture f;
  if (!f.form) {
    const QString path = QDir::temp().filePath(QStringLiteral("blocklab-study-bench.bmp"));
    graphics::Picture(lecture_bitmap()).save(QFile::encodeName(path).toStdString());
    f.form = std::make_unique<TForm1>();
    f.form->askOpenFileName = [path] { return path; };
    f.form->showError = [](const QString& text) { qFatal("%s", qPrintable(text)); };
    f.form->show();
    f.form->Button1Click();
    f.form->Button5Click();
    f.form->RadioGroup1Item2->setChecked(true);
    QFile::remove(path);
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

}  // namespace

int main(int argc, char** argv) {
  blocklab::process::keep_freed_memory();  // as the program does
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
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
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  fixture().form.reset();
  return 0;
}
