// What 研究視窗's tests share beyond the form's fixture: a shown form with the study hook and a
// picture opened through the script.
#pragma once

#include "form_fixture.h"
#include "study_hook.h"

namespace blocklab::test {

// A shown form with 研究視窗's hook and picture opened (Open), then, with gray, loaded
// (Gray/Load).
inline std::unique_ptr<TForm1> form_with_picture(Script& script, const QString& picture,
                                                 bool gray = true) {
  auto f = make_form(script);
  app::study::install_study_window(*f);
  f->show();
  if (!QTest::qWaitForWindowExposed(f.get())) qFatal("form not exposed");
  script.opens << picture;
  click(f->Button1);
  if (gray) click(f->Button5);
  return f;
}

}  // namespace blocklab::test
