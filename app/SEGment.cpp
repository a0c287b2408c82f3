// The unit SEGment: TForm1's handlers and computations. Each handler runs its work inside
// guarded(...), reads the controls it needs and hands the command to the command session; the
// sequence of each command and the arithmetic are all in the core.
#include "SEGment.h"

#include <QLocale>
#include <QScrollBar>

#include "app/i18n/language.h"
#include "graphics/picture.h"
#include "setup.h"
#include "texts.h"
#include "transform/pipeline.h"

namespace app = blocklab::app;
namespace graphics = blocklab::graphics;
namespace picture = blocklab::picture;
namespace transform = blocklab::transform;

transform::ComplexMatrix8 Forward_Kernel{};
transform::ComplexMatrix8 Inverse_Kernel{};
transform::ComplexMatrix8 Complex_Work{};
transform::ComplexMatrix8 Complex_Coefficient{};

TForm1* Form1 = nullptr;

namespace {
// The transform settings of a Run: none while no transform is selected.
std::optional<transform::Settings> run_settings(const TForm1::Settings& form) {
  if (!form.kind) return std::nullopt;
  return transform::Settings{*form.kind, form.mode, form.keep, form.plus};
}
}  // namespace

// Image1 holds the input picture and Image2 the output picture, both loaded from Open_FileName;
// the matrices are the form's 400 x 300, walked over Image1's extent.
class TForm1::Workspace final : public blocklab::session::Workspace {
 public:
  explicit Workspace(TForm1& form) : f_(form) {}

  picture::Extent extent() const override { return f_.input_extent(); }
  void load_input() override { f_.Image1->load(f_.Open_FileName); }
  void load_output() override { f_.Image2->load(f_.Open_FileName); }
  graphics::Bitmap& input_bitmap() override { return f_.Image1->canvas(); }
  graphics::Bitmap& output_bitmap() override { return f_.Image2->canvas(); }
  picture::MatrixView input_matrix() override { return picture::view(f_.Input_Matrix, extent()); }
  picture::MatrixView output_matrix() override { return picture::view(f_.Output_Matrix, extent()); }
  picture::ConstMatrixView input_view() const override {
    return picture::view(std::as_const(f_.Input_Matrix), extent());
  }
  picture::ConstMatrixView output_view() const override {
    return picture::view(std::as_const(f_.Output_Matrix), extent());
  }
  void drawn() override {
    f_.Image1->refresh();
    f_.Image2->refresh();
  }

 private:
  TForm1& f_;
};

TForm1::TForm1(QWidget* Owner)
    : QWidget(Owner),
      workspace_(std::make_unique<Workspace>(*this)),
      commands_(
          *workspace_,
          {Kernel_Matrix,
           Forward_Kernel,
           Inverse_Kernel,
           {Work_Matrix, Coefficient_Matrix, Complex_Work, Complex_Coefficient},
           Gray_Tables},
          [this](const std::string& line, blocklab::session::Line kind) {
            if (kind == blocklab::session::Line::figures) {
              log_number(line);
            } else {
              log(app::ui_text(app::kCoreContext, line.c_str()));
            }
          },
          [this](std::string_view text) {
            showNotice(app::program_file_name(),
                       QString::fromUtf8(text.data(), qsizetype(text.size())));
          }) {
  setupUi(this);
  setFont(app::form_font());
  setWindowIcon(app::window_icon());
  app::fit_outer_frame(this, QRect(QPoint(62, 84), size()));
  app::press_buttons_on_return(this);
  app::keep_x11_titles();
  // The item index of each radio item is its place in the group.
  RadioGroup1Buttons->setId(RadioGroup1Item0, 0);
  RadioGroup1Buttons->setId(RadioGroup1Item1, 1);
  RadioGroup1Buttons->setId(RadioGroup1Item2, 2);
  RadioGroup1Buttons->setId(RadioGroup1Item3, 3);
  RadioGroup1Buttons->setId(RadioGroup1Item4, 4);
  RadioGroup2Buttons->setId(RadioGroup2Item0, 0);
  RadioGroup2Buttons->setId(RadioGroup2Item1, 1);

  using Pause = app::BusyCursor::Pause;
  askOpenFileName = [this] {
    const Pause asking(busy_);
    return OpenPictureDialog1.execute(this);
  };
  askSaveFileName = [this] {
    const Pause asking(busy_);
    return SaveDialog1.execute(this);
  };
  showError = [this](const QString& text) {
    const Pause telling(busy_);
    app::show_error_box(this, text);
  };
  showNotice = [this](const QString& title, const QString& text) {
    const Pause telling(busy_);
    app::show_notice_box(this, title, text);
  };

  FormCreate();
}

TForm1::~TForm1() = default;

int TForm1::combo_item_index() const {
  return ComboBox1->findText(ComboBox1->currentText(), Qt::MatchExactly | Qt::MatchCaseSensitive);
}

TForm1::Settings TForm1::settings() const {
  return {transform::kind_from_index(item_index(RadioGroup1Buttons)),
          transform::mode_from_index(combo_item_index()), TrackBar1->value(),
          CheckBox2->isChecked()};
}

// Every appended line is brought into view, also after the user has scrolled back.
void TForm1::log(const QString& line) {
  Memo1->appendPlainText(line);
  QScrollBar* bar = Memo1->verticalScrollBar();
  bar->setValue(bar->maximum());
}
void TForm1::log(const std::string& line) { log(QString::fromStdString(line)); }

// A number line of the core (written with ".") in the user's locale.
void TForm1::log_number(const std::string& line) {
  QString text = QString::fromStdString(line);
  const qsizetype point = text.indexOf(QLatin1Char('.'));
  if (point > 0 && text[point - 1].isDigit())
    text.replace(point, 1, QLocale::system().decimalPoint());
  log(text);
}

picture::Extent TForm1::input_extent() const {
  const graphics::Picture& input = Image1->picture();
  return picture::clip({input.width(), input.height()});
}

void TForm1::FormCreate() {
  guarded([&] {
    log(app::ui_text(app::kFormContext, app::text::kNoFileYet));
    Label1->setText(QString::number(TrackBar1->value()));
    RadioGroup1Item0->setChecked(true);
    RadioGroup2Item0->setChecked(true);
  });
}

// Open
void TForm1::Button1Click() {
  guarded([&] {
    const QString name = askOpenFileName();
    if (name.isEmpty()) return;
    Open_FileName = name;
    commands_.open();
  });
}

// Gray/Load: the input picture's pixels become gray levels in Input_Matrix, and the picture is
// redrawn in those levels, so that a later Save writes the gray picture.
void TForm1::Button5Click() {
  guarded([&] { commands_.gray_load(); });
}

// Run: the output picture is reloaded from the opened file, so it is a bitmap of the input's
// size, then the kernel is built and every whole block is run into Output_Matrix. With no
// transform selected nothing is built or run, and no line is logged.
void TForm1::Button2Click() {
  guarded([&] { commands_.run(run_settings(settings()), CheckBox1->isChecked()); });
}

// Analyse
void TForm1::Button7Click() {
  guarded([&] { Computer_Error(); });
}

// Save: the input or the output picture, as RadioGroup2 selects. A picture that holds nothing
// writes no file, and the log says so rather than report a save.
void TForm1::Button4Click() {
  guarded([&] {
    const QString name = askSaveFileName();
    if (name.isEmpty()) return;
    Save_FileName = name;
    const int which = item_index(RadioGroup2Buttons);
    if (which != 0 && which != 1) return;
    const app::PictureView* view = which == 0 ? Image1 : Image2;
    if (view->picture().empty()) {
      log(app::ui_text(app::kFormContext, app::text::kNothingToSave));
      return;
    }
    view->picture().save(app::local_path(Save_FileName));
    log(app::ui_text(app::kFormContext,
                     which == 0 ? app::text::kSavedInput : app::text::kSavedOutput) +
        Save_FileName);
  });
}

// Exit
void TForm1::Button3Click() {
  guarded([&] { close(); });
}

void TForm1::TrackBar1Change() {
  guarded([&] { Label1->setText(QString::number(TrackBar1->value())); });
}

void TForm1::Computer_Operation_Matrix() {
  if (const auto kind = settings().kind) commands_.build_kernel(*kind, CheckBox1->isChecked());
}

void TForm1::Computer_Answer_Matrix() {
  if (const auto run = run_settings(settings())) commands_.run_blocks(*run);
  Drawanswer(1);
}

void TForm1::Computer_Error() { commands_.analyse(); }

// Paints Input_Matrix (0) or Output_Matrix (1) into its picture as gray pixels over Image1's
// extent, then shows both pictures again.
void TForm1::Drawanswer(int which) {
  if (which == 0) return commands_.draw_input();
  if (which == 1) return commands_.draw_output();
  workspace_->drawn();
}
