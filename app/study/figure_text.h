// How 研究視窗 writes a figure: a fixed number of decimals (a figure that is not defined as "–",
// infinities as ∞), or the main window's own log notation, so that a figure read beside the log
// is written as the log writes it.
#pragma once

#include <QString>
#include <cmath>

#include "analysis/real_text.h"
#include "app/i18n/language.h"
#include "study_texts.h"

namespace blocklab::app::study {

inline QString figure_text(double v, int decimals) {
  if (std::isnan(v)) return ui_text(kStudyContext, text::kUndefined);
  if (std::isinf(v)) return v > 0 ? QStringLiteral("∞") : QStringLiteral("−∞");
  return QString::number(v, 'f', decimals);
}

inline QString logged_text(double v) { return QString::fromStdString(analysis::real_text(v)); }

}  // namespace blocklab::app::study
