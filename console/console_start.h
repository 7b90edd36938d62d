#pragma once

class InstanceLock;

// The small steps of the console's start-up, each logging what it found.
namespace console_start {

// Qt plug-ins come from the installation folder and Qt's own folder only: never from the current
// directory, where another user's files may wait, nor from the environment. Call it before the
// application object is made, which loads the platform plug-in.
void SetLibraryPaths();

// True only when another console holds the lock (a lock that cannot be taken for another reason is
// logged and ignored: the console starts anyway).
bool CheckForAnotherinstance(InstanceLock& lock);

}  // namespace console_start
