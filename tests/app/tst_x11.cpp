// Tests of the window on a real X server, run by x11_run.sh under Xvfb, alone or under a window
// manager (BLOCKLAB_TEST_WM names it): the whole window, frame included, at 62, 84 and
// 883 x 575, and the title in both of X11's title properties under any locale; on a screen of
// 1920 x 1080 (XVFB_SCREEN), 研究視窗 opening beside the form, clear of it, at any presentation
// size up to 125 % (QT_SCALE_FACTOR).
#include <xcb/xcb.h>

#include <QApplication>
#include <QDialog>
#include <QScreen>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <cstdlib>
#include <cstring>

#include "SEGment.h"
#include "study_hook.h"
#include "study_window.h"

namespace {

xcb_connection_t* connection() {
  return qGuiApp->nativeInterface<QNativeInterface::QX11Application>()->connection();
}

xcb_atom_t atom(const char* name) {
  const auto cookie =
      xcb_intern_atom(connection(), 0, static_cast<uint16_t>(std::strlen(name)), name);
  xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(connection(), cookie, nullptr);
  xcb_atom_t found = XCB_ATOM_NONE;
  if (reply != nullptr) found = reply->atom;
  std::free(reply);
  return found;
}

// A text property of a window: its type and its bytes.
struct TextProperty {
  xcb_atom_t type = XCB_ATOM_NONE;
  QByteArray bytes;
};
TextProperty text_property(xcb_window_t window, xcb_atom_t property) {
  const auto cookie =
      xcb_get_property(connection(), 0, window, property, XCB_GET_PROPERTY_TYPE_ANY, 0, 1024);
  xcb_get_property_reply_t* reply = xcb_get_property_reply(connection(), cookie, nullptr);
  TextProperty text;
  if (reply != nullptr) {
    text.type = reply->type;
    text.bytes = QByteArray(static_cast<const char*>(xcb_get_property_value(reply)),
                            xcb_get_property_value_length(reply));
  }
  std::free(reply);
  return text;
}

}  // namespace

class TstX11 : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() {
    if (QGuiApplication::platformName() != QLatin1String("xcb")) QSKIP("needs an X server");
  }

  // Qt alone writes WM_NAME in the locale's encoding, which under LANG=C cannot hold Chinese.
  void title_in_both_properties_data() {
    QTest::addColumn<QByteArray>("property");
    QTest::newRow("WM_NAME") << QByteArray("WM_NAME");
    QTest::newRow("_NET_WM_NAME") << QByteArray("_NET_WM_NAME");
  }
  void title_in_both_properties() {
    QFETCH(QByteArray, property);
    TForm1 form;
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    const TextProperty title =
        text_property(static_cast<xcb_window_t>(form.winId()), atom(property.constData()));
    QCOMPARE(title.type, atom("UTF8_STRING"));
    QCOMPARE(QString::fromUtf8(title.bytes), QStringLiteral("影像轉換程式"));
  }

  // The form's dialogs and any later window keep theirs too.
  void dialog_title() {
    TForm1 form;
    QDialog dialog(&form);
    dialog.setWindowTitle(QStringLiteral("另存新檔"));
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    const TextProperty title =
        text_property(static_cast<xcb_window_t>(dialog.winId()), atom("WM_NAME"));
    QCOMPARE(QString::fromUtf8(title.bytes), QStringLiteral("另存新檔"));
  }

  // With a window manager its frame is part of the 883 x 575 and the client area is smaller;
  // without one there is no frame and the client area is the whole window.
  void outer_frame() {
    const bool managed = qEnvironmentVariableIsSet("BLOCKLAB_TEST_WM");
    TForm1 form;
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    const QRect outer(62, 84, 883, 575);
    // Until the window manager has framed the window, its frame is the client area itself.
    if (managed) QTRY_VERIFY_WITH_TIMEOUT(form.frameGeometry() != form.geometry(), 10000);
    QTRY_COMPARE_WITH_TIMEOUT(form.frameGeometry(), outer, 10000);
    if (managed) {
      QVERIFY(outer.contains(form.geometry()));
      QVERIFY(form.geometry() != outer);
    } else {
      QCOMPARE(form.geometry(), outer);
    }
  }

  // Once the window manager has framed both windows, 研究視窗 stands clear of the form and within
  // the screen. Its remembered place is kept in a folder of the test's own.
  void study_window_beside_the_form() {
    if (QGuiApplication::primaryScreen()->availableGeometry().width() < 1400)
      QSKIP("needs a screen as wide as a projector's (XVFB_SCREEN=1920x1080x24)");
    QTemporaryDir settings;
    QSettings::setDefaultFormat(QSettings::IniFormat);
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, settings.path());
    const bool managed = qEnvironmentVariableIsSet("BLOCKLAB_TEST_WM");
    TForm1 form;
    blocklab::app::study::install_study_window(form);
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    QWidget* study = blocklab::app::study::open_study_window(form);
    QVERIFY(QTest::qWaitForWindowExposed(study));
    if (managed) {
      QTRY_VERIFY_WITH_TIMEOUT(form.frameGeometry() != form.geometry(), 10000);
      QTRY_VERIFY_WITH_TIMEOUT(study->frameGeometry() != study->geometry(), 10000);
    }
    const auto clear = [&] { return !study->frameGeometry().intersects(form.frameGeometry()); };
    QTRY_VERIFY_WITH_TIMEOUT(clear(), 10000);
    QVERIFY(study->screen()->availableGeometry().contains(study->frameGeometry()));
    study->close();
  }
};

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("blocklab"));
  TstX11 tests;
  return QTest::qExec(&tests, argc, argv);
}

#include "tst_x11.moc"
