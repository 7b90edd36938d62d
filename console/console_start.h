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

// The text of the message box that ends the start, or nullopt when the lock is ours. Another console
// holding the lock ends it, and so does a lock file that cannot be taken for another reason: without
// the lock there is no telling whether another console runs.
std::optional<QString> CheckForAnotherinstance(InstanceLock& lock);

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
