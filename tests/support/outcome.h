// How a finished run of spectal may end, and what it may leave behind: the
// rule that the fuzz targets and the hostile-input tests check after every
// run, whatever DOSCAR and the arguments held.
//
//  - The status is 0, 1 or 2 (a signal is the caller's to see).
//  - Status 2: the console ends with an error block; standard error is empty.
//  - Status 1: standard error holds one line that says why ("spectal: ...",
//    or an allocation failure), or the console ends with the line that does
//    ("LDOS type: Unspecified", "Error! There is no DOSCAR ...").
//  - Status 1 or 2: no output file is left, except that in the all-atoms
//    mode the files of the atoms written before the failure stay: the files
//    of atoms 1 to k, each complete, and none of atom k + 1.
//  - Status 0: the console ends with the closing line, standard error is
//    empty, and every output file is there and complete.
//  - Whatever the status, a DOSCAR read from the file is left as it was.
//
// The rule is for a console that can be written, as the in-process runs'
// is; one that cannot adds its own line on standard error to every run.
//
// A file is complete when it holds max(NEDOS, 0) rows, each of 11 + 12 n
// characters and a line feed, where n is the value count of the block it
// comes from, and when each of its fields reads back as a number or is all
// asterisks.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "atomargs.h"
#include "atomnumber.h"
#include "console.h"
#include "doscar.h"
#include "failure.h"
#include "fields.h"
#include "outfile.h"
#include "readheader.h"
#include "spectal.h"

namespace spectal::outcome {

struct Run {
  int status = -1;
  std::string out;                           // standard output
  std::string err;                           // standard error
  std::vector<std::string> args;             // the arguments after the program name
  std::map<std::string, std::string> files;  // what the run left, by name
  bool fromfile = false;                     // DOSCAR was read from the file DOSCAR
};

// The header as the program reads it from these DOSCAR bytes; nothing when
// the header pass ends the run.
inline std::optional<Header> header(std::string_view doscar) {
  static std::FILE* const devnull = std::fopen("/dev/null", "w");
  Console con(devnull);
  Doscar d;
  d.bytes = &doscar;
  try {
    return readheader(con, d);
  } catch (const Stop&) {
  } catch (const Failure&) {
  }
  return std::nullopt;
}

enum class Kind { none, help, total, allatoms, single };

// The mode as the dispatch finds it: the first 5 characters of the first
// argument, trailing blanks dropped.
inline Kind kindof(const std::vector<std::string>& args) {
  if (args.empty()) return Kind::none;
  std::string m = args[0].substr(0, 5);
  m.erase(m.find_last_not_of(' ') + 1);
  if (m == "-h") return Kind::help;
  if (m == "-t" || m == "-ft" || m == "-tf") return Kind::total;
  if (m == "-a" || m == "-fa" || m == "-af") return Kind::allatoms;
  for (const char* s : {"-p", "-fp", "-pf", "-s1", "-fs1", "-s1f", "-s2", "-fs2", "-s2f"}) {
    if (m == s) return Kind::single;
  }
  return Kind::none;
}

// What is wrong with a file that should hold `rows` rows of `n` values:
// empty when nothing is.
inline std::string incomplete(const std::string& name, const std::string& text, std::int32_t rows,
                              std::int32_t n) {
  const std::size_t r = static_cast<std::size_t>(std::max(rows, 0));
  const std::size_t width = 11 + 12 * static_cast<std::size_t>(std::max(n, 0));
  if (text.size() != r * (width + 1)) {
    return name + ": " + std::to_string(text.size()) + " bytes, not " + std::to_string(r) +
           " rows of " + std::to_string(width) + " characters";
  }
  auto readable = [](std::string_view f, int d) {
    double v;
    return f.find_first_not_of('*') == std::string_view::npos || readreal(f, d, v);
  };
  for (std::size_t k = 0; k < r; ++k) {
    std::string_view row = std::string_view(text).substr(k * (width + 1), width + 1);
    std::string where = name + ", row " + std::to_string(k + 1) + ": ";
    if (row.back() != '\n' || row.substr(0, width).find('\n') != std::string_view::npos) {
      return where + "not a row of " + std::to_string(width) + " characters";
    }
    if (!readable(row.substr(0, 11), 3))
      return where + "energy \"" + std::string(row.substr(0, 11)) + "\"";
    for (std::size_t at = 11; at < width; at += 12) {
      if (!readable(row.substr(at, 12), 4)) {
        return where + "value \"" + std::string(row.substr(at, 12)) + "\"";
      }
    }
  }
  return {};
}

inline bool endswith(std::string_view s, std::string_view tail) {
  return s.size() >= tail.size() && s.substr(s.size() - tail.size()) == tail;
}

// Everything that breaks the rule above, one reason per line; empty when
// the run kept it. `doscar` is what the run read as DOSCAR.
inline std::string violation(const Run& run, std::string_view doscar) {
  std::string why;
  auto fail = [&](const std::string& what) { why += what + "\n"; };
  const Kind kind = kindof(run.args);
  // The output files: all the run left but the DOSCAR it read.
  std::map<std::string, std::string> files = run.files;
  if (run.fromfile) {
    const auto input = files.find("DOSCAR");
    if (input == files.end() || input->second != doscar) {
      fail("DOSCAR is no longer what was read");
    } else {
      files.erase(input);
    }
  }
  std::string names;
  for (const auto& [name, text] : files) names += " " + name;

  auto files_complete = [&](const Header& h, std::int32_t n) {
    for (const auto& [name, text] : files) {
      std::string bad = incomplete(name, text, h.NEDOS, n);
      if (!bad.empty()) fail(bad);
    }
  };
  // The all-atoms files must be those of atoms 1 to k, where k is their
  // number; returns k (or -1 when they are not).
  auto atomprefix = [&](const Header& h) -> std::int64_t {
    const std::int64_t k = static_cast<std::int64_t>(files.size());
    if (k > std::max<std::int64_t>(h.NATOM, 0)) return -1;
    for (std::int32_t a = 1; a <= k; ++a) {
      const std::string name =
          run.args.size() == 2 ? atomfilename(run.args[1], a) : atomfilename(a);
      if (!files.count(outputpath(name))) return -1;
    }
    return k;
  };

  switch (run.status) {
    case 0: {
      if (!run.err.empty()) fail("status 0 with standard error: " + run.err);
      if (kind == Kind::help) {
        if (!files.empty()) fail("help wrote files:" + names);
        break;
      }
      if (!endswith(run.out, "\n D O N E! S U C C E S S F U L L Y\n\n")) {
        fail("status 0 without the closing line");
      }
      std::optional<Header> h = header(doscar);
      if (!h) {
        fail("status 0, but the header pass fails");
        break;
      }
      if (kind == Kind::allatoms) {
        if (atomprefix(*h) != std::max(h->NATOM, 0)) {
          fail("all atoms: " + std::to_string(h->NATOM) + " atoms, files:" + names);
        }
      } else if (files.size() != 1) {
        fail("one output file expected, files:" + names);
      }
      files_complete(*h, kind == Kind::total ? h->NTCOL : h->NPCOL);
      break;
    }
    case 1: {
      const bool oneline = endswith(run.err, "\n") && run.err.find('\n') == run.err.size() - 1;
      const bool said =
          (oneline &&
           (run.err.starts_with("spectal: ") || run.err == "Allocate input array failed!\n" ||
            run.err == "Allocate output array failed!\n")) ||
          (run.err.empty() &&
           (endswith(run.out, "\n LDOS type: Unspecified\n") ||
            endswith(run.out, "\n Error! There is no DOSCAR in current directory\n")));
      if (!said) fail("status 1 without its reason: stderr \"" + run.err + "\"");
      if (files.empty()) break;
      if (kind != Kind::allatoms || run.err.starts_with("spectal: DOSCAR")) {
        fail("status 1 left files:" + names);
        break;
      }
      std::optional<Header> h = header(doscar);
      if (!h) {
        fail("status 1 left files, and the header pass fails:" + names);
        break;
      }
      const std::int64_t k = atomprefix(*h);
      if (k < 0 || k >= std::max(h->NATOM, 0)) {
        fail("all atoms, status 1: not the files of the atoms before the failure:" + names);
      }
      files_complete(*h, h->NPCOL);
      break;
    }
    case 2:
      if (!run.err.empty()) fail("status 2 with standard error: " + run.err);
      if (!endswith(run.out, "\n Please use -h option for more information\n\n") ||
          run.out.find("\n ::: ERROR :::\n Nothing has been done!\n") == std::string::npos) {
        fail("status 2 without an error block");
      }
      if (!files.empty()) fail("status 2 left files:" + names);
      break;
    default: fail("status " + std::to_string(run.status));
  }
  return why;
}

// Runs spectal in this process, in the current directory, on `doscar`: read
// from memory, or `fromfile` written as the file DOSCAR and read from there.
// What it printed and its status (`files` is left empty).
inline Run inprocess(const std::vector<std::string>& args, std::string_view doscar,
                     bool fromfile = false) {
  Run r;
  r.args = args;
  r.fromfile = fromfile;
  std::vector<std::string> words{"spectal"};
  words.insert(words.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);
  char* outbuf = nullptr;
  char* errbuf = nullptr;
  std::size_t outlen = 0, errlen = 0;
  std::FILE* out = open_memstream(&outbuf, &outlen);
  std::FILE* err = open_memstream(&errbuf, &errlen);
  if (!out || !err) std::abort();
  Doscar d;
  if (fromfile) {
    std::FILE* f = std::fopen(d.path.c_str(), "wb");
    if (!f || std::fwrite(doscar.data(), 1, doscar.size(), f) != doscar.size() ||
        std::fclose(f) != 0) {
      std::abort();
    }
  } else {
    d.bytes = &doscar;
  }
  r.status = spectal(static_cast<int>(words.size()), argv.data(), out, err, d);
  std::fclose(out);
  std::fclose(err);
  r.out.assign(outbuf, outlen);
  r.err.assign(errbuf, errlen);
  std::free(outbuf);
  std::free(errbuf);
  return r;
}

}  // namespace spectal::outcome
