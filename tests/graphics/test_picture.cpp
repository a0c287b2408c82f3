// Picture loading and saving: extension rules, the error texts, keeping the old graphic when a load
// fails, saving each graphic in its own format, and saving through a temporary file.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>

#include "corpus.h"
#include "graphics/errors.h"
#include "graphics/picture.h"

namespace blocklab::graphics {
namespace {

namespace fs = std::filesystem;
using testing::corpus_dir;
using testing::file_bytes;

class PictureFiles : public ::testing::Test {
 protected:
  // Each test gets its own folder, named from the process id and the test name, so concurrent runs
  // and separate tests never share files. remove_all first clears anything left under that name by
  // an earlier run that stopped before TearDown.
  void SetUp() override {
    dir_ = fs::temp_directory_path() /
           ("blocklab_picture_" + std::to_string(::getpid()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  std::string path(const std::string& name) const { return (dir_ / name).string(); }
  // std::filesystem::copy_file with default options throws if the target already exists, so each
  // name can be copied in only once per test.
  std::string copy(const std::string& corpus_file, const std::string& name) const {
    fs::copy_file(corpus_dir() + "/" + corpus_file, path(name));
    return path(name);
  }
  // An empty result means load returned normally. Exceptions other than GraphicsError are not
  // caught and reach the test.
  static std::string load_error(Picture& p, const std::string& file) {
    try {
      p.load(file);
    } catch (const GraphicsError& e) {
      return e.what();
    }
    return "";
  }
  // The text and, after " / ", the detail behind it.
  static std::string load_failure(Picture& p, const std::string& file) {
    try {
      p.load(file);
    } catch (const GraphicsError& e) {
      return std::string(e.what()) + " / " + e.detail();
    }
    return "";
  }
  // Sorting makes the comparison with a literal list independent of directory iteration order.
  // This is how tests check that no temporary file was left behind.
  std::vector<std::string> folder() const {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir_)) names.push_back(e.path().filename());
    std::sort(names.begin(), names.end());
    return names;
  }

  fs::path dir_;
};

// The expected what() text for a file name. MissingFileCannotBeOpened reuses this type and leaves
// the error field empty.
struct ExtensionCase {
  const char* name;
  const char* file;
  const char* error;
};

// The corpus file, the name it is copied to (whose extension picks the reader), and the expected
// what() and detail() texts.
struct DamagedCase {
  const char* name;
  const char* file;
  const char* saved_as;
  const char* error;
  const char* detail;
};

// The message quotes the extension exactly as written. When the final name component has no text
// after a dot, it shows "(.)". A dot in a folder name does not count.
const ExtensionCase kExtensions[] = {
    {"jpg", "photo.jpg", "Unknown picture file extension (.jpg)"},
    {"as written, capitals kept", "photo.JpG", "Unknown picture file extension (.JpG)"},
    {"no extension", "photo", "Unknown picture file extension (.)"},
    {"dot only in the folder", "a.folder/photo", "Unknown picture file extension (.)"},
    {"empty name", "", "Unknown picture file extension (.)"},
    {"trailing dot", "photo.", "Unknown picture file extension (.)"},
    {"last extension counts", "photo.bmp.png", "Unknown picture file extension (.png)"},
};

// None of these names exist on disk. Because the expected error is about the extension rather than
// about opening the file, the extension check must come first.
TEST_F(PictureFiles, UnknownExtensionsFailBeforeTheFileIsOpened) {
  for (const auto& c : kExtensions) {
    SCOPED_TRACE(c.name);
    Picture p;
    EXPECT_EQ(load_failure(p, c.file),
              std::string(c.error) + " / extension not bmp, ico, emf or wmf");
  }
}

TEST_F(PictureFiles, MissingFileCannotBeOpened) {
  const ExtensionCase cases[] = {
      {"bitmap", "missing.bmp", ""}, {"icon", "missing.ICO", ""}, {"metafile", "missing.Emf", ""}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Picture p;
    // The detail names the failing system call followed by the system error text.
    EXPECT_EQ(load_failure(p, path(c.file)),
              "Cannot open file " + path(c.file) + " / stat: No such file or directory");
  }
  Picture p;
  // The trailing slash leaves an empty final component, so the extension check fails before the
  // missing folder is ever reached.
  EXPECT_EQ(load_error(p, dir_.string() + "/sub.bmp/"), "Unknown picture file extension (.)");
  // A folder whose name ends in .bmp passes the extension check but is rejected for not being a
  // regular file.
  fs::create_directory(path("folder.bmp"));
  EXPECT_EQ(load_failure(p, path("folder.bmp")),
            "Cannot open file " + path("folder.bmp") + " / not a regular file");
}

// A sparse file of 1 GiB and one byte: refused from its size, without reading it.
TEST_F(PictureFiles, OversizedFileIsRefusedUnread) {
  const std::string big = path("big.bmp");
  {
    std::ofstream out(big, std::ios::binary);
    out.write("BM", 2);
  }
  // 2^30 + 1 = 1073741825 bytes. Only the two written bytes hold data, so the file takes almost no
  // disk space.
  fs::resize_file(big, (std::uintmax_t{1} << 30) + 1);
  Picture p;
  EXPECT_EQ(load_failure(p, big), "Bitmap image is not valid / file size > limit");
}

// Upper- and mixed-case extensions choose the same kind as lower case.
TEST_F(PictureFiles, ExtensionChoosesTheKindInAnyCase) {
  Picture p;
  p.load(copy("bmp/good/pal8.bmp", "PAL8.BMP"));
  EXPECT_EQ(p.kind(), GraphicKind::Bitmap);
  EXPECT_EQ(p.width(), 127);
  EXPECT_EQ(p.height(), 64);
  p.load(copy("ico/good/pillow_hopper.ico", "hopper.Ico"));
  EXPECT_EQ(p.kind(), GraphicKind::Icon);
  p.load(copy("wmf/good/pillow_drawing.wmf", "drawing.WMF"));
  EXPECT_EQ(p.kind(), GraphicKind::Metafile);
}

// Each case starts from a new Picture. After the failure it must still be empty, so a failed load
// stores nothing.
TEST_F(PictureFiles, DamagedContentGetsItsKindsText) {
  const DamagedCase cases[] = {
      {"bitmap", "bmp/bad/shortfile.bmp", "a.bmp", "Bitmap image is not valid",
       "pixels past the end"},
      {"icon", "ico/bad/derived_count_zero.ico", "b.ico", "Icon image is not valid", "no entries"},
      {"enhanced metafile", "emf/bad/derived_bad_signature.emf", "c.emf", "Metafile is not valid",
       "signature not EMF"},
      {"windows metafile", "wmf/bad/derived_record_size_zero.wmf", "d.wmf", "Metafile is not valid",
       "record size out of range at 0x28"},
      {"empty bitmap file", "bmp/bad/derived_empty.bmp", "e.bmp", "Bitmap image is not valid",
       "short read at 0x0"},
      // The name decides how the content is read.
      {"bitmap named .ico", "bmp/good/pal8.bmp", "f.ico", "Icon image is not valid",
       "reserved != 0"},
      {"icon named .emf", "ico/good/pillow_hopper.ico", "g.emf", "Metafile is not valid",
       "first record not a header"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Picture p;
    EXPECT_EQ(load_failure(p, copy(c.file, c.saved_as)), std::string(c.error) + " / " + c.detail);
    EXPECT_TRUE(p.empty());
  }
}

// Four different failures follow one good load: damaged content, a missing file, an unknown
// extension, and damaged content of another kind. The same bitmap, with its size and a sample
// pixel, must survive all of them.
TEST_F(PictureFiles, FailedLoadKeepsTheOldGraphic) {
  Picture p;
  p.load(copy("bmp/good/pal4.bmp", "good.bmp"));
  const Colour before = p.as_bitmap()->colour_at(5, 5);
  EXPECT_NE(load_error(p, copy("bmp/bad/badrle.bmp", "bad.bmp")), "");
  EXPECT_NE(load_error(p, path("missing.bmp")), "");
  EXPECT_NE(load_error(p, "other.jpg"), "");
  EXPECT_NE(load_error(p, copy("ico/bad/derived_count_zero.ico", "bad.ico")), "");
  ASSERT_EQ(p.kind(), GraphicKind::Bitmap);
  EXPECT_EQ(p.width(), 127);
  EXPECT_EQ(p.as_bitmap()->colour_at(5, 5), before);
}

// bitmap() is the writable accessor. For icons and metafiles it throws, and that error carries its
// own text and detail.
TEST_F(PictureFiles, OnlyABitmapCanBeDrawnOn) {
  const char* files[] = {"ico/good/pillow_hopper.ico", "emf/good/pillow_drawing.emf",
                         "wmf/good/pillow_drawing.wmf"};
  for (const char* f : files) {
    SCOPED_TRACE(f);
    Picture p;
    p.load(copy(f, fs::path(f).filename()));
    try {
      p.bitmap();
      ADD_FAILURE() << "no error";
    } catch (const GraphicsError& e) {
      EXPECT_STREQ(e.what(), "Can only modify an image if it contains a bitmap");
      EXPECT_EQ(e.detail(), "graphic not a bitmap");
    }
  }
}

// Saving an empty picture returns without error and creates no file, not even a temporary one.
TEST_F(PictureFiles, EmptyPictureHasNoSizeAndSavesNothing) {
  Picture p;
  EXPECT_EQ(p.width(), 0);
  EXPECT_EQ(p.height(), 0);
  p.save(path("nothing.bmp"));
  EXPECT_EQ(folder(), std::vector<std::string>{});
}

TEST_F(PictureFiles, BitmapIsSavedAsBmpWhateverTheName) {
  Picture p;
  p.load(copy("bmp/good/pal8.bmp", "in.bmp"));
  p.bitmap().set_colour(0, 0, make_colour(255, 255, 255));
  // The .jpg name is ignored and the bytes start with the BMP signature. The file is renamed
  // before reloading because load rejects .jpg.
  p.save(path("out.jpg"));
  const auto bytes = file_bytes(path("out.jpg"));
  ASSERT_GE(bytes.size(), 2u);
  EXPECT_EQ(bytes[0], 'B');
  EXPECT_EQ(bytes[1], 'M');
  fs::rename(path("out.jpg"), path("out.bmp"));
  Picture again;
  again.load(path("out.bmp"));
  EXPECT_EQ(again.as_bitmap()->format(), p.as_bitmap()->format());
  EXPECT_EQ(again.as_bitmap()->palette(), p.as_bitmap()->palette());
  // pal8 is a palette bitmap, so setting white stores the palette entry nearest to 0xFFFFFF. The
  // reloaded pixel must equal that entry, with the same format and palette.
  EXPECT_EQ(again.as_bitmap()->colour_at(0, 0),
            p.as_bitmap()->palette()[p.as_bitmap()->nearest_palette_index(0xFFFFFF)]);
}

// The old file holds text. After saving, it must hold a whole bitmap of at least 24630 bytes, and
// the folder must list only the input and the output.
TEST_F(PictureFiles, SaveReplacesAnExistingFileAndLeavesNoTemporaryFile) {
  std::ofstream(path("out.bmp")) << "old content";
  Picture p;
  p.load(copy("bmp/good/rgb24.bmp", "in.bmp"));
  p.save(path("out.bmp"));
  const auto bytes = file_bytes(path("out.bmp"));
  ASSERT_GT(bytes.size(), 24630u - 1);
  EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 2), "BM");
  EXPECT_EQ(folder(), (std::vector<std::string>{"in.bmp", "out.bmp"}));
  Picture again;
  again.load(path("out.bmp"));
  EXPECT_EQ(again.width(), 127);
}

// The save must write through the link. The link itself stays a link, and the target keeps its
// owner-only read and write permissions.
TEST_F(PictureFiles, SaveThroughALinkReplacesTheFileItNames) {
  std::ofstream(path("real.bmp")) << "old";
  fs::permissions(path("real.bmp"), fs::perms::owner_read | fs::perms::owner_write);
  fs::create_symlink(path("real.bmp"), path("link.bmp"));
  Picture p;
  p.load(copy("bmp/good/pal1.bmp", "in.bmp"));
  p.save(path("link.bmp"));
  EXPECT_TRUE(fs::is_symlink(path("link.bmp")));
  EXPECT_EQ(fs::status(path("real.bmp")).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write);
  Picture again;
  again.load(path("real.bmp"));
  EXPECT_EQ(again.width(), 127);
}

// A missing parent folder reports the create call's system error. A path that names an existing
// folder reports "a folder" instead.
TEST_F(PictureFiles, UncreatableFileFails) {
  Picture p;
  p.load(copy("bmp/good/pal1.bmp", "in.bmp"));
  const std::string in_missing_folder = path("no/such/folder/out.bmp");
  try {
    p.save(in_missing_folder);
    ADD_FAILURE() << "no error";
  } catch (const GraphicsError& e) {
    EXPECT_EQ(std::string(e.what()), "Cannot create file " + in_missing_folder);
    EXPECT_EQ(e.detail(), "create: No such file or directory");
  }
  try {
    p.save(dir_.string());  // a folder's name
    ADD_FAILURE() << "no error";
  } catch (const GraphicsError& e) {
    EXPECT_EQ(std::string(e.what()), "Cannot create file " + dir_.string());
    EXPECT_EQ(e.detail(), "a folder");
  }
}

// A write that stops half-way (here: the file-size limit, as a full disk would) must leave the
// old file whole and no temporary file behind.
TEST_F(PictureFiles, FailedWriteLeavesTheOldFileIntact) {
  const std::string target = path("out.bmp");
  std::ofstream(target) << "the old picture";
  Picture p;
  p.load(copy("bmp/good/rgb24.bmp", "in.bmp"));  // 24630 bytes when saved

  // Lowering the soft RLIMIT_FSIZE to 4096 bytes makes the 24630-byte save fail part-way. SIGXFSZ
  // is ignored so the process is not killed and the write returns EFBIG instead.
  rlimit old_limit{};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old_limit), 0);
  const auto old_handler = std::signal(SIGXFSZ, SIG_IGN);
  rlimit small = old_limit;
  small.rlim_cur = 4096;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  std::string error;
  try {
    p.save(target);
  } catch (const GraphicsError& e) {
    error = std::string(e.what()) + " / " + e.detail();
  }
  ::setrlimit(RLIMIT_FSIZE, &old_limit);
  std::signal(SIGXFSZ, old_handler);

  // The target still holds its old text, and only the two original files remain.
  EXPECT_EQ(error, "Cannot create file " + target + " / write: File too large");
  std::ifstream in(target);
  std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(content, "the old picture");
  EXPECT_EQ(folder(), (std::vector<std::string>{"in.bmp", "out.bmp"}));
}

// Icons and metafiles are written back unchanged, byte for byte, compared with the corpus
// originals.
TEST_F(PictureFiles, IconsAndMetafilesAreSavedAsLoaded) {
  const char* files[] = {"ico/good/pillow_python.ico", "emf/good/pillow_drawing.emf",
                         "wmf/good/pillow_drawing.wmf"};
  for (const char* f : files) {
    SCOPED_TRACE(f);
    Picture p;
    p.load(copy(f, fs::path(f).filename()));
    const std::string saved = path("saved_" + fs::path(f).filename().string());
    p.save(saved);
    EXPECT_EQ(file_bytes(saved), file_bytes(corpus_dir() + "/" + f));
  }
}

// A metafile is saved as WMF when the name ends in ".wmf" (any case), else as EMF.
TEST_F(PictureFiles, MetafileTakesTheKindOfItsName) {
  struct Case {
    const char* file;
    const char* saved_as;
    Metafile::Format kind;
  };
  // Only a final extension of .wmf, in any case, gives WMF. Both .bmp and .wmf.bmp give EMF.
  const Case cases[] = {{"emf/good/pillow_drawing.emf", "as.WMF", Metafile::Format::Wmf},
                        {"emf/good/pillow_drawing.emf", "as.bmp", Metafile::Format::Emf},
                        {"wmf/good/pillow_drawing.wmf", "as.Emf", Metafile::Format::Emf},
                        {"wmf/good/pillow_drawing.wmf", "as.wmf.bmp", Metafile::Format::Emf}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.file) + " as " + c.saved_as);
    Picture p;
    // The corpus file is loaded in place, without a copy, because nothing here modifies it.
    p.load(corpus_dir() + "/" + c.file);
    p.save(path(c.saved_as));
    // Loaded under the other kind's name, as the content decides the kind.
    const std::string again =
        path(c.kind == Metafile::Format::Wmf ? "reloaded.emf" : "reloaded.wmf");
    // overwrite_existing is needed because every loop pass writes to one of the same two names.
    fs::copy_file(path(c.saved_as), again, fs::copy_options::overwrite_existing);
    Picture reloaded;
    reloaded.load(again);
    EXPECT_EQ(reloaded.as_metafile()->format(), c.kind);
    EXPECT_EQ(reloaded.width(), p.width());
    EXPECT_EQ(reloaded.height(), p.height());
  }
}

// Expected pixel sizes. EMF frame 2899 hundredths of a mm is 28.99 mm, and 28.99 / 25.4 × 96 ≈
// 109.6, which gives 110. Likewise 1446 gives about 54.6, so 55, and 1429 gives about 54.0, so 54.
// Placeable WMF: 1369 / 1200 × 96 ≈ 109.5, which gives 110.
struct SizeCase {
  const char* file;
  int width, height;
};

// EMF: the frame in 0.01 mm at 96 dpi; placeable WMF: the frame over units per inch; plain WMF:
// the window extent.
const SizeCase kSizes[] = {
    {"emf/good/pillow_drawing.emf", 110, 110},     // frame 0..2899 (28.99 mm)
    {"emf/good/libemf2svg_test-007.emf", 55, 54},  // frame 1446 × 1429
    {"wmf/good/pillow_drawing.wmf", 110, 110},     // 1369 units at 1200 per inch
    {"ico/good/pillow_python.ico", 48, 48},        // the largest of 16, 32, 48
    {"ico/good/pillow_pillow.ico", 256, 256},
    {"bmp/good/pal8topdown.bmp", 127, 64},
    {"bmp/good/wuffs_hibiscus.regular.bmp", 312, 442},
};

// Sizes come from load alone, so these cases cover each kind's way of measuring, including a
// top-down bitmap and a multi-size icon.
TEST_F(PictureFiles, SizesInPixels) {
  for (const auto& c : kSizes) {
    SCOPED_TRACE(c.file);
    Picture p;
    p.load(corpus_dir() + "/" + c.file);
    EXPECT_EQ(p.width(), c.width);
    EXPECT_EQ(p.height(), c.height);
  }
}

}  // namespace
}  // namespace blocklab::graphics
