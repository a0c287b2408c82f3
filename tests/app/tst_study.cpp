// Widget tests of the study window (研究視窗) on the offscreen platform: how it opens (F2, the
// pictures' context menu, one instance), that it follows the form's picture and settings and
// agrees with Run and Analyse, that it leaves the form's matrices, pictures and log alone, that
// the mask toggles drive the figures of one real code beside Run's own, that every export writes
// its file (each SVG one an XML reader and Qt's SVG renderer take), that the charts are drawn from
// the data alone and keep their place under a hover, and that the geometry is remembered.
#include <QApplication>
#include <QChart>
#include <QCheckBox>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QFile>
#include <QLabel>
#include <QLineSeries>
#include <QLogValueAxis>
#include <QMenu>
#include <QProcess>
#include <QScatterSeries>
#include <QSettings>
#include <QSlider>
#include <QSpinBox>
#include <QStandardPaths>
#include <QSvgRenderer>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QValueAxis>
#include <cmath>

#include "SEGment.h"
#include "analysis/real_text.h"
#include "chart_pane.h"
#include "export_readers.h"
#include "image_pane.h"
#include "setup.h"
#include "study/notices.h"
#include "study_fixture.h"
#include "study_hook.h"
#include "study_window.h"
#include "transform/kinds.h"
#include "views.h"

using namespace blocklab::test;
namespace study = blocklab::app::study;
using study::StudyWindow;

namespace {

struct Snapshot {
  QString log;
  QImage input_view, output_view;
  QByteArray input, output;
};

QByteArray bytes_of(const blocklab::picture::PictureMatrix& m) {
  return QByteArray(reinterpret_cast<const char*>(m.data()), qsizetype(sizeof m));
}

Snapshot snapshot(const TForm1& f) {
  return {f.Memo1->toPlainText(), f.Image1->image(), f.Image2->image(), bytes_of(f.Input_Matrix),
          bytes_of(f.Output_Matrix)};
}

// A picture of two levels in 8 x 8 squares: some codes rebuild it exactly (PSNR above 100 dB).
QImage two_level_picture(int w, int h) {
  return colour_image(w, h, [](int x, int y) {
    const int v = (x / 8 + y / 8) % 2 ? 255 : 0;
    return qRgb(v, v, v);
  });
}

QImage flat_picture(int w, int h, int level) {
  return colour_image(w, h, [level](int, int) { return qRgb(level, level, level); });
}

// A smooth ramp: the DC term alone holds over 99 % of every block's energy, as in a photo.
QImage smooth_picture(int w, int h) {
  return colour_image(w, h, [w, h](int x, int y) {
    const int v = 30 + (x * 150) / w + (y * 40) / h;
    return qRgb(v, v, v);
  });
}

QString kind_name(int kind) {
  const std::string_view name =
      blocklab::transform::kind_info(static_cast<blocklab::transform::Kind>(kind)).name;
  return QString::fromUtf8(name.data(), qsizetype(name.size()));
}

// The rows of a CSV file by their header's names.
QList<QMap<QString, QString>> csv_rows(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return {};
  const QStringList lines = QString::fromUtf8(file.readAll()).split('\n', Qt::SkipEmptyParts);
  QList<QMap<QString, QString>> rows;
  const QStringList header = lines.value(0).split(',');
  for (qsizetype i = 1; i < lines.size(); ++i) {
    const QStringList cells = lines[i].split(',');
    QMap<QString, QString> row;
    for (qsizetype c = 0; c < header.size(); ++c) row[header[c]] = cells.value(c);
    rows << row;
  }
  return rows;
}

void select_kind(TForm1& f, int kind) {
  QAbstractButton* items[] = {f.RadioGroup1Item0, f.RadioGroup1Item1, f.RadioGroup1Item2,
                              f.RadioGroup1Item3, f.RadioGroup1Item4};
  items[kind]->click();
}

}  // namespace

class TstStudy : public QObject {
  Q_OBJECT

 private:
  QTemporaryDir dir_;
  QString picture_;
  Script script_;

  // A shown form with the study hook, the lecture picture (or the one given) opened.
  std::unique_ptr<TForm1> open_form(bool gray = true, const QString& picture = {}) {
    return form_with_picture(script_, picture.isEmpty() ? picture_ : picture, gray);
  }

  QString fixture(const QString& name, const QImage& image) {
    return write_image(dir_.filePath(name), image, "BMP");
  }

  // The form with a picture, and its study window showing a view, brought up to date.
  std::pair<std::unique_ptr<TForm1>, StudyWindow*> open_view(StudyWindow::View v,
                                                             const QString& picture = {}) {
    auto f = open_form(true, picture);
    StudyWindow* w = study::open_study_window(*f);
    w->resize(1000, 700);
    w->show_view(v);
    w->refresh_now();
    return {std::move(f), w};
  }

 private slots:
  void initTestCase() {
    keep_settings_in(dir_.filePath(QStringLiteral("settings")), QStringLiteral("tst_study"));
    picture_ = write_image(dir_.filePath(QStringLiteral("lecture.bmp")), lecture_picture(), "BMP");
  }

  void init() {
    script_ = {};
    QTest::failOnWarning(QRegularExpression(QStringLiteral("No such (slot|signal)")));
  }

  // F2 and both pictures' context menus open the one window; asking again raises it.
  void opens_once_by_key_and_menu() {
    auto f = open_form();
    QVERIFY(study::study_window(*f) == nullptr);
    QTest::keyClick(f.get(), Qt::Key_F2);
    StudyWindow* w = study::study_window(*f);
    QVERIFY(w);
    QVERIFY(QTest::qWaitForWindowExposed(w));
    QCOMPARE(w->windowTitle(), QStringLiteral("研究視窗"));
    QVERIFY(w->isWindow());

    for (QWidget* picture : {static_cast<QWidget*>(f->Image1), static_cast<QWidget*>(f->Image2)}) {
      w->close();
      QVERIFY(!w->isVisible());
      QStringList items;
      QTimer::singleShot(50, [&items] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu) return;
        for (QAction* a : menu->actions()) items << a->text();
        menu->setActiveAction(menu->actions().value(0));
        QTest::keyClick(menu, Qt::Key_Return);
      });
      QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(20, 20),
                              picture->mapToGlobal(QPoint(20, 20)));
      QApplication::sendEvent(picture, &event);
      QCOMPARE(items, QStringList{QStringLiteral("研究視窗…")});
      QTRY_VERIFY(w->isVisible());
      QCOMPARE(study::study_window(*f), w);
    }
    QTest::keyClick(f.get(), Qt::Key_F2);
    QCOMPARE(f->findChildren<StudyWindow*>().size(), 1);
    QCOMPARE(study::open_study_window(*f), w);
    // Installing twice adds nothing.
    study::install_study_window(*f);
    QCOMPARE(f->actions().size(), 1);
  }

  // Alt+number goes to a view, Ctrl+Page Down and Up step through them round; each tab's
  // tooltip names its key.
  void keys_choose_the_view() {
    auto f = open_form();
    StudyWindow* w = study::open_study_window(*f);
    QApplication::setActiveWindow(w);
    QVERIFY(QTest::qWaitForWindowActive(w));
    QTabWidget* tabs = w->tabs();
    const int last = tabs->count() - 1;
    const struct {
      QKeySequence keys;
      int view;
    } steps[] = {{QKeySequence(Qt::ALT | Qt::Key_3), 2},
                 {QKeySequence(Qt::CTRL | Qt::Key_PageDown), 3},
                 {QKeySequence(Qt::ALT | Qt::Key_1), 0},
                 {QKeySequence(Qt::CTRL | Qt::Key_PageUp), last},
                 {QKeySequence(Qt::CTRL | Qt::Key_PageDown), 0},
                 {QKeySequence(Qt::ALT | Qt::Key(Qt::Key_1 + last)), last}};
    for (const auto& step : steps) {
      QTest::keySequence(w, step.keys);
      QCOMPARE(tabs->currentIndex(), step.view);
    }
    for (int v = 0; v <= last; ++v)
      QCOMPARE(tabs->tabToolTip(v),
               QKeySequence(Qt::ALT | Qt::Key(Qt::Key_1 + v)).toString(QKeySequence::NativeText));
  }

  // The window follows the opened picture, the transform (by its proper name), the mode, N and
  // PLUS; its output is Run's and says so, and the figures labelled as Run's are Analyse's.
  void follows_the_form_and_agrees_with_run() {
    auto f = open_form(false);
    StudyWindow* w = study::open_study_window(*f);
    w->show_view(StudyWindow::Difference);
    w->refresh_now();
    QVERIFY2(w->follow_text().contains(QStringLiteral("尚未灰階化")), qPrintable(w->follow_text()));
    QVERIFY(w->follow_text().contains(QStringLiteral("400×300")));
    click(f->Button5);  // Gray/Load
    QVERIFY2(w->follow_text().contains(QStringLiteral("輸入矩陣")), qPrintable(w->follow_text()));

    struct Case {
      const char* name;
      int kind;
      int mode;
      int keep;
      bool plus;
    };
    const Case cases[] = {
        {"DFT N=3", 0, 1, 3, false},
        {"DCT N=2", 2, 1, 2, false},
        {"Walsh N=5", 3, 1, 5, false},
        {"Hadamard N=8", 4, 1, 8, false},
        {"DHT transform only", 1, 0, 4, false},
        {"DCT transform only, PLUS", 2, 0, 4, true},
    };
    auto* diff = w->view_as<study::DifferenceView>(StudyWindow::Difference);
    QString previous;
    for (const Case& c : cases) {
      select_kind(*f, c.kind);
      f->ComboBox1->setCurrentIndex(c.mode);
      f->TrackBar1->setValue(c.keep);
      f->CheckBox2->setChecked(c.plus);
      const QString follow = w->follow_text();
      QVERIFY2(follow.contains(QStringLiteral("N=%1").arg(c.keep)), c.name);
      QVERIFY2(follow.startsWith(kind_name(c.kind) + QStringLiteral(" · ")), qPrintable(follow));
      QVERIFY2(follow.contains(c.plus ? QStringLiteral("PLUS 開") : QStringLiteral("PLUS 關")),
               c.name);
      const QString figures = diff->figures_text();
      QVERIFY2(figures != previous, c.name);
      previous = figures;
      // Run draws what the window shows as the output, and Analyse logs the window's figures.
      const qsizetype lines = log_lines(*f).size();
      click(f->Button2);
      click(f->Button7);
      QVERIFY2(script_.errors.isEmpty(), qPrintable(script_.errors.join('|')));
      const QStringList logged = lines_after(*f, lines);
      const QImage run = f->Image2->image().convertToFormat(QImage::Format_RGB32);
      const auto panes = diff->findChildren<study::ImagePane*>();
      const QImage shown = panes.at(1)->image();
      QCOMPARE(shown.size(), run.size());
      QVERIFY2(shown == run, c.name);
      QVERIFY2(panes.at(1)->caption().contains(QStringLiteral("Run")), c.name);
      QCOMPARE(logged.size(), 7);  // the completion line, then three names and values
      const QString run_line = diff->figures_text().split('\n').filter("SUM ERROR").value(0);
      QVERIFY2(run_line.startsWith(QStringLiteral("Run (unrounded)")), qPrintable(run_line));
      // A round trip also has its code: the same N x N, its symbols counted and decoded.
      QCOMPARE(diff->figures_text().contains(QStringLiteral("MSE / PSNR of the decoded symbols")),
               c.mode == 1);
      for (int i : {1, 3, 5}) {
        const QString figure = logged[i] + logged[i + 1];
        QVERIFY2(run_line.contains(figure), qPrintable(figure + " / " + run_line));
      }
    }
  }

  // The heat map carries its colour bar; with the shared scale the five transforms' maps carry the
  // same bar (the largest error of the five round trips) and compare by eye, with each map's own
  // scale they do not. The scale is shared only between round trips.
  void heat_maps_share_one_scale() {
    auto f = open_form(false);
    StudyWindow* w = study::open_study_window(*f);
    click(f->Button5);  // Gray/Load
    w->show_view(StudyWindow::Difference);
    auto* diff = w->view_as<study::DifferenceView>(StudyWindow::Difference);
    f->ComboBox1->setCurrentIndex(1);  // transform and inverse
    f->TrackBar1->setValue(2);
    diff->style_box()->setCurrentIndex(2);
    const auto bars = [&](int scale) {
      diff->scale_box()->setCurrentIndex(scale);
      QSet<QByteArray> seen;
      for (int kind = 0; kind < 5; ++kind) {
        select_kind(*f, kind);
        w->refresh_now();
        const QImage map = diff->findChildren<study::ImagePane*>().at(2)->image();
        const QImage bar = map.copy(0, map.height() - 12, map.width(), 12);
        seen.insert(QByteArray(reinterpret_cast<const char*>(bar.constBits()), bar.sizeInBytes()));
      }
      return seen.size();
    };
    QCOMPARE(bars(1), 1);
    QVERIFY(bars(0) > 1);
    QVERIFY(!diff->gain_box()->isEnabled());
    QVERIFY(diff->scale_box()->isEnabled());
    f->ComboBox1->setCurrentIndex(0);  // transform only: no round trips to compare
    w->refresh_now();
    QVERIFY(!diff->scale_box()->isEnabled());
  }

  // Nothing the window does changes the form's matrices, pictures or log.
  void leaves_the_form_alone() {
    auto f = open_form();
    click(f->Button2);
    const Snapshot before = snapshot(*f);
    StudyWindow* w = study::open_study_window(*f);
    w->askExportFileName = [this](const QString&, const QString& name) {
      return dir_.filePath(name);
    };
    w->showError = [](const QString& text) { QFAIL(qPrintable(text)); };
    for (int v = 0; v < StudyWindow::kViews; ++v) {
      w->show_view(StudyWindow::View(v));
      w->refresh_now();
      for (int kind : {study::StudyView::Png, study::StudyView::Svg, study::StudyView::Csv})
        if (w->view(StudyWindow::View(v))->exports() & kind) w->export_view(kind);
    }
    w->view_as<study::MaskView>(StudyWindow::Mask)->toggle(7, 7)->click();
    select_kind(*f, 2);
    f->TrackBar1->setValue(6);
    w->refresh_now();
    select_kind(*f, 0);
    f->TrackBar1->setValue(3);
    const Snapshot after = snapshot(*f);
    QCOMPARE(after.log, before.log);
    QVERIFY(after.input == before.input);
    QVERIFY(after.output == before.output);
    QVERIFY(after.input_view == before.input_view);
    QVERIFY(after.output_view == before.output_view);
  }

  // The toggles start as the form's N x N; each click changes the decoded picture and its code's
  // figures. The N x N mask's code is the rate-distortion family's zonal point, figure for figure,
  // its picture is Run's up to the rounding of the kept coefficients, and Run's own figures beside
  // it are those Analyse logs.
  void mask_toggles_drive_the_figures() {
    auto f = open_form();
    select_kind(*f, 2);
    f->TrackBar1->setValue(2);
    StudyWindow* w = study::open_study_window(*f);
    w->show_view(StudyWindow::Mask);
    w->refresh_now();
    auto* mask = w->view_as<study::MaskView>(StudyWindow::Mask);
    QCOMPARE(mask->mask(), blocklab::transform::zonal_mask(2));
    QCOMPARE(mask->kept_count(), 4);
    const qsizetype logged_before = log_lines(*f).size();
    click(f->Button2);
    click(f->Button7);
    const QStringList logged = lines_after(*f, logged_before);
    const QString figures = mask->figures_text();
    for (const char* label :
         {"bits/pixel", "non-zero symbols / block", "MSE / PSNR of the decoded symbols"})
      QVERIFY2(figures.contains(QString::fromUtf8(label)), label);
    const QString run_line = figures.split('\n').filter("SUM ERROR").value(0);
    QVERIFY2(run_line.startsWith(QStringLiteral("Run (unrounded)")), qPrintable(run_line));
    for (int i : {1, 3, 5})
      QVERIFY2(run_line.contains(logged[i] + logged[i + 1]), qPrintable(run_line));

    const QImage run = f->Image2->image().convertToFormat(QImage::Format_Grayscale8);
    const auto rebuilt = [mask] {
      return mask->findChildren<study::ImagePane*>().at(0)->image().convertToFormat(
          QImage::Format_Grayscale8);
    };
    QCOMPARE(rebuilt().size(), run.size());
    int largest = 0;
    const QImage decoded = rebuilt();
    for (int y = 0; y < run.height(); ++y)
      for (int x = 0; x < run.width(); ++x)
        largest =
            std::max(largest, std::abs(decoded.constScanLine(y)[x] - run.constScanLine(y)[x]));
    QVERIFY2(largest <= 1, qPrintable(QString::number(largest)));

    const QString zonal = mask->figures_text();
    mask->toggle(7, 0)->click();
    QCOMPARE(mask->kept_count(), 5);
    QVERIFY(mask->figures_text() != zonal);
    mask->toggle(7, 0)->click();
    QCOMPARE(mask->figures_text(), zonal);
    // The form's N resets the toggles.
    f->TrackBar1->setValue(5);
    QCOMPARE(mask->mask(), blocklab::transform::zonal_mask(5));
    QVERIFY(mask->figures_text() != zonal);
  }

  // The mask view's data row records the mask itself; only an N x N mask is the zonal setting N,
  // and then its figures are those of the rate-distortion family's zonal point.
  void mask_rows_record_the_mask() {
    auto [f, w] = open_view(StudyWindow::RateDistortion);
    select_kind(*f, 2);
    const QString rd_csv = dir_.filePath(QStringLiteral("rd-zonal.csv"));
    w->askExportFileName = [&rd_csv](const QString&, const QString&) { return rd_csv; };
    QVERIFY(w->export_view(study::StudyView::Csv));
    QMap<QString, QString> family_row;
    for (const auto& row : csv_rows(rd_csv))
      if (row["transform"] == "dct" && row["setting"] == "5") family_row = row;
    QVERIFY(!family_row.isEmpty());

    w->show_view(StudyWindow::Mask);
    auto* mask = w->view_as<study::MaskView>(StudyWindow::Mask);
    struct Case {
      const char* name;
      std::function<void()> set;
      const char* method;
      const char* setting;
      const char* bits;
    };
    const Case cases[] = {
        {"5 x 5", [&] { mask->reset(5); }, "zonal", "5",
         "11111000/11111000/11111000/11111000/11111000/00000000/00000000/00000000"},
        {"5 x 5 and [7][0]", [&] { mask->toggle(7, 0)->click(); }, "mask", "",
         "11111001/11111000/11111000/11111000/11111000/00000000/00000000/00000000"},
        {"[0][0] only", [&] { mask->reset(1); }, "zonal", "1",
         "10000000/00000000/00000000/00000000/00000000/00000000/00000000/00000000"},
        {"[1][0] only",
         [&] {
           mask->toggle(0, 0)->click();
           mask->toggle(1, 0)->click();
         },
         "mask", "", "01000000/00000000/00000000/00000000/00000000/00000000/00000000/00000000"},
    };
    const QString csv = dir_.filePath(QStringLiteral("mask.csv"));
    w->askExportFileName = [&csv](const QString&, const QString&) { return csv; };
    for (const Case& c : cases) {
      c.set();
      w->refresh_now();
      QVERIFY2(w->export_view(study::StudyView::Csv), c.name);
      const auto rows = csv_rows(csv);
      QCOMPARE(rows.size(), 1);
      QMap<QString, QString> row = rows[0];
      QCOMPARE(row["transform"], QStringLiteral("dct"));
      QCOMPARE(row["method"], QString::fromUtf8(c.method));
      QCOMPARE(row["setting"], QString::fromUtf8(c.setting));
      QCOMPARE(row["mask"], QString::fromUtf8(c.bits));
      if (QString::fromUtf8(c.setting) == "5") {
        row.remove("mask");
        QCOMPARE(row, family_row);
      }
    }
  }

  // Every view writes its exports; a cancelled dialog writes nothing, a failed write says so.
  void exports_write_files() {
    auto f = open_form();
    StudyWindow* w = study::open_study_window(*f);
    QStringList errors;
    w->showError = [&errors](const QString& text) { errors << text; };
    QTemporaryDir out;
    w->askExportFileName = [&out](const QString&, const QString& name) {
      return out.filePath(name);
    };
    for (int v = 0; v < StudyWindow::kViews; ++v) {
      w->show_view(StudyWindow::View(v));
      w->refresh_now();
      study::StudyView* view = w->view(StudyWindow::View(v));
      QVERIFY(view->exports() & study::StudyView::Png);
      const QString name = w->tabs()->tabText(v);
      for (int kind : {study::StudyView::Png, study::StudyView::Svg, study::StudyView::Csv}) {
        if (!(view->exports() & kind)) continue;
        QString written;
        w->askExportFileName = [&](const QString&, const QString& suggested) {
          return written = out.filePath(suggested);
        };
        QVERIFY2(w->export_view(kind), qPrintable(name));
        QFile file(written);
        QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(written));
        const QByteArray bytes = file.readAll();
        if (kind == study::StudyView::Png) {
          QImage image;
          QVERIFY2(image.loadFromData(bytes, "PNG") && image.width() > 8, qPrintable(written));
        } else if (kind == study::StudyView::Svg) {
          const QString problem = svg_problem(written);
          QVERIFY2(problem.isEmpty(), qPrintable(written + ": " + problem));
        } else {
          QVERIFY2(bytes.startsWith("transform,"), qPrintable(written));
          QVERIFY2(bytes.count('\n') >= 2, qPrintable(written));
        }
      }
    }
    QVERIFY(errors.isEmpty());
    w->askExportFileName = [](const QString&, const QString&) { return QString(); };
    QVERIFY(!w->export_view(study::StudyView::Png));
    w->askExportFileName = [](const QString&, const QString&) {
      return QStringLiteral("/nonexistent-folder/x.png");
    };
    QVERIFY(!w->export_view(study::StudyView::Png));
    QCOMPARE(errors.size(), 1);
    QVERIFY(errors[0].contains(QStringLiteral("/nonexistent-folder/x.png")));
  }

  // The charts draw five transforms under their proper names; hovering a point shows its figures.
  void charts_show_five_transforms() {
    auto [f, w] = open_view(StudyWindow::RateDistortion);
    auto* rd = w->view_as<study::RateDistortionView>(StudyWindow::RateDistortion);
    for (int method = 0; method < 3; ++method) {
      rd->method_box()->setCurrentIndex(method);
      QStringList names;
      for (auto* s : rd->chart()->chart()->series()) {
        if (auto* line = qobject_cast<QLineSeries*>(s)) {
          names << line->name();
          QVERIFY(!line->points().isEmpty());
        }
      }
      QCOMPARE(names, (QStringList{"DFT", "DHT", "DCT", "Walsh", "Hadamard"}));
    }
    rd->method_box()->setCurrentIndex(0);
    rd->chart()->hover(2, rd->chart()->line(2)->at(2), true);
    const QString tip = rd->chart()->hovered_text();
    QVERIFY2(tip.startsWith(QStringLiteral("DCT　N=3")), qPrintable(tip));
    for (const char* label : {"bits/pixel", "non-zero symbols / block",
                              "MSE / PSNR of the decoded symbols", "Run (unrounded)"})
      QVERIFY2(tip.contains(QString::fromUtf8(label)), label);
    QVERIFY(w->status_text().contains(QStringLiteral("bits/pixel")));

    w->show_view(StudyWindow::Compaction);
    w->refresh_now();
    auto* compaction = w->view_as<study::CompactionView>(StudyWindow::Compaction);
    compaction->scale_box()->setCurrentIndex(0);
    for (int kind = 0; kind < 5; ++kind) QCOMPARE(compaction->chart()->line(kind)->count(), 8);
    // The form's own transform and N are ringed: DFT (the start), N = 3.
    auto* ring = qobject_cast<QScatterSeries*>(compaction->chart()->chart()->series().last());
    QVERIFY(ring);
    QCOMPARE(ring->points(), QList<QPointF>{compaction->chart()->line(0)->at(2)});
  }

  // Hovering a point shows its figures in a tip over the chart and on the one status line: nothing
  // in the window moves or changes its size.
  void hover_moves_nothing() {
    auto [f, w] = open_view(StudyWindow::RateDistortion);
    QVERIFY(QTest::qWaitForWindowExposed(w));
    auto* rd = w->view_as<study::RateDistortionView>(StudyWindow::RateDistortion);
    study::ChartPane* pane = rd->chart();
    const auto settle = [] {
      QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
      QCoreApplication::processEvents();
    };
    settle();
    const QRect geometry = pane->geometry();
    const QRectF plot = pane->chart()->plotArea();
    const QSize window = w->size();
    for (int kind = 0; kind < 5; ++kind) {
      for (int i : {0, 4, 7}) {
        pane->hover(kind, pane->line(kind)->at(i), true);
        settle();
        QVERIFY(!pane->hovered_text().isEmpty());
        QVERIFY(pane->hovered_text().count('\n') >= 3);
        QCOMPARE(pane->tip_text(), pane->hovered_text());
        QVERIFY(!w->status_text().isEmpty() && !w->status_text().contains('\n'));
        QCOMPARE(pane->geometry(), geometry);
        QCOMPARE(pane->chart()->plotArea(), plot);
        QCOMPARE(w->size(), window);
      }
    }
    // The tip is no part of an export.
    const QString svg = dir_.filePath(QStringLiteral("hovered.svg"));
    w->askExportFileName = [&svg](const QString&, const QString&) { return svg; };
    QVERIFY(w->export_view(study::StudyView::Svg));
    QFile file(svg);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QVERIFY(!file.readAll().contains("non-zero symbols"));
    QVERIFY(!pane->tip_text().isEmpty());
    pane->hover(4, pane->line(4)->at(7), false);
    QVERIFY(pane->tip_text().isEmpty());
    QVERIFY(w->status_text().isEmpty());
  }

  // Every SVG the window writes is XML that an XML reader and Qt's SVG renderer take: charts of
  // every method, measure and scale, on pictures whose codes are exact (points above 100 dB, a
  // compaction of no energy) among them.
  void svg_exports_parse_and_render() {
    struct Case {
      const char* name;
      QImage picture;
      bool exact;  // some code rebuilds it exactly
    };
    const Case cases[] = {{"lecture", lecture_picture(), false},
                          {"two levels", two_level_picture(96, 64), true},
                          {"flat gray", flat_picture(64, 48, 128), true},
                          {"black", flat_picture(64, 48, 0), true}};
    for (const Case& c : cases) {
      auto [f, w] =
          open_view(StudyWindow::RateDistortion, fixture(QStringLiteral("svg.bmp"), c.picture));
      const QString svg = dir_.filePath(QStringLiteral("chart.svg"));
      w->askExportFileName = [&svg](const QString&, const QString&) { return svg; };
      w->showError = [](const QString& text) { QFAIL(qPrintable(text)); };
      const auto check = [&](const QString& what) {
        QFile::remove(svg);
        QVERIFY2(w->export_view(study::StudyView::Svg), qPrintable(what));
        const QString problem = svg_problem(svg);
        QVERIFY2(problem.isEmpty(),
                 qPrintable(QStringLiteral("%1, %2: %3").arg(c.name, what, problem)));
      };
      auto* rd = w->view_as<study::RateDistortionView>(StudyWindow::RateDistortion);
      int off_scale = 0;
      for (int method = 0; method < 3; ++method) {
        rd->method_box()->setCurrentIndex(method);
        for (int kind = 0; kind < 5; ++kind) off_scale += rd->chart()->off_scale(kind)->count();
        check(QStringLiteral("rd %1").arg(method));
      }
      rd->jpeg_box()->setChecked(true);
      check(QStringLiteral("rd JPEG"));
      QCOMPARE(off_scale > 0, c.exact);
      w->show_view(StudyWindow::Compaction);
      w->refresh_now();
      auto* compaction = w->view_as<study::CompactionView>(StudyWindow::Compaction);
      for (int measure = 0; measure < 2; ++measure) {
        for (int scale = 0; scale < 2; ++scale) {
          compaction->measure_box()->setCurrentIndex(measure);
          compaction->scale_box()->setCurrentIndex(scale);
          check(QStringLiteral("compaction %1 %2").arg(measure).arg(scale));
        }
      }
    }
  }

  // Points above 100 dB are arrows on the top edge, apart from the lines, and keep their true
  // value in their tip; the note under the chart says what the arrows mean, and is there only
  // when some are.
  void off_scale_points_are_arrows_with_their_value() {
    auto [f, w] = open_view(StudyWindow::RateDistortion,
                            fixture(QStringLiteral("two.bmp"), two_level_picture(96, 64)));
    auto* rd = w->view_as<study::RateDistortionView>(StudyWindow::RateDistortion);
    study::ChartPane* pane = rd->chart();
    for (int method = 0; method < 3; ++method) {
      rd->method_box()->setCurrentIndex(method);
      auto* y = qobject_cast<QValueAxis*>(pane->y_axis());
      QVERIFY(y);
      int arrows = 0, over = 0;
      for (const auto& p : rd->points()) over += p.distortion.psnr > 100 ? 1 : 0;
      for (int kind = 0; kind < 5; ++kind) {
        QVERIFY(pane->off_scale(kind)->lightMarker() != pane->line(kind)->lightMarker());
        for (const QPointF& p : pane->line(kind)->points()) QVERIFY(p.y() <= 100);
        for (const QPointF& p : pane->off_scale(kind)->points()) {
          ++arrows;
          QCOMPARE(p.y(), y->max());
          pane->hover(kind, p, true);
          const QString tip = pane->hovered_text();
          QVERIFY2(tip.contains(QStringLiteral("超出刻度")), qPrintable(tip));
          bool found = false;
          for (const auto& point : rd->points()) {
            if (int(point.kind) != kind || point.rate.bits_per_pixel != p.x() ||
                !(point.distortion.psnr > 100))
              continue;
            const double v = point.distortion.psnr;
            found = found || tip.contains(std::isinf(v) ? QStringLiteral("∞ dB")
                                                        : QString::number(v, 'f', 3) + " dB");
          }
          QVERIFY2(found, qPrintable(tip));
        }
      }
      QCOMPARE(arrows, over);
      QVERIFY(arrows > 0);
      QVERIFY2(pane->notes_text().contains(QStringLiteral("箭頭：PSNR 超過 100 dB")),
               qPrintable(pane->notes_text()));
    }
    auto [g, v] = open_view(StudyWindow::RateDistortion);
    auto* lecture = v->view_as<study::RateDistortionView>(StudyWindow::RateDistortion);
    QVERIFY(!lecture->chart()->notes_text().contains(QStringLiteral("箭頭")));
  }

  // The same data with the same toggles set gives the same chart and the same export, whatever
  // was shown before.
  void charts_follow_the_data_not_their_history() {
    auto [f, w] = open_view(StudyWindow::RateDistortion);
    auto* rd = w->view_as<study::RateDistortionView>(StudyWindow::RateDistortion);
    auto* compaction = w->view_as<study::CompactionView>(StudyWindow::Compaction);
    const QString svg = dir_.filePath(QStringLiteral("history.svg"));
    w->askExportFileName = [&svg](const QString&, const QString&) { return svg; };
    const auto seen = [&](study::ChartPane* pane) {
      QFile::remove(svg);
      if (!w->export_view(study::StudyView::Svg)) return QByteArray("no export");
      QFile file(svg);
      file.open(QIODevice::ReadOnly);
      const auto* x = pane->x_axis();
      QByteArray out = QByteArray::number(x->min()) + ' ' + QByteArray::number(x->max()) + ' ' +
                       QByteArray::number(x->tickCount()) + ' ';
      if (const auto* y = qobject_cast<QValueAxis*>(pane->y_axis()))
        out += QByteArray::number(y->min()) + ' ' + QByteArray::number(y->max()) + '\n';
      return out + file.readAll();
    };
    struct Case {
      const char* name;
      StudyWindow::View view;
      std::function<void(int)> set;  // to the setting given
      QList<int> detour;             // the settings passed through before the first again
    };
    const auto method = [rd](int m) {
      rd->method_box()->setCurrentIndex(m % 3), rd->jpeg_box()->setChecked(m >= 3);
    };
    const auto measure = [compaction](int m) {
      compaction->measure_box()->setCurrentIndex(m % 2);
      compaction->scale_box()->setCurrentIndex(m / 2);
    };
    const Case cases[] = {
        {"zonal after threshold", StudyWindow::RateDistortion, method, {0, 1, 0}},
        {"zonal after the quantisers", StudyWindow::RateDistortion, method, {0, 2, 5, 1, 0}},
        {"threshold after zonal", StudyWindow::RateDistortion, method, {1, 0, 2, 1}},
        {"JPEG after uniform", StudyWindow::RateDistortion, method, {5, 2, 0, 5}},
        {"N after K", StudyWindow::Compaction, measure, {0, 1, 0}},
        {"left over after share", StudyWindow::Compaction, measure, {3, 0, 1, 2, 3}},
    };
    for (const Case& c : cases) {
      w->show_view(c.view);
      w->refresh_now();
      study::ChartPane* pane =
          c.view == StudyWindow::Compaction ? compaction->chart() : rd->chart();
      c.set(c.detour.first());
      const QByteArray first = seen(pane);
      for (int step : c.detour) c.set(step);
      QVERIFY2(seen(pane) == first, c.name);
    }
  }

  // The compaction chart reads as the share kept, or on a log scale as the energy left over (zero
  // leftovers, which a log scale cannot show, left out and said so); the latter by default where
  // every share is over 99 % (a photo). With no energy at all, the chart is empty and says why.
  void compaction_shows_share_or_left_over() {
    struct Case {
      const char* name;
      QImage picture;
      int by_default;  // 0 the share, 1 what is left
      const char* empty_because;
    };
    const Case cases[] = {{"lecture", lecture_picture(), 0, nullptr},
                          {"smooth", smooth_picture(400, 300), 1, nullptr},
                          {"black", flat_picture(64, 48, 0), 0, "zero energy"}};
    for (const Case& c : cases) {
      auto [f, w] =
          open_view(StudyWindow::Compaction, fixture(QStringLiteral("compaction.bmp"), c.picture));
      auto* view = w->view_as<study::CompactionView>(StudyWindow::Compaction);
      study::ChartPane* pane = view->chart();
      QCOMPARE(view->scale_box()->currentIndex(), c.by_default);
      for (int scale : {0, 1}) {
        view->scale_box()->setCurrentIndex(scale);
        QCOMPARE(qobject_cast<QLogValueAxis*>(pane->y_axis()) != nullptr, scale == 1);
        for (int measure : {0, 1}) {
          view->measure_box()->setCurrentIndex(measure);
          const int all = measure == 0 ? 8 : 64;
          int points = 0;
          for (int kind = 0; kind < 5; ++kind) {
            const QList<QPointF> shown = pane->line(kind)->points();
            points += shown.size();
            if (c.empty_because) continue;
            // The last (every coefficient kept) is 100 % and leaves nothing.
            if (scale == 0)
              QCOMPARE(shown.size(), all);
            else
              QVERIFY(shown.size() < all && shown.size() >= all / 2);
            for (const QPointF& p : shown) QVERIFY(scale == 0 ? p.y() <= 100.0 : p.y() > 0.0);
          }
          if (c.empty_because) {
            QCOMPARE(points, 0);
            QVERIFY2(pane->notes_text().contains(QString::fromUtf8(c.empty_because)),
                     qPrintable(pane->notes_text()));
          } else {
            QCOMPARE(pane->notes_text().contains(QStringLiteral("剩餘能量為 0")), scale == 1);
          }
        }
      }
    }
  }

  // The heading says when the picture studied is only the top-left part of the one opened.
  void heading_says_where_the_picture_is_cut() {
    struct Case {
      const char* name;
      QSize size;
      const char* says;
    };
    const Case cases[] = {{"400 x 300", {400, 300}, "400×300"},
                          {"120 x 90", {120, 90}, "120×90"},
                          {"1600 x 1200", {1600, 1200}, "top-left 400 × 300 of 1600 × 1200"},
                          {"500 x 200", {500, 200}, "top-left 400 × 200 of 500 × 200"}};
    for (const Case& c : cases) {
      auto [f, w] = open_view(
          StudyWindow::Difference,
          fixture(QStringLiteral("cut.bmp"), smooth_picture(c.size.width(), c.size.height())));
      QVERIFY2(w->follow_text().contains(QString::fromUtf8(c.says)), qPrintable(w->follow_text()));
      QCOMPARE(w->follow_text().contains(QStringLiteral("top-left")),
               c.size.width() > 400 || c.size.height() > 300);
    }
  }

  // Where rates are shown, a picture of few blocks says that its rates read low.
  void few_blocks_are_noticed_where_rates_are_shown() {
    struct Case {
      const char* name;
      QSize size;
      int blocks;
    };
    const Case cases[] = {
        {"64 x 64", {64, 64}, 64}, {"8 x 8", {8, 8}, 1}, {"128 x 128", {128, 128}, 256}};
    for (const Case& c : cases) {
      auto [f, w] = open_view(StudyWindow::RateDistortion,
                              fixture(QStringLiteral("few.bmp"),
                                      lecture_picture().copy(QRect(QPoint(60, 40), c.size))));
      const QString notice = QString::fromStdString(blocklab::study::few_blocks_notice(c.blocks));
      QCOMPARE(notice.isEmpty(), c.blocks >= blocklab::study::kFewBlocks);
      const auto says = [&](const QString& text) {
        return notice.isEmpty() ? !text.contains(QStringLiteral("whole 8 × 8 block"))
                                : text.contains(notice);
      };
      auto* rd = w->view_as<study::RateDistortionView>(StudyWindow::RateDistortion);
      QVERIFY2(says(rd->chart()->notes_text()), c.name);
      w->show_view(StudyWindow::Mask);
      w->refresh_now();
      QVERIFY2(says(w->view_as<study::MaskView>(StudyWindow::Mask)->figures_text()), c.name);
      w->show_view(StudyWindow::Difference);
      w->refresh_now();
      QVERIFY2(says(w->view_as<study::DifferenceView>(StudyWindow::Difference)->figures_text()),
               c.name);
    }
  }

  // The loupe shows the values of the cell under the cursor.
  void loupe_reads_cells() {
    auto f = open_form();
    StudyWindow* w = study::open_study_window(*f);
    w->show_view(StudyWindow::Loupe);
    w->refresh_now();
    auto* loupe = w->view_as<study::LoupeView>(StudyWindow::Loupe);
    loupe->show_cell(17, 9);
    QVERIFY2(loupe->value_text().startsWith(QStringLiteral("x=17 y=9　區塊 (2, 1)")),
             qPrintable(loupe->value_text()));
    QVERIFY(loupe->value_text().contains(
        QStringLiteral("輸入=") +
        QString::fromStdString(blocklab::analysis::real_text(f->Input_Matrix[17][9]))));
    QCOMPARE(w->status_text(), loupe->value_text());
    loupe->show_cell(-1, -1);
    QVERIFY(w->status_text().isEmpty());
  }

  // Before any picture, and with a picture smaller than one block, every view shows the reason
  // and exports nothing but the basis pictures, without an error box.
  void no_picture_or_no_whole_block() {
    struct Case {
      const char* name;
      QSize size;
      const char* says;
    };
    const Case cases[] = {{"no picture", {}, "尚未開啟圖片"},
                          {"7 x 30", {7, 30}, "小於一個 8×8 區塊"}};
    for (const Case& c : cases) {
      auto f = make_form(script_);
      study::install_study_window(*f);
      f->show();
      if (c.size.isValid()) {
        script_.opens << write_image(
            dir_.filePath(QStringLiteral("small.bmp")),
            colour_image(c.size.width(), c.size.height(),
                         [](int x, int y) { return qRgb(x * 30, y * 8, 90); }),
            "BMP");
        click(f->Button1);
        click(f->Button5);
      }
      StudyWindow* w = study::open_study_window(*f);
      QStringList errors, written;
      w->showError = [&errors](const QString& text) { errors << text; };
      w->askExportFileName = [&](const QString&, const QString& name) {
        return written << dir_.filePath(name), written.last();
      };
      for (int v = 0; v < StudyWindow::kViews; ++v) {
        w->show_view(StudyWindow::View(v));
        w->refresh_now();
        const bool basis = v == StudyWindow::Basis;
        QCOMPARE(w->export_view(study::StudyView::Png), basis);
        if (!basis) QCOMPARE(w->status_text(), QStringLiteral("這個畫面目前沒有可匯出的內容"));
      }
      QVERIFY2(w->view_as<study::DifferenceView>(StudyWindow::Difference)
                   ->figures_text()
                   .contains(QString::fromUtf8(c.says)),
               c.name);
      // The compaction chart is empty and says why, as every other view does.
      auto* compaction = w->view_as<study::CompactionView>(StudyWindow::Compaction);
      QVERIFY2(compaction->chart()->notes_text().contains(QString::fromUtf8(c.says)), c.name);
      QVERIFY2(errors.isEmpty(), c.name);
      QCOMPARE(written.size(), 1);
      QVERIFY(script_.errors.isEmpty());
    }
  }

  // The window opens where and as large as it was last closed.
  void remembers_its_geometry() {
    QRect closed;
    {
      auto f = open_form();
      StudyWindow* w = study::open_study_window(*f);
      QVERIFY(QTest::qWaitForWindowExposed(w));
      w->resize(777, 555);
      w->show_view(StudyWindow::Basis);
      w->close();
      closed = w->geometry();
    }
    auto f = open_form();
    StudyWindow* w = study::open_study_window(*f);
    QCOMPARE(w->size(), closed.size());
    QCOMPARE(w->tabs()->currentIndex(), int(StudyWindow::Basis));
  }
};

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  QApplication::setFont(blocklab::app::form_font());
  TstStudy tc;
  return QTest::qExec(&tc, argc, argv);
}

#include "tst_study.moc"
