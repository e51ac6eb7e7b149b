/*
 * Opens DOSCAR from memory or from disk, throws the Failures for a file that cannot be opened or
 * has changed, and reads numeric fields with messages that name the line and columns. readrow
 * first tries readusualrow on a peek of the row plus its line feed. When that turns the row down,
 * it takes the whole line and reads it field by field through FieldCursor if a comma lies within
 * the row's width, and at fixed columns otherwise. Every conversion failure goes through
 * notanumber, which never returns.
 */
#include "doscar.h"

#include <algorithm>
#include <cstring>

#include "dosformat.h"
#include "dosrow.h"

namespace spectal {

std::unique_ptr<LineReader> Doscar::open(int* why) const {
  // With bytes set, path is not used and the reader runs over the held bytes.
  if (bytes) return std::make_unique<LineReader>(*bytes, "DOSCAR");
  return openlines(path.c_str(), "DOSCAR", kLineBuffer, why);
}

void cannotopen(int why) {
  throw Failure(std::string("DOSCAR: cannot open for reading: ") + std::strerror(why));
}

void checkunchanged(const LineReader& in, const FileId& asread) {
  if (!unchanged(in.identity(), asread)) {
    throw Failure("DOSCAR: changed during the run (replaced or rewritten by another program)");
  }
}

namespace {
[[noreturn]] void notanumber(const LineReader& in, std::size_t column, std::string_view field) {
  std::string place = ", column";
  if (field.size() > 1) place += "s";
  place += " " + std::to_string(column);
  // Columns count from 1: a field of 12 starting at column 24 gives ", columns 24-35", and a
  // one-character field gives ", column 24".
  if (field.size() > 1) place += "-" + std::to_string(column + field.size() - 1);
  in.fail("not a number: \"" + std::string(field) + "\"", place);
}
}  // namespace

double realfield(const LineReader& in, FieldCursor& row, int w, int d) {
  // Taken before numeric moves the cursor, so the message names the field's first column.
  std::size_t column = row.column();
  std::string_view field = row.numeric(w);
  double v;
  if (!readreal(field, d, v)) notanumber(in, column, field);
  return v;
}

std::int32_t intfield(const LineReader& in, FieldCursor& row, int w) {
  std::size_t column = row.column();
  std::string_view field = row.numeric(w);
  std::int32_t v;
  if (!readint(field, v)) notanumber(in, column, field);
  return v;
}

void readrow(LineReader& in, int n, double* out) {
  // Usual case: the row just as the program writes it, read in place. The
  // peek holds the row and its line feed, all that readusualrow reads.
  const std::size_t width = rowwidth(static_cast<std::size_t>(n));
  // If peek gives a null pointer or readusualrow turns the row down, nothing is advanced and the
  // line is read whole below.
  const char* p = in.peek(width + 1);
  if (p && readusualrow(p, n, out)) {
    in.advance(width + 1);
    return;
  }

  const std::string_view line = in.next();
  // Only the row's own width is searched, so a comma in extra text past the last value does not
  // change the reading.
  const std::size_t span = std::min(line.size(), width);
  if (std::memchr(line.data(), ',', span) != nullptr) {
    // A comma moves the fields that follow it: walk them one by one.
    FieldCursor row(line);
    out[0] = realfield(in, row, kEnergyWidth, kEnergyDecimals);
    for (int j = 1; j <= n; ++j) out[j] = realfield(in, row, kValueWidth, kValueDecimals);
    return;
  }
  // Every field at its fixed columns.
  auto field = [&](std::size_t start, std::size_t w) {
    // A start past the line's end gives an empty view, and substr shortens a field cut by the end.
    return start >= line.size() ? std::string_view() : line.substr(start, w);
  };
  const std::string_view energy = field(0, kEnergyWidth);
  if (!readreal(energy, kEnergyDecimals, out[0])) notanumber(in, 1, energy);
  for (int j = 1; j <= n; ++j) {
    // Value j starts at rowwidth(j - 1): 11 for j = 1, 23 for j = 2, and start + 1 makes the
    // column 1-based, as 24.
    std::size_t start = rowwidth(static_cast<std::size_t>(j) - 1);
    std::string_view f = field(start, kValueWidth);
    if (!readreal(f, kValueDecimals, out[j])) notanumber(in, start + 1, f);
  }
}

}  // namespace spectal
