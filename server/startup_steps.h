#pragma once

#include <QStringList>
#include <optional>

class InstanceLock;

// The small steps of the server's start-up, each logging what it found.
namespace startup {

// Installs the SIGTERM handler: it writes one line with write(2), removes the files named by
// RemoveAtSigterm and ends the process with _exit, the only things a handler may do at any point the
// signal can arrive. False when it cannot be set.
bool InstallSigtermHandler();

// The files that the SIGTERM handler removes from now on: the socket and its path file, so that a
// console never finds a path naming a socket that nobody serves. Called once; paths longer than
// PATH_MAX are left alone (logged).
void RemoveAtSigterm(const QStringList& paths);

// The status to end with when the server must not run, or nullopt when the lock is ours: 0 when
// another server holds it, 1 when the lock file cannot be taken for another reason (then there is no
// telling whether another server runs).
std::optional<int> CheckForAnotherinstance(InstanceLock& lock);

// The first UTF-8 locale of ru_RU, en_US and C. Call it after the application object is made: its
// constructor sets the locale from the environment.
void SetLocale();

// Qt plug-ins (the SQL driver) come from the installation folder and Qt's own folder only, never
// from the current directory or the environment.
void SetPluginPaths();

}  // namespace startup
