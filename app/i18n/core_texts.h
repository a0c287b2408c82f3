// The core's texts that the window shows in its log. The core is Qt-free and cannot mark them for
// lupdate, so they are listed here, each with its text for lupdate beside the core's constant,
// and the compiler checks that the two agree: a changed core text fails the build here instead of
// losing its English. The form looks its log lines up under kCoreContext.
#pragma once

#include <QtGlobal>
#include <array>
#include <string_view>

#include "picture/texts.h"
#include "transform/kinds.h"

namespace blocklab::app {

struct CoreText {
  std::string_view core;  // the core's constant
  const char* marked;     // the same text, marked for lupdate
};

inline constexpr std::array<CoreText, 7> kCoreTexts = {{
    {picture::text::kOpened, QT_TRANSLATE_NOOP("core", "開檔完成")},
    {picture::text::kGrayLoaded, QT_TRANSLATE_NOOP("core", "灰階運算完成,載入矩陣!!")},
    {transform::kKindTable[0].completion, QT_TRANSLATE_NOOP("core", "DFT運算完成")},
    {transform::kKindTable[1].completion, QT_TRANSLATE_NOOP("core", "DHT運算完成")},
    {transform::kKindTable[2].completion, QT_TRANSLATE_NOOP("core", "DCT運算完成")},
    {transform::kKindTable[3].completion, QT_TRANSLATE_NOOP("core", "Walsh運算完成")},
    {transform::kKindTable[4].completion, QT_TRANSLATE_NOOP("core", "Hadamand運算完成")},
}};

constexpr bool core_texts_agree() {
  for (const CoreText& t : kCoreTexts)
    if (t.core != std::string_view(t.marked)) return false;
  return true;
}
static_assert(core_texts_agree(), "a core text differs from its marked copy in kCoreTexts");

}  // namespace blocklab::app
