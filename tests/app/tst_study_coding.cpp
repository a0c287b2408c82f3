// The coding view of 研究視窗 (編碼) and the mask view's zig-zag, on the offscreen platform: for
// each method and transform the view's rate and PSNR are those blocklab-cli code prints and
// those of a direct reading of the arithmetic in this file (the transform as the kernel's sums,
// the symbols, their entropy per position, the decode and its error); the step table at JPEG
// quality 50 is ITU-T T.81's Table K.1; the zig-zag preset keeps the first K positions; the
// symbol tables follow the cursor; and the exports are read back by real readers.
#include <QApplication>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFile>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSettings>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <cmath>
#include <map>

#include "SEGment.h"
#include "coding_view.h"
#include "form_fixture.h"
#include "setup.h"
#include "study/coding.h"
#include "study_hook.h"
#include "study_window.h"
#include "transform/kinds.h"
#include "views.h"

using namespace blocklab::test;
namespace study = blocklab::app::study;
namespace core = blocklab::study;
using core::Kind;
using study::CodingView;
using study::StudyWindow;

namespace {

constexpr int kB = 8;

// ITU-T T.81, Annex K, Table K.1: the luminance quantisation table, rows of vertical frequency.
constexpr int kTableK1[kB][kB] = {
    {16, 11, 10, 16, 24, 40, 51, 61},     {12, 12, 14, 19, 26, 58, 60, 55},
    {14, 13, 16, 24, 40, 57, 69, 56},     {14, 17, 22, 29, 51, 87, 80, 62},
    {18, 22, 37, 56, 68, 109, 103, 77},   {24, 35, 55, 64, 81, 104, 113, 92},
    {49, 64, 78, 87, 103, 121, 120, 101}, {72, 92, 95, 98, 112, 100, 103, 99}};

// A 48 x 40 picture (6 x 5 blocks) of edges and gradients under noise: every coding leaves error,
// and no two coefficients of a block have nearly the same magnitude, so that the K largest are
// the same however the last bits of their sums fall.
QImage small_picture() {
  unsigned noise = 12345;
  return colour_image(48, 40, [&noise](int x, int y) {
    noise = noise * 1103515245u + 12345u;
    const int grain = static_cast<int>((noise >> 16) % 61);
    const int v = std::clamp(x * 4 + y * 2 + (x / 8 % 2 ? 50 : 0) + grain - 30, 0, 255);
    return qRgb(v, (v * 7 + x) % 256, 255 - v);
  });
}

// The methods as the view names them, with blocklab-cli's options for the same coding.
struct MethodCase {
  const char* name;
  CodingView::Method method;
  int setting;  // N, K, the step or the quality; for the mask view's mask, K of the zig-zag
  QStringList cli;
};
const MethodCase kMethodCases[] = {
    {"mask view, first 6 in zig-zag order", CodingView::FromMask, 6, {"--zig-zag", "6"}},
    {"top-left 3 x 3", CodingView::Zonal, 3, {"-n", "3"}},
    {"6 largest", CodingView::Largest, 6, {"--largest", "6"}},
    {"step 12", CodingView::Step, 12, {"--step", "12"}},
    {"JPEG quality 50", CodingView::Quality, 50, {"--quality", "50"}},
};

// ---- a direct reading of the arithmetic --------------------------------------------------------

// JPEG's zig-zag over (s, t), s the horizontal frequency: along each anti-diagonal d = s + t,
// even diagonals climb (t falling), odd ones descend.
std::vector<int> zig_zag_positions() {
  std::vector<int> order;
  for (int d = 0; d < 2 * kB - 1; ++d) {
    for (int i = 0; i <= d; ++i) {
      const int t = d % 2 == 0 ? d - i : i;
      const int s = d - t;
      if (s < kB && t < kB) order.push_back(kB * s + t);
    }
  }
  return order;
}

struct Figures {
  double bits_per_pixel = 0, psnr = 0;
};

// The steps of a quantiser at 8 s + t: the IJG scaling of Table K.1 (row t, column s), or one
// step everywhere.
std::array<double, 64> steps_of(int quality, double uniform) {
  std::array<double, 64> steps;
  const int scale = quality <= 0 ? 0 : quality < 50 ? 5000 / quality : 200 - 2 * quality;
  for (int s = 0; s < kB; ++s)
    for (int t = 0; t < kB; ++t)
      steps[kB * s + t] =
          quality > 0 ? std::clamp((kTableK1[t][s] * scale + 50) / 100, 1, 255) : uniform;
  return steps;
}

// Codes a real kind's blocks of in by the case's method, from the kernel's own entries: forward
// sums, symbols, each position's entropy across blocks, the decode, clamped to 0..255, and its
// PSNR over whole blocks.
Figures direct_figures(const blocklab::picture::ConstMatrixView in, Kind kind,
                       const MethodCase& c) {
  const auto K = core::kernels_of(kind).kernel;
  const int across = in.width / kB, down = in.height / kB, blocks = across * down;
  const auto zz = zig_zag_positions();
  std::vector<int> place(64);
  for (int i = 0; i < 64; ++i) place[zz[i]] = i;
  const auto steps = steps_of(c.method == CodingView::Quality ? c.setting : 0,
                              c.method == CodingView::Step ? c.setting : 1.0);
  std::vector<std::map<long, int>> histograms(64);
  long nonzero = 0;
  double squared = 0;
  for (int q = 0; q < across; ++q) {
    for (int r = 0; r < down; ++r) {
      std::array<double, 64> coefficient{}, decoded{};
      for (int s = 0; s < kB; ++s)
        for (int t = 0; t < kB; ++t)
          for (int x = 0; x < kB; ++x)
            for (int y = 0; y < kB; ++y)
              coefficient[kB * s + t] += K[s][x] * K[t][y] * in(kB * q + x, kB * r + y);
      // Which positions send symbols.
      std::array<bool, 64> kept{};
      std::vector<int> by_size(64);
      for (int p = 0; p < 64; ++p) by_size[p] = p;
      std::sort(by_size.begin(), by_size.end(), [&](int a, int b) {
        // Magnitudes equal but for the last bits of their sums are a tie.
        const double ma = std::fabs(coefficient[a]), mb = std::fabs(coefficient[b]);
        return std::fabs(ma - mb) > 1e-9 * (1 + ma) ? ma > mb : place[a] < place[b];
      });
      for (int i = 0; i < 64; ++i) {
        const int p = zz[i];
        switch (c.method) {
          case CodingView::FromMask:
            kept[p] = i < c.setting;
            break;
          case CodingView::Zonal:
            kept[p] = p / kB < c.setting && p % kB < c.setting;
            break;
          case CodingView::Largest:
            kept[by_size[i]] = i < c.setting;
            break;
          default:
            kept[p] = true;
        }
      }
      for (int p = 0; p < 64; ++p) {
        const long symbol = kept[p] ? std::lround(coefficient[p] / steps[p]) : 0;
        ++histograms[p][symbol];
        nonzero += symbol != 0;
        decoded[p] = symbol * steps[p];
      }
      for (int x = 0; x < kB; ++x) {
        for (int y = 0; y < kB; ++y) {
          double v = 0;
          for (int s = 0; s < kB; ++s)
            for (int t = 0; t < kB; ++t) v += K[s][x] * K[t][y] * decoded[kB * s + t];
          const double e = std::clamp(v, 0.0, 255.0) - in(kB * q + x, kB * r + y);
          squared += e * e;
        }
      }
    }
  }
  double bits = 0;
  for (const auto& h : histograms)
    for (const auto& [symbol, n] : h) bits -= double(n) / blocks * std::log2(double(n) / blocks);
  const double mse = squared / (64.0 * blocks);
  (void)nonzero;
  return {bits / 64.0, 10 * std::log10(255.0 * 255.0 / mse)};
}

// ---- blocklab-cli -------------------------------------------------------------------------------

QJsonObject cli_json(const QStringList& args) {
  QProcess p;
  p.start(QStringLiteral(BLOCKLAB_CLI), args);
  if (!p.waitForFinished(60000) || p.exitCode() != 0) {
    qWarning("blocklab-cli %s: %s", qPrintable(args.join(' ')),
             p.readAllStandardError().constData());
    return {};
  }
  return QJsonDocument::fromJson(p.readAllStandardOutput()).object();
}

QByteArray cli_output(const QStringList& args) {
  QProcess p;
  p.start(QStringLiteral(BLOCKLAB_CLI), args);
  p.waitForFinished(60000);
  return p.readAllStandardOutput();
}

QString key_of(Kind kind) { return QString::fromUtf8(blocklab::transform::kind_info(kind).key); }

}  // namespace

class TstStudyCoding : public QObject {
  Q_OBJECT

 private:
  QTemporaryDir dir_;
  QString picture_;
  Script script_;
  std::unique_ptr<TForm1> form_;
  StudyWindow* window_ = nullptr;

  CodingView* coding() { return window_->view_as<CodingView>(StudyWindow::Coding); }
  study::MaskView* mask() { return window_->view_as<study::MaskView>(StudyWindow::Mask); }

  // Sets the view's transform and method, with the setting of the case, and brings it up to date.
  void choose(Kind kind, const MethodCase& c) {
    CodingView* v = coding();
    v->transform_box()->setCurrentIndex(static_cast<int>(kind) + 1);
    v->method_box()->setCurrentIndex(c.method);
    switch (c.method) {
      case CodingView::FromMask:
        mask()->keep_zig_zag(c.setting);
        break;
      case CodingView::Zonal:
        v->keep_box()->setValue(c.setting);
        break;
      case CodingView::Largest:
        v->largest_box()->setValue(c.setting);
        break;
      case CodingView::Step:
        v->step_box()->setValue(c.setting);
        break;
      default:
        v->quality_box()->setValue(c.setting);
    }
    window_->show_view(StudyWindow::Coding);
    window_->refresh_now();
  }

 private slots:
  void initTestCase() {
    keep_settings_in(dir_.filePath(QStringLiteral("settings")), QStringLiteral("tst_study_coding"));
    picture_ = write_image(dir_.filePath(QStringLiteral("small.bmp")), small_picture(), "BMP");
    form_ = make_form(script_);
    study::install_study_window(*form_);
    form_->show();
    QVERIFY(QTest::qWaitForWindowExposed(form_.get()));
    script_.opens << picture_;
    click(form_->Button1);
    click(form_->Button5);
    window_ = study::open_study_window(*form_);
    window_->resize(1100, 760);
    window_->show_view(StudyWindow::Coding);
    window_->refresh_now();
    QVERIFY(coding()->result().has_value());
  }

  void cleanupTestCase() { form_.reset(); }

  // Methods x kinds: the view's figures are blocklab-cli's, number for number, and (for the real
  // kinds) those of the direct reading above; the JPEG table is the DCT's alone.
  void figures_agree_with_the_cli_and_a_direct_reading() {
    for (const Kind kind : core::kKinds) {
      for (const MethodCase& c : kMethodCases) {
        const QString name = key_of(kind) + QStringLiteral(", ") + QString::fromUtf8(c.name);
        choose(kind, c);
        const auto& result = coding()->result();
        if (c.method == CodingView::Quality && kind != Kind::Dct) {
          QVERIFY2(!result.has_value(), qPrintable(name));
          QVERIFY2(coding()->figures_text().contains(QStringLiteral("DCT")), qPrintable(name));
          continue;
        }
        QVERIFY2(result.has_value(), qPrintable(name));
        QCOMPARE(coding()->kind(), kind);
        const QJsonObject cli =
            cli_json(QStringList{QStringLiteral("code"), picture_, QStringLiteral("-t"),
                                 key_of(kind), QStringLiteral("--format"), QStringLiteral("json")} +
                     c.cli);
        QVERIFY2(!cli.isEmpty(), qPrintable(name));
        QCOMPARE(result->rate.bits_per_pixel, cli[QStringLiteral("bits_per_pixel")].toDouble());
        QCOMPARE(result->rate.nonzero_per_block,
                 cli[QStringLiteral("nonzero_per_block")].toDouble());
        QCOMPARE(result->distortion.psnr, cli[QStringLiteral("psnr")].toDouble());
        if (kind == Kind::Dft) continue;  // conjugate pairs: the core's own tests read those
        const Figures direct = direct_figures(window_->model().input(), kind, c);
        QVERIFY2(std::fabs(result->rate.bits_per_pixel - direct.bits_per_pixel) < 1e-9,
                 qPrintable(name + QStringLiteral(": rate %1, directly %2")
                                       .arg(result->rate.bits_per_pixel)
                                       .arg(direct.bits_per_pixel)));
        QVERIFY2(std::fabs(result->distortion.psnr - direct.psnr) < 1e-9,
                 qPrintable(name + QStringLiteral(": PSNR %1, directly %2")
                                       .arg(result->distortion.psnr)
                                       .arg(direct.psnr)));
      }
    }
  }

  // The step table at JPEG quality 50 is Table K.1 itself (rows of vertical frequency t, columns
  // of horizontal frequency s); a uniform step fills the table with it.
  void step_tables() {
    choose(Kind::Dct, kMethodCases[4]);
    for (int s = 0; s < kB; ++s)
      for (int t = 0; t < kB; ++t) QCOMPARE(coding()->table()[kB * s + t], double(kTableK1[t][s]));
    choose(Kind::Walsh, kMethodCases[3]);
    for (const double step : coding()->table()) QCOMPARE(step, 12.0);
  }

  // The preset keeps exactly the first K positions in zig-zag order; drawing the order changes
  // no toggle.
  void zig_zag_preset_keeps_the_first_k() {
    study::MaskView* m = mask();
    window_->show_view(StudyWindow::Mask);
    m->reset(8);
    m->first_box()->setValue(6);
    click(m->first_button());
    const std::pair<int, int> first6[] = {{0, 0}, {1, 0}, {0, 1}, {0, 2}, {1, 1}, {2, 0}};
    blocklab::transform::KeepMask expected{};
    for (const auto& [s, t] : first6) expected[s][t] = true;
    QCOMPARE(m->mask(), expected);
    QCOMPARE(m->kept_count(), 6);
    m->zig_zag_box()->setChecked(true);
    QCOMPARE(m->mask(), expected);
    m->zig_zag_box()->setChecked(false);
  }

  // A hover shows the block under the cursor; a quantiser's decoded coefficients are its symbols
  // times the steps of the table.
  void symbol_tables_follow_the_cursor() {
    choose(Kind::Dct, kMethodCases[4]);
    CodingView* v = coding();
    v->show_block_at(8 * 3 + 2, 8 * 2 + 5);
    QCOMPARE(v->block(), QPoint(3, 2));
    const auto symbols = v->block_symbols(), decoded = v->block_decoded();
    int sent = 0;
    for (int p = 0; p < 64; ++p) {
      QCOMPARE(decoded[p], symbols[p] * v->table()[p]);
      sent += symbols[p] != 0;
    }
    QVERIFY(sent > 0);
    v->show_block_at(0, 0);
    QCOMPARE(v->block(), QPoint(0, 0));
    QVERIFY(v->block_symbols() != symbols);
  }

  // The PNG holds the pictures and the tables and a PNG reader takes it; the CSV is what
  // blocklab-cli code writes for the same coding, for a mask and for a quantiser.
  void exports_are_read_back() {
    for (const MethodCase& c : {kMethodCases[0], kMethodCases[3]}) {
      choose(Kind::Dht, c);
      const QString png = dir_.filePath(QStringLiteral("coding.png"));
      const QString csv = dir_.filePath(QStringLiteral("coding.csv"));
      window_->askExportFileName = [&](const QString& filter, const QString&) {
        return filter.contains(QStringLiteral("png")) ? png : csv;
      };
      QVERIFY(window_->export_view(study::StudyView::Png));
      QImage image;
      QVERIFY(image.load(png, "PNG"));
      QVERIFY(image.width() > 2 * 48 + 3 * 8 * 36);
      QVERIFY(window_->export_view(study::StudyView::Csv));
      QFile file(csv);
      QVERIFY(file.open(QIODevice::ReadOnly));
      QCOMPARE(file.readAll(),
               cli_output(QStringList{QStringLiteral("code"), picture_, QStringLiteral("-t"),
                                      QStringLiteral("dht"), QStringLiteral("--format"),
                                      QStringLiteral("csv")} +
                          c.cli));
    }
    // The mask view's PNG carries the mask grid and the difference beside the rebuild.
    window_->show_view(StudyWindow::Mask);
    window_->refresh_now();
    const QString mask_png = dir_.filePath(QStringLiteral("mask.png"));
    window_->askExportFileName = [&](const QString&, const QString&) { return mask_png; };
    QVERIFY(window_->export_view(study::StudyView::Png));
    QImage image;
    QVERIFY(image.load(mask_png, "PNG"));
    QVERIFY(image.width() > 3 * 48);
  }
};

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  QApplication::setFont(blocklab::app::form_font());
  TstStudyCoding tc;
  return QTest::qExec(&tc, argc, argv);
}
#include "tst_study_coding.moc"
