#pragma once

// How the application ends once its window has closed. A web call in flight
// waits on a peer that may never answer; the process does not wait for it:
// every blocking call is abandoned (its reply aborted, its completion dropped),
// the alarm archive reaches the disk, and the process ends within a moment of
// the window closing, whatever the peers do.
namespace ApplicationQuit {
// How long the workers get to return once their calls are abandoned.
inline constexpr int workerGraceMs = 1000;

// Abandons every blocking call as soon as the application starts to quit
// (before the screens are torn down). Call once, after the application object
// exists.
void install();
// Abandons every blocking call, gives the workers workerGraceMs to return and
// waits for the alarm archive's last write. True when every worker has
// returned; false when one is still busy, and the process must then end
// without waiting for it.
bool finish();
// The end of main(): finish(), then the exit status to return; when a worker
// is still busy the process ends here with that status, without the exit
// steps that would wait for it.
int end(int status);
} // namespace ApplicationQuit
