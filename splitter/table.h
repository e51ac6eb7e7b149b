// Memory for the DOS tables: obtained once, sized exactly, given back at the
// end of the mode.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>

namespace spectal {

class Table {
 public:
  Table() = default;
  ~Table() { release(); }
  Table(const Table&) = delete;
  Table& operator=(const Table&) = delete;

  // Obtains room for the product of `extents` doubles (an extent below zero
  // counts as zero). False when the need overflows or cannot be met.
  bool obtain(std::initializer_list<std::int32_t> extents);
  void release();

  double* data() const { return data_; }

 private:
  double* data_ = nullptr;
  void* map_ = nullptr;  // a mapping of its own for a large table
  std::size_t mapped_ = 0;
};

}  // namespace spectal
