#pragma once

#include <QLibraryInfo>
#include <QString>
#include <optional>

class InstanceLock;
class QCoreApplication;

// The small steps of the console's start-up, each logging what it found.
namespace console_start {

// Qt plug-ins come from the installation folder and Qt's own folder only: never from the current
// directory, where another user's files may wait, nor from the environment. Call it before the
// application object is made, which loads the platform plug-in.
void SetLibraryPaths();

// The text of the message box that ends the start, or nullopt when the console may run. One console runs
// per computer, whoever runs it: a console takes the lock file that the server keeps ready in root's /run
// (`kept`), and its own in /tmp (`own`), which the consoles of every user read, so that a console that
// started before any server had made the first is seen too. Either held by another console ends the start.
// Nothing else does: a thing that a user planted in /tmp, or a server that has not run since the boot,
// leaves the console running, with the reason logged.
std::optional<QString> CheckForAnotherinstance(InstanceLock& kept, InstanceLock& own);

// Qt Quick draws with OpenGL, and aborts the console where no OpenGL context can be made (the offscreen
// platform, an X server without GLX, some remote sessions): there the screens are drawn by Qt Quick's
// software renderer instead, which the log says once. Call it after the application object is made and
// before the first screen loads.
void ChooseSceneGraphBackend();

// Qt's own texts (the buttons of message boxes, the file dialogs) in Russian, as the screens are, whatever
// the desktop's language: Qt's translations from `folder`, held by the application. False, logged once,
// when they cannot be read; Qt's texts then stay English.
bool LoadQtTranslations(QCoreApplication& application,
                        const QString& folder = QLibraryInfo::location(QLibraryInfo::TranslationsPath));

}  // namespace console_start
