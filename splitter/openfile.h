// Opening a file by name without being held up by what the name leads to,
// yet waiting, as every other program does, for another program's lease.
#pragma once

#include <signal.h>
#include <sys/types.h>

namespace spectal {

// What openfile returns when it waited for a lease and the name no longer
// leads to the file that the open found: the caller opens the name again,
// by its own path (which may create it, or refuse what it leads to now).
inline constexpr int kOpenAgain = -2;

// open(2), made again when a signal interrupts it. A file server that hands
// a file out holds a lease on it (Samba's oplocks, the NFS server's
// delegations), and an open that conflicts with the lease waits until the
// server lets it go, or the kernel breaks it; with O_NONBLOCK, which the
// program uses so that the open of a FIFO never waits, it fails with
// EWOULDBLOCK instead. Such an open is made again without O_NONBLOCK, which
// waits. A FIFO's open never fails so. `waitmask`, when given, is the signal
// mask while the open waits for a lease: the caller may hold every signal,
// but a run that waits is still ended by one.
//
// The open that waits found its file before the wait, and returns that
// file even when, on the lease's break, the holder removed it or put
// another file under the name: then the file is closed and kOpenAgain
// returned.
int openfile(const char* path, int flags, mode_t mode = 0, const sigset_t* waitmask = nullptr);

}  // namespace spectal
