// A stop asked for by a signal. With stops deferred, the launcher's signal
// handlers (and the terminal frontend's) call RequestStop, which is safe in
// a handler, instead of ending the process: the run then ends at the
// program's next key wait or host change with exit 128 + the signal, and
// the launcher can undo the run before the process ends by the signal.
#pragma once

namespace machine {

void DeferStops(bool on);
bool StopsDeferred();
void RequestStop(int signal);
int StopRequested();  // the signal asked for, or 0

}  // namespace machine

namespace machine::internal {

// Ends the run (exit 128 + signal) when a stop has been asked for.
void EndRunIfStopRequested();

}  // namespace machine::internal
