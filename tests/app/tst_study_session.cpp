// 研究視窗 between starts and in front of a class: what one window sets, the next one opens with
// (and a stored value it does not know leaves the default), the presentation size kept at once
// for the next start, the figure set written into one folder, and the window opening beside the
// form on a projector's screen (this program runs on a 1920 x 1080 offscreen screen).
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QSettings>
#include <QSpinBox>
#include <QSvgRenderer>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include "SEGment.h"
#include "export_readers.h"
#include "presentation.h"
#include "setup.h"
#include "study_fixture.h"
#include "study_hook.h"
#include "study_window.h"
#include "views.h"

using namespace blocklab::test;
namespace study = blocklab::app::study;
using study::StudyWindow;

namespace {

// A remembered setting: its key in the window's settings group, a change away from the default,
// the state as text, and a stored value the window must not take.
struct Setting {
  const char* key;
  void (*change)(StudyWindow&);
  QString (*state)(StudyWindow&);
  const char* garbage;
};

QString index_text(const QComboBox* box) { return QString::number(box->currentIndex()); }

study::DifferenceView* difference(StudyWindow& w) {
  return w.view_as<study::DifferenceView>(StudyWindow::Difference);
}
study::RateDistortionView* rd(StudyWindow& w) {
  return w.view_as<study::RateDistortionView>(StudyWindow::RateDistortion);
}
study::MaskView* mask(StudyWindow& w) { return w.view_as<study::MaskView>(StudyWindow::Mask); }
QSpinBox* zoom(StudyWindow& w) {
  return w.view_as<study::LoupeView>(StudyWindow::Loupe)->zoom_box();
}

const Setting kSettings[] = {
    {"view", [](StudyWindow& w) { w.show_view(StudyWindow::Basis); },
     [](StudyWindow& w) { return QString::number(w.tabs()->currentIndex()); }, "99"},
    {"method", [](StudyWindow& w) { rd(w)->method_box()->setCurrentIndex(2); },
     [](StudyWindow& w) { return index_text(rd(w)->method_box()); }, "jpeg"},
    {"jpeg", [](StudyWindow& w) { rd(w)->jpeg_box()->setChecked(true); },
     [](StudyWindow& w) { return QString::number(rd(w)->jpeg_box()->isChecked()); }, "perhaps"},
    {"mask", [](StudyWindow& w) { mask(w)->toggle(7, 6)->click(); },
     [](StudyWindow& w) { return mask(w)->mask_text(); }, "11111111/11111111"},
    {"difference/style", [](StudyWindow& w) { difference(w)->style_box()->setCurrentIndex(2); },
     [](StudyWindow& w) { return index_text(difference(w)->style_box()); }, "-1"},
    {"difference/gain",
     [](StudyWindow& w) {
       difference(w)->gain_box()->setCurrentIndex(difference(w)->gain_box()->count() - 1);
     },
     [](StudyWindow& w) { return difference(w)->gain_box()->currentText(); }, "5"},
    {"difference/heatScale", [](StudyWindow& w) { difference(w)->scale_box()->setCurrentIndex(1); },
     [](StudyWindow& w) { return index_text(difference(w)->scale_box()); }, "2"},
    {"compaction/measure",
     [](StudyWindow& w) {
       w.view_as<study::CompactionView>(StudyWindow::Compaction)->measure_box()->setCurrentIndex(1);
     },
     [](StudyWindow& w) {
       return index_text(w.view_as<study::CompactionView>(StudyWindow::Compaction)->measure_box());
     },
     "by zone"},
    {"loupe/zoom", [](StudyWindow& w) { zoom(w)->setValue(9); },
     [](StudyWindow& w) { return QString::number(zoom(w)->value()); }, "17"},
    {"scale", [](StudyWindow& w) { w.presentation_box()->setCurrentIndex(2); },
     [](StudyWindow& w) { return w.presentation_box()->currentText(); }, "130"},
};

// 64 x 48: four by three whole blocks of texture and ramps, quick to compute.
QImage small_picture() {
  return colour_image(64, 48, [](int x, int y) {
    const int v = (x * 4 + ((x ^ y) & 7) * 9 + y * 2) & 0xff;
    return qRgb(v, 255 - v, (x * y) & 0xff);
  });
}

// A key of the window's settings group, as the program's settings hold it.
QString study_key(const char* key) {
  return QString::fromLatin1(study::kSettingsGroup) + QLatin1Char('/') + QString::fromLatin1(key);
}

}  // namespace

class TstStudySession : public QObject {
  Q_OBJECT

 private:
  QTemporaryDir dir_;
  QString picture_;
  Script script_;

  // A shown form with the study hook and the small picture opened and loaded.
  std::unique_ptr<TForm1> open_form() { return form_with_picture(script_, picture_); }

 private slots:
  void initTestCase() {
    QCoreApplication::setOrganizationName(QStringLiteral("blocklab-tests"));
    keep_settings_in(dir_.filePath(QStringLiteral("settings")),
                     QStringLiteral("tst_study_session"));
    picture_ = write_image(dir_.filePath(QStringLiteral("small.bmp")), small_picture(), "BMP");
  }

  void init() {
    script_ = {};
    QSettings().clear();
  }

  void restored_by_the_next_window_data() {
    QTest::addColumn<int>("row");
    for (int i = 0; i < int(std::size(kSettings)); ++i) QTest::newRow(kSettings[i].key) << i;
  }

  // A window closed with a setting changed; the next one, in a new form as at the next start,
  // opens with it.
  void restored_by_the_next_window() {
    QFETCH(int, row);
    const Setting& s = kSettings[row];
    QString changed;
    {
      auto f = open_form();
      StudyWindow* w = study::open_study_window(*f);
      const QString before = s.state(*w);
      s.change(*w);
      changed = s.state(*w);
      QVERIFY2(changed != before, qPrintable(changed));
      w->close();
    }
    auto f = open_form();
    QCOMPARE(s.state(*study::open_study_window(*f)), changed);
  }

  void garbage_falls_back_to_the_default_data() { restored_by_the_next_window_data(); }

  void garbage_falls_back_to_the_default() {
    QFETCH(int, row);
    const Setting& s = kSettings[row];
    QString fresh;
    {
      auto f = open_form();
      fresh = s.state(*study::open_study_window(*f));
    }
    QSettings().setValue(study_key(s.key), QString::fromLatin1(s.garbage));
    auto f = open_form();
    QCOMPARE(s.state(*study::open_study_window(*f)), fresh);
  }

  // The presentation size is kept as soon as it is chosen, for the program to read at its next
  // start, and the window says when it takes effect.
  void presentation_size_is_kept_at_once() {
    auto f = open_form();
    StudyWindow* w = study::open_study_window(*f);
    QCOMPARE(study::stored_presentation_scale(), 1.0);
    w->presentation_box()->setCurrentIndex(w->presentation_box()->findData(150));
    QCOMPARE(QSettings().value(study_key(study::kPresentationKey)).toInt(), 150);
    QCOMPARE(study::stored_presentation_scale(), 1.5);
    QVERIFY(w->status_text().contains(QStringLiteral("150")));
    QVERIFY(!w->presentation_box()->toolTip().isEmpty());
  }

  // 儲存整套圖 writes every view's exports into the folder under their suggested names, each a
  // file its kind's reader takes, and shows the view it showed before.
  void figure_set_writes_every_export() {
    auto f = open_form();
    StudyWindow* w = study::open_study_window(*f);
    w->show_view(StudyWindow::Mask);
    QTemporaryDir out;
    QString asked_from = QStringLiteral("unasked");
    w->askFigureFolder = [&](const QString& last) {
      asked_from = last;
      return out.path();
    };
    const StudyWindow::FigureSet set = w->save_figure_set();
    QCOMPARE(asked_from, QString());
    QCOMPARE(set.failed, QStringList());
    QCOMPARE(w->tabs()->currentIndex(), int(StudyWindow::Mask));
    QStringList stems;
    for (int v = 0; v < StudyWindow::kViews; ++v) {
      const study::StudyView* view = w->view(StudyWindow::View(v));
      for (auto [kind, extension] : {std::pair{study::StudyView::Png, "png"},
                                     {study::StudyView::Svg, "svg"},
                                     {study::StudyView::Csv, "csv"}}) {
        if (!(view->exports() & kind)) continue;
        const QString stem = view->file_stem();
        const auto named = std::count_if(set.written.begin(), set.written.end(), [&](auto& p) {
          const QString name = QFileInfo(p).fileName();
          const QString dot = QLatin1Char('.') + extension;
          return name == stem + dot ||
                 (name.startsWith(stem + QLatin1Char('-')) && name.endsWith(dot));
        });
        QVERIFY2(named == 1, qPrintable(stem + QLatin1Char('.') + extension));
      }
    }
    for (const QString& path : set.written) {
      QVERIFY2(QFileInfo(path).dir() == QDir(out.path()), qPrintable(path));
      const QString suffix = QFileInfo(path).suffix();
      if (suffix == QLatin1String("png")) {
        QVERIFY2(!QImage(path).isNull(), qPrintable(path));
      } else if (suffix == QLatin1String("svg")) {
        const QString problem = svg_problem(path);
        QVERIFY2(problem.isEmpty(), qPrintable(path + QStringLiteral(": ") + problem));
      } else {
        QVERIFY2(QFileInfo(path).size() > 0, qPrintable(path));
      }
    }
    QVERIFY(w->status_text().contains(QString::number(set.written.size())));
    // The next set starts in the same folder, and writes the same names again.
    const StudyWindow::FigureSet again = w->save_figure_set();
    QCOMPARE(asked_from, out.path());
    QCOMPARE(again.written, set.written);
  }

  // A file that cannot be written is named in the status line and the error box; every other
  // file of the set is still written.
  void figure_set_names_the_first_failure() {
    auto f = open_form();
    StudyWindow* w = study::open_study_window(*f);
    QStringList errors;
    w->showError = [&errors](const QString& text) { errors << text; };
    QTemporaryDir first, second;
    const StudyWindow::FigureSet whole = w->write_figure_set(first.path());
    QVERIFY(whole.written.size() > 2);
    // A folder where the second file should go: no file can be written there.
    const QString blocked = QFileInfo(whole.written[1]).fileName();
    QVERIFY(QDir(second.path()).mkdir(blocked));
    const StudyWindow::FigureSet set = w->write_figure_set(second.path());
    QCOMPARE(set.failed, QStringList{QDir(second.path()).filePath(blocked)});
    QCOMPARE(set.written.size(), whole.written.size() - 1);
    QVERIFY2(w->status_text().contains(blocked), qPrintable(w->status_text()));
    QCOMPARE(errors.size(), 1);
    QVERIFY(errors[0].contains(blocked));
  }

  // On the projector's screen the window opens beside the form, clear of it and whole on the
  // screen; a remembered frame over the form gives way to that place, a clear one is kept.
  void opens_beside_the_form() {
    QRect placed;
    {
      auto f = open_form();
      StudyWindow* w = study::open_study_window(*f);
      QVERIFY(QTest::qWaitForWindowExposed(w));
      placed = w->frameGeometry();
      QVERIFY2(!placed.intersects(f->frameGeometry()), qPrintable(QStringLiteral("%1,%2 %3x%4")
                                                                      .arg(placed.x())
                                                                      .arg(placed.y())
                                                                      .arg(placed.width())
                                                                      .arg(placed.height())));
      QVERIFY(w->screen()->availableGeometry().contains(placed));
      w->move(f->frameGeometry().center());
      w->close();
    }
    {
      auto f = open_form();
      StudyWindow* w = study::open_study_window(*f);
      QVERIFY(QTest::qWaitForWindowExposed(w));
      QCOMPARE(w->frameGeometry(), placed);
      // Moved clear of the form by hand, it stays there.
      w->move(placed.topLeft() + QPoint(0, 20));
      placed = w->frameGeometry();
      w->close();
    }
    auto f = open_form();
    StudyWindow* w = study::open_study_window(*f);
    QVERIFY(QTest::qWaitForWindowExposed(w));
    QCOMPARE(w->frameGeometry(), placed);
  }
};

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  QApplication::setFont(blocklab::app::form_font());
  TstStudySession tc;
  return QTest::qExec(&tc, argc, argv);
}

#include "tst_study_session.moc"
