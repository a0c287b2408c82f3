// _blocklab: the core's calls for the Python package blocklab, which wraps them with its
// argument checks, names and docstrings. A picture matrix crosses as a float64 NumPy array of
// shape (rows, columns). Input is read where it lies, whatever its order; output is returned in
// Fortran order, the core's own [x][y] storage (cell (x, y) at x * rows + y), without a copy. Every
// call lets go of the GIL while the core computes. Core failures are raised as blocklab.errors
// classes with the user's text and a developer's detail.
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <climits>
#include <cstdint>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "analysis/error_figures.h"
#include "graphics/errors.h"
#include "graphics/picture.h"
#include "picture/gray.h"
#include "study/coding.h"
#include "study/figures.h"
#include "study/notices.h"
#include "study/pictures.h"
#include "study/rate_distortion.h"
#include "transform/kernels.h"
#include "transform/kinds.h"
#include "transform/pipeline.h"

namespace py = pybind11;
using namespace blocklab;

namespace {

// A failure the core reported, with what the user reads and what a developer needs; raised as
// blocklab.errors.<kind>.
struct Failure {
  std::string kind, text, detail;
};

// Runs f without the GIL; f touches no Python object.
template <class F>
auto released(F&& f) {
  py::gil_scoped_release nogil;
  return f();
}

// The core's view of a picture array: float64, 2-D, element [y, x] at data + y * strides[0] +
// x * strides[1]. Any such array is read where it lies: Fortran order is the core's own layout,
// C order and strided views are read through the view's two steps. The package converts
// anything else before it comes here; this only refuses what would be read wrongly.
picture::ConstMatrixView matrix_view(const py::array& a) {
  constexpr auto item = static_cast<py::ssize_t>(sizeof(double));
  if (a.ndim() != 2 || !a.dtype().is(py::dtype::of<double>()) ||
      reinterpret_cast<std::uintptr_t>(a.data()) % alignof(double) != 0 ||
      a.strides(0) % item != 0 || a.strides(1) % item != 0)
    throw py::type_error("a picture matrix is a 2-D aligned float64 array");
  if (a.shape(0) > INT_MAX || a.shape(1) > INT_MAX)
    throw py::value_error("a picture matrix has at most 2147483647 rows and columns");
  const int rows = static_cast<int>(a.shape(0)), columns = static_cast<int>(a.shape(1));
  return {static_cast<const double*>(a.data()), columns, rows, a.strides(1) / item,
          a.strides(0) / item};
}

// A matrix as a (rows, columns) array that owns it: the array's memory is the matrix's.
py::array matrix_array(picture::DynamicMatrix m) {
  auto* owned = new picture::DynamicMatrix(std::move(m));
  py::capsule base(owned, [](void* p) { delete static_cast<picture::DynamicMatrix*>(p); });
  const auto v = owned->view();
  const auto item = static_cast<py::ssize_t>(sizeof(double));
  return py::array_t<double>({py::ssize_t{v.height}, py::ssize_t{v.width}}, {item, item * v.height},
                             v.data, base);
}

// A study picture as a (rows, columns) or (rows, columns, channels) uint8 array that owns it.
py::array image_array(study::Image image) {
  auto* owned = new study::Image(std::move(image));
  py::capsule base(owned, [](void* p) { delete static_cast<study::Image*>(p); });
  std::vector<py::ssize_t> shape{owned->height, owned->width};
  if (owned->channels > 1) shape.push_back(owned->channels);
  return py::array_t<std::uint8_t>(shape, owned->pixels.data(), base);
}

// 64 values [s][t] at 8 s + t as an 8 x 8 array indexed [s][t].
template <class T, std::size_t N>
py::array block_array(const std::array<T, N>& values) {
  return py::array_t<T>({transform::kBlock, transform::kBlock}, values.data());
}

transform::Kind kind_of(int index) {
  if (index < 0 || index >= static_cast<int>(transform::kKindTable.size()))
    throw py::value_error("no transform of index " + std::to_string(index));
  return transform::kKindTable[static_cast<std::size_t>(index)].kind;
}

// N of the top-left N x N, as the window's spin box allows it.
void check_keep(int keep) {
  if (keep < 1 || keep > transform::kBlock)
    throw Failure{"SettingError", std::string(study::text::kKeepRange),
                  "keep = " + std::to_string(keep)};
}

transform::KeepMask mask_of(const py::array_t<bool, py::array::c_style>& mask) {
  if (mask.ndim() != 2 || mask.shape(0) != transform::kBlock || mask.shape(1) != transform::kBlock)
    throw py::value_error("a keep-mask is an 8 x 8 array");
  transform::KeepMask m{};
  for (int s = 0; s < transform::kBlock; ++s)
    for (int t = 0; t < transform::kBlock; ++t) m[s][t] = mask.at(s, t);
  return m;
}

study::Method method_of(int index) {
  if (index < 0 || index >= static_cast<int>(std::size(study::kMethods)))
    throw py::value_error("no method of index " + std::to_string(index));
  return study::kMethods[static_cast<std::size_t>(index)];
}

// ---- pictures

py::dict bitmap_info(const graphics::Bitmap& b) {
  py::dict info;
  info["bits_per_pixel"] = b.bits_per_pixel();
  info["bitfields"] = b.format().bitfields;
  info["palette"] = py::none();
  if (b.format().paletted()) {
    py::array_t<std::uint8_t> palette(
        {static_cast<py::ssize_t>(b.palette().size()), py::ssize_t{3}});
    auto p = palette.mutable_unchecked<2>();
    for (py::ssize_t i = 0; i < p.shape(0); ++i) {
      const auto c = b.palette()[static_cast<std::size_t>(i)];
      p(i, 0) = graphics::red_of(c), p(i, 1) = graphics::green_of(c),
           p(i, 2) = graphics::blue_of(c);
    }
    info["palette"] = palette;
  }
  return info;
}

const char* kind_name(graphics::GraphicKind kind) {
  switch (kind) {
    case graphics::GraphicKind::Bitmap:
      return "bitmap";
    case graphics::GraphicKind::Icon:
      return "icon";
    case graphics::GraphicKind::Metafile:
      return "metafile";
    case graphics::GraphicKind::Empty:
      break;
  }
  return "empty";
}

// Open and Gray/Load: the picture's description and its gray matrix over the extent the window
// uses (its top-left 400 x 300), or the whole picture with full_size. A picture that is not a
// bitmap has no gray matrix: the window's failure stands in its place.
py::dict load(const std::string& path, bool full_size) {
  graphics::Picture picture;
  released([&] { picture.load(path); });
  py::dict info = picture.as_bitmap() ? bitmap_info(*picture.as_bitmap()) : py::dict();
  info["kind"] = kind_name(picture.kind());
  info["width"] = picture.width();
  info["height"] = picture.height();
  const picture::Extent whole{picture.width(), picture.height()};
  const auto extent = full_size ? whole : picture::clip(whole);
  info["crop_notice"] = study::crop_notice(extent, whole);
  try {
    auto& bitmap = picture.bitmap();
    info["gray"] = matrix_array(released([&] {
      picture::DynamicMatrix m(extent.width, extent.height);
      picture::gray_from(bitmap, m.view());
      return m;
    }));
  } catch (const graphics::GraphicsError& e) {
    info["gray"] = py::make_tuple(e.what(), e.detail());
  }
  return info;
}

// (rows, columns, 3) uint8, C order, red first: the window's gray level of every pixel.
py::array gray(const py::array_t<std::uint8_t, py::array::c_style>& rgb) {
  if (rgb.ndim() != 3 || rgb.shape(2) != 3) throw py::value_error("rgb is (rows, columns, 3)");
  const auto pixels = rgb.unchecked<3>();
  return matrix_array(released([&] {
    picture::DynamicMatrix m(static_cast<int>(pixels.shape(1)), static_cast<int>(pixels.shape(0)));
    const auto v = m.view();
    for (int x = 0; x < v.width; ++x)
      for (int y = 0; y < v.height; ++y)
        v(x, y) = picture::gray_level(
            graphics::make_colour(pixels(y, x, 0), pixels(y, x, 1), pixels(y, x, 2)));
    return m;
  }));
}

// ---- the pipeline and the figures

py::array run(const py::array& input, int kind, int mode, int keep, bool plus,
              const std::optional<py::array_t<bool, py::array::c_style>>& mask) {
  const auto in = matrix_view(input);
  check_keep(keep);
  transform::Settings settings{kind_of(kind), transform::mode_from_index(mode), keep, plus,
                               std::nullopt};
  if (mask) settings.mask = mask_of(*mask);
  return matrix_array(released([&] {
    const auto kernels = study::kernels_of(settings.kind);
    picture::DynamicMatrix out(in.width, in.height);
    transform::RealMatrix8 work{}, coefficient{};
    transform::ComplexMatrix8 complex_work{}, complex_coefficient{};
    transform::Scratch scratch{work, coefficient, complex_work, complex_coefficient};
    transform::run_blocks(in, out.view(), kernels.refs(), settings, scratch);
    return out;
  }));
}

std::string sums_detail(picture::ConstMatrixView in, picture::ConstMatrixView out) {
  const std::vector<picture::ConstMatrixView> outputs{out};
  const auto s = analysis::error_sums(in, outputs).front();
  std::ostringstream d;
  d.precision(17);
  d << "over " << in.height << " x " << in.width << " cells: input levels sum to " << s.total
    << ", output power " << s.power << ", squared error " << s.squared;
  return d.str();
}

void check_same_shape(picture::ConstMatrixView a, picture::ConstMatrixView b) {
  if (a.extent() != b.extent()) throw py::value_error("input and output differ in shape");
}

// SUM ERROR, PSNR, SNR and whether "log10: SING error" was raised on the way.
py::tuple figures(const py::array& input, const py::array& output) {
  const auto in = matrix_view(input), out = matrix_view(output);
  check_same_shape(in, out);
  bool notice = false;
  try {
    const auto f = released(
        [&] { return analysis::error_figures(in, out, [&](std::string_view) { notice = true; }); });
    return py::make_tuple(f.sum_error, f.psnr, f.snr, notice);
  } catch (const analysis::ArithmeticError& e) {
    throw Failure{"FiguresError", e.what(), sums_detail(in, out)};
  }
}

// Kernel_Matrix, Forward_Kernel and Inverse_Kernel of a kind, each indexed [s][t].
py::tuple kernel(int kind) {
  const auto k = study::kernels_of(kind_of(kind));
  py::array_t<double> real({8, 8});
  py::array_t<std::complex<double>> forward({8, 8}), inverse({8, 8});
  auto r = real.mutable_unchecked<2>();
  auto f = forward.mutable_unchecked<2>();
  auto i = inverse.mutable_unchecked<2>();
  for (int s = 0; s < 8; ++s)
    for (int t = 0; t < 8; ++t) {
      r(s, t) = k.kernel[s][t];
      f(s, t) = {k.forward[s][t].re, k.forward[s][t].im};
      i(s, t) = {k.inverse[s][t].re, k.inverse[s][t].im};
    }
  return py::make_tuple(real, forward, inverse);
}

std::vector<std::string> proof(int kind) {
  return transform::proof_lines(study::kernels_of(kind_of(kind)).kernel);
}

// ---- the study

// The block coefficients as the core holds them: (across, down, 8, 8) indexed [q][r][s][t],
// and the imaginary parts for the DFT (else None).
py::tuple coefficients(const py::array& input, int kind) {
  const auto in = matrix_view(input);
  auto c = std::make_shared<study::BlockCoefficients>(
      released([&] { return study::forward_blocks(in, study::kernels_of(kind_of(kind))); }));
  const auto as_array = [&](std::vector<double>& values) -> py::object {
    auto* keep = new std::shared_ptr<study::BlockCoefficients>(c);
    py::capsule base(
        keep, [](void* p) { delete static_cast<std::shared_ptr<study::BlockCoefficients>*>(p); });
    return py::array_t<double>(
        {py::ssize_t{c->across}, py::ssize_t{c->down}, py::ssize_t{8}, py::ssize_t{8}},
        values.data(), base);
  };
  py::object im = c->complex() ? as_array(c->im) : py::none();
  return py::make_tuple(as_array(c->re), im);
}

study::Coding coding_of(int method,
                        const std::optional<py::array_t<bool, py::array::c_style>>& mask,
                        int largest, bool jpeg, double step, int quality) {
  study::Coding coding;
  coding.method = method_of(method);
  if (mask) coding.mask = mask_of(*mask);
  coding.largest = largest;
  coding.quantiser = jpeg ? study::Quantiser::JpegTable : study::Quantiser::Uniform;
  coding.step = step;
  coding.quality = quality;
  return coding;
}

py::object window_figures(const study::Distortion& d) {
  if (!d.window) return py::none();
  return py::make_tuple(d.window->sum_error, d.window->psnr, d.window->snr);
}

// One coding of every whole block: the rebuilt picture, its rate and its distortion.
py::dict code(const py::array& input, int kind, int method,
              const std::optional<py::array_t<bool, py::array::c_style>>& mask, int largest,
              bool jpeg, double step, int quality) {
  const auto in = matrix_view(input);
  const auto coding = coding_of(method, mask, largest, jpeg, step, quality);
  struct Result {
    study::Coded coded;
    study::Rate rate;
    study::Distortion distortion;
  };
  auto r = released([&] {
    const auto kernels = study::kernels_of(kind_of(kind));
    Result result{study::code_blocks(study::forward_blocks(in, kernels), kernels, coding), {}, {}};
    result.rate = study::rate_of(result.coded);
    result.distortion = study::distortion_of(in, result.coded.output.view());
    return result;
  });
  py::dict d;
  d["position_bits"] = block_array(r.rate.position_bits);
  d["bits_per_pixel"] = r.rate.bits_per_pixel;
  d["nonzero_per_block"] = r.rate.nonzero_per_block;
  d["blocks"] = r.rate.blocks;
  d["mse"] = r.distortion.mse;
  d["psnr"] = r.distortion.psnr;
  d["window"] = window_figures(r.distortion);
  d["window_error"] = r.distortion.window_error;
  d["log10_notice"] = r.distortion.log10_notice;
  d["few_blocks_notice"] = study::few_blocks_notice(r.rate.blocks);
  d["output"] = matrix_array(std::move(r.coded.output));
  return d;
}

std::vector<transform::Kind> kinds_of(const std::vector<int>& indices) {
  std::vector<transform::Kind> kinds;
  for (const int i : indices) kinds.push_back(kind_of(i));
  return kinds;
}

// The rate-distortion family as the CSV blocklab-cli rd writes, and the few-blocks notice.
py::tuple rd(const py::array& input, const std::vector<int>& kinds, const std::vector<int>& methods,
             bool jpeg) {
  const auto in = matrix_view(input);
  study::RdOptions options;
  options.kinds = kinds_of(kinds);
  options.methods.clear();
  for (const int m : methods) options.methods.push_back(method_of(m));
  options.jpeg_for_dct = jpeg;
  auto csv = released([&] {
    std::ostringstream out;
    study::write_rd_csv(out, study::rate_distortion(in, options));
    return out.str();
  });
  const int blocks = (in.width / transform::kBlock) * (in.height / transform::kBlock);
  return py::make_tuple(csv, study::few_blocks_notice(blocks));
}

// The energy compaction as the CSV blocklab-cli compaction writes.
std::string compaction(const py::array& input, const std::vector<int>& kinds) {
  const auto in = matrix_view(input);
  const auto k = kinds_of(kinds);
  return released([&] {
    std::ostringstream out;
    study::write_compaction_csv(out, study::compaction_family(in, k));
    return out.str();
  });
}

py::array basis(int kind, bool imaginary, int cell) {
  if (cell < 1 || cell > 64) throw py::value_error("cell must be from 1 to 64");
  const auto k = study::kernels_of(kind_of(kind));
  return image_array(released([&] {
    return study::basis_atlas(k, imaginary ? study::Part::Imaginary : study::Part::Real,
                              study::AtlasStyle{cell, 2, 40});
  }));
}

// The difference between Run's output keeping the top-left keep x keep and the input.
// style 0 gray, 1 diverging (with gain), 2 heat; scale < 0 the picture's own largest error,
// 0 the largest of the five transforms at this keep, > 0 that many gray levels.
py::array difference(const py::array& input, int kind, int keep, int style, int gain,
                     double scale) {
  const auto in = matrix_view(input);
  check_keep(keep);
  return image_array(released([&] {
    const auto rebuilt = study::run_rebuild(in, kind_of(kind), transform::zonal_mask(keep));
    if (style != 2)
      return study::difference_picture(
          in, rebuilt.view(), gain,
          style == 0 ? study::DifferenceStyle::Gray : study::DifferenceStyle::Diverging);
    using Scale = study::HeatScale;
    const Scale heat = scale > 0    ? Scale{Scale::Kind::Fixed, scale}
                       : scale == 0 ? Scale{Scale::Kind::Shared, 0.0}
                                    : Scale{Scale::Kind::Own, 0.0};
    return study::scaled_heat_map(in, rebuilt.view(), keep, heat);
  }));
}

// The top-left keep x keep, [s][t].
py::array zonal_mask(int keep) {
  check_keep(keep);
  const auto m = transform::zonal_mask(keep);
  std::array<bool, transform::kCells> cells{};
  for (int s = 0; s < transform::kBlock; ++s)
    for (int t = 0; t < transform::kBlock; ++t) cells[8 * s + t] = m[s][t];
  return block_array(cells);
}

py::list kinds() {
  py::list list;
  for (const auto& k : transform::kKindTable)
    list.append(py::make_tuple(std::string(k.key), std::string(k.name), std::string(k.caption)));
  return list;
}

py::list methods() {
  py::list list;
  for (const auto m : study::kMethods) list.append(std::string(study::method_key(m)));
  return list;
}

// Raises blocklab.errors.<kind>(text, detail).
void raise(const std::string& kind, const std::string& text, const std::string& detail) {
  const auto type = py::module_::import("blocklab.errors").attr(kind.c_str());
  PyErr_SetObject(type.ptr(), type(text, detail).ptr());
}

void translate(std::exception_ptr p) {
  try {
    if (p) std::rethrow_exception(p);
  } catch (const Failure& f) {
    raise(f.kind, f.text, f.detail);
  } catch (const graphics::GraphicsError& e) {
    raise("PictureError", e.what(), e.detail());
  } catch (const analysis::ArithmeticError& e) {
    raise("FiguresError", e.what(), "");
  } catch (const study::SettingError& e) {
    raise("SettingError", e.what(), e.detail());
  }
}

}  // namespace

PYBIND11_MODULE(_blocklab, m) {
  m.doc() = "The blocklab core's calls; use the package blocklab, which documents them.";
  py::register_exception_translator(&translate);
  m.def("kinds", &kinds);
  m.def("methods", &methods);
  m.def("load", &load);
  m.def("gray", &gray);
  m.def("zonal_mask", &zonal_mask);
  m.def("run", &run);
  m.def("figures", &figures);
  m.def("kernel", &kernel);
  m.def("proof", &proof);
  m.def("coefficients", &coefficients);
  m.def("code", &code);
  m.def("rd", &rd);
  m.def("compaction", &compaction);
  m.def("basis", &basis);
  m.def("difference", &difference);
}
