// Tables that cannot be obtained: the line on standard error, after the
// header summary, and no file.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "program.h"

namespace spectal::test {
namespace {

// A header whose tables cannot fit: the header pass reads only NEDOS + 8
// lines, and the lines it passes over may be empty.
std::string hugeheader(int natom, int nedos, int npcol) {
  char line1[32], line6[128];
  std::snprintf(line1, sizeof line1, "%4d", natom);
  std::snprintf(line6, sizeof line6, "%16.8f%16.8f%5d%16.8f", 10.0, -10.0, nedos, 0.0);
  return std::string(line1) + "\n\n\n\nhuge\n" + line6 + "\nEEE\n" +
         std::string(static_cast<std::size_t>(nedos), '\n') +
         std::string(static_cast<std::size_t>(npcol), 'E') + "\n";
}

TEST(Tables, InputTableTooLarge) {
  Scratch dir;
  dir.write("DOSCAR", hugeheader(9999, 10000, 99));  // 80 GB of LDOS
  Result r = dir.run({"-p", "1"});
  EXPECT_EQ(r.err, "Allocate input array failed!\n");
  EXPECT_EQ(r.status, 1);
  EXPECT_TRUE(r.out.ends_with(" Number of grid points:10000\n")) << r.out;
  EXPECT_EQ(dir.files(), std::vector<std::string>{"DOSCAR"});
}

TEST(Tables, OutputTableTooLarge) {
  if (const char* why = noaddresslimit(true)) GTEST_SKIP() << why;
  Scratch dir;
  dir.write("DOSCAR", hugeheader(0, 99999, 99));  // no LDOS; DOS is 80 MB
  Options opt;
  opt.addressspace_limit = 48ll << 20;
  Result r = dir.run({"-a"}, opt);
  EXPECT_EQ(r.err, "Allocate output array failed!\n");
  EXPECT_EQ(r.status, 1);
  EXPECT_TRUE(r.out.ends_with(" Number of grid points:99999\n")) << r.out;
}

}  // namespace
}  // namespace spectal::test
