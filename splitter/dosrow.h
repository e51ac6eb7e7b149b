// DOS rows by the short route, two values at a time in SSE2 registers: the
// writer of a table's rows and the reader of DOSCAR rows in their usual
// shape. Both give the very bytes and doubles of the field writers and
// readers in fields.h.
//
// What the code relies on:
//  - the default floating-point environment, rounding to nearest: each
//    product and quotient is the correctly rounded one, and SSE2's
//    conversion to integer rounds to nearest, on which the proofs of
//    exactness rest. The program never changes the rounding mode;
//  - room past the output for the writer (kDosRowSlack);
//  - for the reader, the row's line feed readable right after its fields
//    (LineReader::peek(width + 1) gives it, as readrow asks).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "dosformat.h"

namespace spectal {

// The two fields of a DOS row, as putfixed(out, v, kEnergyWidth,
// kEnergyDecimals) and putexp(out, v, kValueWidth, kValueDecimals) write
// them, by a shorter route for the values a DOS table holds. Each writes
// exactly its field's width.
char* putdosenergy(char* out, double v);
char* putdosvalue(char* out, double v);

// A whole DOS row: the energy row[0] - shift, the n values row[1..n] and a
// line feed; rowwidth(n) + 1 characters. Values are stored 16 bytes at a
// time: out must have room for kDosRowSlack bytes more, which may be
// overwritten.
constexpr std::size_t kDosRowSlack = 3;
char* putdosrow(char* out, const double* row, int n, double shift);

// The row as the program writes it, parsed in place: every field in its
// usual shape ("    -47.434", "  0.1234E+01") and the line exactly as
// long as its fields. False (nothing stored that matters) for anything
// else, which readrow then reads field by field. Reads p[0] to p[width],
// width = rowwidth(n): the fields and the byte after them, which must be
// readable; nothing beyond.
bool readusualrow(const char* p, int n, double* out);

// The value count of a row must be at most kMostValues.
void checkcount(std::int32_t count, std::string_view file);

}  // namespace spectal
