// 研究視窗: the companion window that shows why a transform codes well. It follows the main
// form (the opened picture, the transform, the mode, N and PLUS) and recomputes the view in sight
// whenever one of them changes and after Open, Gray/Load and Run, from its own copies: it never
// writes the form's matrices, pictures or log. The families of all five transforms are computed
// away from the GUI thread, once per picture.
#pragma once

#include <QFutureWatcher>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <array>
#include <functional>
#include <memory>

#include "model.h"
#include "views.h"

class QComboBox;
class QLabel;
class QTabWidget;
class QToolButton;
class TForm1;

namespace blocklab::app::study {

class StudyWindow : public QWidget {
  Q_OBJECT

 public:
  // The views, in the order of their tabs.
  enum View {
    Difference,
    Coefficients,
    Basis,
    Compaction,
    RateDistortion,
    Mask,
    Loupe,
    Coding,
    Compare,
    kViews
  };

  explicit StudyWindow(TForm1& form);
  // The window's keys, a heading and a line each, as `blocklab --help` lists them.
  static QString key_help();
  ~StudyWindow() override;

  // Asks where an export goes: the dialog's filter and a suggested path; "" cancels. Replaceable
  // so that tests can answer it.
  std::function<QString(const QString& filter, const QString& suggested)> askExportFileName;
  // Asks for the folder of a figure set, starting at the last one; "" cancels. Replaceable so
  // that tests can answer it.
  std::function<QString(const QString& last)> askFigureFolder;
  // Shows a failure to write an export.
  std::function<void(const QString& text)> showError;

  QTabWidget* tabs() const { return tabs_; }
  StudyView* view(View v) const { return views_[v]; }
  template <typename T>
  T* view_as(View v) const {
    return static_cast<T*>(views_[v]);
  }
  void show_view(View v);
  StudyModel& model() { return model_; }
  QString status_text() const;
  QString follow_text() const;

  // Brings the view in sight up to date now; with wait, the families too (on this thread when
  // they are not ready yet).
  void refresh_now(bool wait = true);
  // Exports the view in sight in the given kind (StudyView::Export), asking for the file.
  bool export_view(int kind);

  // The files of a figure set: those written and those that could not be.
  struct FigureSet {
    QStringList written, failed;
  };
  // 儲存整套圖: every view's exports, each view brought up to date first, into the folder asked
  // for, under the names export_view suggests; the status line says how many were written and
  // names the first failure.
  FigureSet save_figure_set();
  FigureSet write_figure_set(const QString& folder);

  // The presentation size (per cent), kept for the next start.
  QComboBox* presentation_box() const { return presentation_; }
  QToolButton* figure_set_button() const { return figure_set_; }

 protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  void add_view_keys();
  QWidget* session_controls();
  void place_beside_form();
  void restore_session();
  void save_session();
  QString export_name(int view, int kind) const;
  QString write_export(int view, int kind, const QString& path) const;
  void follow_form();
  void pictures_changed();
  void settings_changed();
  void refresh_current();
  void start_families();
  void families_done();
  void set_status(const QString& text);
  QString heading() const;

  TForm1& form_;
  StudyModel model_;
  QTabWidget* tabs_;
  QLabel* follow_;
  QLabel* status_;
  QComboBox* presentation_;
  QToolButton* figure_set_;
  bool needs_placing_ = false;  // no remembered frame: placed beside the form when shown
  std::array<StudyView*, kViews> views_{};
  std::array<bool, kViews> dirty_{};
  bool pictures_read_ = false;
  QFutureWatcher<std::shared_ptr<const Families>> families_watcher_;
  int families_generation_ = -1;  // the picture the running or last family job is for
};

}  // namespace blocklab::app::study
