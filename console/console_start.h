#pragma once

#include <sys/types.h>

#include <QLibraryInfo>
#include <QString>
#include <optional>
#include <string>
#include <vector>

#include "instance_lock.h"

class QCoreApplication;
class QStringList;

// The small steps of the console's start-up, each logging what it found.
namespace console_start {

// Qt plug-ins come from the installation folder and Qt's own folder only: never from the current
// directory, where another user's files may wait, nor from the environment. Call it before the
// application object is made, which loads the platform plug-in.
void SetLibraryPaths();

// The lock files of the consoles of user `uid`, the best place first, each where no other user can open it
// or put anything in its place: the user's runtime folder (root's is /run; another user's is /run/user/UID,
// which logind makes while they have a session, XDG_RUNTIME_DIR's folder there), the home folder `home`
// (none when empty), and /tmp for a user who has neither, where another user may take the name first.
// Found from the uid and the password database, never from the environment, so that the consoles of one
// user, however they were started (sudo, su, a desktop session), look in the same places.
std::vector<std::string> LockPaths(uid_t uid, const std::string& home);

// The locks at LockPaths of the user who runs the console, with the home folder of the password database.
std::vector<InstanceLock> UserLocks();

// The text of the message box that ends the start, or nullopt when the console may run. One console runs
// per user: the first of `locks` that can be opened decides, and refuses while another process of the
// user holds it. One that cannot be (its folder missing, its name in /tmp taken by another user) is passed
// over, logged; when none can, the console runs without the single-instance lock, which the log says. No
// process of another user can refuse a console.
std::optional<QString> CheckForAnotherinstance(std::vector<InstanceLock>& locks);

// The scene-graph backend asked for where Qt Quick looks for one, in its order: the command line's first
// "--device=NAME", else the environment's QMLSCENE_DEVICE, else its QT_QUICK_BACKEND; empty when none is.
QString AskedSceneGraphBackend(const QStringList& arguments, const QString& qmlsceneDevice,
                               const QString& quickBackend);

// Qt Quick draws with OpenGL, and aborts the console where no OpenGL context can be made (the offscreen
// platform, an X server without GLX, some remote sessions): there the screens are drawn by Qt Quick's
// software renderer instead, which the log says once. Where that renderer is asked for already, no
// context is tried: making one loads the OpenGL driver, and Mesa's software rasteriser alone would double
// the console's memory for nothing. Call it after the application object is made and before the first
// screen loads.
void ChooseSceneGraphBackend();

// Qt's own texts (the buttons of message boxes, the file dialogs) in Russian, as the screens are, whatever
// the desktop's language: Qt's translations from `folder`, held by the application. False, logged once,
// when they cannot be read; Qt's texts then stay English.
bool LoadQtTranslations(QCoreApplication& application,
                        const QString& folder = QLibraryInfo::location(QLibraryInfo::TranslationsPath));

}  // namespace console_start
