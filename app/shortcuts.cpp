// The main window's keys; see shortcuts.h.
#include "shortcuts.h"

#include <QAction>
#include <QKeySequence>
#include <QStringList>

#include "SEGment.h"
#include "app/i18n/language.h"
#include "transform/kinds.h"

namespace blocklab::app {
namespace {

// Only the other bindings go through ui_text; a transform's text is built here and left
// untranslated, and its item must index kKindTable.
QString what_of(const KeyBinding& b) {
  if (b.command != KeyCommand::Transform) return ui_text(kKeysContext, b.what);
  const std::string_view name = transform::kKindTable[static_cast<std::size_t>(b.item)].name;
  return QStringLiteral("pick ") + QString::fromUtf8(name.data(), qsizetype(name.size()));
}

// The control a key stands for, whose tooltip lists it.
QWidget* control_of(TForm1& form, const KeyBinding& b) {
  switch (b.command) {
    case KeyCommand::Open:
      return form.Button1;
    case KeyCommand::Save:
      return form.Button4;
    case KeyCommand::Run:
      return form.Button2;
    case KeyCommand::GrayLoad:
      return form.Button5;
    case KeyCommand::Transform:
      // The radio button with id item; null when the group has none, and then no tooltip is set.
      return form.RadioGroup1Buttons->button(b.item);
    case KeyCommand::MoreKept:
    case KeyCommand::FewerKept:
      return form.TrackBar1;
  }
  return nullptr;
}

void perform(TForm1& form, const KeyBinding& b) {
  switch (b.command) {
    case KeyCommand::Open:
      return form.Button1Click();
    case KeyCommand::Save:
      return form.Button4Click();
    case KeyCommand::Run:
      return form.Button2Click();
    case KeyCommand::GrayLoad:
      return form.Button5Click();
    case KeyCommand::Transform:
      // Checks the radio button as a click would; an id the group lacks does nothing.
      if (auto* item = form.RadioGroup1Buttons->button(b.item)) item->setChecked(true);
      return;
    case KeyCommand::MoreKept:
      return form.TrackBar1->setValue(form.TrackBar1->value() + 1);
    case KeyCommand::FewerKept:
      return form.TrackBar1->setValue(form.TrackBar1->value() - 1);
  }
}

}  // namespace

QString key_help() {
  QStringList lines{ui_text(kKeysContext, kKeysHeading)};
  for (const auto& b : kKeyBindings)
    lines << QStringLiteral("  %1  %2").arg(QString::fromLatin1(b.keys), -8).arg(what_of(b));
  return lines.join(QLatin1Char('\n'));
}

void install_shortcuts(TForm1& form) {
  for (const auto& b : kKeyBindings) {
    auto* action = new QAction(what_of(b), &form);
    // PortableText reads "Ctrl+O" the same on every platform and locale, as the table writes it.
    action->setShortcut(QKeySequence(QString::fromLatin1(b.keys), QKeySequence::PortableText));
    // Fires while any widget of the form's window has the focus, not only the form itself.
    action->setShortcutContext(Qt::WindowShortcut);
    form.addAction(action);
    // b refers into kKeyBindings, which lasts the whole program, so the reference the lambda holds
    // stays valid; the form as context ends the connection with it.
    QObject::connect(action, &QAction::triggered, &form, [&form, &b] { perform(form, b); });
    if (QWidget* control = control_of(form, b)) {
      const QString keys = QString::fromLatin1(b.keys);
      // Appends to any tooltip already set, e.g. "Open" becomes "Open, Ctrl+O"; each further call
      // adds the keys again.
      control->setToolTip(
          control->toolTip().isEmpty() ? keys : control->toolTip() + QStringLiteral(", ") + keys);
    }
  }
}

}  // namespace blocklab::app
