// Widget tests of 研究視窗's loupe and coefficient picture on the offscreen platform: which zoom
// leaves room for the values in the cells, that the values drawn are the matrices' own (read here
// from the form's matrices, not through the panes), and that a click on a spot of a picture
// centres the loupe there, from the loupe itself and from the other views.
#include <QApplication>
#include <QScrollArea>
#include <QSettings>
#include <QSpinBox>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <cmath>

#include "SEGment.h"
#include "image_pane.h"
#include "setup.h"
#include "study_fixture.h"
#include "study_hook.h"
#include "study_window.h"
#include "views.h"

using namespace blocklab::test;
namespace study = blocklab::app::study;
using study::LoupePane;
using study::StudyWindow;

namespace {

// Smooth shading with a dark and a light half, so that cells of both kinds are near each other.
QImage shaded_picture() {
  return colour_image(320, 240, [](int x, int y) {
    const int v = x < 160 ? 20 + (x + y) % 60 : 170 + (x * 3 + y) % 80;
    return qRgb(v, (v * 7) % 256, 255 - v);
  });
}

// Whether the pane draws anything but the cell's own colour inside cell (x, y): its value.
bool drawn_in_cell(LoupePane* pane, int x, int y) {
  const int z = pane->zoom();
  const QImage shot =
      pane->grab(QRect(x * z, y * z, z, z)).toImage().convertToFormat(QImage::Format_RGB32);
  const QRgb fill = pane->image().pixel(x, y);
  for (int j = 0; j < shot.height(); ++j)
    for (int i = 0; i < shot.width(); ++i)
      if (shot.pixel(i, j) != fill) return true;
  return false;
}

// The cell in the middle of the area's viewport.
QPoint middle_cell(QScrollArea* area, LoupePane* pane) {
  const QPoint mid = area->viewport()->rect().center() - pane->pos();
  return {mid.x() / pane->zoom(), mid.y() / pane->zoom()};
}

}  // namespace

class TstStudyLoupe : public QObject {
  Q_OBJECT

 private:
  QTemporaryDir dir_;
  QString picture_;
  Script script_;

  // The form after Open, Gray/Load and a DCT round trip with N = 2 (so that Output_Matrix holds
  // what the loupe shows as the output), and its study window.
  std::pair<std::unique_ptr<TForm1>, StudyWindow*> open_window() {
    auto f = form_with_picture(script_, picture_);
    f->RadioGroup1Item2->click();
    f->ComboBox1->setCurrentIndex(1);
    f->TrackBar1->setValue(2);
    click(f->Button2);
    StudyWindow* w = study::open_study_window(*f);
    w->resize(1000, 700);
    if (!QTest::qWaitForWindowExposed(w)) qFatal("study window not exposed");
    return {std::move(f), w};
  }

 private slots:
  void initTestCase() {
    keep_settings_in(dir_.filePath(QStringLiteral("settings")), QStringLiteral("tst_study_loupe"));
    picture_ = write_image(dir_.filePath(QStringLiteral("shaded.bmp")), shaded_picture(), "BMP");
  }

  // Values are written only where a cell holds them, and they are the matrices' values: the gray
  // level, the difference of output and input, the coefficient rounded.
  void values_in_cells_by_zoom() {
    auto [f, w] = open_window();
    const TForm1& form = *f;
    const auto gray = [&](int x, int y) { return std::lround(form.Input_Matrix[x][y]); };
    // The gray level drawn: the value cut to a whole number, modulo 256.
    const auto output = [&](int x, int y) {
      return static_cast<long>(static_cast<long long>(form.Output_Matrix[x][y]) & 0xFF);
    };
    const auto difference = [&](int x, int y) {
      return std::lround(form.Output_Matrix[x][y] - form.Input_Matrix[x][y]);
    };
    // The coefficient of the orthonormal 8 x 8 DCT at (x, y) of the coefficient picture: block
    // (x / 8, y / 8), coefficient [s][t] = [x % 8][y % 8], s along x.
    const auto dct = [&](int x, int y) {
      const int s = x % 8, t = y % 8;
      const auto a = [](int k) { return k == 0 ? std::sqrt(1.0 / 8.0) : 0.5; };
      double sum = 0.0;
      for (int i = 0; i < 8; ++i)
        for (int j = 0; j < 8; ++j)
          sum += form.Input_Matrix[x / 8 * 8 + i][y / 8 * 8 + j] *
                 std::cos((2 * i + 1) * s * M_PI / 16) * std::cos((2 * j + 1) * t * M_PI / 16);
      return std::lround(a(s) * a(t) * sum);
    };
    struct Pane {
      const char* name;
      StudyWindow::View view;
      std::function<LoupePane*()> pane;
      std::function<QSpinBox*()> zoom;
      QPoint cell;  // off the block grid's lines, away from the mark
      std::function<long(int, int)> value;
    };
    auto* loupe = w->view_as<study::LoupeView>(StudyWindow::Loupe);
    auto* coefficients = w->view_as<study::CoefficientView>(StudyWindow::Coefficients);
    const Pane panes[] = {
        {"loupe input, dark",
         StudyWindow::Loupe,
         [&] { return loupe->pane(0); },
         [&] { return loupe->zoom_box(); },
         {9, 10},
         gray},
        {"loupe input, light",
         StudyWindow::Loupe,
         [&] { return loupe->pane(0); },
         [&] { return loupe->zoom_box(); },
         {201, 10},
         gray},
        {"loupe output",
         StudyWindow::Loupe,
         [&] { return loupe->pane(1); },
         [&] { return loupe->zoom_box(); },
         {13, 11},
         output},
        {"loupe difference",
         StudyWindow::Loupe,
         [&] { return loupe->pane(2); },
         [&] { return loupe->zoom_box(); },
         {14, 9},
         difference},
        {"coefficients [1][1]",
         StudyWindow::Coefficients,
         [&] { return coefficients->coefficient_pane(); },
         [&] { return coefficients->zoom_box(); },
         {17, 9},
         dct},
        {"coefficients [2][1]",
         StudyWindow::Coefficients,
         [&] { return coefficients->coefficient_pane(); },
         [&] { return coefficients->zoom_box(); },
         {162, 81},
         dct},
    };
    struct Zoom {
      int zoom;
      bool shown;
    };
    const Zoom zooms[] = {{1, false}, {4, false}, {8, false}, {16, true}};
    for (const Pane& p : panes) {
      w->show_view(p.view);
      w->refresh_now();
      for (const Zoom& z : zooms) {
        const QByteArray name = QByteArray(p.name) + " at " + QByteArray::number(z.zoom);
        p.zoom()->setValue(z.zoom);
        LoupePane* pane = p.pane();
        QCOMPARE(pane->zoom(), z.zoom);
        QCOMPARE(pane->size(), pane->image().size() * z.zoom);
        QVERIFY2(pane->values_shown() == z.shown, name.constData());
        QVERIFY2(drawn_in_cell(pane, p.cell.x(), p.cell.y()) == z.shown, name.constData());
        QVERIFY2(
            pane->cell_text(p.cell.x(), p.cell.y()).toLong() == p.value(p.cell.x(), p.cell.y()),
            qPrintable(name + " " + pane->cell_text(p.cell.x(), p.cell.y()).toUtf8()));
      }
    }
  }

  // A click on a spot of a picture centres the loupe on it (as far as the picture's edge lets
  // the panes scroll), rings it in all three panes and says so; from another view the window
  // first turns to the loupe.
  void click_centres_the_loupe() {
    auto [f, w] = open_window();
    auto* loupe = w->view_as<study::LoupeView>(StudyWindow::Loupe);
    auto* difference = w->view_as<study::DifferenceView>(StudyWindow::Difference);
    auto* coefficients = w->view_as<study::CoefficientView>(StudyWindow::Coefficients);
    const auto image_pane = [](study::StudyView* v, int i) {
      return v->findChildren<study::ImagePane*>().at(i);
    };
    struct Case {
      const char* name;
      StudyWindow::View from;
      std::function<QWidget*()> pane;
      QPoint cell;
      bool centred;  // false where the picture's edge stops the scroll
    };
    const Case cases[] = {
        {"loupe input", StudyWindow::Loupe, [&] { return loupe->pane(0); }, {150, 120}, true},
        {"loupe difference", StudyWindow::Loupe, [&] { return loupe->pane(2); }, {60, 200}, true},
        {"loupe output, corner", StudyWindow::Loupe, [&] { return loupe->pane(1); }, {2, 3}, false},
        {"difference input",
         StudyWindow::Difference,
         [&] { return image_pane(difference, 0); },
         {100, 50},
         true},
        {"difference output",
         StudyWindow::Difference,
         [&] { return image_pane(difference, 1); },
         {250, 180},
         true},
        {"coefficient input",
         StudyWindow::Coefficients,
         [&] { return image_pane(coefficients, 0); },
         {170, 90},
         true},
    };
    loupe->zoom_box()->setValue(8);
    for (const Case& c : cases) {
      w->show_view(c.from);
      w->refresh_now();
      QWidget* target = c.pane();
      QPoint at;
      if (auto* image = qobject_cast<study::ImagePane*>(target)) {
        at = image->cell_rect(c.cell.x(), c.cell.y()).center();
      } else {
        auto* pane = static_cast<LoupePane*>(target);
        // Bring the spot into sight first, as a user scrolls to it.
        loupe->area(0)->ensureVisible(c.cell.x() * 8 + 4, c.cell.y() * 8 + 4);
        at = QPoint(c.cell.x() * 8 + 4, c.cell.y() * 8 + 4);
        QVERIFY(pane->visibleRegion().contains(at));
      }
      QTest::mouseClick(target, Qt::LeftButton, Qt::NoModifier, at);
      QCoreApplication::processEvents();
      QCOMPARE(w->tabs()->currentIndex(), int(StudyWindow::Loupe));
      QCOMPARE(loupe->centre(), c.cell);
      const QString status = w->status_text();
      QVERIFY2(status.contains(QStringLiteral("x=%1 y=%2").arg(c.cell.x()).arg(c.cell.y())),
               qPrintable(status));
      // From another view the status names it.
      QCOMPARE(status.contains(QStringLiteral("「%1」").arg(w->tabs()->tabText(c.from))),
               c.from != StudyWindow::Loupe);
      for (int i = 0; i < 3; ++i) {
        LoupePane* pane = loupe->pane(i);
        QCOMPARE(pane->mark(), c.cell);
        const QRect cell(c.cell * pane->zoom(), QSize(pane->zoom(), pane->zoom()));
        QVERIFY2(pane->visibleRegion().boundingRect().contains(cell), c.name);
        if (c.centred) QCOMPARE(middle_cell(loupe->area(i), pane), c.cell);
      }
    }
  }

  // A click on the coefficient picture centres it on that coefficient and rings it; the loupe
  // stays as it was.
  void click_centres_the_coefficients() {
    auto [f, w] = open_window();
    w->show_view(StudyWindow::Coefficients);
    w->refresh_now();
    auto* view = w->view_as<study::CoefficientView>(StudyWindow::Coefficients);
    view->zoom_box()->setValue(8);
    QCoreApplication::processEvents();
    LoupePane* pane = view->coefficient_pane();
    const QPoint cell(40, 30);
    view->coefficient_area()->ensureVisible(cell.x() * 8 + 4, cell.y() * 8 + 4);
    QTest::mouseClick(pane, Qt::LeftButton, Qt::NoModifier, cell * 8 + QPoint(4, 4));
    QCOMPARE(pane->mark(), cell);
    QCOMPARE(middle_cell(view->coefficient_area(), pane), cell);
    QCOMPARE(w->tabs()->currentIndex(), int(StudyWindow::Coefficients));
    QCOMPARE(w->view_as<study::LoupeView>(StudyWindow::Loupe)->centre(), QPoint(-1, -1));
  }

  // A click off the picture (on a pane's caption) leaves the view and the loupe as they were.
  void click_off_the_picture_does_nothing() {
    auto [f, w] = open_window();
    w->show_view(StudyWindow::Difference);
    w->refresh_now();
    auto* input = w->view(StudyWindow::Difference)->findChildren<study::ImagePane*>().at(0);
    const QRect first = input->cell_rect(0, 0);
    QVERIFY(first.top() > 2);
    QTest::mouseClick(input, Qt::LeftButton, Qt::NoModifier, first.topLeft() - QPoint(0, 2));
    QCOMPARE(w->tabs()->currentIndex(), int(StudyWindow::Difference));
    QCOMPARE(w->view_as<study::LoupeView>(StudyWindow::Loupe)->centre(), QPoint(-1, -1));
  }
};

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  QApplication::setFont(blocklab::app::form_font());
  TstStudyLoupe tc;
  return QTest::qExec(&tc, argc, argv);
}

#include "tst_study_loupe.moc"
