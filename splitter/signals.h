// How signals end a run.
#pragma once

namespace spectal {

// Sets the dispositions for a run of the program; call once, at start.
//  - SIGXFSZ and SIGPIPE are ignored: a write past the file-size limit or
//    into a pipe without a reader fails instead (EFBIG, EPIPE), and is
//    reported like any failed write.
//  - SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGXCPU, SIGALRM, SIGUSR1 and
//    SIGUSR2, unless ignored already, first discard the output file being
//    written, then end the process by the same signal (SIGQUIT and SIGXCPU
//    dumping core, as their default action does).
void installsignals();

}  // namespace spectal
