// Where 研究視窗 opens beside the form, over a table of screens (a laptop's, a projector's, a 4K
// one), scale factors 1, 1.25, 1.5 and 2, a panel or none, and places of the form. Each placement
// is checked against a search of every frame on the screen: it stays on the screen, takes all the
// size it wants wherever that fits clear of the form, clears the form wherever a window of its
// minimum size can, and otherwise covers no more of the form than any frame of that size would.
// A remembered frame is brought onto the screen and kept unless it covers the form needlessly.
#include <QList>
#include <QRect>
#include <QTest>
#include <algorithm>

#include "placement.h"

namespace study = blocklab::app::study;

namespace {

// The form's outer frame, where it opens; 研究視窗's start size and a minimum like its own.
const QRect kFormOpens(62, 84, 883, 575);
constexpr QSize kWanted(1100, 720);
constexpr QSize kMinimum(640, 480);

qint64 overlap(const QRect& a, const QRect& b) {
  const QRect both = a.intersected(b);
  return both.isEmpty() ? 0 : qint64(both.width()) * both.height();
}

// The least any frame of `size` on the screen covers of the form, where a frame that keeps the
// gap counts as covering nothing; a search over the screen in steps of 4 pixels, and along both
// ends and the gap around the form.
qint64 least_cover(const QRect& form, const QRect& available, QSize size) {
  QList<int> xs, ys;
  for (int x = available.left(); x + size.width() <= available.right() + 1; x += 4) xs << x;
  for (int y = available.top(); y + size.height() <= available.bottom() + 1; y += 4) ys << y;
  xs << available.right() + 1 - size.width() << form.right() + 1 + study::kPlacementGap
     << form.left() - study::kPlacementGap - size.width();
  ys << available.bottom() + 1 - size.height() << form.bottom() + 1 + study::kPlacementGap
     << form.top() - study::kPlacementGap - size.height();
  const QRect kept_clear = form.adjusted(-study::kPlacementGap, -study::kPlacementGap,
                                         study::kPlacementGap, study::kPlacementGap);
  qint64 least = -1;
  for (int y : ys) {
    for (int x : xs) {
      const QRect frame(QPoint(x, y), size);
      if (!available.contains(frame)) continue;
      const qint64 covered = frame.intersects(kept_clear) ? overlap(frame, form) : 0;
      if (least < 0 || covered < least) least = covered;
    }
  }
  return least;
}

}  // namespace

class TstPlacement : public QObject {
  Q_OBJECT

 private slots:
  void follows_the_screen_data() {
    QTest::addColumn<QRect>("available");
    QTest::addColumn<QRect>("form");
    const QSize screens[] = {{1920, 1080}, {1366, 768}, {1280, 720}, {3840, 2160}};
    const double scales[] = {1.0, 1.25, 1.5, 2.0};
    for (QSize screen : screens) {
      for (double scale : scales) {
        for (int panel : {0, 40}) {
          const QSize logical(int(screen.width() / scale), int(screen.height() / scale));
          const QRect available(0, 0, logical.width(), logical.height() - panel);
          const QSize form = kFormOpens.size();
          const struct {
            const char* name;
            QPoint at;
          } places[] = {
              {"opens", kFormOpens.topLeft()},
              {"top-left", {0, 0}},
              {"centred",
               {(available.width() - form.width()) / 2, (available.height() - form.height()) / 2}},
              {"right edge", {available.right() + 1 - form.width(), 0}},
              {"bottom right",
               {available.right() + 1 - form.width(), available.bottom() + 1 - form.height()}},
          };
          for (const auto& place : places)
            QTest::addRow("%dx%d at %g, panel %d, form %s", screen.width(), screen.height(), scale,
                          panel, place.name)
                << available << QRect(place.at, form);
        }
      }
    }
  }

  void follows_the_screen() {
    QFETCH(QRect, available);
    QFETCH(QRect, form);
    const QRect placed = study::place_beside(form, available, kWanted, kMinimum);
    QVERIFY2(available.contains(placed), qPrintable(QStringLiteral("%1,%2 %3x%4")
                                                        .arg(placed.x())
                                                        .arg(placed.y())
                                                        .arg(placed.width())
                                                        .arg(placed.height())));
    const QSize wanted = kWanted.boundedTo(available.size());
    QVERIFY(placed.width() <= wanted.width() && placed.height() <= wanted.height());
    QVERIFY(placed.width() >= std::min(kMinimum.width(), wanted.width()));
    QVERIFY(placed.height() >= std::min(kMinimum.height(), wanted.height()));
    const qint64 covered = overlap(placed, form);
    if (least_cover(form, available, wanted) == 0) {
      QCOMPARE(placed.size(), wanted);
      QCOMPARE(covered, 0);
    }
    QVERIFY(covered <= least_cover(form, available, kMinimum.boundedTo(wanted)));
  }

  // Where the window goes on a few screens a teacher meets.
  void goes_beside_the_form_data() {
    QTest::addColumn<QRect>("available");
    QTest::addColumn<QRect>("form");
    QTest::addColumn<QRect>("placed");
    QTest::newRow("1920x1080: right of the form, narrower")
        << QRect(0, 0, 1920, 1080) << kFormOpens << QRect(953, 84, 967, 720);
    QTest::newRow("3840x2160: right of the form, whole")
        << QRect(0, 0, 3840, 2160) << kFormOpens << QRect(953, 84, 1100, 720);
    QTest::newRow("3840x2160 at 2: as 1920x1080")
        << QRect(0, 0, 1920, 1080) << kFormOpens << QRect(953, 84, 967, 720);
    QTest::newRow("form at the right edge: left of it")
        << QRect(0, 0, 1920, 1080) << QRect(1037, 84, 883, 575) << QRect(0, 84, 1029, 720);
    QTest::newRow("form at the top left above a panel: right, level with it")
        << QRect(0, 0, 1920, 1040) << QRect(0, 0, 883, 575) << QRect(891, 0, 1029, 720);
    QTest::newRow("2560x1440, form low: right, up to the screen's bottom")
        << QRect(0, 0, 2560, 1440) << QRect(62, 800, 883, 575) << QRect(953, 720, 1100, 720);
    QTest::newRow("1920x1080 at 1.5: the top right corner, over the form's right edge")
        << QRect(0, 0, 1280, 720) << kFormOpens << QRect(640, 0, 640, 480);
  }

  void goes_beside_the_form() {
    QFETCH(QRect, available);
    QFETCH(QRect, form);
    QFETCH(QRect, placed);
    QCOMPARE(study::place_beside(form, available, kWanted, kMinimum), placed);
  }

  // A remembered frame stays where the user left it unless it covers the form while a placement
  // would not, or is not whole on a screen.
  void remembered_frame_data() {
    QTest::addColumn<QRect>("frame");
    QTest::addColumn<QRect>("available");
    QTest::addColumn<bool>("stays");
    const QRect hd(0, 0, 1920, 1080);
    QTest::newRow("clear of the form") << QRect(960, 100, 900, 700) << hd << true;
    QTest::newRow("over the form") << QRect(400, 100, 900, 700) << hd << false;
    QTest::newRow("partly off the screen") << QRect(1500, 100, 900, 700) << hd << false;
    QTest::newRow("on the second screen") << QRect(2000, 100, 1100, 720) << hd << true;
    QTest::newRow("off every screen") << QRect(4000, 100, 900, 700) << hd << false;
    QTest::newRow("over the form, no room beside it")
        << QRect(300, 100, 900, 600) << QRect(0, 0, 1280, 720) << true;
  }

  void remembered_frame() {
    QFETCH(QRect, frame);
    QFETCH(QRect, available);
    QFETCH(bool, stays);
    const QList<QRect> screens{available, QRect(1920, 0, 1920, 1080)};
    QCOMPARE(study::may_stay(frame, kFormOpens, available, screens, kMinimum), stays);
  }

  // A remembered frame is brought onto a screen as little as it takes, keeping its size where
  // the screen holds it.
  void brought_onto_the_screen_data() {
    QTest::addColumn<QRect>("frame");
    QTest::addColumn<QRect>("onto");
    QTest::newRow("whole already") << QRect(100, 50, 900, 700) << QRect(100, 50, 900, 700);
    QTest::newRow("over the right edge")
        << QRect(1500, 100, 900, 700) << QRect(1020, 100, 900, 700);
    QTest::newRow("above and left") << QRect(-40, -10, 900, 700) << QRect(0, 0, 900, 700);
    QTest::newRow("larger than the screen")
        << QRect(200, 300, 2400, 900) << QRect(0, 180, 1920, 900);
  }

  void brought_onto_the_screen() {
    QFETCH(QRect, frame);
    QFETCH(QRect, onto);
    QCOMPARE(study::onto(frame, QRect(0, 0, 1920, 1080)), onto);
  }
};

QTEST_APPLESS_MAIN(TstPlacement)

#include "tst_placement.moc"
