// How the window meets the desktop: its outer frame, its title in the X11 properties, Return on
// a focused button, and the busy cursor during a long command.
#pragma once

#include <QRect>
#include <memory>

class QWidget;

namespace blocklab::app {

// Places a top-level window so that its whole frame covers `outer`. Until a window manager
// reports its frame (Qt's frameGeometry) the client area is `outer`; once it does, the client
// area shrinks by the frame, once, and the user's own resizing is left alone afterwards.
void fit_outer_frame(QWidget* window, QRect outer);

// Return and Enter press the focused push button of `form`, as Space does.
void press_buttons_on_return(QWidget* form);

// Keeps the X11 WM_NAME of every top-level window of the application (the form, its dialogs and
// message boxes) in UTF-8, whatever the locale. Qt writes it through Xlib's conversion to the
// locale's encoding, which cannot hold Chinese under LANG=C, so the property would read as
// mojibake; _NET_WM_NAME is right in every locale. Once per application; nothing off X11.
void keep_x11_titles();

// The busy cursor over a window while a command runs for longer than kDelayMs without going
// back to the event loop. A helper thread watches the clock, because the GUI thread is the one
// at work; on X11 it sets the window's cursor itself, over an X connection of its own, and the
// GUI thread gives the window back Qt's cursor when the command ends. Elsewhere it only keeps
// count (shown()).
class BusyCursor {
 public:
  static constexpr int kDelayMs = 100;

  explicit BusyCursor(QWidget* window);
  ~BusyCursor();
  BusyCursor(const BusyCursor&) = delete;
  BusyCursor& operator=(const BusyCursor&) = delete;

  // A command's stretch of work, from construction to destruction.
  class Work {
   public:
    explicit Work(BusyCursor& busy);
    ~Work();
    Work(const Work&) = delete;
    Work& operator=(const Work&) = delete;

   private:
    BusyCursor& busy_;
  };
  // A stretch inside a command where the user is asked something (a dialog, a message box):
  // no busy cursor, and the clock starts again afterwards.
  class Pause {
   public:
    explicit Pause(BusyCursor& busy);
    ~Pause();
    Pause(const Pause&) = delete;
    Pause& operator=(const Pause&) = delete;

   private:
    BusyCursor& busy_;
    bool was_working_;
  };

  // How many times the busy cursor has turned on.
  int shown() const;

 private:
  struct Watch;
  void begin();
  bool end();  // true when a command was running
  std::unique_ptr<Watch> watch_;
};

}  // namespace blocklab::app
