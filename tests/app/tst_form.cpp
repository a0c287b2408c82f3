// Widget tests of the form TForm1 on the offscreen platform. The dialogs and message boxes are
// answered through the form's seams (askOpenFileName, askSaveFileName, showError, showNotice),
// except where the dialogs themselves are under test; fixtures are small pictures written with
// Qt's own BMP and ICO writers, or bitmaps put straight into a view. Any "No such slot" warning
// fails the test: a misspelt binding in SEGment.ui cannot pass.
#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileSystemModel>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QSlider>
#include <QSortFilterProxyModel>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QThread>
#include <QTimer>
#include <clocale>
#include <cmath>
#include <functional>
#include <memory>

#include "SEGment.h"
#include "dialogs.h"
#include "form_fixture.h"
#include "graphics/bitmap.h"
#include "graphics/colour.h"
#include "picture_view.h"
#include "setup.h"
#include "shortcuts.h"

using namespace blocklab::test;

namespace {
// Calls `seen` whenever the watched widget is about to paint.
class PaintSpy : public QObject {
 public:
  // Installs itself as an event filter on the widget at construction, so the spy must be created
  // before the action whose paints it should see and must outlive it; the widget does not own the
  // spy.
  PaintSpy(QWidget* widget, std::function<void()> seen) : seen_(std::move(seen)) {
    widget->installEventFilter(this);
  }
  // Returns false on every event, so the watched widget still paints normally; `seen_` runs before
  // the widget's own paint handler, so it reads whatever the view holds at that moment.
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Paint) seen_();
    return false;
  }

 private:
  // Called once per Paint event, so a test collects one entry for each repaint, not for each
  // change to the picture.
  std::function<void()> seen_;
};

// A 16 x 8 picture whose figures have fraction digits.
QRgb figures_colour(int x, int y) {
  // Both locale tests feed this same picture to the form and to blocklab-cli, which is why their
  // expected SUM ERROR and Proof strings match digit for digit.
  return qRgb((x * 37 + y * 11) % 256, (x * 5 + y * 71) % 256, x * 13);
}

// Whether the last line of the log stands inside its visible area.
bool last_line_in_view(const QPlainTextEdit* memo) {
  // Builds a cursor at the end of the log's last block, so the check is about the newest line, not
  // the whole document.
  QTextCursor end(memo->document()->lastBlock());
  end.movePosition(QTextCursor::EndOfBlock);
  // The cursor rectangle is in viewport coordinates; after scrolling back to the top of a long
  // Proof listing it falls below the viewport rectangle and the check returns false.
  return memo->viewport()->rect().contains(memo->cursorRect(end));
}
}  // namespace

// Each slot builds its own form through make_form, so no form, script or log state carries over
// between tests; only the temporary folder is shared.
class TstForm : public QObject {
  Q_OBJECT

 private:
  // One folder for the whole test object: fixtures with the same name in different tests
  // (flat.bmp, figures.bmp) overwrite each other, and cli_numbers_keep_the_point also puts its
  // generated locale here.
  QTemporaryDir dir_;
  QString path(const QString& name) const { return dir_.filePath(name); }
  // A 24-bit BMP of w x h written by Qt.
  QString bmp(const QString& name, int w, int h, const std::function<QRgb(int, int)>& colour) {
    // write_image stops the run with qFatal if Qt cannot write the file, so a test never goes on
    // with a fixture that is missing.
    return write_image(path(name), colour_image(w, h, colour), "BMP");
  }

 private slots:
  // Armed before every test function, so a misspelt slot or signal name in a connection fails the
  // test it shows up in.
  void init() { QTest::failOnWarning(QRegularExpression(QStringLiteral("No such (slot|signal)"))); }

  // ---- start-up ----------------------------------------------------------------------------

  void start_state() {
    Script s;
    auto f = make_form(s);
    // A fresh form's log has exactly these two lines; most tests below use lines_after(form, 2) to
    // look only at what the commands logged afterwards.
    QCOMPARE(log_lines(*f),
             (QStringList{QStringLiteral("程式資訊"), QStringLiteral("尚未載入檔案")}));
    // Label1 mirrors the track bar, so "3" is the starting N; keys_do_what_their_controls_do
    // relies on this value of 3 when it checks that + and - move it to 4 and 2.
    QCOMPARE(f->Label1->text(), QStringLiteral("3"));
    QCOMPARE(TForm1::item_index(f->RadioGroup1Buttons), 0);
    QCOMPARE(TForm1::item_index(f->RadioGroup2Buttons), 0);
    QCOMPARE(f->ComboBox1->currentText(), QStringLiteral("轉換加反轉換"));
    QCOMPARE(f->combo_item_index(), 1);
    QVERIFY(!f->CheckBox1->isChecked());
    QVERIFY(!f->CheckBox2->isChecked());
    QVERIFY(f->Image1->picture().empty());
    QVERIFY(f->Image2->picture().empty());
    QVERIFY(f->Image1->image().isNull());
    QVERIFY(f->Image2->image().isNull());
    QVERIFY(f->Open_FileName.isEmpty());
    QVERIFY(f->Save_FileName.isEmpty());
    QVERIFY(all_zero(f->Input_Matrix));
    QVERIFY(all_zero(f->Output_Matrix));
    const blocklab::transform::RealMatrix8 zero{};
    // The three 8 x 8 matrices are compared to a value-initialised RealMatrix8, so every entry
    // must start at zero.
    QVERIFY(f->Kernel_Matrix == zero && f->Work_Matrix == zero && f->Coefficient_Matrix == zero);
    QVERIFY(s.errors.isEmpty());
  }

  void window() {
    Script s;
    auto f = make_form(s);
    QCOMPARE(f->windowTitle(), QStringLiteral("影像轉換程式"));
    // Geometry and position are compared exactly, so any change to the form's size or placement in
    // the .ui must also change these numbers.
    QCOMPARE(f->size(), QSize(883, 575));
    QCOMPARE(f->pos(), QPoint(62, 84));
    const QIcon icon = f->windowIcon();
    // The window icon must offer exactly these two sizes, in this order, as returned by
    // availableSizes().
    QCOMPARE(icon.availableSizes(), (QList<QSize>{QSize(32, 32), QSize(16, 16)}));
    QCOMPARE(f->font().families(), (QStringList{QStringLiteral("Noto Sans CJK TC"),
                                                QStringLiteral("Droid Sans Fallback")}));
    QCOMPARE(f->font().pixelSize(), 13);
  }

  void layout_data() {
    QTest::addColumn<QString>("parent");
    QTest::addColumn<QString>("className");
    QTest::addColumn<QRect>("geometry");
    QTest::addColumn<QString>("text");
    // Each row's name is the widget's objectName; layout() looks the widget up by the current data
    // tag, so a row name that matches no child fails at QVERIFY(w).
    auto row = [](const char* name, const char* parent, const char* cls, QRect r,
                  const char* text) {
      QTest::newRow(name) << QString::fromUtf8(parent) << QString::fromUtf8(cls) << r
                          << QString::fromUtf8(text);
    };
    row("Label1", "TForm1", "QLabel", {229, 370, 41, 16}, "3");
    row("Label2", "TForm1", "QLabel", {128, 368, 75, 16}, "保留N*N,  N=");
    row("Button1", "TForm1", "QPushButton", {224, 402, 92, 31}, "開啟檔案");
    row("Button2", "TForm1", "QPushButton", {122, 450, 92, 32}, "執行");
    row("Button3", "TForm1", "QPushButton", {124, 501, 91, 29}, "離開");
    row("GroupBox1", "TForm1", "QGroupBox", {0, 9, 425, 328}, "輸入圖片");
    row("Image1", "GroupBox1", "blocklab::app::PictureView", {12, 14, 400, 300}, "");
    row("Button4", "TForm1", "QPushButton", {224, 450, 90, 32}, "儲存檔案");
    row("Button5", "TForm1", "QPushButton", {122, 402, 92, 31}, "灰階化/載入");
    row("RadioGroup1", "TForm1", "QGroupBox", {10, 393, 100, 140}, "轉換方式");
    row("Memo1", "TForm1", "QPlainTextEdit", {400, 353, 460, 180}, "");
    row("GroupBox3", "TForm1", "QGroupBox", {432, 9, 425, 328}, "輸出結果");
    row("Image2", "GroupBox3", "blocklab::app::PictureView", {9, 14, 400, 299}, "");
    row("TrackBar1", "TForm1", "QSlider", {288, 366, 97, 20}, "");
    row("Button7", "TForm1", "QPushButton", {223, 497, 90, 32}, "分析Error");
    row("ComboBox1", "TForm1", "QComboBox", {9, 361, 112, 24}, "轉換加反轉換");
    row("RadioGroup2", "TForm1", "QGroupBox", {326, 393, 69, 71}, "存圖");
    row("CheckBox1", "TForm1", "QCheckBox", {325, 473, 70, 21}, "Proof");
    row("CheckBox2", "TForm1", "QCheckBox", {325, 502, 60, 21}, "PLUS");
  }
  void layout() {
    QFETCH(QString, parent);
    QFETCH(QString, className);
    QFETCH(QRect, geometry);
    QFETCH(QString, text);
    Script s;
    auto f = make_form(s);
    // findChild searches recursively, which is how Image1 and Image2 inside their group boxes are
    // found; the parent column then pins down their direct parent.
    auto* w = f->findChild<QWidget*>(QString::fromUtf8(QTest::currentDataTag()));
    QVERIFY(w);
    QCOMPARE(QString::fromUtf8(w->metaObject()->className()), className);
    // Image1 and Image2 list a group box as parent, so their geometry is relative to that box, not
    // to the form.
    QCOMPARE(w->parentWidget()->objectName(), parent);
    QCOMPARE(w->geometry(), geometry);
    QString shown;
    if (auto* b = qobject_cast<QAbstractButton*>(w))
      shown = b->text();
    else if (auto* l = qobject_cast<QLabel*>(w))
      shown = l->text();
    else if (auto* g = qobject_cast<QGroupBox*>(w))
      shown = g->title();
    else if (auto* c = qobject_cast<QComboBox*>(w))
      shown = c->currentText();
    QCOMPARE(shown, text);
    if (auto* b = qobject_cast<QPushButton*>(w)) {
      // No push button may be a default button, so Return reaches only the focused button;
      // return_presses_the_focused_button checks the same thing from the keyboard side.
      QVERIFY(!b->isDefault() && !b->autoDefault());
    }
    QVERIFY(w->isEnabled());
  }

  void radio_items_data() {
    QTest::addColumn<QString>("group");
    QTest::addColumn<QStringList>("items");
    QTest::newRow("RadioGroup1") << QStringLiteral("RadioGroup1Buttons")
                                 << QStringList{"DFT", "DHT", "DCT", "WALSH", "Hadamand"};
    QTest::newRow("RadioGroup2") << QStringLiteral("RadioGroup2Buttons")
                                 << QStringList{QStringLiteral("輸入"), QStringLiteral("輸出")};
  }
  void radio_items() {
    QFETCH(QString, group);
    QFETCH(QStringList, items);
    Script s;
    auto f = make_form(s);
    // The data gives the QButtonGroup's object name, while the row name is that of the QGroupBox
    // which must be each button's parent.
    auto* buttons = f->findChild<QButtonGroup*>(group);
    QVERIFY(buttons);
    QVERIFY(buttons->exclusive());
    QStringList texts;
    int previous_bottom = 0;
    // Buttons are fetched by id 0, 1, ..., so ids must run from zero in the order of the expected
    // texts; a missing id gives a null button and fails at QVERIFY(b).
    for (int i = 0; i < items.size(); ++i) {
      QAbstractButton* b = buttons->button(i);
      QVERIFY(b);
      texts << b->text();
      QCOMPARE(b->parentWidget()->objectName(), QString::fromUtf8(QTest::currentDataTag()));
      QVERIFY2(b->geometry().top() >= previous_bottom, "items stand in one column, top to bottom");
      QVERIFY(b->geometry().right() < b->parentWidget()->width());
      previous_bottom = b->geometry().bottom();
      // With an exclusive group, checking button i unchecks the others, so item_index must follow
      // each check; button 0 was already checked at start, so the first round also checks the
      // default.
      b->setChecked(true);
      QCOMPARE(TForm1::item_index(buttons), i);
    }
    QCOMPARE(texts, items);
  }

  void controls() {
    Script s;
    auto f = make_form(s);
    QCOMPARE(f->TrackBar1->minimum(), 1);
    QCOMPARE(f->TrackBar1->maximum(), 8);
    QCOMPARE(f->TrackBar1->orientation(), Qt::Horizontal);
    QCOMPARE(f->TrackBar1->tickPosition(), QSlider::TicksBelow);
    QCOMPARE(f->TrackBar1->tickInterval(), 1);
    QCOMPARE(f->ComboBox1->count(), 2);
    QCOMPARE(f->ComboBox1->itemText(0), QStringLiteral("轉換"));
    QCOMPARE(f->ComboBox1->itemText(1), QStringLiteral("轉換加反轉換"));
    QVERIFY(f->ComboBox1->isEditable());
    QCOMPARE(f->Memo1->lineWrapMode(), QPlainTextEdit::WidgetWidth);
    QCOMPARE(f->Memo1->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    QCOMPARE(f->Memo1->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    QVERIFY(!f->Memo1->isReadOnly());
  }

  void tab_order() {
    Script s;
    auto f = make_form(s);
    const QList<QWidget*> expected{f->Button1,
                                   f->Button2,
                                   f->Button3,
                                   f->Button4,
                                   f->Button5,
                                   f->RadioGroup1Item0,
                                   f->RadioGroup1Item1,
                                   f->RadioGroup1Item2,
                                   f->RadioGroup1Item3,
                                   f->RadioGroup1Item4,
                                   f->Memo1,
                                   f->TrackBar1,
                                   f->Button7,
                                   f->ComboBox1,
                                   f->RadioGroup2Item0,
                                   f->RadioGroup2Item1,
                                   f->CheckBox1,
                                   f->CheckBox2};
    // Only the widgets in the expected list are collected, so Qt's internal children in the focus
    // chain, such as the combo box's line edit, are skipped without breaking the comparison.
    QList<QWidget*> chain;
    QWidget* w = f->Button1;
    // The walk starts at Button1 and stops when the chain comes back to it; the cap of 40
    // collected widgets keeps a chain that never returns from looping forever.
    do {
      if (expected.contains(w)) chain << w;
      w = w->nextInFocusChain();
    } while (w != f->Button1 && chain.size() < 40);
    QCOMPARE(chain, expected);
  }

  // ---- the track bar and the combo box ----------------------------------------------------

  void track_bar_steps() {
    Script s;
    auto f = make_form(s);
    f->show();
    QVERIFY(QTest::qWaitForWindowExposed(f.get()));
    // Key events go to the slider only while it has focus, and focus needs the shown, exposed
    // window set up above.
    f->TrackBar1->setFocus();
    QStringList shown;
    // Starting from 3, seven Right presses give 4..8 and then stay at 8, because the slider's
    // maximum is 8.
    for (int i = 0; i < 7; ++i) {
      QTest::keyClick(f->TrackBar1, Qt::Key_Right);
      shown << f->Label1->text();
    }
    // The two trailing "8"s prove the clamp at the maximum: the label follows the slider's value
    // and never goes past it.
    QCOMPARE(shown, (QStringList{"4", "5", "6", "7", "8", "8", "8"}));
    QTest::keyClick(f->TrackBar1, Qt::Key_Home);
    QCOMPARE(f->Label1->text(), QStringLiteral("1"));
    QTest::keyClick(f->TrackBar1, Qt::Key_End);
    QCOMPARE(f->Label1->text(), QStringLiteral("8"));
    // Moving N only updates the label: no recomputation happens, so Output_Matrix stays zero and
    // no log line is added.
    QVERIFY(all_zero(f->Output_Matrix));  // nothing is recomputed
    QCOMPARE(log_lines(*f).size(), 2);
  }

  void combo_item_index_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("index");
    QTest::newRow("first item") << QStringLiteral("轉換") << 0;
    QTest::newRow("second item") << QStringLiteral("轉換加反轉換") << 1;
    QTest::newRow("other text") << QStringLiteral("轉") << -1;
    QTest::newRow("empty") << QString() << -1;
  }
  void combo_item_index() {
    QFETCH(QString, typed);
    QFETCH(int, index);
    Script s;
    auto f = make_form(s);
    f->show();
    QVERIFY(QTest::qWaitForWindowExposed(f.get()));
    // The combo box is editable, so its line edit is where a user's typing goes; clearing it first
    // means only the typed text is left.
    QLineEdit* edit = f->ComboBox1->lineEdit();
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Delete);
    for (const QChar c : typed) {  // keyClicks takes ASCII only
      QTest::sendKeyEvent(QTest::Click, edit, Qt::Key_unknown, QString(c), Qt::NoModifier);
    }
    QTest::keyClick(edit, Qt::Key_Return);
    QCOMPARE(f->ComboBox1->currentText(), typed);
    // combo_item_index matches the whole text against the items: a prefix such as "轉" or an empty
    // text gives -1, as no item has that exact text.
    QCOMPARE(f->combo_item_index(), index);
    QCOMPARE(f->ComboBox1->count(), 2);  // typing adds no item
  }

  // ---- Open ---------------------------------------------------------------------------------

  void open_cancelled() {
    Script s;
    // An empty answer stands for the user cancelling the open dialog.
    s.opens << QString();
    auto f = make_form(s);
    click(f->Button1);
    QCOMPARE(log_lines(*f).size(), 2);
    QVERIFY(f->Open_FileName.isEmpty());
    QVERIFY(f->Image1->picture().empty());
    QVERIFY(s.errors.isEmpty());
  }

  void open_failures_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("bytes");  // null: no file at all
    QTest::addColumn<QString>("message");   // %1 is the full path
    QTest::newRow("jpg") << QStringLiteral("photo.jpg") << QByteArray("not looked at")
                         << QStringLiteral("Unknown picture file extension (.jpg)");
    QTest::newRow("no extension") << QStringLiteral("picture") << QByteArray("BM")
                                  << QStringLiteral("Unknown picture file extension (.)");
    QTest::newRow("missing file") << QStringLiteral("missing.bmp") << QByteArray()
                                  << QStringLiteral("Cannot open file %1");
    QTest::newRow("damaged bitmap")
        << QStringLiteral("damaged.bmp") << QByteArray("BM\x10\0\0\0", 6)
        << QStringLiteral("Bitmap image is not valid");
    QTest::newRow("damaged icon") << QStringLiteral("damaged.ico") << QByteArray("\0\0\7\0", 4)
                                  << QStringLiteral("Icon image is not valid");
    QTest::newRow("damaged emf") << QStringLiteral("damaged.emf") << QByteArray("EMF?", 4)
                                 << QStringLiteral("Metafile is not valid");
    QTest::newRow("damaged wmf") << QStringLiteral("damaged.WMF") << QByteArray("WMF?", 4)
                                 << QStringLiteral("Metafile is not valid");
  }
  // A failed load leaves the old picture, logs nothing, and leaves the name for Run, which then
  // fails the same way.
  void open_failures() {
    QFETCH(QString, name);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, message);
    // A null QByteArray marks the "missing file" row: no file is written, so only the path exists
    // for the form to fail on.
    const QString file = bytes.isNull() ? path(name) : write_bytes(path(name), bytes);
    // A valid 3-wide picture is opened first, so the test can show that a failed Open keeps the
    // previous picture instead of clearing it.
    const QString old =
        bmp(QStringLiteral("old.bmp"), 3, 2, [](int, int) { return qRgb(9, 9, 9); });
    Script s;
    // The script answers in order: the first Open gets old.bmp, the second gets the file under
    // test.
    s.opens << old << file;
    auto f = make_form(s);
    click(f->Button1);
    QCOMPARE(f->Image1->picture().width(), 3);
    click(f->Button1);
    // Only "Cannot open file %1" carries the path; the other messages are compared as they stand.
    const QString expected = message.contains(QLatin1String("%1")) ? message.arg(file) : message;
    QCOMPARE(s.errors, QStringList{expected});
    // The failed name is still stored in Open_FileName, which is why the Run below reloads that
    // same file and shows the same error a second time.
    QCOMPARE(f->Open_FileName, file);
    QCOMPARE(f->Image1->picture().width(), 3);
    QCOMPARE(f->Image1->image().width(), 3);
    QCOMPARE(lines_after(*f, 2), QStringList{QStringLiteral("開檔完成")});
    // Run reloads from Open_FileName, fails with the same message, leaves Image2 empty and logs no
    // completion line.
    click(f->Button2);
    QCOMPARE(s.errors, (QStringList{expected, expected}));
    QVERIFY(f->Image2->picture().empty());
    QCOMPARE(lines_after(*f, 2), QStringList{QStringLiteral("開檔完成")});
  }

  void open_bitmap_in_capitals() {
    const QString file =
        bmp(QStringLiteral("CAPS.BMP"), 5, 4, [](int x, int y) { return qRgb(x * 50, y * 60, 7); });
    Script s;
    s.opens << file;
    auto f = make_form(s);
    click(f->Button1);
    QVERIFY(s.errors.isEmpty());
    QCOMPARE(f->Open_FileName, file);
    QCOMPARE(lines_after(*f, 2), QStringList{QStringLiteral("開檔完成")});
    QCOMPARE(f->Image1->picture().kind(), blocklab::graphics::GraphicKind::Bitmap);
    QCOMPARE(f->Image1->image().size(), QSize(5, 4));
    // The fixture colour at (4, 3) is qRgb(4 x 50, 3 x 60, 7), which gives (200, 180, 7); reading
    // it back proves an upper-case .BMP extension is decoded as a bitmap.
    QCOMPARE(f->Image1->image().pixel(4, 3), qRgb(200, 180, 7));
  }

  // ---- Gray/Load ----------------------------------------------------------------------------

  void gray_without_picture() {
    Script s;
    auto f = make_form(s);
    // Gray/Load with no picture covers a zero extent: it reports success in the log and writes
    // nothing to Input_Matrix.
    click(f->Button5);
    QVERIFY(s.errors.isEmpty());
    QCOMPARE(lines_after(*f, 2), QStringList{QStringLiteral("灰階運算完成,載入矩陣!!")});
    QVERIFY(all_zero(f->Input_Matrix));
    QVERIFY(f->Image1->picture().empty());
  }

  void gray_levels() {
    Script s;
    auto f = make_form(s);
    const blocklab::graphics::Colour colours[] = {
        make_colour(255, 255, 255), make_colour(0, 0, 0),   make_colour(255, 0, 0),
        make_colour(0, 255, 0),     make_colour(0, 0, 255), make_colour(128, 128, 128)};
    f->Image1->picture() = Picture(make_bitmap(6, 1, [&](int x, int) { return colours[x]; }));
    click(f->Button5);
    // Each level is the colour's channels weighted by 77/256, 151/256 and 28/256 of red, green and
    // blue; for pure red 255 x 77 / 256 = 76.69921875, and the weights add up to 1, so gray 128
    // stays 128.
    const double levels[] = {255.0, 0.0, 76.69921875, 150.41015625, 27.890625, 128.0};
    // The painted gray is the level with its fraction dropped: 76.699 paints as 76 and 150.41 as
    // 150.
    const int painted[] = {255, 0, 76, 150, 27, 128};
    for (int x = 0; x < 6; ++x) {
      QCOMPARE(f->Input_Matrix[x][0], levels[x]);
      const QRgb shown = f->Image1->image().pixel(x, 0);
      QCOMPARE(shown, qRgb(painted[x], painted[x], painted[x]));
    }
    // Input_Matrix is larger than the 6 x 1 picture; cells outside the picture's extent keep their
    // zero.
    QCOMPARE(f->Input_Matrix[6][0], 0.0);  // outside the picture
    QCOMPARE(lines_after(*f, 2), QStringList{QStringLiteral("灰階運算完成,載入矩陣!!")});
    // The first pass painted the grays back into Image1, so the second pass reads (76, 76, 76) and
    // gets a whole 76 for the former red pixel.
    click(f->Button5);  // the second pass reads the painted grays
    QCOMPARE(f->Input_Matrix[2][0], 76.0);
  }

  // Each command reads the extent of Image1's picture when it runs: after a smaller picture the
  // cells beyond it keep the larger picture's levels, and neither Run nor Analyse reaches them.
  void smaller_picture_after_larger() {
    Script s;
    auto f = make_form(s);
    // The 16 x 16 picture fills Input_Matrix up to [15][15] with 200; the 8 x 8 picture later
    // overwrites only [0..7][0..7].
    f->Image1->picture() =
        Picture(make_bitmap(16, 16, [](int, int) { return make_colour(200, 200, 200); }));
    click(f->Button5);
    f->Image1->picture() =
        Picture(make_bitmap(8, 8, [](int, int) { return make_colour(10, 10, 10); }));
    click(f->Button5);
    QCOMPARE(f->Input_Matrix[7][7], 10.0);
    // Input_Matrix is indexed [x][y]: [8][0] lies right of the 8 x 8 picture and [0][8] below it,
    // and both still hold the 200 from the first pass.
    QCOMPARE(f->Input_Matrix[8][0], 200.0);
    QCOMPARE(f->Input_Matrix[0][8], 200.0);
    f->Image2->picture() =
        Picture(make_bitmap(16, 16, [](int, int) { return make_colour(255, 255, 255); }));
    // The two steps Run performs are called directly, so the white 16 x 16 output picture set
    // above is drawn on without Run reloading the file into it.
    f->Computer_Operation_Matrix();
    f->Computer_Answer_Matrix();
    // The transform covers only Image1's current 8 x 8 extent, so the output cell at [8][0] keeps
    // its zero even though the input there is 200.
    QCOMPARE(f->Output_Matrix[8][0], 0.0);
    QVERIFY(std::fabs(f->Output_Matrix[7][7] - 10.0) < 1e-5);
    QCOMPARE(f->Image2->image().pixel(8, 0),
             qRgb(255, 255, 255));                          // drawn over Image1's extent only
    QCOMPARE(qRed(f->Image2->image().pixel(0, 0)) / 2, 5);  // 10, or 9 a hair below
    QVERIFY(s.errors.isEmpty());
  }

  void gray_icon_fails() {
    QImage icon(16, 16, QImage::Format_ARGB32);
    // Fully opaque red is used so the pixel read back from the decoded icon is exactly the colour
    // written, alpha included.
    icon.fill(qRgba(200, 10, 10, 255));
    const QString file = write_image(path(QStringLiteral("red.ico")), icon, "ICO");
    Script s;
    s.opens << file;
    auto f = make_form(s);
    click(f->Button1);
    // An .ico opens as an Icon, not as a Bitmap, and is still shown pixel for pixel in Image1.
    QCOMPARE(f->Image1->picture().kind(), blocklab::graphics::GraphicKind::Icon);
    QCOMPARE(f->Image1->image().pixel(3, 3), qRgba(200, 10, 10, 255));
    click(f->Button5);
    QCOMPARE(s.errors, QStringList{kNeedsBitmap});
    QCOMPARE(lines_after(*f, 2), QStringList{QStringLiteral("開檔完成")});
    QVERIFY(all_zero(f->Input_Matrix));
    // Run draws nothing into an icon: the output matrix is computed, the line not logged.
    f->Input_Matrix[0][0] = 50.0;
    // Run's transform works on Input_Matrix regardless of the picture's kind; only the drawing
    // into the icon fails, so Output_Matrix becomes non-zero from the 50 while the completion line
    // is not logged.
    click(f->Button2);
    QCOMPARE(s.errors, (QStringList{kNeedsBitmap, kNeedsBitmap}));
    QCOMPARE(f->Image2->picture().kind(), blocklab::graphics::GraphicKind::Icon);
    QVERIFY(!all_zero(f->Output_Matrix));
    QCOMPARE(lines_after(*f, 2), QStringList{QStringLiteral("開檔完成")});
  }

  // ---- Run ----------------------------------------------------------------------------------

  void run_before_open() {
    Script s;
    auto f = make_form(s);
    // A non-zero input shows that Run fails before any transform: with no file opened,
    // Output_Matrix and Kernel_Matrix stay zero.
    f->Input_Matrix[0][0] = 10.0;
    click(f->Button2);
    // With no Open, Open_FileName is empty, so Run's reload finds no extension and reports "(.)".
    QCOMPARE(s.errors, QStringList{kUnknownNoExtension});
    QCOMPARE(log_lines(*f).size(), 2);
    QVERIFY(all_zero(f->Output_Matrix));
    QVERIFY(f->Image2->picture().empty());
    const blocklab::transform::RealMatrix8 zero{};
    QVERIFY(f->Kernel_Matrix == zero);
  }

  void run_lines_data() {
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("line");
    QTest::newRow("DFT") << 0 << QStringLiteral("DFT運算完成");
    QTest::newRow("DHT") << 1 << QStringLiteral("DHT運算完成");
    QTest::newRow("DCT") << 2 << QStringLiteral("DCT運算完成");
    QTest::newRow("WALSH") << 3 << QStringLiteral("Walsh運算完成");
    QTest::newRow("Hadamand") << 4 << QStringLiteral("Hadamand運算完成");
  }
  // Run before any Gray/Load transforms the all-zero matrix: the output picture turns black.
  void run_lines() {
    QFETCH(int, kind);
    QFETCH(QString, line);
    const QString file =
        bmp(QStringLiteral("white.bmp"), 16, 16, [](int, int) { return qRgb(255, 255, 255); });
    Script s;
    s.opens << file;
    auto f = make_form(s);
    click(f->Button1);
    // Checking a button directly is enough to change the transform; no click or signal from the
    // user is needed.
    f->RadioGroup1Buttons->button(kind)->setChecked(true);
    click(f->Button2);
    QVERIFY(s.errors.isEmpty());
    QCOMPARE(lines_after(*f, 2), (QStringList{QStringLiteral("開檔完成"), line}));
    QCOMPARE(f->Image2->image().size(), QSize(16, 16));
    // The 16 x 16 output is checked pixel by pixel: the zero matrix is drawn over the whole
    // picture, so the white file comes out black.
    for (int y = 0; y < 16; ++y)
      for (int x = 0; x < 16; ++x) QCOMPARE(f->Image2->image().pixel(x, y), qRgb(0, 0, 0));
    // The input picture stays as opened.
    QCOMPARE(f->Image1->image().pixel(5, 5), qRgb(255, 255, 255));
  }

  void run_proof_data() {
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("completion");
    QTest::newRow("DFT lists zeros") << 0 << QStringLiteral("0") << QStringLiteral("DFT運算完成");
    QTest::newRow("WALSH lists ones")
        << 3 << QStringLiteral("1") << QStringLiteral("Walsh運算完成");
  }
  void run_proof() {
    QFETCH(int, kind);
    QFETCH(QString, first);
    QFETCH(QString, completion);
    // Run in this test has no Gray/Load, so the level 1 pixels never reach the matrix; the Proof
    // listing depends only on the transform chosen.
    const QString file = bmp(QStringLiteral("p.bmp"), 8, 8, [](int, int) { return qRgb(1, 1, 1); });
    Script s;
    s.opens << file;
    auto f = make_form(s);
    click(f->Button1);
    f->RadioGroup1Buttons->button(kind)->setChecked(true);
    f->CheckBox1->setChecked(true);
    click(f->Button2);
    // Three lines come before the run: the two start lines and "開檔完成".
    const QStringList run = lines_after(*f, 3);
    // 66 lines: the "Proof" heading, 64 values (one 8 x 8 matrix, one value per line) and the
    // completion line.
    QCOMPARE(run.size(), 66);
    QCOMPARE(run.front(), QStringLiteral("Proof"));
    QCOMPARE(run[1], first);  // entry [0][0]
    QCOMPARE(run.back(), completion);
    f->CheckBox1->setChecked(false);
    click(f->Button2);
    // With Proof cleared, the second Run adds just its completion line after the 66 lines of the
    // first run.
    QCOMPARE(lines_after(*f, 3 + 66), QStringList{completion});
  }

  void run_modes_data() {
    QTest::addColumn<QString>("mode");
    QTest::addColumn<int>("keep");
    QTest::addColumn<double>("expected");  // every output cell of the flat picture
    QTest::newRow("轉換: DC coefficient only at [0][0]") << QStringLiteral("轉換") << 3 << -1.0;
    QTest::newRow("轉換加反轉換 N=1 rebuilds the flat block")
        << QStringLiteral("轉換加反轉換") << 1 << 100.0;
    // No item has the text "other", so combo_item_index is -1 and Run writes nothing: every output
    // cell keeps the 7.0 filled in below.
    QTest::newRow("no item: nothing written") << QStringLiteral("other") << 8 << 7.0;
  }
  // A flat picture of level 100 under DCT: its only coefficient is 8 x 100 = 800 at [0][0].
  void run_modes() {
    QFETCH(QString, mode);
    QFETCH(int, keep);
    QFETCH(double, expected);
    const QString file =
        bmp(QStringLiteral("flat.bmp"), 8, 8, [](int, int) { return qRgb(100, 100, 100); });
    Script s;
    s.opens << file;
    auto f = make_form(s);
    // Output_Matrix is filled with 7 before any command, so a cell Run never writes still shows 7.
    for (auto& column : f->Output_Matrix) column.fill(7.0);
    click(f->Button1);
    click(f->Button5);
    f->RadioGroup1Buttons->button(2)->setChecked(true);
    // setEditText changes only the text; which mode Run uses is decided by matching this text
    // against the items, as combo_item_index checks.
    f->ComboBox1->setEditText(mode);
    // N = 1 keeps only the top-left 1 x 1 coefficient; for a flat block that is the whole content,
    // so the inverse rebuilds 100 everywhere.
    f->TrackBar1->setValue(keep);
    click(f->Button2);
    QVERIFY(s.errors.isEmpty());
    QCOMPARE(log_lines(*f).back(), QStringLiteral("DCT運算完成"));
    for (int x = 0; x < 8; ++x) {
      for (int y = 0; y < 8; ++y) {
        const double v = f->Output_Matrix[x][y];
        if (expected < 0) {
          // 8 x 100 at [0][0], truncated toward zero from the rounded sum.
          if (x == 0 && y == 0)
            QVERIFY2(v == 800.0 || v == 799.0, qPrintable(QString::number(v)));
          else
            QCOMPARE(v, 0.0);
        } else {
          QVERIFY2(std::fabs(v - expected) < 1e-9, qPrintable(QString::number(v)));
        }
      }
    }
    QCOMPARE(f->Output_Matrix[8][0], 7.0);  // outside the picture
  }

  // With no transform selected (only a program can clear the group) Run builds no kernel, runs
  // no block and logs no completion line; 研究視窗 still reads the other settings.
  void run_without_a_transform() {
    const QString file =
        bmp(QStringLiteral("flat.bmp"), 8, 8, [](int, int) { return qRgb(100, 100, 100); });
    Script s;
    s.opens << file;
    auto f = make_form(s);
    for (auto& column : f->Output_Matrix) column.fill(7.0);
    click(f->Button1);
    click(f->Button5);
    f->TrackBar1->setValue(5);
    // A QButtonGroup cannot end with nothing checked while it is exclusive, so exclusivity is
    // turned off before the checked button is cleared.
    f->RadioGroup1Buttons->setExclusive(false);
    f->RadioGroup1Buttons->checkedButton()->setChecked(false);
    QCOMPARE(TForm1::item_index(f->RadioGroup1Buttons), -1);
    // The kernel is copied before Run so the comparison afterwards proves Run did not rebuild it.
    const auto kernel = f->Kernel_Matrix;
    const int lines = log_lines(*f).size();
    click(f->Button2);
    QVERIFY(s.errors.isEmpty());
    QCOMPARE(log_lines(*f).size(), lines);
    QVERIFY(f->Kernel_Matrix == kernel);
    QCOMPARE(f->Output_Matrix[0][0], 7.0);
    // settings() reports an empty kind when no transform is checked, while keep still carries the
    // N of 5 set above.
    const TForm1::Settings settings = f->settings();
    QVERIFY(!settings.kind);
    QCOMPARE(settings.keep, 5);
  }

  // The extent of every operation is the top-left 400 x 300 of a larger picture.
  void large_picture_uses_top_left() {
    // Only the border beyond 400 x 300 is white; the area the commands cover is gray 40.
    const QString file = bmp(QStringLiteral("large.bmp"), 410, 310, [](int x, int y) {
      return x >= 400 || y >= 300 ? qRgb(255, 255, 255) : qRgb(40, 40, 40);
    });
    Script s;
    s.opens << file;
    auto f = make_form(s);
    click(f->Button1);
    click(f->Button5);
    f->ComboBox1->setCurrentIndex(1);
    f->TrackBar1->setValue(8);
    click(f->Button2);
    QVERIFY(s.errors.isEmpty());
    // [399][299] is the last cell of the 400 x 300 extent, loaded from the gray-40 area.
    QCOMPARE(f->Input_Matrix[399][299], 40.0);
    QCOMPARE(f->Image1->image().pixel(405, 305), qRgb(255, 255, 255));  // not drawn on
    QCOMPARE(f->Image2->image().pixel(405, 305), qRgb(255, 255, 255));
    QCOMPARE(f->Image2->image().pixel(100, 100), qRgb(40, 40, 40));
    // 300 / 8 gives 37 whole blocks, which cover rows 0..295; rows 296..299 are never transformed
    // or rebuilt and stay at the zero of an unwritten output.
    QCOMPARE(f->Image2->image().pixel(399, 298), qRgb(0, 0, 0));  // rows 296-299 form no block
  }

  // ---- Analyse ------------------------------------------------------------------------------

  void analyse_failures_data() {
    QTest::addColumn<double>("input");
    QTest::addColumn<double>("output");
    QTest::addColumn<int>("width");
    QTest::addColumn<QString>("message");
    // Width 0 leaves Image1 empty: with no pixels both sums are zero, and 0 / 0 reports an invalid
    // operation.
    QTest::newRow("no picture") << 1.0 << 2.0 << 0
                                << QStringLiteral("Invalid floating point operation");
    // Equal matrices give zero squared error, and the figure that divides by the error reports
    // division by zero.
    QTest::newRow("output equals input")
        << 5.0 << 5.0 << 4 << QStringLiteral("Floating point division by zero");
    // A zero error over a zero input sum is 0 / 0, hence an invalid operation rather than division
    // by zero.
    QTest::newRow("both zero") << 0.0 << 0.0 << 4
                               << QStringLiteral("Invalid floating point operation");
    // The SUM ERROR figure divides by the input's sum, so an input of zero with any other output
    // divides by zero.
    QTest::newRow("input sums to zero")
        << 0.0 << 3.0 << 4 << QStringLiteral("Floating point division by zero");
  }
  void analyse_failures() {
    QFETCH(double, input);
    QFETCH(double, output);
    QFETCH(int, width);
    QFETCH(QString, message);
    Script s;
    auto f = make_form(s);
    // Bitmap(width, 4) is used only for its extent; its pixels are never read, since Analyse works
    // on the matrices set below.
    if (width > 0) f->Image1->picture() = Picture(Bitmap(width, 4));
    for (auto& c : f->Input_Matrix) c.fill(input);
    for (auto& c : f->Output_Matrix) c.fill(output);
    click(f->Button7);
    QCOMPARE(s.errors, QStringList{message});
    QCOMPARE(log_lines(*f).size(), 2);
    QVERIFY(s.notices.isEmpty());
  }

  // Input 100 and output 110 over a 16 x 8 picture: the order of the matrices shows in every
  // figure.
  void analyse_lines() {
    Script s;
    auto f = make_form(s);
    f->Image1->picture() = Picture(Bitmap(16, 8));
    for (auto& c : f->Input_Matrix) c.fill(100.0);
    for (auto& c : f->Output_Matrix) c.fill(110.0);
    f->Input_Matrix[16][0] = 1e6;  // outside the extent: never read
    click(f->Button7);
    QVERIFY(s.errors.isEmpty());
    const QStringList got = lines_after(*f, 2);
    // Six lines: three labels each followed by its value.
    QCOMPARE(got.size(), 6);
    QCOMPARE(got[0], QStringLiteral("SUM ERROR="));
    // SUM ERROR is the sum of squared differences over the sum of the input: 128 x 10^2 over 128 x
    // 100 is 1.
    QCOMPARE(got[1], QStringLiteral("1"));
    QCOMPARE(got[2], QStringLiteral("PSNR="));
    QVERIFY2(std::fabs(got[3].toDouble() - 28.1647) < 1e-4, qPrintable(got[3]));
    QCOMPARE(got[4], QStringLiteral("SNR="));
    QVERIFY2(std::fabs(got[5].toDouble() - -27.3369) < 1e-4, qPrintable(got[5]));
  }

  // Before any Run the output is all zero: the log10 notice comes first, titled with the
  // program's file name, then the six lines with -INF for the SNR.
  void analyse_log10_notice() {
    Script s;
    auto f = make_form(s);
    f->Image1->picture() =
        Picture(make_bitmap(8, 8, [](int, int) { return make_colour(90, 90, 90); }));
    click(f->Button5);
    // Gray/Load may have raised notices of its own; clearing them leaves only what Analyse shows.
    s.notices.clear();
    click(f->Button7);
    QVERIFY(s.errors.isEmpty());
    QCOMPARE(s.notices, QStringList{QStringLiteral("tst_form|log10: SING error")});
    const QStringList got = lines_after(*f, 3);
    QCOMPARE(got.size(), 6);
    QCOMPARE(got[0], QStringLiteral("SUM ERROR="));
    QCOMPARE(got[1], QStringLiteral("90"));  // 64 x 90^2 over 64 x 90
    QCOMPARE(got[4], QStringLiteral("SNR="));
    QCOMPARE(got[5], QStringLiteral("-INF"));
  }

  // ---- Save ---------------------------------------------------------------------------------

  void save_cancelled() {
    Script s;
    // The empty answer cancels the save dialog: nothing is logged and Save_FileName stays empty.
    s.saves << QString();
    auto f = make_form(s);
    f->Image1->picture() = Picture(Bitmap(4, 4));
    click(f->Button4);
    QCOMPARE(log_lines(*f).size(), 2);
    QVERIFY(f->Save_FileName.isEmpty());
  }

  void save_nothing_data() {
    QTest::addColumn<int>("which");
    QTest::newRow("input before any Open") << 0;
    QTest::newRow("output before any Run") << 1;
  }
  void save_nothing() {
    QFETCH(int, which);
    Script s;
    // The row's index goes into the name so the two rows never share a file.
    const QString file = path(QStringLiteral("nothing%1.bmp").arg(which));
    s.saves << file;
    auto f = make_form(s);
    // RadioGroup2's button 0 saves the input picture and button 1 the output, matching the log
    // lines "儲存輸入區圖至" and "儲存輸出區圖至" seen in the other Save tests.
    f->RadioGroup2Buttons->button(which)->setChecked(true);
    click(f->Button4);
    QVERIFY(s.errors.isEmpty());
    QCOMPARE(f->Save_FileName, file);
    // With no picture to save, the name is stored but no file is created; the user sees a log line
    // instead of an error box.
    QVERIFY(!QFile::exists(file));
    QCOMPARE(lines_after(*f, 2), QStringList{QStringLiteral("沒有可儲存的圖片")});
  }

  void save_cannot_create() {
    Script s;
    // The folders in the path do not exist, so creating the file fails with an error box; the name
    // is still kept and nothing is logged.
    const QString file = path(QStringLiteral("no/such/folder/out.bmp"));
    s.saves << file;
    auto f = make_form(s);
    f->Image1->picture() = Picture(Bitmap(4, 4));
    click(f->Button4);
    QCOMPARE(s.errors, QStringList{QStringLiteral("Cannot create file %1").arg(file)});
    QCOMPARE(f->Save_FileName, file);
    QCOMPARE(log_lines(*f).size(), 2);
  }

  // Save of the input after Gray/Load writes the gray picture; the extension does not choose
  // the format, and an existing file is replaced.
  void save_gray_input() {
    const QString in = bmp(QStringLiteral("colour.bmp"), 3, 1, [](int x, int) {
      return x == 0 ? qRgb(255, 0, 0) : x == 1 ? qRgb(0, 255, 0) : qRgb(0, 0, 255);
    });
    // An existing .jpg with other contents: the test then checks that it is replaced by a BMP,
    // whatever the extension says.
    const QString out = write_bytes(path(QStringLiteral("gray.jpg")), "old contents");
    Script s;
    s.opens << in;
    s.saves << out;
    auto f = make_form(s);
    click(f->Button1);
    click(f->Button5);
    click(f->Button4);
    QVERIFY(s.errors.isEmpty());
    // The log line is the fixed text followed directly by the full path, with no separator.
    QCOMPARE(log_lines(*f).back(), QStringLiteral("儲存輸入區圖至") + out);
    QFile written(out);
    QVERIFY(written.open(QIODevice::ReadOnly));
    QCOMPARE(written.read(2), QByteArray("BM"));
    written.close();
    const QImage back(out, "BMP");
    QCOMPARE(back.size(), QSize(3, 1));
    // The same truncated grays as in gray_levels: pure red becomes 76, pure green 150 and pure
    // blue 27.
    QCOMPARE(back.pixel(0, 0), qRgb(76, 76, 76));
    QCOMPARE(back.pixel(1, 0), qRgb(150, 150, 150));
    QCOMPARE(back.pixel(2, 0), qRgb(27, 27, 27));
  }

  // The whole road on an 8 x 8 picture: Open, Gray/Load, Run in both modes, Analyse, Save of
  // the output.
  void usual_road() {
    const QString in = bmp(QStringLiteral("road.bmp"), 8, 8, [](int x, int y) {
      // The largest level is 16 x 7 + 8 x 7 = 168 at (7, 7), so every value fits in a byte.
      const int v = 16 * x + 8 * y;
      return qRgb(v, v, v);
    });
    const QString out = path(QStringLiteral("road-out.bmp"));
    Script s;
    s.opens << in;
    s.saves << out;
    auto f = make_form(s);
    click(f->Button1);
    click(f->Button5);
    f->RadioGroup1Buttons->button(1)->setChecked(true);  // DHT
    f->ComboBox1->setCurrentIndex(0);
    // Item 0 is "轉換", a transform without the inverse, so Output_Matrix holds coefficients after
    // this Run.
    click(f->Button2);
    // The coefficient [0][0] of a block is 8 x its mean, 672 here, truncated toward zero.
    QVERIFY2(f->Output_Matrix[0][0] == 672.0 || f->Output_Matrix[0][0] == 671.0,
             qPrintable(QString::number(f->Output_Matrix[0][0], 'g', 17)));
    f->ComboBox1->setCurrentIndex(1);
    // With N = 8 the whole 8 x 8 block of coefficients is kept, so the inverse must give back each
    // input level to within 1e-5.
    f->TrackBar1->setValue(8);
    click(f->Button2);
    // Output_Matrix is indexed [x][y], the same as the fixture's v = 16x + 8y.
    for (int x = 0; x < 8; ++x)
      for (int y = 0; y < 8; ++y)
        QVERIFY(std::fabs(f->Output_Matrix[x][y] - (16 * x + 8 * y)) < 1e-5);
    click(f->Button7);
    f->RadioGroup2Buttons->button(1)->setChecked(true);
    click(f->Button4);
    QVERIFY2(s.errors.isEmpty(), qPrintable(s.errors.join(QLatin1Char('\n'))));
    const QStringList got = lines_after(*f, 2);
    // Eleven lines: Open, Gray/Load, two DHT runs, the six Analyse lines and the Save line.
    QCOMPARE(got.size(), 11);
    QCOMPARE(got.mid(0, 4),
             (QStringList{QStringLiteral("開檔完成"), QStringLiteral("灰階運算完成,載入矩陣!!"),
                          QStringLiteral("DHT運算完成"), QStringLiteral("DHT運算完成")}));
    QCOMPARE(got[4], QStringLiteral("SUM ERROR="));
    QCOMPARE(got[6], QStringLiteral("PSNR="));
    QCOMPARE(got[8], QStringLiteral("SNR="));
    QCOMPARE(got[10], QStringLiteral("儲存輸出區圖至") + out);
    const QImage back(out, "BMP");
    QCOMPARE(back.size(), QSize(8, 8));
    // Rebuilt values a hair below a whole number are painted one lower, never higher.
    const int painted = qRed(back.pixel(7, 7));
    // Cell (7, 7) holds 168 before the save; 167 is accepted for a rebuilt value that ends just
    // below a whole number and is truncated when painted.
    QVERIFY2(painted == 168 || painted == 167, qPrintable(QString::number(painted)));
  }

  // ---- Exit ---------------------------------------------------------------------------------

  void exit_closes() {
    Script s;
    auto f = make_form(s);
    f->show();
    QVERIFY(QTest::qWaitForWindowExposed(f.get()));
    click(f->Button3);
    // Exit hides the window; the form object itself lives until the unique_ptr releases it.
    QVERIFY(!f->isVisible());
    QVERIFY(s.errors.isEmpty());
  }

  // ---- the dialogs and boxes themselves ------------------------------------------------------

  void open_dialog_types() {
    QCOMPARE(blocklab::app::open_picture_filters(),
             (QStringList{"All (*.bmp;*.ico;*.emf;*.wmf)", "Bitmaps (*.bmp)", "Icons (*.ico)",
                          "Enhanced Metafiles (*.emf)", "Metafiles (*.wmf)"}));
    blocklab::app::PictureOpenDialog dialog;
    QCOMPARE(dialog.nameFilters(), blocklab::app::open_picture_filters());
    QCOMPARE(dialog.selectedNameFilter(), QStringLiteral("All (*.bmp;*.ico;*.emf;*.wmf)"));
    auto* model = dialog.findChild<QFileSystemModel*>(QStringLiteral("qt_filesystem_model"));
    QVERIFY(model);
    // The dialog's file-system model must carry the bare patterns of the "All" filter.
    QCOMPARE(model->nameFilters(), (QStringList{"*.bmp", "*.ico", "*.emf", "*.wmf"}));
  }

  void save_dialog_settings() {
    blocklab::app::PictureSaveDialog dialog;
    QCOMPARE(dialog.defaultSuffix(), QStringLiteral("bmp"));
    QCOMPARE(dialog.nameFilters(), QStringList{QStringLiteral("bmp")});
    QCOMPARE(dialog.acceptMode(), QFileDialog::AcceptSave);
    // DontConfirmOverwrite means an existing file is replaced without a question, as
    // save_gray_input relies on.
    QVERIFY(dialog.testOption(QFileDialog::DontConfirmOverwrite));
  }

  // A name typed without an extension gets ".bmp": in the dialog's answer, the file and the log.
  void save_without_extension() {
    Script s;
    auto f = make_form(s);
    // The seam is pointed back at the form's real save dialog, so this test goes through
    // QFileDialog itself rather than the script.
    f->askSaveFileName = [&f] { return f->SaveDialog1.execute(f.get()); };
    f->Image1->picture() =
        Picture(make_bitmap(2, 2, [](int, int) { return make_colour(5, 6, 7); }));
    const QString typed = path(QStringLiteral("typed"));
    // when_modal is set up before the click because click() does not return until the dialog
    // closes; its timer fires inside the dialog's own event loop.
    when_modal<QFileDialog>([typed](QFileDialog* d) {
      d->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->setText(typed);
      static_cast<QDialog*>(d)->accept();
    });
    click(f->Button4);
    QVERIFY(s.errors.isEmpty());
    // The ".bmp" comes from the dialog's defaultSuffix, so the suffixed name is what the form
    // receives and stores.
    QCOMPARE(f->Save_FileName, typed + QStringLiteral(".bmp"));
    QVERIFY(QFile::exists(typed + QStringLiteral(".bmp")));
    QVERIFY(!QFile::exists(typed));
    QCOMPARE(log_lines(*f).back(),
             QStringLiteral("儲存輸入區圖至") + typed + QStringLiteral(".bmp"));
    // The next time the dialog starts with that name.
    QString shown;
    // The second dialog is only read and rejected; rejecting it returns an empty name, so Save
    // logs nothing.
    when_modal<QFileDialog>([&shown](QFileDialog* d) {
      shown = d->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->text();
      d->reject();
    });
    click(f->Button4);
    // Only the file's name is shown in the name field; the folder comes from the name stored in
    // SaveDialog1.
    QCOMPARE(shown, QStringLiteral("typed.bmp"));
    QCOMPARE(log_lines(*f).size(), 3);  // cancelled: nothing logged
  }

  // The open dialog goes through the real dialog: it lists the picture files of the folder,
  // previews the selected one, and starts with the name chosen last.
  void open_dialog_road() {
    QTemporaryDir folder;
    const QString pic =
        write_image(folder.filePath(QStringLiteral("a.bmp")),
                    colour_image(4, 3, [](int, int) { return qRgb(1, 2, 3); }), "BMP");
    // Each of these files holds a single byte and is only listed, never opened; b.ICO is in
    // capitals to check that the filter matches extensions regardless of case.
    write_bytes(folder.filePath(QStringLiteral("b.ICO")), "x");
    write_bytes(folder.filePath(QStringLiteral("c.emf")), "x");
    write_bytes(folder.filePath(QStringLiteral("d.wmf")), "x");
    write_bytes(folder.filePath(QStringLiteral("e.jpg")), "x");
    write_bytes(folder.filePath(QStringLiteral("f.png")), "x");
    Script s;
    auto f = make_form(s);
    f->askOpenFileName = [&f] { return f->OpenPictureDialog1.execute(f.get()); };
    // A name in the temporary folder that does not exist yet makes the dialog start there, without
    // a file being chosen beforehand.
    f->OpenPictureDialog1.file_name = folder.filePath(QStringLiteral("none-yet"));
    QStringList listed;
    QString previewed;
    when_modal<QFileDialog>([&](QFileDialog* d) {
      auto* model = d->findChild<QFileSystemModel*>(QStringLiteral("qt_filesystem_model"));
      const QModelIndex root = model->index(folder.path());
      QDeadlineTimer loading(3000);  // the folder is read in the background
      while (model->rowCount(root) < 4 && !loading.hasExpired()) QTest::qWait(20);
      auto* proxy_view = d->findChild<QAbstractItemView*>(QStringLiteral("listView"));
      QAbstractItemModel* shown = proxy_view->model();
      for (int r = 0; r < shown->rowCount(proxy_view->rootIndex()); ++r) {
        const QModelIndex i = shown->index(r, 0, proxy_view->rootIndex());
        // Only enabled items are counted, so a file the filters grey out rather than hide does not
        // count as listed.
        if (shown->flags(i) & Qt::ItemIsEnabled) listed << shown->data(i).toString();
        if (shown->data(i).toString() == QLatin1String("a.bmp")) proxy_view->setCurrentIndex(i);
      }
      auto* open = static_cast<blocklab::app::PictureOpenDialog*>(d);
      // The preview follows the current index set above; QTRY keeps polling for up to 3 s for it
      // to arrive.
      QTRY_COMPARE_WITH_TIMEOUT(open->previewed(), pic, 3000);  // decoded off the GUI thread
      previewed = open->previewed();
      d->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->setText(pic);
      static_cast<QDialog*>(d)->accept();
    });
    // Everything between here and the closing of the dialog happens inside the when_modal callback
    // set up above.
    click(f->Button1);
    listed.sort();
    // The .jpg and .png files are left out; the comparison sorts first, so the order the view
    // showed them in does not matter.
    QCOMPARE(listed, (QStringList{"a.bmp", "b.ICO", "c.emf", "d.wmf"}));
    QCOMPARE(previewed, pic);
    QCOMPARE(f->Open_FileName, pic);
    QCOMPARE(lines_after(*f, 2), QStringList{QStringLiteral("開檔完成")});
    QString start;
    previewed.clear();
    // The second Open is cancelled: Open_FileName keeps the picture from the first, which the
    // dialog also shows and previews at start.
    when_modal<QFileDialog>([&](QFileDialog* d) {
      start = d->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->text();
      auto* open = static_cast<blocklab::app::PictureOpenDialog*>(d);
      QTRY_COMPARE_WITH_TIMEOUT(open->previewed(), pic, 3000);  // the preselected name too
      previewed = open->previewed();
      d->reject();
    });
    click(f->Button1);
    // The field holds just the file name; the folder part is carried by the dialog's directory.
    QCOMPARE(start, QStringLiteral("a.bmp"));
    QCOMPARE(previewed, pic);
    QCOMPARE(f->Open_FileName, pic);
  }

  void error_box() {
    QString text, title;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    int buttons = 0;
    // show_error_box runs a modal box, so the callback has to be waiting before it is called;
    // accept() closes it so the call returns.
    when_modal<QMessageBox>([&](QMessageBox* box) {
      text = box->text();
      title = box->windowTitle();
      icon = box->icon();
      buttons = int(box->buttons().size());
      box->accept();
    });
    // A null parent is passed: the box needs no window to belong to.
    blocklab::app::show_error_box(nullptr, QStringLiteral("Bitmap image is not valid"));
    QCOMPARE(text, QStringLiteral("Bitmap image is not valid"));
    // main() sets the application name to "blocklab", so this is the title every error box carries
    // in these tests.
    QCOMPARE(title, QApplication::applicationName());
    QCOMPARE(icon, QMessageBox::Critical);
    QCOMPARE(buttons, 1);
  }

  void ok_button_reads_chinese() {
    // install_qt_translations reports whether Qt's own translations were found; without them the
    // button would still read "OK", so the test is skipped.
    if (!blocklab::app::install_qt_translations(*qApp))
      QSKIP("Qt's translations are not installed");
    QMessageBox box(QMessageBox::Critical, QString(), QStringLiteral("x"), QMessageBox::Ok);
    // "確定" is the OK text from Qt's own Traditional Chinese translation, not a text of this
    // program.
    QCOMPARE(box.button(QMessageBox::Ok)->text(), QStringLiteral("確定"));
  }

  // ---- the window as a student meets it ------------------------------------------------------

  // Run reloads the file into the output picture, but no paint shows that colour original: the
  // view paints only once Drawanswer has drawn the result (all black here, with no Gray/Load).
  void run_paints_only_the_result() {
    Script s;
    s.opens << bmp(QStringLiteral("red.bmp"), 16, 16, [](int, int) { return qRgb(255, 0, 0); });
    auto f = make_form(s);
    f->show();
    QVERIFY(QTest::qWaitForWindowExposed(f.get()));
    click(f->Button1);
    QList<QRgb> painted;
    // The spy is created after Open, so it sees only the paints caused by Run and the events that
    // come after it.
    const PaintSpy spy(f->Image2, [&] { painted << f->Image2->image().pixel(0, 0); });
    click(f->Button2);
    QCoreApplication::processEvents();  // and whatever the command left for the event loop
    QVERIFY(s.errors.isEmpty());
    QVERIFY(!painted.isEmpty());
    // Every recorded paint must show black at (0, 0); a single red entry would mean the reloaded
    // colour file was shown before the result was drawn.
    for (const QRgb colour : painted) QCOMPARE(colour, qRgb(0, 0, 0));
  }

  // The log shows its newest line even after the user scrolled back through a Proof listing.
  void log_follows_its_last_line() {
    Script s;
    s.opens << bmp(QStringLiteral("log.bmp"), 8, 8, [](int x, int) { return qRgb(x, x, x); });
    auto f = make_form(s);
    f->show();
    QVERIFY(QTest::qWaitForWindowExposed(f.get()));
    f->CheckBox1->setChecked(true);
    click(f->Button1);
    click(f->Button2);
    QVERIFY(last_line_in_view(f->Memo1));
    // Scrolling to the top hides the last line of the long Proof listing, which the check right
    // after confirms.
    f->Memo1->verticalScrollBar()->setValue(0);
    QVERIFY(!last_line_in_view(f->Memo1));
    // Proof is still on, so this Run adds another 66 lines; the log must then show its new last
    // line again.
    click(f->Button2);
    QCOMPARE(log_lines(*f).last(), QStringLiteral("DFT運算完成"));
    QVERIFY(last_line_in_view(f->Memo1));
  }

  // Return and Enter press the focused push button, as Space does; on another control they
  // press nothing.
  void return_presses_the_focused_button_data() {
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<bool>("onButton");
    QTest::newRow("Return on a button") << int(Qt::Key_Return) << int(Qt::NoModifier) << true;
    QTest::newRow("keypad Enter on a button")
        << int(Qt::Key_Enter) << int(Qt::KeypadModifier) << true;
    QTest::newRow("Return on a check box") << int(Qt::Key_Return) << int(Qt::NoModifier) << false;
  }
  void return_presses_the_focused_button() {
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(bool, onButton);
    Script s;
    auto f = make_form(s);
    f->show();
    QVERIFY(QTest::qWaitForWindowExposed(f.get()));
    // CheckBox2 is the control where Return must do nothing, and the same check box is tested
    // unchanged afterwards in both cases.
    QWidget* target = onButton ? static_cast<QWidget*>(f->Button5) : f->CheckBox2;
    target->setFocus();
    QTest::keyClick(target, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    const QStringList expected =
        onButton ? QStringList{QStringLiteral("灰階運算完成,載入矩陣!!")} : QStringList{};
    QCOMPARE(lines_after(*f, 2), expected);
    // On the button row the check box was never touched; on the check box row this shows Return
    // does not toggle it as Space would.
    QVERIFY(!f->CheckBox2->isChecked());
  }

  // The form with the program's keys, shown and active, as keys reach it only then.
  static bool shown_with_keys(TForm1& f) {
    blocklab::app::install_shortcuts(f);
    f.show();
    // Keys reach shortcuts only in the active window; the offscreen platform needs the window
    // activated explicitly before it can report itself active.
    QApplication::setActiveWindow(&f);
    return QTest::qWaitForWindowActive(&f);
  }

  // Each key of the window does what its control does, and its control's tooltip names it.
  void keys_do_what_their_controls_do_data() {
    QTest::addColumn<QString>("keys");
    QTest::addColumn<QString>("effect");
    QTest::newRow("Ctrl+O opens") << "Ctrl+O"
                                  << "open asked";
    QTest::newRow("Ctrl+S saves") << "Ctrl+S"
                                  << "save asked";
    QTest::newRow("Ctrl+G grays") << "Ctrl+G"
                                  << "gray logged";
    QTest::newRow("Ctrl+R runs") << "Ctrl+R"
                                 << "run failed";
    QTest::newRow("Ctrl+3 picks the DCT") << "Ctrl+3"
                                          << "item 2";
    QTest::newRow("Ctrl+5 picks Hadamard") << "Ctrl+5"
                                           << "item 4";
    QTest::newRow("+ keeps more") << "+"
                                  << "N 4";
    QTest::newRow("- keeps fewer") << "-"
                                   << "N 2";
  }
  void keys_do_what_their_controls_do() {
    QFETCH(QString, keys);
    QFETCH(QString, effect);
    Script s;
    // Empty answers cancel both dialogs; "open asked" and "save asked" then mean only that the
    // script's answer was used up, with nothing logged.
    s.opens << QString();
    s.saves << QString();
    auto f = make_form(s);
    QVERIFY(shown_with_keys(*f));
    // Focus is put on a push button rather than the combo box's line edit, which keeps + and - as
    // text, as plus_and_minus_type_into_the_mode_box shows.
    f->Button3->setFocus();
    // PortableText reads "Ctrl+O" the same on every platform; the sequence goes to the form, and
    // its shortcuts pick it up from there.
    QTest::keySequence(f.get(), QKeySequence(keys, QKeySequence::PortableText));
    const QStringList logged = lines_after(*f, 2);
    // Each effect string matches at most one of the checks below; the last two cases compare just
    // the prefix and take the number after it.
    if (effect == "open asked") QVERIFY(s.opens.isEmpty() && logged.isEmpty());
    if (effect == "save asked") QVERIFY(s.saves.isEmpty() && logged.isEmpty());
    if (effect == "gray logged")
      QCOMPARE(logged, QStringList{QStringLiteral("灰階運算完成,載入矩陣!!")});
    if (effect == "run failed") QCOMPARE(s.errors, QStringList{kUnknownNoExtension});
    if (effect.startsWith("item ")) {
      QCOMPARE(TForm1::item_index(f->RadioGroup1Buttons), effect.mid(5).toInt());
    }
    if (effect.startsWith("N ")) {
      QCOMPARE(f->TrackBar1->value(), effect.mid(2).toInt());
      QCOMPARE(f->Label1->text(), effect.mid(2));
    }
    // The control the key stands for lists it; a key changes nothing else on the form.
    bool listed = false;
    // A tooltip lists its keys separated by ", "; the key must appear as a whole entry, not as
    // part of a longer one.
    for (QWidget* w : f->findChildren<QWidget*>())
      listed = listed || w->toolTip().split(QStringLiteral(", ")).contains(keys);
    QVERIFY2(listed, qPrintable(keys));
    // The track bar starts at 3 and the transform at item 0; apart from the rows that change them,
    // both must stay there.
    if (!effect.startsWith("N ")) QCOMPARE(f->TrackBar1->value(), 3);
    if (!effect.startsWith("item ")) QCOMPARE(TForm1::item_index(f->RadioGroup1Buttons), 0);
  }

  // + and - typed into the mode's editable box are text there, not N.
  void plus_and_minus_type_into_the_mode_box() {
    Script s;
    auto f = make_form(s);
    QVERIFY(shown_with_keys(*f));
    QLineEdit* edit = f->ComboBox1->lineEdit();
    edit->setFocus();
    edit->clear();
    // keyClicks is enough here because the text is ASCII; the text reaching the field proves the +
    // and - shortcuts did not catch the keys.
    QTest::keyClicks(edit, QStringLiteral("+-"));
    QCOMPARE(edit->text(), QStringLiteral("+-"));
    QCOMPARE(f->TrackBar1->value(), 3);
  }

  // The log writes numbers with the user's decimal separator (ctest app.german runs this
  // under LC_ALL=de_DE.UTF-8), in fixed and in scientific notation.
  void log_numbers_in_the_users_locale() {
    const bool german = QLocale::system().language() == QLocale::German;
    // The expected strings exist only for a German locale and for one that writes "."; other
    // locales are skipped.
    if (!german && QLocale::system().decimalPoint() != QLatin1String(".")) {
      QSKIP("runs in a German locale or one that writes \".\"");
    }
    const QString pic = bmp(QStringLiteral("figures.bmp"), 16, 8, figures_colour);
    Script s;
    s.opens << pic;
    auto f = make_form(s);
    f->CheckBox1->setChecked(true);
    f->RadioGroup1Item2->setChecked(true);  // DCT
    // Open, Gray/Load, Run and Analyse, in that order, with Proof on and DCT selected, so the log
    // holds both a Proof listing and the analysis figures.
    for (QPushButton* command : {f->Button1, f->Button5, f->Button2, f->Button7}) click(command);
    QVERIFY(s.errors.isEmpty());
    const QStringList lines = log_lines(*f);
    const qsizetype sum = lines.indexOf(QStringLiteral("SUM ERROR="));
    QVERIFY(sum > 0);
    // Fixed notation: the figure differs only in its decimal separator between the two locales.
    QCOMPARE(lines[sum + 1],
             german ? QStringLiteral("18,0915910164386") : QStringLiteral("18.0915910164386"));
    // Scientific notation: the second value of the Proof listing, two lines after its heading.
    QCOMPARE(
        lines[lines.indexOf(QStringLiteral("Proof")) + 2],
        german ? QStringLiteral("-1,85849835521168E-10") : QStringLiteral("-1.85849835521168E-10"));
  }

  // blocklab-cli writes "." whatever the locale: scripts read its numbers. In the German run the
  // C library's de_DE.UTF-8 is the system's, or one generated for the test when it is missing.
  void cli_numbers_keep_the_point() {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    const bool german = QLocale::system().language() == QLocale::German;
    // The locale is generated only when the German run finds the C library's LC_NUMERIC not
    // already de_DE.
    if (german && !QByteArray(std::setlocale(LC_NUMERIC, nullptr)).startsWith("de_DE")) {
      QProcess localedef;
      localedef.start(QStringLiteral("localedef"),
                      {QStringLiteral("-i"), QStringLiteral("de_DE"), QStringLiteral("-f"),
                       QStringLiteral("UTF-8"), path(QStringLiteral("de_DE.UTF-8"))});
      // An exit code of 1 is tolerated; higher codes, or no end within 120 s, skip the test.
      if (!localedef.waitForFinished(120000) || localedef.exitCode() > 1) {
        QSKIP("the C library has no de_DE.UTF-8 and localedef cannot make one");
      }
      // The generated locale was written into dir_, so LOCPATH points the child process at that
      // folder.
      env.insert(QStringLiteral("LOCPATH"), dir_.path());
    }
    const QString pic = bmp(QStringLiteral("figures.bmp"), 16, 8, figures_colour);
    QProcess cli;
    cli.setProcessEnvironment(env);
    // blocklab-cli runs with the same picture and options as the GUI test (DCT with Proof), so the
    // same figures are expected, always with ".".
    cli.start(QStringLiteral(BLOCKLAB_CLI), {QStringLiteral("run"), QStringLiteral("--proof"),
                                             QStringLiteral("-t"), QStringLiteral("dct"), pic});
    QVERIFY(cli.waitForFinished(30000));
    const QStringList printed =
        QString::fromUtf8(cli.readAllStandardOutput()).split(QLatin1Char('\n'));
    // value() returns an empty string when the label is missing, so a missing label fails as a
    // comparison instead of crashing.
    QCOMPARE(printed.value(printed.indexOf(QStringLiteral("SUM ERROR=")) + 1),
             QStringLiteral("18.0915910164386"));
    QCOMPARE(printed.value(printed.indexOf(QStringLiteral("Proof")) + 2),
             QStringLiteral("-1.85849835521168E-10"));
  }

  // A dialog never starts where Qt's dialog would block or show nothing: a pseudo filesystem's
  // folder or one that is gone gives way to the home folder.
  void dialog_start_folder_data() {
    QTest::addColumn<QString>("last");
    QTest::addColumn<bool>("kept");
    // The file does not need to exist: its folder does, so that folder is kept.
    QTest::newRow("a picture folder") << dir_.filePath(QStringLiteral("x.bmp")) << true;
    QTest::newRow("/proc") << QStringLiteral("/proc/kmsg") << false;
    QTest::newRow("inside /proc") << QStringLiteral("/proc/self/x.bmp") << false;
    QTest::newRow("/sys") << QStringLiteral("/sys/kernel/x.bmp") << false;
    QTest::newRow("/dev") << QStringLiteral("/dev/x.bmp") << false;
    QTest::newRow("a folder that is gone") << dir_.filePath(QStringLiteral("gone/x.bmp")) << false;
  }
  void dialog_start_folder() {
    QFETCH(QString, last);
    QFETCH(bool, kept);
    // The expected answer is either the folder of the last name or the home folder; the file's own
    // name plays no part.
    const QString expected = kept ? QFileInfo(last).absolutePath() : QDir::homePath();
    QCOMPARE(blocklab::app::start_folder(last), expected);
  }

  // After a Save into /proc failed, the next save dialog opens in the home folder, with the
  // name chosen last in its name field.
  void save_dialog_after_proc() {
    Script s;
    auto f = make_form(s);
    f->askSaveFileName = [&f] { return f->SaveDialog1.execute(f.get()); };
    // A previous name under /proc: start_folder turns it into the home folder, while the file name
    // part is still offered.
    f->SaveDialog1.file_name = QStringLiteral("/proc/out.bmp");
    QString folder, name;
    when_modal<QFileDialog>([&](QFileDialog* d) {
      folder = d->directory().absolutePath();
      name = d->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->text();
      d->reject();
    });
    click(f->Button4);
    // The folder comes from start_folder's rule, with the /proc name replaced by home, as
    // dialog_start_folder checks.
    QCOMPARE(folder, QDir::homePath());
    QCOMPARE(name, QStringLiteral("out.bmp"));
    QCOMPARE(log_lines(*f).size(), 2);
  }

  // One picture pixel per layout pixel, nearest neighbour: at a screen ratio of 2 (ctest
  // app.scale2) a 400 x 300 picture covers its 400 x 300 view, each pixel a crisp 2 x 2.
  void pictures_fill_their_views() {
    blocklab::app::PictureView view;
    view.resize(400, 300);
    // A one-pixel checkerboard: any smoothing or resampling would turn some pixels gray, and those
    // would count as wrong.
    const auto colour = [](int x, int y) {
      return (x + y) % 2 ? make_colour(255, 255, 255) : make_colour(0, 0, 0);
    };
    view.picture() = Picture(make_bitmap(400, 300, colour));
    view.refresh();
    const QImage shot = view.grab().toImage();
    // At a ratio of 1 the grab has 400 x 300 pixels; at 2 it has 800 x 600, each picture pixel
    // covering 2 x 2.
    const qreal ratio = view.devicePixelRatioF();
    QCOMPARE(shot.size(), QSize(400, 300) * ratio);
    int wrong = 0;
    for (int y = 0; y < shot.height(); ++y) {
      for (int x = 0; x < shot.width(); ++x) {
        // Each device pixel is traced back to the picture pixel at x / ratio, y / ratio; at ratio
        // 2, device (3, 5) maps to picture (1, 2).
        const int level = blocklab::graphics::red_of(colour(int(x / ratio), int(y / ratio)));
        wrong += qRed(shot.pixel(x, y)) != level;
      }
    }
    // Counting all mismatches, instead of stopping at the first, means one comparison covers the
    // whole image.
    QCOMPARE(wrong, 0);
  }

  // A command that runs longer than about 0.1 s turns the busy cursor on; time spent in a
  // dialog inside a command does not count.
  void busy_cursor_for_long_work() {
    QWidget window;
    // The busy cursor is attached to a plain widget; no form is needed to test its timing.
    blocklab::app::BusyCursor busy(&window);
    {
      // Work marks a command in progress for as long as it is in scope; leaving the outer block
      // ends it.
      const blocklab::app::BusyCursor::Work work(busy);
      {
        // While a Pause is in scope, such as while a dialog is asking, time does not count toward
        // the delay, so three times kDelayMs of sleeping must not show the cursor.
        const blocklab::app::BusyCursor::Pause asking(busy);
        QThread::msleep(3 * blocklab::app::BusyCursor::kDelayMs);
      }
      // shown() counts how many times the cursor was turned on; zero here means the paused time
      // did not count.
      QCOMPARE(busy.shown(), 0);
      // With the pause ended, the loop waits up to 5 s for the delay to run out and the cursor to
      // come on.
      const QDeadlineTimer limit(5000);
      while (busy.shown() == 0 && !limit.hasExpired()) QThread::msleep(10);
    }
    // After the work ends, the count is exactly one: the cursor came on once for this single
    // command.
    QCOMPARE(busy.shown(), 1);
  }

  // ---- the picture view ---------------------------------------------------------------------

  // The picture at its natural size from the top-left corner, clipped, never stretched.
  void view_natural_size_top_left() {
    blocklab::app::PictureView view;
    view.resize(40, 30);
    // The picture is 60 x 10 in a 40 x 30 view: wider than the view but much shorter.
    view.picture() = Picture(make_bitmap(60, 10, [](int x, int) {
      return x < 30 ? make_colour(255, 0, 0) : make_colour(0, 0, 255);
    }));
    view.refresh();
    // The green fill shows where the view draws nothing.
    QImage canvas(40, 30, QImage::Format_RGB32);
    canvas.fill(Qt::green);
    view.render(&canvas, QPoint(), QRegion(), QWidget::DrawChildren);
    QCOMPARE(canvas.pixel(0, 0), qRgb(255, 0, 0));
    // Had the picture been scaled to the view's 40-pixel width, canvas x 29 would show source x
    // 43, which is blue; red here proves natural size.
    QCOMPARE(canvas.pixel(29, 9), qRgb(255, 0, 0));
    QCOMPARE(canvas.pixel(35, 5), qRgb(0, 0, 255));  // clipped, not scaled to fit
    QCOMPARE(canvas.pixel(0, 10), qRgb(0, 255, 0));  // nothing below the picture
  }
};

int main(int argc, char** argv) {
  // The offscreen platform is used only when the environment sets none, so a run can still choose
  // a real display.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  // Error boxes take their title from this name, which error_box compares against.
  QApplication::setApplicationName(QStringLiteral("blocklab"));
  TstForm tests;
  return QTest::qExec(&tests, argc, argv);
}

#include "tst_form.moc"
