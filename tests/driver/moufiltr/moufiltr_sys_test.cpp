// The cross-compiled kernel image is whole: a 64-bit native-subsystem image with its entry
// point, relocatable, with unwind data, importing from the kernel alone.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

namespace {

struct Image {
  std::vector<uint8_t> bytes;
  template <typename T>
  T At(size_t offset) const {
    T v{};
    if (offset + sizeof v <= bytes.size()) std::memcpy(&v, bytes.data() + offset, sizeof v);
    return v;
  }
};

TEST(MouFiltrSys, ImageIsANativeDriverImportingTheKernelOnly) {
  std::ifstream in(MOUFILTR_SYS_PATH, std::ios::binary);
  ASSERT_TRUE(in) << MOUFILTR_SYS_PATH;
  Image image{std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {})};
  ASSERT_EQ(image.At<uint16_t>(0), 0x5A4D);
  const uint32_t pe = image.At<uint32_t>(0x3C);
  ASSERT_EQ(image.At<uint32_t>(pe), 0x00004550u);
  EXPECT_EQ(image.At<uint16_t>(pe + 4), 0x8664);       // x86-64
  EXPECT_EQ(image.At<uint16_t>(pe + 22) & 0x0001, 0);  // relocations not stripped
  const uint16_t sections = image.At<uint16_t>(pe + 6);
  const size_t optional = pe + 24;
  ASSERT_EQ(image.At<uint16_t>(optional), 0x20B);    // PE32+
  EXPECT_NE(image.At<uint32_t>(optional + 16), 0u);  // entry point
  EXPECT_EQ(image.At<uint16_t>(optional + 68), 1);   // native subsystem
  // Every function that calls others or keeps registers needs its unwind entry on x64, or
  // exception dispatch and stack walks through the driver go astray.
  EXPECT_NE(image.At<uint32_t>(optional + 112 + 3 * 8), 0u) << "no exception directory";
  EXPECT_NE(image.At<uint32_t>(optional + 112 + 3 * 8 + 4), 0u);
  const uint32_t import_rva = image.At<uint32_t>(optional + 112 + 8);
  ASSERT_NE(import_rva, 0u);
  const size_t section_table = optional + image.At<uint16_t>(pe + 20);
  auto file_offset = [&](uint32_t rva) -> size_t {
    for (uint16_t i = 0; i < sections; ++i) {
      size_t s = section_table + i * 40u;
      uint32_t va = image.At<uint32_t>(s + 12), size = image.At<uint32_t>(s + 8), raw = image.At<uint32_t>(s + 20);
      if (rva >= va && rva < va + size) return raw + (rva - va);
    }
    return 0;
  };
  std::set<std::string> dlls;
  for (size_t d = file_offset(import_rva); d != 0 && image.At<uint32_t>(d + 12) != 0; d += 20) {
    size_t name = file_offset(image.At<uint32_t>(d + 12));
    ASSERT_NE(name, 0u);
    dlls.insert(reinterpret_cast<const char*>(image.bytes.data() + name));
  }
  EXPECT_EQ(dlls, std::set<std::string>{"ntoskrnl.exe"});
}

}  // namespace
