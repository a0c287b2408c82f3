// Widget tests of 研究視窗's 五種比較 on the offscreen platform: each way of comparing the five
// transforms against the core's figures and the main window's own log, the mean map's hover, and
// every export read back by a real reader (QImage, QSvgRenderer and an XML parser, a CSV by its
// header).
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFile>
#include <QMouseEvent>
#include <QSettings>
#include <QSvgRenderer>
#include <QTemporaryDir>
#include <QTest>
#include <cmath>

#include "SEGment.h"
#include "compare_view.h"
#include "export_readers.h"
#include "setup.h"
#include "study/comparison.h"
#include "study_fixture.h"
#include "study_hook.h"
#include "study_window.h"
#include "transform/kinds.h"

using namespace blocklab::test;
namespace study = blocklab::app::study;
namespace core = blocklab::study;
using study::CompareView;
using study::StudyWindow;

namespace {

QString kind_name(core::Kind kind) {
  const std::string_view name = blocklab::transform::kind_info(kind).name;
  return QString::fromUtf8(name.data(), qsizetype(name.size()));
}

QStringList csv_lines(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return {};
  return QString::fromUtf8(file.readAll()).split('\n', Qt::SkipEmptyParts);
}

}  // namespace

class TstStudyCompare : public QObject {
  Q_OBJECT

 private:
  QTemporaryDir dir_;
  QString picture_;
  Script script_;

  std::unique_ptr<TForm1> open_form(const QString& picture = {}) {
    return form_with_picture(script_, picture.isEmpty() ? picture_ : picture);
  }

  // The compare view in the mode given, brought up to date (the families waited for).
  CompareView* show(StudyWindow* w, CompareView::Mode mode) {
    auto* view = w->view_as<CompareView>(StudyWindow::Compare);
    w->show_view(StudyWindow::Compare);
    view->mode_box()->setCurrentIndex(mode);
    w->refresh_now();
    // The families come from another thread; the view looks for them again by itself.
    if (mode == CompareView::EqualRate)
      if (!QTest::qWaitFor(
              [view] { return !view->figure_lines().contains(QStringLiteral("計算中…")); }, 20000))
        qWarning("the families did not come");
    return view;
  }

 private slots:
  void initTestCase() {
    keep_settings_in(dir_.filePath(QStringLiteral("settings")),
                     QStringLiteral("tst_study_compare"));
    picture_ = write_image(dir_.filePath(QStringLiteral("lecture.bmp")), lecture_picture(), "BMP");
  }

  void init() { script_ = {}; }

  // At equal N each transform's caption is the code of its top-left N x N; at equal rate each
  // gets the family's setting of the chosen method whose rate is nearest the target, and says it.
  void codes_side_by_side() {
    auto f = open_form();
    StudyWindow* w = study::open_study_window(*f);
    struct Case {
      const char* name;
      CompareView::Mode mode;
      int keep;
      core::Method method;
      double target;
    };
    const Case cases[] = {
        {"N=2", CompareView::EqualN, 2, core::Method::Mask, 0},
        {"N=5", CompareView::EqualN, 5, core::Method::Mask, 0},
        {"K largest near 1 bpp", CompareView::EqualRate, 3, core::Method::Threshold, 1.0},
        {"uniform step near 0.4 bpp", CompareView::EqualRate, 3, core::Method::Quantise, 0.4},
        {"uniform step near 3 bpp", CompareView::EqualRate, 3, core::Method::Quantise, 3.0},
    };
    for (const Case& c : cases) {
      f->TrackBar1->setValue(c.keep);
      auto* view = w->view_as<CompareView>(StudyWindow::Compare);
      if (c.mode == CompareView::EqualRate) {
        view->method_box()->setCurrentIndex(view->method_box()->findData(int(c.method)));
        view->target_box()->setValue(c.target);
      }
      show(w, c.mode);
      const QStringList lines = view->figure_lines();
      QCOMPARE(lines.size(), 6);  // five transforms, then the legend
      study::StudyModel& model = w->model();
      for (int i = 0; i < 5; ++i) {
        const core::Kind kind = core::kKinds[i];
        core::Coding coding;
        coding.mask = blocklab::transform::zonal_mask(c.keep);
        QString setting;
        if (c.mode == CompareView::EqualRate) {
          QVERIFY2(model.families(), c.name);
          // The nearest by a plain scan of the family.
          const core::RdPoint* best = nullptr;
          for (const core::RdPoint& p : model.families()->rd)
            if (p.kind == kind && p.method == c.method &&
                (!best || std::fabs(p.rate.bits_per_pixel - c.target) <
                              std::fabs(best->rate.bits_per_pixel - c.target)))
              best = &p;
          QVERIFY(best);
          coding = core::coding_of(*best);
          setting = (c.method == core::Method::Threshold ? QStringLiteral("K = ")
                                                         : QStringLiteral("Δ = ")) +
                    QString::number(best->setting);
        }
        const core::Kernels k = core::kernels_of(kind);
        const core::Coded coded =
            core::code_blocks(core::forward_blocks(model.input(), k), k, coding);
        const double bpp = core::rate_of(coded).bits_per_pixel;
        const double psnr =
            core::psnr_255(core::whole_block_mse(model.input(), coded.output.view()));
        const QString want = QStringLiteral("%1 bits/pixel　PSNR %2 dB")
                                 .arg(QString::number(bpp, 'f', 3), QString::number(psnr, 'f', 2));
        QVERIFY2(lines[i].startsWith(kind_name(kind)), qPrintable(lines[i]));
        QVERIFY2(lines[i].endsWith(want), qPrintable(lines[i] + " / " + want));
        QVERIFY2(setting.isEmpty() || lines[i].contains(setting), qPrintable(lines[i]));
      }
      // One scale for the five error pictures: the largest |error| of the five.
      QVERIFY2(lines[5].contains(QStringLiteral("400×296")), qPrintable(lines[5]));
    }
  }

  // The mean map: each cell's value under the cursor, the DC term the largest of a transform that
  // gathers the energy; the five maps on one scale.
  void mean_maps_and_their_values() {
    auto f = open_form();
    StudyWindow* w = study::open_study_window(*f);
    CompareView* view = show(w, CompareView::Means);
    for (const core::Kind kind : core::kKinds) {
      const core::MeanMagnitudes* m = view->means(kind);
      QVERIFY(m);
      QCOMPARE(m->blocks, 50 * 37);
      const core::MeanMagnitudes want = core::mean_magnitudes(w->model().coefficients(kind));
      QVERIFY(m->mean == want.mean);
    }
    const core::MeanMagnitudes* dct = view->means(core::Kind::Dct);
    QCOMPARE(*std::max_element(dct->mean.begin(), dct->mean.end()), dct->mean[0]);
    // The hover: walk across the middle row of the slide until a map answers, then down its cells.
    QStringList said;
    for (int x = 0; x < CompareView::kSlide.width(); x += 4) {
      const QString text = view->point_text(QPointF(x, 170 + 5));
      if (!text.isEmpty() && !said.contains(text)) said << text;
    }
    QCOMPARE(said.size(), 5 * 8);  // eight cells of the first row of each of the five maps
    for (const core::Kind kind : core::kKinds)
      for (int s = 0; s < 8; ++s) {
        const QString want = QStringLiteral("%1　係數 [%2][0]　平均 |c| = %3")
                                 .arg(kind_name(kind))
                                 .arg(s)
                                 .arg(QString::number(view->means(kind)->mean[8 * s], 'g', 6));
        QVERIFY2(said.contains(want), qPrintable(want));
      }
    QVERIFY(view->point_text(QPointF(5, 5)).isEmpty());
    // The cursor over the slide on screen says the same in the status line.
    auto* slide = view->findChild<QWidget*>(QStringLiteral("slide"));
    QVERIFY(slide);
    const double scale = std::min(slide->width() / 1920.0, slide->height() / 1080.0);
    const QPointF offset =
        (QPointF(slide->width(), slide->height()) - QPointF(1920, 1080) * scale) / 2.0;
    QStringList shown;
    for (int x = 0; x < CompareView::kSlide.width(); x += 40) {
      const QPointF at(x, 175);
      const QPointF pos = offset + at * scale;
      QMouseEvent move(QEvent::MouseMove, pos, slide->mapToGlobal(pos), Qt::NoButton, Qt::NoButton,
                       Qt::NoModifier);
      QApplication::sendEvent(slide, &move);
      if (!w->status_text().isEmpty()) shown << w->status_text();
    }
    QVERIFY2(shown.size() >= 5, qPrintable(shown.join('|')));
    for (const QString& text : shown) QVERIFY2(said.contains(text), qPrintable(text));
  }

  // The table beside Analyse: after a Run of each transform at N the form's log gives the very
  // SUM ERROR, PSNR and SNR of its row; the sentence names the rows never coded and the ceiling
  // they put on the window's PSNR, which N = 8 reaches.
  void window_figures_are_analyses() {
    auto f = open_form();
    StudyWindow* w = study::open_study_window(*f);
    QAbstractButton* kinds[] = {f->RadioGroup1Item0, f->RadioGroup1Item1, f->RadioGroup1Item2,
                                f->RadioGroup1Item3, f->RadioGroup1Item4};
    for (const int keep : {3, 8}) {
      f->TrackBar1->setValue(keep);
      for (int k = 0; k < 5; ++k) {
        kinds[k]->click();
        CompareView* view = show(w, CompareView::WindowFigures);
        const QStringList lines = view->figure_lines();
        QCOMPARE(lines.size(), 6);
        const qsizetype from = log_lines(*f).size();
        click(f->Button2);  // Run
        click(f->Button7);  // Analyse
        QVERIFY2(script_.errors.isEmpty(), qPrintable(script_.errors.join('|')));
        const QStringList logged = lines_after(*f, from);
        const QStringList row = lines[k].split(QStringLiteral("　"));
        QCOMPARE(row.value(0), kind_name(core::kKinds[k]));
        QCOMPARE(row.mid(1, 3), (QStringList{logged[2], logged[4], logged[6]}));
        const QString why = lines[5];
        QVERIFY2(why.contains(QStringLiteral("第 296–299 列")), qPrintable(why));
        const core::Uncoded u = core::uncoded_part(w->model().input(), w->model().run_output());
        QVERIFY2(why.contains(QString::number(u.window_psnr_ceiling, 'f', 2)), qPrintable(why));
        if (keep == 8)
          QVERIFY2(std::fabs(logged[4].toDouble() - u.window_psnr_ceiling) < 1e-6,
                   qPrintable(logged[4]));
      }
    }
  }

  // A picture of whole blocks only: both sides count the same cells, and the PSNRs differ by the
  // peak alone, 10 log10(65535 / 255^2) dB, as the sentence says.
  void window_figures_of_whole_blocks() {
    const QString picture = write_image(dir_.filePath(QStringLiteral("whole.bmp")),
                                        lecture_picture().copy(0, 0, 64, 48), "BMP");
    auto f = open_form(picture);
    StudyWindow* w = study::open_study_window(*f);
    f->TrackBar1->setValue(2);
    CompareView* view = show(w, CompareView::WindowFigures);
    const QStringList lines = view->figure_lines();
    QCOMPARE(lines.size(), 6);
    const double peak = 10.0 * std::log10(65535.0 / (255.0 * 255.0));
    QVERIFY2(lines[5].contains(QString::number(peak, 'f', 3)), qPrintable(lines[5]));
    for (int k = 0; k < 5; ++k) {
      const QStringList row = lines[k].split(QStringLiteral("　"));
      QCOMPARE(row.size(), 7);
      QVERIFY2(std::fabs(row[2].toDouble() - row[5].toDouble() - peak) < 0.006,
               qPrintable(lines[k]));
      QCOMPARE(row[6], QStringLiteral("0.0%"));
    }
  }

  // Every way of comparing exports one slide: a 1920 x 1080 PNG, an SVG a reader takes, and its
  // figures as CSV; without a picture there is nothing to export.
  void exports_open_in_readers() {
    auto f = open_form();
    StudyWindow* w = study::open_study_window(*f);
    QString asked;
    w->askExportFileName = [&](const QString&, const QString& suggested) {
      asked = dir_.filePath(suggested);
      return asked;
    };
    struct Case {
      CompareView::Mode mode;
      const char* header;
      int rows;
    };
    const Case cases[] = {
        {CompareView::EqualN, "transform,method,quantiser,setting,bits_per_pixel", 5},
        {CompareView::EqualRate, "transform,method,quantiser,setting,bits_per_pixel", 5},
        {CompareView::Means, "transform,s,t,mean_magnitude", 5 * 64},
        {CompareView::WindowFigures, "transform,n,window_sum_error,window_psnr", 5},
    };
    for (const Case& c : cases) {
      CompareView* view = show(w, c.mode);
      QVERIFY2(w->export_view(study::StudyView::Png), qPrintable(w->status_text()));
      const QImage png(asked);
      QCOMPARE(png.size(), CompareView::kSlide);
      // The slide is drawn: more than the white ground and the title.
      QVERIFY(png.pixel(960, 400) != qRgb(255, 255, 255) ||
              png.pixel(500, 300) != qRgb(255, 255, 255));
      QVERIFY(w->export_view(study::StudyView::Svg));
      QCOMPARE(svg_problem(asked), QString());
      QCOMPARE(QSvgRenderer(asked).viewBox().size(), CompareView::kSlide);
      QVERIFY(w->export_view(study::StudyView::Csv));
      const QStringList csv = csv_lines(asked);
      QVERIFY2(csv.value(0).startsWith(QLatin1String(c.header)), qPrintable(csv.value(0)));
      QCOMPARE(csv.size(), 1 + c.rows);
      QVERIFY(view->can_export(study::StudyView::Png));
    }
    // No picture: the slide says so and nothing exports.
    Script none;
    auto empty = make_form(none);
    study::install_study_window(*empty);
    StudyWindow* bare = study::open_study_window(*empty);
    CompareView* view = show(bare, CompareView::EqualN);
    QVERIFY(!view->can_export(study::StudyView::Png));
    QVERIFY(!view->figure_lines().isEmpty());
  }
};

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  QApplication::setFont(blocklab::app::form_font());
  TstStudyCompare tc;
  return QTest::qExec(&tc, argc, argv);
}

#include "tst_study_compare.moc"
