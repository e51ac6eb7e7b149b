// Opening a file by name without being held up by what the name leads to,
// yet waiting, as every other program does, for another program's lease.
#pragma once

#include <signal.h>
#include <sys/types.h>

namespace spectal {

// open(2), made again when a signal interrupts it. A file server that hands
// a file out holds a lease on it (Samba's oplocks, the NFS server's
// delegations), and an open that conflicts with the lease waits until the
// server lets it go, or the kernel breaks it; with O_NONBLOCK, which the
// program uses so that the open of a FIFO never waits, it fails with
// EWOULDBLOCK instead. Such an open is made again without O_NONBLOCK, which
// waits. A FIFO's open never fails so. `waitmask`, when given, is the signal
// mask while the open waits for a lease: the caller may hold every signal,
// but a run that waits is still ended by one.
int openfile(const char* path, int flags, mode_t mode = 0, const sigset_t* waitmask = nullptr);

}  // namespace spectal
