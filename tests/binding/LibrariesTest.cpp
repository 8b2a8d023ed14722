// The run-time binding against the real FFmpeg libraries and against a folder
// holding a stand-in libavutil that lacks one entry.
#include <dlfcn.h>

#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "binding/AVCodecHlpr.h"
#include "binding/AVFormatHlpr.h"
#include "binding/AVUtilHlpr.h"
#include "binding/Libraries.h"
#include "binding/MyUtilHlpr.h"
#include "binding/SwResampleHlpr.h"
#include "binding/SwScaleHlpr.h"

namespace {

using namespace binding;

const std::string kAvutilFile = "libavutil.so." + std::to_string(LIBAVUTIL_VERSION_MAJOR);

// UnloadLibraries really closes the libraries. FFmpeg's libraries and their
// dependencies keep memory in their own globals; once they are unmapped,
// LeakSanitizer counts that memory as leaked from an unknown module, which no
// suppression can name. Pinning the real libraries for the whole process keeps
// those roots mapped; what the tests check is the modules' own handles, flags
// and tables, which Unload clears all the same.
const bool gRealLibrariesPinned = [] {
  const std::pair<const char*, int> libraries[] = {
      {"libavcodec.so.", LIBAVCODEC_VERSION_MAJOR}, {"libavformat.so.", LIBAVFORMAT_VERSION_MAJOR},
      {"libavutil.so.", LIBAVUTIL_VERSION_MAJOR},   {"libswscale.so.", LIBSWSCALE_VERSION_MAJOR},
      {"libswresample.so.", LIBSWRESAMPLE_VERSION_MAJOR}};
  for (const auto& [name, major] : libraries)
    dlopen((name + std::to_string(major)).c_str(), RTLD_NOW | RTLD_NODELETE);
  return true;
}();

bool AnyModuleLoaded() {
  for (const LibraryModule* module : {static_cast<LibraryModule*>(&AVCodecHlpr), static_cast<LibraryModule*>(&AVFormatHlpr),
                                      static_cast<LibraryModule*>(&AVUtilHlpr), static_cast<LibraryModule*>(&SwScaleHlpr),
                                      static_cast<LibraryModule*>(&SwResampleHlpr), static_cast<LibraryModule*>(&MyUtilHlpr)})
    if (module->Loaded() || module->Bound()) return true;
  return false;
}

class LibrariesTest : public ::testing::Test {
 protected:
  void TearDown() override { UnloadLibraries(); }
};

TEST_F(LibrariesTest, EmptyPathLoadsEverythingFromTheSearchPath) {
  const auto before = std::filesystem::current_path();
  ASSERT_TRUE(LoadLibraries("", true)) << LibraryLoadError();
  EXPECT_TRUE(LibrariesLoaded());
  EXPECT_EQ(LibraryLoadError(), "");
  EXPECT_EQ(std::filesystem::current_path(), before);
  for (const LibraryModule* module : {static_cast<LibraryModule*>(&AVCodecHlpr), static_cast<LibraryModule*>(&AVFormatHlpr),
                                      static_cast<LibraryModule*>(&AVUtilHlpr), static_cast<LibraryModule*>(&SwScaleHlpr),
                                      static_cast<LibraryModule*>(&SwResampleHlpr), static_cast<LibraryModule*>(&MyUtilHlpr)})
    EXPECT_TRUE(module->Bound()) << module->FileName();
  EXPECT_EQ(AVUtilHlpr.FileName(), kAvutilFile);

  // The bound entries are the real ones.
  EXPECT_EQ(AVUtilHlpr->av_rescale(12, 3, 2), 18);
  EXPECT_STREQ(AVCodecHlpr->avcodec_get_name(AV_CODEC_ID_H264), "h264");
  EXPECT_EQ(MyUtilHlpr->strtol("0x10", nullptr, 0), 16);
}

TEST_F(LibrariesTest, LoadingBoundsTheLibrariesAllocationsToTheLargestPicture) {
  ASSERT_TRUE(LoadLibraries("", true)) << LibraryLoadError();
  // A block past the bound is refused, as a header's claim of 2 GB is.
  void* over = AVUtilHlpr->av_malloc(kLargestAllocation + 1);
  EXPECT_EQ(over, nullptr);
  AVUtilHlpr->av_free(over);
  // The largest picture the engine takes gets its buffer at 4 bytes per pixel
  // (8-bit RGBA), and as 4:2:0 at 16 bits per sample; at 8 bytes per pixel
  // (16-bit RGBA) it is past the bound.
  const std::pair<AVPixelFormat, bool> formats[] = {
      {AV_PIX_FMT_RGBA, true}, {AV_PIX_FMT_YUV420P16LE, true}, {AV_PIX_FMT_RGBA64LE, false}};
  for (const auto& [format, fits] : formats) {
    AVFrame* frame = AVUtilHlpr->av_frame_alloc();
    ASSERT_NE(frame, nullptr);
    frame->format = format;
    frame->width = 16384;
    frame->height = 8192;
    EXPECT_EQ(AVUtilHlpr->av_frame_get_buffer(frame, 0) == 0, fits) << AVUtilHlpr->av_get_pix_fmt_name(format);
    AVUtilHlpr->av_frame_free(&frame);
  }
}

TEST_F(LibrariesTest, LoadingTwiceIsIdempotent) {
  ASSERT_TRUE(LoadLibraries("", true));
  const auto rescale = AVUtilHlpr->av_rescale;
  // A second call returns at once: even a folder with a broken library is not looked at.
  EXPECT_TRUE(LoadLibraries(QUORVANE_STUB_FOLDER, true));
  EXPECT_EQ(LibraryLoadError(), "");
  EXPECT_EQ(AVUtilHlpr->av_rescale, rescale);
  EXPECT_EQ(AVUtilHlpr->av_rescale(9, 2, 6), 3);
}

TEST_F(LibrariesTest, MissingEntryFailsItsLibraryAndUnloadsTheOnesBefore) {
  ASSERT_TRUE(std::filesystem::exists(std::string(QUORVANE_STUB_FOLDER) + "/" + kAvutilFile));
  EXPECT_FALSE(LoadLibraries(QUORVANE_STUB_FOLDER, true));
  EXPECT_FALSE(LibrariesLoaded());

  const std::string error = LibraryLoadError();
  const std::string expected =
      std::string("Load function ") + QUORVANE_STUB_MISSING_ENTRY + "@" + kAvutilFile + " error: ";
  EXPECT_EQ(error.substr(0, expected.size()), expected) << error;
  EXPECT_GT(error.size(), expected.size()) << "the system's text is missing";
  EXPECT_EQ(AVUtilHlpr.Error(), error);

  // libavcodec and libavformat were bound before; everything is unloaded again.
  EXPECT_FALSE(AnyModuleLoaded());
  EXPECT_EQ(AVCodecHlpr->avcodec_get_name, nullptr);
  EXPECT_EQ(AVUtilHlpr->av_strdup, nullptr);

  // A new call starts from scratch and binds the real library.
  ASSERT_TRUE(LoadLibraries("", true)) << LibraryLoadError();
  EXPECT_EQ(LibraryLoadError(), "");
  EXPECT_EQ(AVUtilHlpr->av_rescale(12, 3, 2), 18);
}

TEST_F(LibrariesTest, AfterUnloadNothingIsBoundAndLoadingWorksAgain) {
  ASSERT_TRUE(LoadLibraries("", true));
  UnloadLibraries();
  EXPECT_FALSE(LibrariesLoaded());
  EXPECT_FALSE(AnyModuleLoaded());
  ASSERT_TRUE(LoadLibraries("", true));
  EXPECT_EQ(AVUtilHlpr->av_rescale(4, 6, 3), 8);
}

TEST_F(LibrariesTest, PlainNamesAreUsedWhenNotVersioned) {
  // The unversioned names come with the -dev packages, which the build needs:
  // the plain file names load and bind the real libraries.
  ASSERT_TRUE(LoadLibraries("", false)) << LibraryLoadError();
  EXPECT_EQ(LibraryLoadError(), "");
  EXPECT_EQ(AVCodecHlpr.FileName(), "libavcodec.so");
  EXPECT_EQ(AVUtilHlpr->av_rescale(12, 3, 2), 18);
  EXPECT_NE(AVCodecHlpr->avcodec_get_name, nullptr);
}

TEST(LibraryModuleTest, MissingVersionedFileNamesThatFile) {
  // A module asking for a version that does not exist, with the real entry list.
  BoundLibrary<AVCodecApi> module("libavcodec.so.9999", "libavcodec.so", [] {
#define QUORVANE_SLOT_OF_TEST(name) QUORVANE_ENTRY_SLOT(::binding::AVCodecApi, name)
    static constexpr EntrySlot slots[] = {QUORVANE_AVCODEC_ENTRIES(QUORVANE_SLOT_OF_TEST)};
#undef QUORVANE_SLOT_OF_TEST
    return std::span<const EntrySlot>(slots);
  }());
  std::string error;
  EXPECT_FALSE(module.Load(true, QUORVANE_STUB_FOLDER, &error));
  const std::string expected = "Load libraray libavcodec.so.9999 error: ";
  EXPECT_EQ(error.substr(0, expected.size()), expected) << error;
  EXPECT_NE(error.find("libavcodec.so.9999: cannot open shared object file"), std::string::npos) << error;
  EXPECT_EQ(module.Error(), error);
  EXPECT_FALSE(module.Loaded());
  EXPECT_FALSE(module.Bound());
  EXPECT_EQ(module->avcodec_get_name, nullptr);
}

TEST(LibraryModuleTest, FolderIsTriedBeforeTheSearchPath) {
  // The stand-in in the folder wins over the real libavutil on the search path.
  BoundLibrary<AVUtilApi> module(kAvutilFile, "libavutil.so", [] {
#define QUORVANE_SLOT_OF_TEST(name) QUORVANE_ENTRY_SLOT(::binding::AVUtilApi, name)
    static constexpr EntrySlot slots[] = {QUORVANE_AVUTIL_ENTRIES(QUORVANE_SLOT_OF_TEST)};
#undef QUORVANE_SLOT_OF_TEST
    return std::span<const EntrySlot>(slots);
  }());
  std::string error;
  EXPECT_FALSE(module.Load(true, std::string(QUORVANE_STUB_FOLDER) + "/", &error));
  EXPECT_TRUE(module.Loaded());  // the handle stays until Unload
  EXPECT_FALSE(module.Bound());
  EXPECT_NE(error.find(QUORVANE_STUB_MISSING_ENTRY), std::string::npos) << error;
  EXPECT_NE(module->av_strdup, nullptr);  // entries found before the missing one stay filled
  module.Unload();
  EXPECT_FALSE(module.Loaded());
  EXPECT_EQ(module->av_strdup, nullptr);

  // Without the folder the real library binds.
  EXPECT_TRUE(module.Load(true, "", &error)) << error;
  EXPECT_TRUE(module.Bound());
  EXPECT_EQ(module->av_rescale(10, 4, 2), 20);
  // Loading a bound module again is a no-op that succeeds.
  EXPECT_TRUE(module.Load(true, QUORVANE_STUB_FOLDER, &error));
  EXPECT_EQ(module->av_rescale(10, 4, 2), 20);
  module.Unload();
}

}  // namespace
