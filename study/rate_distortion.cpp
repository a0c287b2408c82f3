#include "study/rate_distortion.h"

namespace blocklab::study {

std::string_view method_key(Method method) {
  switch (method) {
    case Method::Mask:
      return "zonal";
    case Method::Threshold:
      return "threshold";
    case Method::Quantise:
      return "quant";
  }
  return "";
}
std::vector<RdPoint> rate_distortion(picture::ConstMatrixView, const RdOptions&) { return {}; }
std::vector<Compaction> compaction_family(picture::ConstMatrixView, const std::vector<Kind>&) {
  return {};
}
void write_rd_csv(std::ostream&, const std::vector<RdPoint>&) {}
void write_compaction_csv(std::ostream&, const std::vector<Compaction>&) {}
std::string number_text(double) { return {}; }

}  // namespace blocklab::study
