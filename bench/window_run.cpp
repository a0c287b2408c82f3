// The window's Run, measured as the user sees it: a click on 執行 reloads the output picture,
// builds the kernel, runs the blocks, draws the output and repaints both pictures (offscreen).
#include "window_run.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QFile>
#include <algorithm>
#include <chrono>
#include <memory>
#include <vector>

#include "SEGment.h"

namespace blocklab::bench {
namespace {

void window_run_case(benchmark::State& state, std::string path) {
  TForm1 form;
  bool failed = false;
  form.askOpenFileName = [&] { return QFile::decodeName(path.c_str()); };
  form.showError = [&](const QString&) { failed = true; };
  form.showNotice = [](const QString&, const QString&) {};
  form.show();
  form.Button1Click();                      // Open
  form.Button5Click();                      // Gray/Load
  form.RadioGroup1Item2->setChecked(true);  // DCT
  form.ComboBox1->setCurrentIndex(1);       // transform and inverse transform
  form.TrackBar1->setValue(3);
  if (failed) {
    state.SkipWithError("the window could not open the picture");
    return;
  }
  double seconds = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    form.Button2Click();
    QCoreApplication::processEvents();
    seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  }
  if (failed) state.SkipWithError("Run failed");
  if (seconds > 0) state.counters["frames/s"] = static_cast<double>(state.iterations()) / seconds;
}

std::unique_ptr<QApplication> application;

}  // namespace

void register_window_run(int& argc, char** argv, const std::string& picture_path) {
  // Offscreen unless told otherwise: the measurement needs no display.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  if (!application) application = std::make_unique<QApplication>(argc, argv);
  benchmark::RegisterBenchmark("window_run/400x300", window_run_case, picture_path)
      ->Unit(benchmark::kMicrosecond)
      ->ComputeStatistics("min", [](const std::vector<double>& v) {
        return *std::min_element(v.begin(), v.end());
      });
}

void end_window_run() { application.reset(); }

}  // namespace blocklab::bench
