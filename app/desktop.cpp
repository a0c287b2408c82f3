// The window and the desktop; see desktop.h.
#include "desktop.h"

#include <xcb/xcb.h>
#include <xcb/xcb_cursor.h>

#include <QEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPointer>
#include <QPushButton>
#include <QWidget>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>

namespace blocklab::app {

namespace {

// Returns nullptr when the application is not on X11; every caller treats that as "do nothing
// X-specific".
xcb_connection_t* x11_connection() {
  if (auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>())
    return x11->connection();
  return nullptr;
}

// only_if_exists is 0, so the atom is created if it is missing. A failed reply yields
// XCB_ATOM_NONE, and the reply is released with free, as xcb requires.
xcb_atom_t x11_atom(xcb_connection_t* connection, const char* name) {
  const auto cookie =
      xcb_intern_atom(connection, 0, static_cast<uint16_t>(std::strlen(name)), name);
  xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(connection, cookie, nullptr);
  xcb_atom_t atom = XCB_ATOM_NONE;
  if (reply != nullptr) atom = reply->atom;
  std::free(reply);
  return atom;
}

// Parented to the window, so Qt deletes it together with the window unless fit() has already
// scheduled its deletion.
class FrameFitter : public QObject {
 public:
  FrameFitter(QWidget* window, QRect outer) : QObject(window), window_(window), outer_(outer) {
    window->setGeometry(outer);
    window->installEventFilter(this);
  }

  bool eventFilter(QObject*, QEvent* event) override {
    const auto type = event->type();
    if (type == QEvent::Move || type == QEvent::Resize || type == QEvent::Show ||
        type == QEvent::WindowActivate) {
      fit();
    }
    // Returning false lets every event continue on to the window.
    return false;
  }

 private:
  void fit() {
    const QRect frame = window_->frameGeometry();
    const QRect client = window_->geometry();
    if (frame == client) return;  // no frame reported (yet)
    // The filter is removed before resize and move, so the events those calls raise cannot call
    // fit() again, and the frame is fitted only once.
    window_->removeEventFilter(this);
    // The margins are the frame's thickness on each side. With outer 640x480 and margins 4, 26, 4,
    // 4, the client area becomes 632x450.
    const QMargins margins(client.left() - frame.left(), client.top() - frame.top(),
                           frame.right() - client.right(), frame.bottom() - client.bottom());
    window_->resize(outer_.size().shrunkBy(margins));
    window_->move(outer_.topLeft());  // a top-level's position is its frame's
    deleteLater();
  }

  QWidget* window_;
  QRect outer_;
};

class ReturnPresses : public QObject {
 public:
  using QObject::QObject;
  // Installed only on push buttons, which makes the static_cast below hold.
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::KeyPress) return false;
    const auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter) return false;
    // Keypad Enter carries KeypadModifier and is still accepted; any other modifier lets the key
    // through untouched.
    if (key->modifiers() & ~Qt::KeypadModifier) return false;
    // An auto-repeated key is swallowed without clicking, so holding Return presses the button
    // once.
    if (!key->isAutoRepeat()) static_cast<QPushButton*>(watched)->click();
    return true;
  }
};

// Watches every widget of the application for a top-level window that shows or changes its title.
class TitleKeeper : public QObject {
 public:
  using QObject::QObject;
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::Show && event->type() != QEvent::WindowTitleChange) return false;
    auto* window = qobject_cast<QWidget*>(watched);
    if (window != nullptr && window->isWindow()) write(window);
    return false;
  }

 private:
  static void write(QWidget* window) {
    xcb_connection_t* connection = x11_connection();
    // A window whose native window does not exist yet is skipped, so winId() is never asked to
    // create one here.
    if (connection == nullptr || !window->testAttribute(Qt::WA_WState_Created)) return;
    const QByteArray title = window->windowTitle().toUtf8();
    // Replaces WM_NAME with the title's UTF-8 bytes, typed UTF8_STRING in 8-bit format; the flush
    // sends the request at once.
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE,
                        static_cast<xcb_window_t>(window->winId()), XCB_ATOM_WM_NAME,
                        x11_atom(connection, "UTF8_STRING"), 8, static_cast<uint32_t>(title.size()),
                        title.constData());
    xcb_flush(connection);
  }
};

}  // namespace

void fit_outer_frame(QWidget* window, QRect outer) { new FrameFitter(window, outer); }

void press_buttons_on_return(QWidget* form) {
  // One filter, parented to the form, serves all of its buttons; only buttons that already exist
  // at this call are covered.
  auto* filter = new ReturnPresses(form);
  for (QPushButton* button : form->findChildren<QPushButton*>()) button->installEventFilter(filter);
}

void keep_x11_titles() {
  // The QPointer becomes null if the keeper is destroyed, which would let a later call install a
  // new one.
  static QPointer<TitleKeeper> keeper;
  if (keeper != nullptr || x11_connection() == nullptr) return;
  // Installed on the application, so it sees the events of every widget, including dialogs and
  // message boxes.
  keeper = new TitleKeeper(qApp);
  qApp->installEventFilter(keeper);
}

// ---- the busy cursor ----------------------------------------------------------------------

struct BusyCursor::Watch {
  QWidget* window = nullptr;
  xcb_window_t native = XCB_WINDOW_NONE;  // the window's X id while a command runs
  xcb_connection_t* connection = nullptr;
  xcb_cursor_context_t* cursors = nullptr;
  xcb_cursor_t busy = XCB_CURSOR_NONE;

  // The mutex guards the fields from here to shown. The window, connection, cursor fields and busy
  // are set before the thread starts and are not changed until it has been joined.
  std::mutex mutex;
  std::condition_variable wake;
  bool quit = false;
  bool working = false;
  bool on = false;  // the busy cursor is showing
  // Each begin and end bumps the generation, which cancels any wait that started in an earlier
  // stretch.
  unsigned long generation = 0;
  std::chrono::steady_clock::time_point since;
  int shown = 0;
  std::thread thread;

  // Suppose begin runs at t = 0 and end at 60 ms: the changed generation ends the wait early and
  // the cursor never turns on. With no end before 100 ms, the cursor is turned on and counted.
  void run() {
    std::unique_lock lock(mutex);
    while (!quit) {
      if (!working || on) {
        wake.wait(lock);
        continue;
      }
      const unsigned long watched = generation;
      const auto due = since + std::chrono::milliseconds(kDelayMs);
      // A true result means quit or a new stretch; false means the deadline passed within the same
      // stretch.
      if (wake.wait_until(lock, due, [&] { return quit || generation != watched; })) continue;
      on = true;
      ++shown;
      // Without a loaded cursor or a native window id, the stretch is only counted.
      if (busy != XCB_CURSOR_NONE && native != XCB_WINDOW_NONE) {
        xcb_change_window_attributes(connection, native, XCB_CW_CURSOR, &busy);
        xcb_flush(connection);
      }
    }
  }
};

BusyCursor::BusyCursor(QWidget* window) : watch_(std::make_unique<Watch>()) {
  watch_->window = window;
  // A connection of the watcher's own: Qt drives its connection through Xlib as well, and Xlib
  // expects to know of every request sent on it, which a request from this thread would break.
  if (x11_connection() != nullptr) {
    // An xcb_connect result that reports an error must still be disconnected; the pointer is then
    // cleared so nothing else uses it.
    watch_->connection = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(watch_->connection) != 0) {
      xcb_disconnect(watch_->connection);
      watch_->connection = nullptr;
    }
  }
  if (watch_->connection != nullptr) {
    xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(watch_->connection)).data;
    if (xcb_cursor_context_new(watch_->connection, screen, &watch_->cursors) >= 0) {
      // If the "watch" cursor cannot be loaded, busy stays XCB_CURSOR_NONE and the thread only
      // counts.
      watch_->busy = xcb_cursor_load_cursor(watch_->cursors, "watch");
    }
  }
  // The thread starts last, once every field it reads is set; it holds a raw pointer, so the
  // destructor joins it before watch_ is freed.
  watch_->thread = std::thread([watch = watch_.get()] { watch->run(); });
}

BusyCursor::~BusyCursor() {
  {
    const std::lock_guard lock(watch_->mutex);
    watch_->quit = true;
  }
  watch_->wake.notify_one();
  // The cursor, context and connection are released only after the join, so the thread can no
  // longer be using them.
  watch_->thread.join();
  if (watch_->cursors != nullptr) {
    if (watch_->busy != XCB_CURSOR_NONE) xcb_free_cursor(watch_->connection, watch_->busy);
    xcb_cursor_context_free(watch_->cursors);
  }
  if (watch_->connection != nullptr) xcb_disconnect(watch_->connection);
}

void BusyCursor::begin() {
  {
    const std::lock_guard lock(watch_->mutex);
    watch_->working = true;
    // A window with no native window gives 0, which is XCB_WINDOW_NONE.
    watch_->native = static_cast<xcb_window_t>(watch_->window->internalWinId());
    watch_->since = std::chrono::steady_clock::now();
    ++watch_->generation;
  }
  watch_->wake.notify_one();
}

bool BusyCursor::end() {
  bool was_working = false;
  bool was_on = false;
  {
    const std::lock_guard lock(watch_->mutex);
    was_working = watch_->working;
    was_on = watch_->on;
    watch_->working = false;
    watch_->on = false;
    ++watch_->generation;
  }
  watch_->wake.notify_one();
  if (was_on && watch_->busy != XCB_CURSOR_NONE) {
    // Qt sets every window's own cursor again, which replaces the one set behind its back.
    QGuiApplication::setOverrideCursor(Qt::ArrowCursor);
    QGuiApplication::restoreOverrideCursor();
  }
  // The return value lets Pause restart the clock only if a command was running.
  return was_working;
}

int BusyCursor::shown() const {
  const std::lock_guard lock(watch_->mutex);
  return watch_->shown;
}

BusyCursor::Work::Work(BusyCursor& busy) : busy_(busy) { busy_.begin(); }
BusyCursor::Work::~Work() { busy_.end(); }

// Time spent in a dialog does not count, because the destructor's begin takes a fresh start time.
BusyCursor::Pause::Pause(BusyCursor& busy) : busy_(busy), was_working_(busy.end()) {}
BusyCursor::Pause::~Pause() {
  if (was_working_) busy_.begin();
}

}  // namespace blocklab::app
