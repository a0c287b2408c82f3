// The program's entry point: the application, the one form Form1, the event loop. The command
// line names at most one picture, opened as Open would, and may choose the language (--lang en)
// and the presentation size (--scale F); --help and --version answer without a display. The
// program ends with exit code 0 (1 for a command line it cannot read or no display to show the
// window on, 2 for a --lang or --scale value it does not take); a failure during start-up is
// shown in a message box first.
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <QApplication>
#include <QCommandLineParser>
#include <QFileInfo>
#include <QMessageBox>
#include <algorithm>
#include <clocale>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <utility>

#include "SEGment.h"
#include "app/i18n/language.h"
#include "presentation.h"
#include "process/memory.h"
#include "setup.h"
#include "shortcuts.h"
#include "study_hook.h"

namespace {

// A backstop only: every handler catches inside its own guarded(...) wrapper, since an
// exception must not unwind through Qt's frames.
class Application : public QApplication {
 public:
  using QApplication::QApplication;
  bool notify(QObject* receiver, QEvent* event) override {
    try {
      return QApplication::notify(receiver, event);
    } catch (const std::exception& e) {
      blocklab::app::show_error_box(activeWindow(), QString::fromUtf8(e.what()));
    } catch (...) {
      blocklab::app::show_error_box(activeWindow(), QString());
    }
    return true;
  }
};

// The program's names, which its settings are filed under: $XDG_CONFIG_HOME/blocklab/blocklab.conf
// (without an organisation name Qt files it under "Unknown Organization").
void name_program() {
  QCoreApplication::setOrganizationName(QStringLiteral("blocklab"));
  QCoreApplication::setApplicationName(QStringLiteral("blocklab"));
  QCoreApplication::setApplicationVersion(QStringLiteral(BLOCKLAB_VERSION));
}

// The command line the window accepts, besides Qt's own options (-platform, -style, ...); the
// texts that name a control of the window are in the language chosen, under kKeysContext.
void describe_command_line(QCommandLineParser& parser) {
  name_program();
  parser.setApplicationDescription(
      QStringLiteral(
          "See how 8x8 block transforms (DFT, DHT, DCT, Walsh, Hadamard) code a picture.\n\n") +
      blocklab::app::key_help() + QStringLiteral("\n\n") + blocklab::app::study::study_key_help());
  parser.addHelpOption();
  parser.addVersionOption();
  parser.addOption(QCommandLineOption(
      QStringLiteral("lang"),
      QStringLiteral("The language of the windows: zh_TW (Traditional Chinese, the default under "
                     "every locale) or en (English)."),
      QStringLiteral("language"), QStringLiteral("zh_TW")));
  parser.addOption(QCommandLineOption(
      QStringLiteral("scale"),
      blocklab::app::ui_text(
          blocklab::app::kKeysContext,
          QT_TRANSLATE_NOOP("keys",
                            "Presentation size: every length of both windows times F (such as 1.5 "
                            "or 2 for a projector, from %1 to %2), as the environment variable "
                            "QT_SCALE_FACTOR=F does. --scale wins over QT_SCALE_FACTOR, and either "
                            "over the presentation size chosen in 研究視窗."))
          .arg(blocklab::app::kScaleMin)
          .arg(blocklab::app::kScaleMax),
      QStringLiteral("F")));
  parser.addPositionalArgument(
      QStringLiteral("FILE"),
      QStringLiteral("A picture (.bmp, .ico, .emf, .wmf) to open at start."),
      QStringLiteral("[FILE]"));
}

// --help and --version are answered before a display is needed: QCommandLineParser prints and
// exits, --help in the language chosen. A command line that also holds Qt's own options is read
// once the window's application has taken those out, as is everything else.
void answer_help_or_version(int argc, char** argv, blocklab::app::Language language) {
  for (int i = 1; i < argc; ++i) {
    for (const char* option : {"-h", "--help", "-?", "--help-all", "-v", "--version"}) {
      if (std::strcmp(argv[i], option) != 0) continue;
      QCoreApplication core(argc, argv);
      if (language != blocklab::app::Language::Chinese)
        blocklab::app::install_language(core, language);
      QCommandLineParser parser;
      describe_command_line(parser);
      if (parser.parse(QCoreApplication::arguments())) parser.process(core);
      return;
    }
  }
}

// The platform the command line or QT_QPA_PLATFORM asks Qt for ("" for Qt's own choice): a list
// Qt tries in order, separated by ';', each entry a name and perhaps ':' and its options.
std::string platform_asked(int argc, char** argv) {
  for (int i = 1; i + 1 < argc; ++i) {
    if (std::strcmp(argv[i], "-platform") == 0 || std::strcmp(argv[i], "--platform") == 0)
      return argv[i + 1];
  }
  const char* variable = std::getenv("QT_QPA_PLATFORM");
  return variable != nullptr ? variable : "";
}

bool is_set(const char* variable) {
  const char* value = std::getenv(variable);
  return value != nullptr && *value != '\0';
}

// Whether a local X server listens for DISPLAY: ":N", "unix:N" or either with ".screen" names
// the socket /tmp/.X11-unix/XN, which servers on Linux also offer in the abstract namespace.
// A display on another host, or one this cannot read, is left to Qt to try.
bool local_display_unreachable(const std::string& display) {
  const std::size_t colon = display.rfind(':');
  if (colon == std::string::npos) return false;
  const std::string host = display.substr(0, colon);
  if (!host.empty() && host != "unix") return false;
  const std::string number = display.substr(colon + 1, display.find('.', colon) - colon - 1);
  if (number.empty() || number.find_first_not_of("0123456789") != std::string::npos) return false;
  const std::string path = "/tmp/.X11-unix/X" + number;
  for (const bool abstract : {true, false}) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path + (abstract ? 1 : 0), path.data(), path.size());
    const auto length =
        static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + path.size() + (abstract ? 1 : 0));
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    const bool reached = ::connect(fd, reinterpret_cast<const sockaddr*>(&address), length) == 0;
    ::close(fd);
    if (reached) return false;
  }
  return true;
}

// What is wrong with DISPLAY for an X11 window, or "" when it may work.
std::string x11_trouble() {
  if (!is_set("DISPLAY")) return "DISPLAY is not set";
  const std::string display = std::getenv("DISPLAY");
  return local_display_unreachable(display) ? "no X server answers on DISPLAY " + display : "";
}

// Why no display can be reached, or "" when one may be. Qt's choice is X11 (DISPLAY) or Wayland
// (WAYLAND_DISPLAY); a list of only X11 needs DISPLAY, and a local one must answer. Any other
// platform (offscreen, minimal, vnc, eglfs, Wayland's default socket ...) is left to Qt to start.
std::string missing_display(int argc, char** argv) {
  const std::string platform = platform_asked(argc, argv);
  if (platform.empty()) {
    if (is_set("WAYLAND_DISPLAY")) return "";
    return is_set("DISPLAY") ? x11_trouble() : "neither DISPLAY nor WAYLAND_DISPLAY is set";
  }
  std::size_t from = 0;
  while (from <= platform.size()) {
    const std::size_t end = std::min(platform.find(';', from), platform.size());
    const std::string entry = platform.substr(from, end - from);
    if (entry.substr(0, entry.find(':')) != "xcb") return "";
    from = end + 1;
  }
  return x11_trouble();
}

// Without a display Qt aborts, saying that reinstalling the program may help; say what is missing
// instead, before Qt is asked for a window.
void refuse_without_display(int argc, char** argv) {
  const std::string missing = missing_display(argc, argv);
  if (missing.empty()) return;
  std::fprintf(stderr, "blocklab: needs a graphical display (%s); blocklab-cli works without one\n",
               missing.c_str());
  std::exit(1);
}

// Opens the picture named on the command line through the form's own Open.
void open_at_start(TForm1& form, const QString& file) {
  const QString path = QFileInfo(file).absoluteFilePath();
  form.OpenPictureDialog1.file_name = path;
  auto ask = std::exchange(form.askOpenFileName, [path] { return path; });
  form.Button1Click();
  form.askOpenFileName = std::move(ask);
}

// Reads --lang and --scale before the application is made; a value neither takes ends the
// program with exit code 2 and one line saying why.
blocklab::app::StartOptions start_options(int argc, char** argv) {
  blocklab::app::StartOptions options = blocklab::app::read_start_options(argc, argv);
  if (options.error.isEmpty()) return options;
  std::fprintf(stderr, "blocklab: %s\n", options.error.toLocal8Bit().constData());
  std::exit(2);
}

// The presentation size is Qt's scale factor, which must be set before the application is made:
// --scale, else QT_SCALE_FACTOR as the environment gives it, else the size 研究視窗 keeps for the
// next start, whose 100 % leaves the environment, and so the windows, as they always were.
void set_presentation_size(const std::optional<double>& scale) {
  if (scale) {
    qputenv("QT_SCALE_FACTOR", QByteArray::number(*scale));
    return;
  }
  if (is_set("QT_SCALE_FACTOR")) return;
  name_program();
  const double stored = blocklab::app::study::stored_presentation_scale();
  if (stored != 1.0) qputenv("QT_SCALE_FACTOR", QByteArray::number(stored));
}

}  // namespace

int main(int argc, char** argv) {
  const blocklab::app::StartOptions options = start_options(argc, argv);
  answer_help_or_version(argc, argv, options.language);
  refuse_without_display(argc, argv);
  set_presentation_size(options.scale);
  blocklab::process::keep_freed_memory();
  Application app(argc, argv);
  // Qt takes the user's locale for the C library too; its numbers stay in the C locale, so that
  // any library that writes or reads numbers as text uses ".". The log writes the user's
  // separator itself, from QLocale::system().
  std::setlocale(LC_NUMERIC, "C");
  QCommandLineParser parser;
  describe_command_line(parser);
  parser.process(app);
  if (parser.positionalArguments().size() > 1) {
    std::fputs("blocklab: at most one FILE\n", stderr);
    return 1;
  }
  try {
    QApplication::setFont(blocklab::app::form_font());
    QApplication::setWindowIcon(blocklab::app::window_icon());
    blocklab::app::install_language(app, options.language);
    auto form = std::make_unique<TForm1>();
    Form1 = form.get();
    blocklab::app::study::install_study_window(*form);
    blocklab::app::install_shortcuts(*form);
    form->show();
    if (!parser.positionalArguments().isEmpty()) {
      open_at_start(*form, parser.positionalArguments().front());
    }
    QApplication::exec();
    Form1 = nullptr;
  } catch (const std::exception& e) {
    blocklab::app::show_error_box(nullptr, QString::fromUtf8(e.what()));
  } catch (...) {
    blocklab::app::show_error_box(nullptr, QString());
  }
  return 0;
}
