// The window in English (blocklab --lang en) and in its default Traditional Chinese, on the
// offscreen platform: a table of texts of both windows in each language, a walk over every text
// the form, 研究視窗 (each view brought up to date), their dialogs and an error box show that
// fails on any Han character under English, naming the widget, and the command line's --lang and
// --scale as the program answers them.
#include <QAbstractAxis>
#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSeries>
#include <QApplication>
#include <QChart>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProcess>
#include <QSettings>
#include <QTabBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTranslator>
#include <memory>
#include <optional>

#include "SEGment.h"
#include "app/i18n/language.h"
#include "chart_pane.h"
#include "dialogs.h"
#include "form_fixture.h"
#include "image_pane.h"
#include "setup.h"
#include "shortcuts.h"
#include "study_hook.h"
#include "study_window.h"
#include "views.h"

using namespace blocklab::test;
namespace app = blocklab::app;
namespace study = blocklab::app::study;
using app::Language;
using study::StudyWindow;

namespace {

bool has_han(const QString& text) {
  for (const QChar c : text)
    if (c.script() == QChar::Script_Han) return true;
  return false;
}

// Every text a reader can see on w itself (not its children), each with what it is.
QList<std::pair<QString, QString>> texts_of(QWidget* w) {
  QList<std::pair<QString, QString>> out;
  const auto add = [&](const QString& what, const QString& text) {
    if (!text.isEmpty()) out.append({what, text});
  };
  if (w->isWindow()) add(QStringLiteral("window title"), w->windowTitle());
  add(QStringLiteral("tooltip"), w->toolTip());
  add(QStringLiteral("status tip"), w->statusTip());
  add(QStringLiteral("what's this"), w->whatsThis());
  for (QAction* a : w->actions()) {
    add(QStringLiteral("action"), a->text());
    add(QStringLiteral("action tooltip"), a->toolTip());
  }
  if (auto* l = qobject_cast<QLabel*>(w)) add(QStringLiteral("label"), l->text());
  if (auto* b = qobject_cast<QAbstractButton*>(w)) add(QStringLiteral("button"), b->text());
  if (auto* g = qobject_cast<QGroupBox*>(w)) add(QStringLiteral("group box"), g->title());
  if (auto* e = qobject_cast<QPlainTextEdit*>(w)) add(QStringLiteral("text"), e->toPlainText());
  if (auto* e = qobject_cast<QLineEdit*>(w)) {
    add(QStringLiteral("line"), e->text());
    add(QStringLiteral("placeholder"), e->placeholderText());
  }
  if (auto* c = qobject_cast<QComboBox*>(w)) {
    for (int i = 0; i < c->count(); ++i) add(QStringLiteral("combo item"), c->itemText(i));
  }
  if (auto* t = qobject_cast<QTabBar*>(w)) {
    for (int i = 0; i < t->count(); ++i) {
      add(QStringLiteral("tab"), t->tabText(i));
      add(QStringLiteral("tab tooltip"), t->tabToolTip(i));
    }
  }
  if (auto* m = qobject_cast<QMenu*>(w)) add(QStringLiteral("menu"), m->title());
  if (auto* p = qobject_cast<study::ImagePane*>(w)) add(QStringLiteral("caption"), p->caption());
  if (auto* c = qobject_cast<study::ChartPane*>(w)) {
    add(QStringLiteral("chart title"), c->chart()->title());
    for (QAbstractAxis* axis : c->chart()->axes()) add(QStringLiteral("axis"), axis->titleText());
    for (QAbstractSeries* s : c->chart()->series()) add(QStringLiteral("series"), s->name());
    add(QStringLiteral("chart notes"), c->notes_text());
  }
  return out;
}

// The texts of a window and every widget in it that carry a Han character, as
// "class objectName (what): text".
QStringList han_texts(QWidget* window) {
  QList<QWidget*> widgets{window};
  widgets += window->findChildren<QWidget*>();
  QStringList found;
  for (QWidget* w : widgets) {
    for (const auto& [what, text] : texts_of(w)) {
      if (!has_han(text)) continue;
      found << QStringLiteral("%1 %2 (%3): %4")
                   .arg(QString::fromLatin1(w->metaObject()->className()), w->objectName(), what,
                        text);
    }
  }
  return found;
}

// The program's answer to a command line that needs no display.
struct Answer {
  int exit_code = -1;
  QString out, err;
};
Answer run_program(const QStringList& arguments) {
  QProcess p;
  p.start(QStringLiteral(BLOCKLAB_PROGRAM), arguments);
  if (!p.waitForFinished(30000)) return {};
  return {p.exitCode(), QString::fromUtf8(p.readAllStandardOutput()),
          QString::fromUtf8(p.readAllStandardError())};
}

}  // namespace

class TstEnglish : public QObject {
  Q_OBJECT

 private:
  QTemporaryDir dir_;
  QString picture_, icon_;
  Script script_;

  // The translations of a language in place of the previous ones, as the program installs them
  // at start.
  void use_language(Language language) {
    for (QTranslator* t : qApp->findChildren<QTranslator*>()) {
      QCoreApplication::removeTranslator(t);
      delete t;
    }
    // Qt's own Chinese may be missing (qt6-translations-l10n); the program's English may not.
    const bool installed = app::install_language(*qApp, language);
    if (language == Language::English) QVERIFY(installed);
  }

  // The shown form with its keys and 研究視窗's hook, as main() makes it.
  std::unique_ptr<TForm1> shown_form() {
    auto f = make_form(script_);
    study::install_study_window(*f);
    app::install_shortcuts(*f);
    f->show();
    if (!QTest::qWaitForWindowExposed(f.get())) qFatal("form not exposed");
    return f;
  }

  // Open, Gray/Load, Run (and Analyse) on the picture, with the transform given.
  void run_all(TForm1& f, int kind) {
    script_.opens << picture_;
    click(f.Button1);
    click(f.Button5);
    QAbstractButton* items[] = {f.RadioGroup1Item0, f.RadioGroup1Item1, f.RadioGroup1Item2,
                                f.RadioGroup1Item3, f.RadioGroup1Item4};
    items[kind]->click();
    click(f.Button2);
    click(f.Button7);
  }

 private slots:
  void initTestCase() {
    keep_settings_in(dir_.filePath(QStringLiteral("settings")), QStringLiteral("tst_english"));
    const QImage picture = colour_image(64, 48, [](int x, int y) {
      return qRgb((x * 4) & 0xff, (y * 5) & 0xff, ((x ^ y) * 3) & 0xff);
    });
    picture_ = write_image(dir_.filePath(QStringLiteral("picture.bmp")), picture, "BMP");
    icon_ = write_image(dir_.filePath(QStringLiteral("picture.ico")),
                        colour_image(16, 16, [](int, int) { return qRgb(9, 99, 199); }), "ICO");
  }

  void init() { script_ = {}; }

  void cleanupTestCase() { use_language(Language::Chinese); }

  // The texts of both windows in each language: the default keeps the window's Chinese, English
  // replaces it.
  void texts_in_each_language_data() {
    QTest::addColumn<int>("language");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("open");
    QTest::addColumn<QString>("first_line");
    QTest::addColumn<QString>("opened");
    QTest::addColumn<QString>("gray_loaded");
    QTest::addColumn<QString>("completed");
    QTest::addColumn<QString>("study_title");
    QTest::addColumn<QString>("first_view");
    QTest::newRow("zh_TW") << int(Language::Chinese) << "影像轉換程式"
                           << "開啟檔案"
                           << "程式資訊"
                           << "開檔完成"
                           << "灰階運算完成,載入矩陣!!"
                           << "DCT運算完成"
                           << "研究視窗"
                           << "差異圖";
    QTest::newRow("en") << int(Language::English) << "Image Transform Program"
                        << "Open"
                        << "Program information"
                        << "File opened"
                        << "Gray conversion done, matrix loaded!!"
                        << "DCT done"
                        << "Study"
                        << "Difference";
  }
  void texts_in_each_language() {
    QFETCH(int, language);
    use_language(Language(language));
    auto f = shown_form();
    QTEST(f->windowTitle(), "caption");
    QTEST(f->Button1->text(), "open");
    QTEST(log_lines(*f).value(0), "first_line");
    run_all(*f, 2);
    QVERIFY(script_.errors.isEmpty());
    const QStringList lines = log_lines(*f);
    QFETCH(QString, opened);
    QFETCH(QString, gray_loaded);
    QFETCH(QString, completed);
    QVERIFY2(lines.contains(opened), qPrintable(lines.join('\n')));
    QVERIFY2(lines.contains(gray_loaded), qPrintable(lines.join('\n')));
    QVERIFY2(lines.contains(completed), qPrintable(lines.join('\n')));
    StudyWindow* w = study::open_study_window(*f);
    QTEST(w->windowTitle(), "study_title");
    QTEST(w->findChild<QTabWidget*>()->tabText(0), "first_view");
  }

  // Under English no text of the form, its log after every transform's run, its keys, 研究視窗
  // with each view brought up to date, or the dialogs holds a Han character.
  void english_everywhere() {
    use_language(Language::English);
    auto f = shown_form();
    QStringList found = han_texts(f.get());
    for (int kind = 0; kind < 5; ++kind) run_all(*f, kind);
    QVERIFY(script_.errors.isEmpty());
    script_.saves << dir_.filePath(QStringLiteral("saved.bmp"));
    click(f->Button4);
    found += han_texts(f.get());
    f->Memo1->clear();
    click(f->Button4);  // cancelled: nothing logged
    f->RadioGroup2Item1->click();
    script_.saves << dir_.filePath(QStringLiteral("out.bmp"));
    click(f->Button4);
    found += han_texts(f.get());

    StudyWindow* w = study::open_study_window(*f);
    w->resize(1100, 720);
    for (int v = 0; v < StudyWindow::kViews; ++v) {
      w->show_view(StudyWindow::View(v));
      w->refresh_now();
      found += han_texts(w);
    }
    // 研究視窗 with no picture, and with a picture not yet through Gray/Load.
    f->close();
    f = shown_form();
    w = study::open_study_window(*f);
    for (int v = 0; v < StudyWindow::kViews; ++v) {
      w->show_view(StudyWindow::View(v));
      w->refresh_now();
      found += han_texts(w);
    }
    script_.opens << picture_;
    click(f->Button1);
    for (int v = 0; v < StudyWindow::kViews; ++v) {
      w->show_view(StudyWindow::View(v));
      w->refresh_now();
      found += han_texts(w);
    }

    app::PictureOpenDialog open;
    found += han_texts(&open);
    app::PictureSaveDialog save;
    found += han_texts(&save);
    found.removeDuplicates();
    QVERIFY2(found.isEmpty(), qPrintable(found.join('\n')));
  }

  // The error box the form shows in English: its text and its button.
  void error_box_in_english() {
    use_language(Language::English);
    auto f = std::make_unique<TForm1>();
    f->askOpenFileName = [this] { return icon_; };
    f->show();
    QVERIFY(QTest::qWaitForWindowExposed(f.get()));
    click(f->Button1);
    QStringList found;
    QString text;
    when_modal<QMessageBox>([&](QMessageBox* box) {
      text = box->text();
      found += han_texts(box);
      box->accept();
    });
    click(f->Button5);  // Gray/Load of an icon: it holds no bitmap
    QCOMPARE(text, kNeedsBitmap);
    QVERIFY2(found.isEmpty(), qPrintable(found.join('\n')));
  }

  // What the program answers to --lang and --scale without a display: a value it does not take
  // is refused in one line with exit code 2; --help in English holds no Chinese, and by default
  // it names the buttons as the window does.
  void command_line_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("exit_code");
    QTest::addColumn<QString>("says");  // in its output or its one line of refusal
    QTest::addColumn<bool>("chinese");  // whether its output holds Chinese
    const auto row = [](const char* name, QStringList arguments, int exit_code, const char* says,
                        bool chinese) {
      QTest::newRow(name) << arguments << exit_code << QString::fromUtf8(says) << chinese;
    };
    row("help", {"--help"}, 0, "open a picture (開啟檔案)", true);
    row("help names --scale", {"--help"}, 0, "QT_SCALE_FACTOR", true);
    row("help names --lang", {"--help"}, 0, "--lang <language>", true);
    row("help en", {"--lang", "en", "--help"}, 0, "open a picture (Open)", false);
    row("help en=", {"--lang=en", "--help"}, 0, "Keys of the window (F2 opens Study)", false);
    row("help zh_TW", {"--lang", "zh_TW", "--help"}, 0, "(F2 opens 研究視窗)", true);
    row("scale and version", {"--scale", "1.5", "--version"}, 0, "blocklab", false);
    row("scale=2", {"--scale=2", "--version"}, 0, "blocklab", false);
    row("unknown language", {"--lang", "fr"}, 2,
        "blocklab: --lang takes one of zh_TW, en, not \"fr\"", false);
    row("no language", {"--lang"}, 2, "blocklab: --lang takes one of zh_TW, en, not \"\"", false);
    row("scale not a number", {"--scale", "big"}, 2,
        "blocklab: --scale takes a number from 0.5 to 4 (such as 1.5), not \"big\"", false);
    row("scale zero", {"--scale", "0"}, 2, "not \"0\"", false);
    row("scale negative", {"--scale=-2"}, 2, "not \"-2\"", false);
    row("scale too large", {"--scale", "40"}, 2, "not \"40\"", false);
    row("scale nan", {"--scale", "nan"}, 2, "not \"nan\"", false);
    row("scale comma", {"--scale", "1,5"}, 2, "not \"1,5\"", false);
    row("no scale", {"--scale"}, 2, "not \"\"", false);
    row("refused before help", {"--scale", "0", "--help"}, 2, "not \"0\"", false);
  }
  void command_line() {
    QFETCH(QStringList, arguments);
    QFETCH(int, exit_code);
    QFETCH(QString, says);
    QFETCH(bool, chinese);
    const Answer a = run_program(arguments);
    QCOMPARE(a.exit_code, exit_code);
    if (exit_code == 0) {
      QVERIFY2(a.out.contains(says), qPrintable(a.out));
      QCOMPARE(has_han(a.out), chinese);
    } else {
      QVERIFY2(a.out.isEmpty(), qPrintable(a.out));
      QCOMPARE(a.err.count(QLatin1Char('\n')), 1);
      QVERIFY2(a.err.contains(says), qPrintable(a.err));
    }
  }

  // The values --lang and --scale take, read before the application is made.
  void start_options_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("language");
    QTest::addColumn<double>("scale");  // 0 for none
    QTest::addColumn<bool>("refused");
    const auto row = [](const char* name, QStringList arguments, Language language, double scale,
                        bool refused) {
      QTest::newRow(name) << arguments << int(language) << scale << refused;
    };
    row("nothing", {}, Language::Chinese, 0, false);
    row("a file", {"picture.bmp"}, Language::Chinese, 0, false);
    row("en", {"--lang", "en"}, Language::English, 0, false);
    row("en=", {"--lang=en", "picture.bmp"}, Language::English, 0, false);
    row("zh_TW", {"--lang", "zh_TW"}, Language::Chinese, 0, false);
    row("the last wins", {"--lang", "en", "--lang", "zh_TW"}, Language::Chinese, 0, false);
    row("scale", {"--scale", "1.5"}, Language::Chinese, 1.5, false);
    row("scale=", {"--scale=2", "--lang", "en"}, Language::English, 2, false);
    row("smallest", {"--scale", "0.5"}, Language::Chinese, 0.5, false);
    row("largest", {"--scale", "4"}, Language::Chinese, 4, false);
    row("below", {"--scale", "0.49"}, Language::Chinese, 0, true);
    row("above", {"--scale", "4.01"}, Language::Chinese, 0, true);
    row("inf", {"--scale", "inf"}, Language::Chinese, 0, true);
    row("English name", {"--lang", "English"}, Language::Chinese, 0, true);
    row("after --", {"--", "--lang", "xx"}, Language::Chinese, 0, false);
    row("a longer option", {"--language", "xx"}, Language::Chinese, 0, false);
  }
  void start_options() {
    QFETCH(QStringList, arguments);
    QFETCH(int, language);
    QFETCH(double, scale);
    QFETCH(bool, refused);
    arguments.prepend(QStringLiteral("blocklab"));
    QList<QByteArray> bytes;
    for (const QString& a : arguments) bytes << a.toLocal8Bit();
    std::vector<const char*> argv;
    for (const QByteArray& b : bytes) argv.push_back(b.constData());
    const app::StartOptions o = app::read_start_options(int(argv.size()), argv.data());
    QCOMPARE(!o.error.isEmpty(), refused);
    if (refused) return;
    QCOMPARE(int(o.language), language);
    QCOMPARE(o.scale.value_or(0.0), scale);
  }
};

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  QApplication::setFont(blocklab::app::form_font());
  TstEnglish tc;
  return QTest::qExec(&tc, argc, argv);
}

#include "tst_english.moc"
