// Where 研究視窗 opens: beside or below the form and inside the screen, so that neither covers the
// other, and smaller than it would like when the screen has no room for it whole. Frames in and
// out, in the screen's logical pixels, so the rule reads the same at every scale factor.
#pragma once

#include <QList>
#include <QRect>
#include <QSize>

namespace blocklab::app::study {

// The space left between the form's frame and the window's.
inline constexpr int kPlacementGap = 8;

// The window's frame: `wanted` large beside the form, within `available`. The first side that
// holds it whole, in the order right, below, left, above; else the side that holds the largest
// part of it, the window shrunk to that side, if that is at least `minimum`; else no side will
// do: `minimum` goes where it covers the least of the form, and grows towards `wanted` as far as
// it can without covering more.
QRect place_beside(const QRect& form, const QRect& available, QSize wanted, QSize minimum);

// The frame moved onto the available area as little as it takes, and cut to it where it is larger:
// a remembered frame keeps its size on a screen that is smaller now or arranged otherwise.
QRect onto(const QRect& frame, const QRect& available);

// Whether a remembered frame may stay: whole inside one of the screens' available areas, and clear
// of the form unless no placement on the form's screen (`available`) is clear of it either.
bool may_stay(const QRect& frame, const QRect& form, const QRect& available,
              const QList<QRect>& screens, QSize minimum);

}  // namespace blocklab::app::study
