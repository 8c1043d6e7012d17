#pragma once
// The signals that would end the program without its close.
//
// SIGXFSZ: a file-size limit (ulimit -f) kills the process in the middle of a write. Ignored, the
// write fails with EFBIG instead, and is reported and cleaned up like a full disk.
//
// SIGTERM, SIGHUP, SIGINT: the desktop ends the program (a session logging out, a terminal
// closed, Ctrl+C). The handler only records the signal and writes a byte into a pipe; the host's
// loop sees it and closes the game as a close does, without the question. A second signal of the
// same kind ends the process at once, for a game that no longer answers. A signal that was ignored
// when the program started (nohup, a background job) stays ignored.

namespace glomix {

void IgnoreFileSizeSignal();

// Installs the handlers; false when the pipe could not be made (the signals then keep their
// default action).
bool CatchTerminationSignals();
// The signal caught, 0 while none arrived.
int TerminationSignal();
// The read end of the pipe (readable once a signal arrived), -1 before CatchTerminationSignals.
int TerminationSignalFd();

}  // namespace glomix
