#include "spectal.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <new>
#include <string_view>
#include <vector>

#include "console.h"
#include "failure.h"
#include "fields.h"
#include "fileid.h"
#include "frame.h"

namespace spectal {

namespace {

struct Row {
  std::array<std::string_view, 3> texts;
  Mode mode;
};

// The data modes by mode argument; "-h" is tested before them.
constexpr Row kDispatch[] = {
    {{"-t", "-ft", "-tf"}, Mode::total},      {{"-a", "-fa", "-af"}, Mode::allatoms},
    {{"-p", "-fp", "-pf"}, Mode::oneatom},    {{"-s1", "-fs1", "-s1f"}, Mode::sumrange},
    {{"-s2", "-fs2", "-s2f"}, Mode::sumlist},
};

void run(Console& con, const Command& cmd, const Doscar& doscar) {
  // Standard output appended to DOSCAR, or opened on it (">> DOSCAR",
  // "1<> DOSCAR"): the account would be written into the input, which the
  // run would then find changed. Refused before the banner.
  if (!doscar.bytes && samefile(con.file(), namedfile(doscar.path.c_str()))) {
    throw Failure("standard output: it is DOSCAR, the input");
  }
  banner(con);
  // Slots for the atom numbers: 100, or one per argument for a longer list.
  std::vector<std::int32_t> N(static_cast<std::size_t>(std::max(cmd.count, 100)), 0);

  // ARGV: the first 5 characters of the mode argument, blank-padded.
  char window[5] = {' ', ' ', ' ', ' ', ' '};
  if (cmd.count >= 1) {
    std::string_view first = cmd.arg(1);
    std::copy_n(first.begin(), std::min<std::size_t>(first.size(), 5), window);
  }
  const std::string_view ARGV(window, 5);
  if (cmd.count == 0) refuse(con, noarg);

  // The dispatch and the frame's f test look at ARGV without its trailing
  // blanks.
  const std::string_view mode = trimblanks(ARGV);
  if (mode == "-h") {
    if (cmd.count > 1) refuse(con, manarg);
    help(con);
    return;
  }
  for (const Row& row : kDispatch) {
    if (std::find(row.texts.begin(), row.texts.end(), mode) != row.texts.end()) {
      dataframe(con, cmd, row.mode, mode, N, doscar);
      return;
    }
  }
  refuse(con, wrongarg);
}

// Runs the program; the exit status, or what ended the run reported on `err`.
int runreported(Console& con, const Command& cmd, std::FILE* out, std::FILE* err,
                const Doscar& doscar) {
  try {
    run(con, cmd, doscar);
    return kExitDone;
  } catch (const Stop& s) {
    if (s.err) {
      std::fputs(s.err, err);
      std::fputc('\n', err);
    }
    return s.status;
  } catch (const Failure& f) {
    std::fflush(out);
    std::fprintf(err, "spectal: %s\n", printable(f.what()).c_str());
    return kExitFailed;
  } catch (const std::bad_alloc&) {
    std::fflush(out);
    std::fputs("spectal: out of memory\n", err);
    return kExitFailed;
  }
}

}  // namespace

int spectal(int argc, char** argv, std::FILE* out, std::FILE* err, const Doscar& doscar) {
  Console con(out);
  Command cmd{argc > 0 ? argc - 1 : 0, argv};
  int status = runreported(con, cmd, out, err, doscar);
  // A console that could not be written is said on every run, after what
  // ended it: a report on standard output alone (no DOSCAR, an error block)
  // reached nobody. It fails a run that did its work.
  if (con.writeerror() != 0) {
    std::fprintf(err, "spectal: standard output: write failed: %s\n",
                 std::strerror(con.writeerror()));
    if (status == kExitDone) status = kExitFailed;
  }
  return status;
}

}  // namespace spectal
