/*
 * Keeps a small secret file in a folder of the user's own: Write makes the folder when missing,
 * writes a randomly named temporary file beside the target and renames it over the target, and
 * Read opens the existing folder and file and reads them with a size limit. Both open the folder
 * first through OpenFolder, which checks its type, owner and mode on the opened descriptor. Every
 * later step (openat, renameat, unlinkat) goes through that descriptor, so it acts inside the
 * folder that was checked even if the path is later changed. CheckOwnAndNarrow is applied to the
 * file in Read as well.
 */
#include "credentials_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <cerrno>
#include <cstring>
#include <utility>

#include "console_log.h"
#include "fd.h"

namespace {

// Owner-only modes: the folder 0700, the file 0600.
constexpr mode_t kFolderMode = 0700;
constexpr mode_t kFileMode = 0600;
// Each try draws a fresh random name; only a name that already exists (EEXIST) leads to another
// try.
constexpr int kTemporaryNameTries = 16;

// Reads errno at the time of the call, so it must be evaluated right after the call that failed.
QString SystemError() {
    return QString::fromLocal8Bit(strerror(errno));
}

// Only our own plain folder or file is used; its mode is narrowed to `mode` when it was wider.
bool CheckOwnAndNarrow(int fd, bool folder, mode_t mode, const QString& path) {
    // fstat on the descriptor checks the object that was actually opened, not whatever is at the
    // path now.
    struct stat st {};
    if (fstat(fd, &st) != 0) {
        qCWarning(lcConsoleLogin).noquote() << "Error stat " + path + ": " + SystemError();
        return false;
    }
    if ((folder ? !S_ISDIR(st.st_mode) : !S_ISREG(st.st_mode)) || st.st_uid != geteuid()) {
        qCWarning(lcConsoleLogin).noquote()
            << "Not our own " + QString(folder ? "folder" : "file") + ": " + path;
        return false;
    }
    // The mask keeps the permission bits, setuid, setgid and sticky included. Any value other than
    // `mode`, wider or narrower, is set exactly: a folder at 0755 becomes 0700, and a file at 0400
    // becomes 0600.
    if ((st.st_mode & 07777) != mode && fchmod(fd, mode) != 0) {
        qCWarning(lcConsoleLogin).noquote() << "Error chmod " + path + ": " + SystemError();
        return false;
    }
    return true;
}

// The folder, opened without following a link at its place.
fd_t OpenFolder(const QString& folder, bool create) {
    const QByteArray path = QFile::encodeName(folder);
    if (create) {
        const QString parent = QFileInfo(folder).absolutePath();
        // The parents are made with default modes and the last folder with 0700. EEXIST is
        // accepted because the check after opening decides whether an existing folder can be used.
        if (!QDir().mkpath(parent) || (mkdir(path.constData(), kFolderMode) != 0 && errno != EEXIST)) {
            qCWarning(lcConsoleLogin).noquote() << "Error create directory " + folder + ": " + SystemError();
            return fd_t();
        }
    }
    // O_NOFOLLOW makes the open fail when the last component is a symbolic link, and O_DIRECTORY
    // makes it fail when that component is not a folder.
    fd_t fd(open(path.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!fd.IsOpen()) {
        // When reading, a missing folder means nothing has been written yet, so it is not logged.
        if (create || errno != ENOENT)
            qCWarning(lcConsoleLogin).noquote() << "Error open " + folder + ": " + SystemError();
        return fd_t();
    }
    if (!CheckOwnAndNarrow(fd.get(), true, kFolderMode, folder)) return fd_t();
    return fd;
}

// Loops over short writes and retries after EINTR. A write of zero bytes counts as failure so the
// loop cannot spin. fsync puts the content on disk before the rename makes it visible.
bool WriteAll(int fd, const QByteArray& content) {
    qint64 written = 0;
    while (written < content.size()) {
        const ssize_t n = write(fd, content.constData() + written, size_t(content.size() - written));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        written += n;
    }
    return fsync(fd) == 0;
}

}  // namespace

CredentialsFile::CredentialsFile(const QString& folder) : folder_(folder) {}

CredentialsFile CredentialsFile::InHome() {
    return CredentialsFile(QDir::homePath() + QStringLiteral("/.wdlnorvel"));
}

QString CredentialsFile::Path() const {
    return folder_ + '/' + QLatin1String(kFileName);
}

bool CredentialsFile::Write(const QByteArray& content) const {
    const fd_t folder = OpenFolder(folder_, true);
    if (!folder.IsOpen()) return false;
    qCDebug(lcConsoleLogin).noquote() << Path();

    // A new file beside the old one, renamed over it: a reader sees the old content or the new, and a
    // link planted at the file's place is replaced, not written through.
    QByteArray temporary;
    fd_t file;
    // The name is kFileName, a dot and a random 32-bit value in hex. The loop stops when the open
    // succeeds, when it fails for any reason other than EEXIST, or after kTemporaryNameTries
    // attempts.
    for (int i = 0; i < kTemporaryNameTries && !file.IsOpen(); ++i) {
        temporary =
            QByteArray(kFileName) + '.' + QByteArray::number(QRandomGenerator::global()->generate(), 16);
        file = fd_t(openat(folder.get(), temporary.constData(),
                           O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, kFileMode));
        if (!file.IsOpen() && errno != EEXIST) break;
    }
    if (!file.IsOpen()) {
        qCWarning(lcConsoleLogin).noquote() << "Error create file in " + folder_ + ": " + SystemError();
        return false;
    }
    // The process's umask may only have narrowed the mode; set it exactly.
    const bool written = fchmod(file.get(), kFileMode) == 0 && WriteAll(file.get(), content) && file.Close();
    // renameat within the one folder replaces the target in a single step. On any failure the
    // temporary file is removed, so no partial copy is left beside the target.
    if (!written || renameat(folder.get(), temporary.constData(), folder.get(), kFileName) != 0) {
        qCWarning(lcConsoleLogin).noquote() << "Error write " + Path() + ": " + SystemError();
        unlinkat(folder.get(), temporary.constData(), 0);
        return false;
    }
    return true;
}

std::optional<QByteArray> CredentialsFile::Read() const {
    const fd_t folder = OpenFolder(folder_, false);
    if (!folder.IsOpen()) return std::nullopt;
    qCDebug(lcConsoleLogin).noquote() << Path();

    // Non-blocking, so that a pipe planted at the file's place cannot hold the console.
    const fd_t file(openat(folder.get(), kFileName, O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK));
    if (!file.IsOpen()) {
        if (errno != ENOENT)
            qCWarning(lcConsoleLogin).noquote() << "Error open " + Path() + ": " + SystemError();
        return std::nullopt;
    }
    if (!CheckOwnAndNarrow(file.get(), false, kFileMode, Path())) return std::nullopt;

    QByteArray content;
    char buffer[4096];
    // Reads in 4096-byte blocks while the content is at most kMaxBytes. A file of exactly
    // kMaxBytes ends with a read of 0 and is returned. One byte more pushes the size past the
    // limit and ends the loop as too large. On a pipe with no data, the non-blocking read fails
    // with EAGAIN and nothing is returned.
    while (content.size() <= kMaxBytes) {
        const ssize_t n = read(file.get(), buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            qCWarning(lcConsoleLogin).noquote() << "Error read " + Path() + ": " + SystemError();
            return std::nullopt;
        }
        if (n == 0) return content;
        content.append(buffer, int(n));
    }
    qCWarning(lcConsoleLogin).noquote() << "File too large: " + Path();
    return std::nullopt;
}
