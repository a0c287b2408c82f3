// The main window's keys beyond its buttons' own: actions on the form that press a button, pick
// a transform or move N, each listed in its control's tooltip and in `blocklab --help`. They
// change nothing the window shows until pressed.
#pragma once

#include <QString>
#include <QtGlobal>
#include <array>

class TForm1;

namespace blocklab::app {

// What a key does on the form.
enum class KeyCommand { Open, Save, Run, GrayLoad, Transform, MoreKept, FewerKept };

struct KeyBinding {
  const char* keys;  // as QKeySequence reads it, in its portable text
  KeyCommand command;
  int item = 0;      // the transform's radio item, for KeyCommand::Transform
  const char* what;  // for --help, marked for lupdate under kKeysContext; a transform's is
                     // "pick" and its name from the kinds table
};

inline constexpr const char* kKeysHeading =
    QT_TRANSLATE_NOOP("keys", "Keys of the window (F2 opens 研究視窗):");

inline constexpr std::array<KeyBinding, 11> kKeyBindings = {{
    {"Ctrl+O", KeyCommand::Open, 0, QT_TRANSLATE_NOOP("keys", "open a picture (開啟檔案)")},
    {"Ctrl+S", KeyCommand::Save, 0, QT_TRANSLATE_NOOP("keys", "save the chosen picture (存圖)")},
    {"Ctrl+G", KeyCommand::GrayLoad, 0,
     QT_TRANSLATE_NOOP("keys", "turn the input gray and load it (灰階化/載入)")},
    {"Ctrl+R", KeyCommand::Run, 0, QT_TRANSLATE_NOOP("keys", "run the transform (執行)")},
    {"Ctrl+1", KeyCommand::Transform, 0, nullptr},
    {"Ctrl+2", KeyCommand::Transform, 1, nullptr},
    {"Ctrl+3", KeyCommand::Transform, 2, nullptr},
    {"Ctrl+4", KeyCommand::Transform, 3, nullptr},
    {"Ctrl+5", KeyCommand::Transform, 4, nullptr},
    {"+", KeyCommand::MoreKept, 0,
     QT_TRANSLATE_NOOP("keys", "keep one more row and column of coefficients (N + 1)")},
    {"-", KeyCommand::FewerKept, 0, QT_TRANSLATE_NOOP("keys", "keep one fewer (N - 1)")},
}};

// The keys as `blocklab --help` lists them, a line each.
QString key_help();

// Adds the keys to the form as actions, and each one's keys to its control's tooltip.
void install_shortcuts(TForm1& form);

}  // namespace blocklab::app
