// DOSCAR as the two passes read it: where its bytes come from, and its
// fields read with diagnostics that name the line and the columns.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "fields.h"
#include "fileid.h"
#include "lines.h"

namespace spectal {

// The file DOSCAR in the current directory, or (for tests and fuzzing)
// bytes held in memory.
struct Doscar {
  std::string path = "DOSCAR";
  const std::string_view* bytes = nullptr;  // when set, read these instead

  // Opens DOSCAR from its first line; an empty pointer when it cannot be
  // opened, with the reason in `why` (openlines).
  std::unique_ptr<LineReader> open(int* why = nullptr) const;
};

// Throws the Failure that says that DOSCAR cannot be opened for reading,
// and why (an errno value).
[[noreturn]] void cannotopen(int why);

// A new VASP run in the same directory may replace DOSCAR, or write it
// anew, while a pass reads it: rows read from that file would be taken for
// the blocks that the header describes. Throws the Failure that says so when
// the file that `in` reads is no longer `asread`, as it was when the header
// pass opened it: another file, or one of another size or modification time.
void checkunchanged(const LineReader& in, const FileId& asread);

// The next numeric field of `row`, or the conversion Failure.
double realfield(const LineReader& in, FieldCursor& row, int w, int d);
std::int32_t intfield(const LineReader& in, FieldCursor& row, int w);

// Reads the next line as a DOS row (dosformat.h): the energy and n values
// into out[0..n]. A row as the program writes it is read in place
// (readusualrow); any other, field by field.
void readrow(LineReader& in, int n, double* out);

}  // namespace spectal
