// Every file of the picture corpus through the window: Open, Gray/Load and Run, with the texts
// the user sees. The corpus manifest says which files must open ("load"); a file that is
// refused must be refused with its kind's message and change nothing. Kept apart from the other
// widget tests so that a crash in one file's rendering cannot hide their results.
#include <QDir>
#include <QFile>
#include <QTest>
#include <QTextStream>

#include "form_fixture.h"

using namespace blocklab::test;

class TstCorpus : public QObject {
  Q_OBJECT

 private slots:
  void init() { QTest::failOnWarning(QRegularExpression(QStringLiteral("No such (slot|signal)"))); }

  void corpus_road_data() {
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("expect");   // "load", "reject" or "either"
    QTest::addColumn<QString>("message");  // the kind's message when a file is refused
    const QDir corpus(QStringLiteral(BLOCKLAB_CORPUS_DIR));
    QFile manifest(corpus.filePath(QStringLiteral("MANIFEST.tsv")));
    if (!manifest.open(QIODevice::ReadOnly)) QSKIP("the picture corpus is not on this machine");
    const QHash<QString, QString> messages{{"bmp", "Bitmap image is not valid"},
                                           {"ico", "Icon image is not valid"},
                                           {"emf", "Metafile is not valid"},
                                           {"wmf", "Metafile is not valid"}};
    QTextStream in(&manifest);
    in.readLine();  // the column names
    while (!in.atEnd()) {
      const QStringList cells = in.readLine().split(QLatin1Char('\t'));
      if (cells.size() < 4) continue;
      const QString& path = cells[0];
      const QString& expect = cells[3];
      const QString kind = path.section(QLatin1Char('.'), -1).toLower();
      if (!messages.contains(kind) || !QStringList{"load", "reject", "either"}.contains(expect))
        continue;
      QTest::newRow(qPrintable(path)) << corpus.filePath(path) << expect << messages.value(kind);
    }
  }

  // A file that opens is shown from the top-left corner at its natural size (a bitmap or an
  // icon pixel for pixel); Gray/Load and Run then draw on a bitmap, and report the needs-a-bitmap
  // error for an icon or a metafile. A refused file shows its kind's message at Open and again at
  // Run, and changes nothing.
  void corpus_road() {
    QFETCH(QString, file);
    QFETCH(QString, expect);
    QFETCH(QString, message);
    Script s;
    s.opens << file;
    auto f = make_form(s);
    click(f->Button1);
    if (!s.errors.isEmpty()) {
      QVERIFY2(expect != QLatin1String("load"), qPrintable(s.errors.join(QLatin1Char('\n'))));
      QCOMPARE(s.errors, QStringList{message});
      QVERIFY(f->Image1->picture().empty());
      QCOMPARE(log_lines(*f).size(), 2);
      click(f->Button2);
      QCOMPARE(s.errors, (QStringList{message, message}));
      QVERIFY(f->Image2->picture().empty());
      QCOMPARE(log_lines(*f).size(), 2);
      return;
    }
    // Whether a damaged-looking file is refused is the decoder's choice, tested with the codecs;
    // the window's part is to show whatever opened.
    QCOMPARE(lines_after(*f, 2), QStringList{QStringLiteral("開檔完成")});
    const Picture& picture = f->Image1->picture();
    const QSize natural(picture.width(), picture.height());
    const QSize shown = f->Image1->image().size();
    if (picture.kind() == blocklab::graphics::GraphicKind::Metafile) {
      QVERIFY2(!shown.isEmpty() && shown.width() <= natural.width() &&
                   shown.height() <= natural.height(),
               qPrintable(QStringLiteral("shown %1x%2").arg(shown.width()).arg(shown.height())));
    } else {
      QCOMPARE(shown, natural);
    }
    const bool bitmap = picture.kind() == blocklab::graphics::GraphicKind::Bitmap;
    click(f->Button5);
    click(f->Button2);
    if (bitmap) {
      QVERIFY2(s.errors.isEmpty(), qPrintable(s.errors.join(QLatin1Char('\n'))));
      QCOMPARE(lines_after(*f, 3), (QStringList{QStringLiteral("灰階運算完成,載入矩陣!!"),
                                                QStringLiteral("DFT運算完成")}));
      QCOMPARE(f->Image2->picture().kind(), blocklab::graphics::GraphicKind::Bitmap);
    } else {
      QCOMPARE(s.errors, (QStringList{kNeedsBitmap, kNeedsBitmap}));
      QCOMPARE(log_lines(*f).size(), 3);
      QCOMPARE(f->Image2->picture().kind(), picture.kind());
    }
  }
};

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  TstCorpus tests;
  return QTest::qExec(&tests, argc, argv);
}

#include "tst_corpus.moc"
