// Where 研究視窗 opens; see placement.h.
#include "placement.h"

#include <algorithm>
#include <array>

namespace blocklab::app::study {
namespace {

enum class Side { Right, Below, Left, Above };
constexpr std::array<Side, 4> kSides = {Side::Right, Side::Below, Side::Left, Side::Above};

// The part of the available area on one side of the form, past the gap; may be empty.
QRect side_area(Side side, const QRect& form, const QRect& available) {
  QRect area = available;
  switch (side) {
    case Side::Right:
      area.setLeft(form.right() + 1 + kPlacementGap);
      break;
    case Side::Below:
      area.setTop(form.bottom() + 1 + kPlacementGap);
      break;
    case Side::Left:
      area.setRight(form.left() - 1 - kPlacementGap);
      break;
    case Side::Above:
      area.setBottom(form.top() - 1 - kPlacementGap);
      break;
  }
  return area;
}

int clamp_start(int wanted, int low, int high) { return std::max(low, std::min(wanted, high)); }

// The frame of a window of `size` (no larger than the area) on that side: against the form's gap,
// level with the form's top (beside) or left edge (below, above) as far as the area allows.
QRect frame_in(Side side, const QRect& area, const QRect& form, QSize size) {
  const int x_low = area.left(), x_high = area.right() + 1 - size.width();
  const int y_low = area.top(), y_high = area.bottom() + 1 - size.height();
  switch (side) {
    case Side::Right:
      return {QPoint(x_low, clamp_start(form.top(), y_low, y_high)), size};
    case Side::Left:
      return {QPoint(x_high, clamp_start(form.top(), y_low, y_high)), size};
    case Side::Below:
      return {QPoint(clamp_start(form.left(), x_low, x_high), y_low), size};
    case Side::Above:
      return {QPoint(clamp_start(form.left(), x_low, x_high), y_high), size};
  }
  return {};
}

qint64 area_of(QSize size) { return qint64(size.width()) * size.height(); }

qint64 overlap(const QRect& a, const QRect& b) { return area_of(a.intersected(b).size()); }

// `size` (within the available area) where it covers the least of the form; ties go to the first
// tried, beside the form on the right.
QRect least_overlap(const QRect& form, const QRect& available, QSize size) {
  const int w = size.width(), h = size.height();
  const int xs[] = {form.right() + 1 + kPlacementGap, form.left(), form.left() - kPlacementGap - w,
                    available.left(), available.right() + 1 - w};
  const int ys[] = {form.top(), form.bottom() + 1 + kPlacementGap, form.top() - kPlacementGap - h,
                    available.top(), available.bottom() + 1 - h};
  QRect best;
  qint64 best_overlap = -1;
  for (int y : ys) {
    for (int x : xs) {
      const QRect frame(QPoint(clamp_start(x, available.left(), available.right() + 1 - w),
                               clamp_start(y, available.top(), available.bottom() + 1 - h)),
                        size);
      const qint64 covered = overlap(frame, form);
      if (best_overlap < 0 || covered < best_overlap) {
        best = frame;
        best_overlap = covered;
      }
    }
  }
  return best;
}

// The frame grown edge by edge towards `wanted`, within the available area, as long as it covers
// no more of the form than before.
QRect grow_clear_of(QRect frame, const QRect& form, const QRect& available, QSize wanted) {
  const qint64 covered = overlap(frame, form);
  const auto keep_if_no_worse = [&](QRect grown) {
    if (overlap(grown, form) <= covered) frame = grown;
  };
  QRect grown = frame;
  grown.setRight(std::min(available.right(), frame.left() + wanted.width() - 1));
  keep_if_no_worse(grown);
  grown = frame;
  grown.setLeft(std::max(available.left(), frame.right() + 1 - wanted.width()));
  keep_if_no_worse(grown);
  grown = frame;
  grown.setBottom(std::min(available.bottom(), frame.top() + wanted.height() - 1));
  keep_if_no_worse(grown);
  grown = frame;
  grown.setTop(std::max(available.top(), frame.bottom() + 1 - wanted.height()));
  keep_if_no_worse(grown);
  return frame;
}

}  // namespace

QRect place_beside(const QRect& form, const QRect& available, QSize wanted, QSize minimum) {
  wanted = wanted.boundedTo(available.size());
  minimum = minimum.boundedTo(wanted);
  QRect largest;
  for (Side side : kSides) {
    const QRect area = side_area(side, form, available);
    if (area.isEmpty()) continue;
    const QSize fits = wanted.boundedTo(area.size());
    if (fits == wanted) return frame_in(side, area, form, wanted);
    if (fits.width() >= minimum.width() && fits.height() >= minimum.height() &&
        area_of(fits) > area_of(largest.size()))
      largest = frame_in(side, area, form, fits);
  }
  if (largest.isValid()) return largest;
  return grow_clear_of(least_overlap(form, available, minimum), form, available, wanted);
}

QRect onto(const QRect& frame, const QRect& available) {
  const QSize size = frame.size().boundedTo(available.size());
  return {QPoint(clamp_start(frame.left(), available.left(), available.right() + 1 - size.width()),
                 clamp_start(frame.top(), available.top(), available.bottom() + 1 - size.height())),
          size};
}

bool may_stay(const QRect& frame, const QRect& form, const QRect& available,
              const QList<QRect>& screens, QSize minimum) {
  const bool on_a_screen = std::any_of(screens.begin(), screens.end(),
                                       [&](const QRect& screen) { return screen.contains(frame); });
  if (!on_a_screen) return false;
  return !frame.intersects(form) ||
         place_beside(form, available, frame.size(), minimum).intersects(form);
}

}  // namespace blocklab::app::study
