// The presentation size: how large both windows are drawn, so that a class reads them from the
// back of a room. 研究視窗 offers the choices and keeps the one made in its settings group; the
// program reads it at start as Qt's scale factor, since the form's fixed layout cannot follow a
// change while it is shown.
#pragma once

#include <QSettings>
#include <QString>
#include <QVariant>
#include <algorithm>
#include <iterator>

namespace blocklab::app::study {

// 研究視窗's group in the program's settings, and the key of the presentation size in it.
inline constexpr const char* kSettingsGroup = "study";
inline constexpr const char* kPresentationKey = "scale";

// The choices, in per cent; the first is the default, the windows as they always were. At 125 %
// the two windows still stand side by side on a 1920 x 1080 projector; above it they overlap.
inline constexpr int kPresentationPercents[] = {100, 125, 150, 200};

// A stored choice in per cent; the default for anything that is not one of the choices.
inline int presentation_percent(const QVariant& stored) {
  bool ok = false;
  const int percent = stored.toInt(&ok);
  const bool known =
      ok && std::find(std::begin(kPresentationPercents), std::end(kPresentationPercents),
                      percent) != std::end(kPresentationPercents);
  return known ? percent : kPresentationPercents[0];
}

// The stored choice as a scale factor (1, 1.25, 1.5 or 2), for QT_SCALE_FACTOR before the
// application starts. Reads the settings of the organisation and application names set by then.
inline double stored_presentation_scale() {
  const QString key = QString::fromLatin1(kSettingsGroup) + QLatin1Char('/') +
                      QString::fromLatin1(kPresentationKey);
  return presentation_percent(QSettings().value(key)) / 100.0;
}

}  // namespace blocklab::app::study
