// Widget tests of the study window (研究視窗) on the offscreen platform: how it opens (F2, the
// pictures' context menu, one instance), that it follows the form's picture and settings and
// agrees with Run and Analyse, that it leaves the form's matrices, pictures and log alone, that
// the mask toggles drive the figures, that every export writes its file, and that the geometry
// is remembered.
#include <QApplication>
#include <QChart>
#include <QCheckBox>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QFile>
#include <QLabel>
#include <QLineSeries>
#include <QMenu>
#include <QScatterSeries>
#include <QSettings>
#include <QSlider>
#include <QSpinBox>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <cmath>

#include "SEGment.h"
#include "analysis/real_text.h"
#include "chart_pane.h"
#include "form_fixture.h"
#include "image_pane.h"
#include "setup.h"
#include "study_hook.h"
#include "study_window.h"
#include "views.h"

using namespace blocklab::test;
namespace study = blocklab::app::study;
using study::StudyWindow;

namespace {

// A 400 x 300 picture with edges, texture and smooth areas, so every transform leaves some error.
QImage lecture_picture() {
  return colour_image(400, 300, [](int x, int y) {
    const int ring = (int(std::hypot(x - 200.0, y - 150.0)) / 12) % 2 ? 200 : 40;
    const int r = x < 130 ? (x * 255) / 130 : ring;
    const int g = y < 100 ? ((x ^ y) & 0xff) : (y * 255) / 300;
    const int b = (x / 25 + y / 25) % 2 ? 220 : 30;
    return qRgb(r, g, b);
  });
}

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

  // A shown form with the study hook, the lecture picture opened.
  std::unique_ptr<TForm1> open_form(bool gray = true) {
    auto f = make_form(script_);
    study::install_study_window(*f);
    f->show();
    if (!QTest::qWaitForWindowExposed(f.get())) qFatal("form not exposed");
    script_.opens << picture_;
    click(f->Button1);
    if (gray) click(f->Button5);
    return f;
  }

 private slots:
  void initTestCase() {
    QSettings::setDefaultFormat(QSettings::IniFormat);
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope,
                       dir_.filePath(QStringLiteral("settings")));
    QCoreApplication::setApplicationName(QStringLiteral("tst_study"));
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

  // The window follows the opened picture, the transform, the mode, N and PLUS, and its output
  // and figures are Run's and Analyse's.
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
        {"WALSH N=5", 3, 1, 5, false},
        {"Hadamand N=8", 4, 1, 8, false},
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
      QVERIFY2(follow.contains(f->RadioGroup1Buttons->checkedButton()->text()), c.name);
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
      QCOMPARE(logged.size(), 7);  // the completion line, then three names and values
      for (int i : {1, 3, 5}) {
        const QString figure = logged[i] + logged[i + 1];
        QVERIFY2(diff->figures_text().contains(figure),
                 qPrintable(figure + " / " + diff->figures_text()));
      }
    }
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

  // The toggles start as the form's N x N; each click changes the rebuilt picture's figures, and
  // the N x N mask rebuilds what Run gives.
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
    click(f->Button2);
    const QImage run = f->Image2->image().convertToFormat(QImage::Format_RGB32);
    const auto rebuilt = [mask] { return mask->findChildren<study::ImagePane*>().at(0)->image(); };
    QVERIFY(rebuilt() == run);

    const QString zonal = mask->figures_text();
    mask->toggle(7, 0)->click();
    QCOMPARE(mask->kept_count(), 5);
    const QString more = mask->figures_text();
    QVERIFY(more != zonal);
    QVERIFY(rebuilt() != run);
    mask->toggle(7, 0)->click();
    QCOMPARE(mask->figures_text(), zonal);
    // The form's N resets the toggles; the data row of an N x N mask is the zonal row of N.
    f->TrackBar1->setValue(5);
    QCOMPARE(mask->mask(), blocklab::transform::zonal_mask(5));
    QVERIFY(mask->figures_text() != zonal);
    const QString csv = dir_.filePath(QStringLiteral("mask.csv"));
    w->askExportFileName = [&csv](const QString&, const QString&) { return csv; };
    QVERIFY(w->export_view(study::StudyView::Csv));
    QFile file(csv);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QVERIFY(file.readAll().contains("\ndct,zonal,,5,"));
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
          QVERIFY2(bytes.contains("<svg"), qPrintable(written));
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

  // The charts draw five transforms; hovering a point shows its figures.
  void charts_show_five_transforms() {
    auto f = open_form();
    StudyWindow* w = study::open_study_window(*f);
    w->resize(1000, 700);
    w->show_view(StudyWindow::RateDistortion);
    w->refresh_now();
    auto* rd = w->view_as<study::RateDistortionView>(StudyWindow::RateDistortion);
    for (int method = 0; method < 3; ++method) {
      rd->method_box()->setCurrentIndex(method);
      int lines = 0;
      for (auto* s : rd->chart()->chart()->series()) {
        if (auto* line = qobject_cast<QLineSeries*>(s)) {
          ++lines;
          QVERIFY(!line->points().isEmpty());
        }
      }
      QCOMPARE(lines, 5);
    }
    rd->method_box()->setCurrentIndex(0);
    auto* dct = static_cast<QLineSeries*>(rd->chart()->chart()->series().at(2));
    rd->chart()->hover(2, dct->at(2), true);
    QVERIFY2(rd->chart()->hovered_text().startsWith(QStringLiteral("DCT　N=3")),
             qPrintable(rd->chart()->hovered_text()));
    QVERIFY(w->status_text().contains(QStringLiteral("bpp")));

    w->show_view(StudyWindow::Compaction);
    w->refresh_now();
    auto* compaction = w->view_as<study::CompactionView>(StudyWindow::Compaction);
    for (auto* s : compaction->chart()->chart()->series())
      if (auto* line = qobject_cast<QLineSeries*>(s)) QCOMPARE(line->count(), 8);
    // The form's own transform and N are ringed: DFT (the start), N = 3.
    auto* ring = qobject_cast<QScatterSeries*>(compaction->chart()->chart()->series().last());
    QVERIFY(ring);
    QCOMPARE(ring->points(),
             QList<QPointF>{
                 static_cast<QLineSeries*>(compaction->chart()->chart()->series().at(0))->at(2)});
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
