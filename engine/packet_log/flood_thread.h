#pragma once

// The threads that must keep pace with the kernel's packet log, whatever else the host runs: the loop
// that receives it and the writer of the traffic journal.
namespace flood_thread {

// How far the two threads are raised above the rest of the host: the audit daemon's own default boost,
// for the same reason. Four steps of nice give a thread about two and a half times the processor of an
// ordinary one on a busy host, where an equal share can be less than either needs at 400,000 logged
// packets a second (about a third of a processor each).
constexpr int kPriorityBoost = 4;

// Names the calling thread (top -H, the packet-log benchmark) and raises its priority; a priority that
// cannot be raised (not root) is logged and the thread runs as it is.
void Enter(const char* name);

}  // namespace flood_thread
