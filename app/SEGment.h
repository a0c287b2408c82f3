// The unit SEGment: the main form TForm1. The layout (SEGment.ui) places every control and binds
// each handler by name; the handlers read their controls and hand the command to the command
// session, which works over the form's pictures and matrices and writes the form's log. All of
// the program's state lives here, apart from the four complex 8x8 arrays of the unit.
#pragma once

#include <QButtonGroup>
#include <QString>
#include <QWidget>
#include <exception>
#include <functional>
#include <memory>
#include <optional>

#include "desktop.h"
#include "dialogs.h"
#include "picture/gray.h"
#include "picture/matrix.h"
#include "session/command_session.h"
#include "transform/kernels.h"
#include "transform/pipeline.h"
#include "ui_SEGment.h"

// The unit's complex arrays, zero from program start; only the DFT path reads and writes them.
extern blocklab::transform::ComplexMatrix8 Forward_Kernel;
extern blocklab::transform::ComplexMatrix8 Inverse_Kernel;
extern blocklab::transform::ComplexMatrix8 Complex_Work;
extern blocklab::transform::ComplexMatrix8 Complex_Coefficient;

class TForm1 : public QWidget, public Ui::TForm1 {
  Q_OBJECT

 public:
  explicit TForm1(QWidget* Owner = nullptr);
  ~TForm1() override;

  // The dialogs and message boxes, replaceable so that tests can answer them. A file question
  // returns the chosen full path, or "" when the user cancels.
  std::function<QString()> askOpenFileName;
  std::function<QString()> askSaveFileName;
  std::function<void(const QString& text)> showError;
  std::function<void(const QString& title, const QString& text)> showNotice;

  // The two dialogs, each remembering the name chosen last in it.
  blocklab::app::OpenPictureDialogRunner OpenPictureDialog1;
  blocklab::app::SaveDialogRunner SaveDialog1;

  // The item index of a radio group: -1 when no item is selected.
  static int item_index(const QButtonGroup* group) { return group->checkedId(); }
  // The item index of ComboBox1: -1 whenever its text matches no item.
  int combo_item_index() const;
  // The run settings as the controls hold them: the transform (none while RadioGroup1 has no
  // item selected), the mode, N and PLUS. Run and 研究視窗 read them only through settings().
  struct Settings {
    std::optional<blocklab::transform::Kind> kind;
    blocklab::transform::Mode mode = blocklab::transform::Mode::Roundtrip;
    int keep = 3;
    bool plus = false;
  };
  Settings settings() const;

  // The computations the commands call.
  void Computer_Operation_Matrix();
  void Computer_Answer_Matrix();
  void Computer_Error();
  void Drawanswer(int which);

  QString Open_FileName;
  QString Save_FileName;
  blocklab::transform::RealMatrix8 Kernel_Matrix{};
  blocklab::transform::RealMatrix8 Work_Matrix{};
  blocklab::transform::RealMatrix8 Coefficient_Matrix{};
  blocklab::picture::PictureMatrix Input_Matrix{};
  blocklab::picture::PictureMatrix Output_Matrix{};
  blocklab::picture::GrayTables Gray_Tables;  // kept between Gray/Load and every drawing

 public slots:
  void Button1Click();  // Open
  void FormCreate();
  void Button3Click();  // Exit
  void Button4Click();  // Save
  void Button2Click();  // Run
  void Button5Click();  // Gray/Load
  void TrackBar1Change();
  void Button7Click();  // Analyse

 private:
  // The busy cursor for a command that takes longer than a moment; the dialogs pause it.
  blocklab::app::BusyCursor busy_{this};

  // Runs a handler's work; an exception that leaves it is shown in the error box and the form
  // keeps the state the work reached. Nothing may unwind through Qt's own frames.
  template <typename Work>
  void guarded(Work&& work) {
    try {
      const blocklab::app::BusyCursor::Work busy(busy_);
      work();
    } catch (const std::exception& e) {
      showError(QString::fromUtf8(e.what()));
    } catch (...) {
      showError(QString());
    }
  }

  void log(const QString& line);
  void log(const std::string& line);
  void log_number(const std::string& line);
  // The extent of every operation: Image1's picture, cut to the matrices' 400 x 300.
  blocklab::picture::Extent input_extent() const;

  // Image1, Image2 and the matrices as the command session reads and draws them.
  class Workspace;
  std::unique_ptr<Workspace> workspace_;
  blocklab::session::CommandSession commands_;
};

// The one form of the program.
extern TForm1* Form1;
