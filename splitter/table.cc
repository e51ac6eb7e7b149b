#include "table.h"

#include <sys/mman.h>

#include <cstdlib>

namespace spectal {

namespace {
// Large tables get a mapping of their own, aligned so that the kernel may
// back it with huge pages: touching a 150 MB table page by page costs more
// than parsing a good part of it.
constexpr std::uint64_t kHuge = std::uint64_t{2} << 20;
}  // namespace

bool Table::obtain(std::initializer_list<std::int32_t> extents) {
  release();
  std::uint64_t count = 1;
  for (std::int32_t e : extents) {
    std::uint64_t x = e > 0 ? static_cast<std::uint64_t>(e) : 0;
    if (__builtin_mul_overflow(count, x, &count)) return false;
  }
  std::uint64_t bytes;
  if (__builtin_mul_overflow(count, std::uint64_t{sizeof(double)}, &bytes) ||
      bytes > static_cast<std::uint64_t>(PTRDIFF_MAX) - kHuge) {
    return false;
  }
  if (bytes >= 2 * kHuge) {
    const std::size_t length = static_cast<std::size_t>(bytes + kHuge);
    void* p = mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED) return false;
    const std::uintptr_t start = reinterpret_cast<std::uintptr_t>(p);
    const std::uintptr_t aligned = (start + (kHuge - 1)) & ~static_cast<std::uintptr_t>(kHuge - 1);
#ifdef MADV_HUGEPAGE
    madvise(reinterpret_cast<void*>(aligned), static_cast<std::size_t>(bytes), MADV_HUGEPAGE);
#endif
    map_ = p;
    mapped_ = length;
    data_ = reinterpret_cast<double*>(aligned);
    return true;
  }
  // malloc(0) may give no pointer; a table without cells still succeeds.
  data_ = static_cast<double*>(std::malloc(bytes > 0 ? static_cast<std::size_t>(bytes) : 1));
  return data_ != nullptr;
}

void Table::release() {
  if (map_) {
    munmap(map_, mapped_);
  } else {
    std::free(data_);
  }
  data_ = nullptr;
  map_ = nullptr;
  mapped_ = 0;
}

}  // namespace spectal
