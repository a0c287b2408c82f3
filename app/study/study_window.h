// 研究視窗: the companion window that shows why a transform codes well. It follows the main
// form (the opened picture, the transform, the mode, N and PLUS) and recomputes the view in sight
// whenever one of them changes and after Open, Gray/Load and Run, from its own copies: it never
// writes the form's matrices, pictures or log. The families of all five transforms are computed
// away from the GUI thread, once per picture.
#pragma once

#include <QFutureWatcher>
#include <QString>
#include <QWidget>
#include <array>
#include <functional>
#include <memory>

#include "model.h"
#include "views.h"

class QLabel;
class QTabWidget;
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
  ~StudyWindow() override;

  // Asks where an export goes: the dialog's filter and a suggested path; "" cancels. Replaceable
  // so that tests can answer it.
  std::function<QString(const QString& filter, const QString& suggested)> askExportFileName;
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

 protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  void add_view_keys();
  void follow_form();
  void pictures_changed();
  void settings_changed();
  void refresh_current();
  void start_families();
  void families_done();
  void set_status(const QString& text);
  QString heading() const;
  void save_geometry() const;

  TForm1& form_;
  StudyModel model_;
  QTabWidget* tabs_;
  QLabel* follow_;
  QLabel* status_;
  std::array<StudyView*, kViews> views_{};
  std::array<bool, kViews> dirty_{};
  bool pictures_read_ = false;
  QFutureWatcher<std::shared_ptr<const Families>> families_watcher_;
  int families_generation_ = -1;  // the picture the running or last family job is for
};

}  // namespace blocklab::app::study
