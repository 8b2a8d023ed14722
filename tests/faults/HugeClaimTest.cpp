// A header that claims far more than a real file needs: a 135-byte WAV whose
// tag list claims 2 GB (found by the whole-file fuzz target). The demuxer
// allocates and zeroes a tag value of the claimed size before it finds that
// the file is short; the libraries' allocation bound (binding/Libraries.h)
// refuses that block, so the file fails at once in the CLI and in the probe
// the window runs when a file is added, without taking the memory.
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>

#include "component/MediaConverter.h"
#include "profiles/RowTexts.h"
#include "tests/faults/FaultTest.h"

namespace faulttest {
namespace {

using namespace std::chrono_literals;

// What a file that fails at once may take: a tenth of the claimed size in
// memory, half of the time the claim took to zero (3.5 s and more). Under
// ThreadSanitizer the program alone takes 150 MB (its shadow memory); the
// claim would still take 2 GB more.
#if defined(QUORVANE_TSAN)
constexpr long kMemoryCeilingKb = 400 * 1024;
#else
constexpr long kMemoryCeilingKb = 100 * 1024;
#endif
constexpr double kCpuSecondsCeiling = 1.0;

void PutLe32(std::string& bytes, uint32_t value) {
  for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

void PutLe16(std::string& bytes, uint16_t value) {
  bytes.push_back(static_cast<char>(value & 0xFF));
  bytes.push_back(static_cast<char>(value >> 8));
}

// RIFF/WAVE with a 16-bit mono 8 kHz format chunk, then a LIST/INFO chunk
// claiming 0x7FFFFFF0 bytes whose one tag (INAM) claims 0x74000000 (1.95 GB),
// then 79 bytes of the tag's text and the end of the file: 135 bytes.
std::string HugeListWav() {
  const std::string text(79, 'Q');
  std::string bytes = "RIFF";
  PutLe32(bytes, 135 - 8);
  bytes += "WAVEfmt ";
  PutLe32(bytes, 16);
  PutLe16(bytes, 1);      // PCM
  PutLe16(bytes, 1);      // channels
  PutLe32(bytes, 8000);   // sample rate
  PutLe32(bytes, 16000);  // bytes per second
  PutLe16(bytes, 2);      // block align
  PutLe16(bytes, 16);     // bits per sample
  bytes += "LIST";
  PutLe32(bytes, 0x7FFFFFF0u);
  bytes += "INFOINAM";
  PutLe32(bytes, 0x74000000u);
  bytes += text;
  return bytes;
}

class HugeClaim : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = fs::temp_directory_path() / ("quorvane-hugeclaim-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir / "out");
    input = dir / "tags.wav";
    WriteBytes(input, HugeListWav());
    ASSERT_EQ(fs::file_size(input), 135u);
  }
  void TearDown() override {
    EXPECT_EQ(Contents(input), HugeListWav());  // the input is never touched
    fs::remove_all(dir);
  }
  fs::path dir, input;
};

double CpuSeconds(const rusage& usage) {
  return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

TEST_F(HugeClaim, CliFailsAtOnceWithoutTakingTheClaimedMemory) {
  const Watchdog watchdog(60s, "HugeClaim.Cli");
  const pid_t pid = clitest::SpawnProcess({QUORVANE_CLI_PATH, "-f", "MP3 - Mpeg Layer3 Audio (*.mp3)", "-o",
                                           (dir / "out").string(), input.string()},
                                          "/dev/null", (dir / "cli.out").string(), (dir / "cli.err").string());
  ASSERT_GT(pid, 0);
  int status = 0;
  rusage usage{};
  ASSERT_EQ(::wait4(pid, &status, 0, &usage), pid);
  const std::string out = Contents(dir / "cli.out"), err = Contents(dir / "cli.err");
  ASSERT_TRUE(WIFEXITED(status)) << status;
  EXPECT_EQ(WEXITSTATUS(status), 1) << err;
  EXPECT_EQ(out.rfind("Fail\t" + input.string() + "\t", 0), 0u) << out;
  EXPECT_NE(err.find(input.string() + ": Error while parsing header"), std::string::npos) << err;
  EXPECT_TRUE(fs::is_empty(dir / "out"));
  std::printf("[ claim    ] quorvane-cli: %.2f s of CPU, max RSS %ld kB\n", CpuSeconds(usage), usage.ru_maxrss);
  EXPECT_LT(usage.ru_maxrss, kMemoryCeilingKb);
  EXPECT_LT(CpuSeconds(usage), kCpuSecondsCeiling);
}

// This process's peak resident size (VmHWM) in kB, from /proc.
long PeakKb() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);)
    if (line.rfind("VmHWM:", 0) == 0) return std::stol(line.substr(6));
  return -1;
}

long ResidentKb() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);)
    if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
  return -1;
}

TEST_F(HugeClaim, TheWindowsProbeFailsAtOnceWithoutTakingTheClaimedMemory) {
  const Watchdog watchdog(60s, "HugeClaim.Probe");
  component::TCustomMediaConverter converter;
  ASSERT_TRUE(converter.LoadLibraries("", true)) << converter.LastErrMsg();
  // The peak resident size starts again from the present one.
  std::ofstream("/proc/self/clear_refs") << "5";
  const long before = ResidentKb();
  ASSERT_LT(PeakKb() - before, 8 * 1024) << "the peak resident size was not reset (/proc/self/clear_refs)";
  timespec start{}, end{};
  ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &start);
  const profiles::TRowTexts row = profiles::ProbeRow(converter.Probe(), input.string());
  ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &end);
  const double cpuSeconds = static_cast<double>(end.tv_sec - start.tv_sec) + (end.tv_nsec - start.tv_nsec) / 1e9;
  const long grownKb = PeakKb() - before;
  EXPECT_FALSE(row.Probed);
  EXPECT_EQ(row.ProbeError, input.string() + ": Error while parsing header");
  std::printf("[ claim    ] probe: %.2f s of CPU, peak resident size grew by %ld kB\n", cpuSeconds, grownKb);
  EXPECT_LT(grownKb, kMemoryCeilingKb);
  EXPECT_LT(cpuSeconds, kCpuSecondsCeiling);
}

}  // namespace
}  // namespace faulttest
