/*
 * Implements fs_wrapper_t on raw POSIX calls so that each step can refuse links, FIFOs and
 * devices. Opens use O_NOFOLLOW and O_CLOEXEC, plus O_NONBLOCK where the name might be anything,
 * and every descriptor is held in fd_t. Reads go through ReadRegularFile, which checks the open
 * descriptor with fstat and enforces a byte cap; in-place writes go through ReplaceRegularFile,
 * and whole-file swaps through WriteAsideAndRename. The _as operations get their descriptor from
 * OpenAsUser and the root-only read from path_trust. Failures are logged here, except by
 * read_root_file and is_root_place, which hand back a refusal.
 */
#include "fs_wrapper.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFileInfo>
#include <cerrno>
#include <cstring>
#include <string>

#include "fd.h"
#include "open_as_user.h"
#include "path_trust.h"
#include "server_log.h"

namespace {

// How many times create_marker removes something that is not a regular file at the marker's name
// and tries again; a name that is filled again after each of three removals ends in false.
constexpr int kReplaceAttempts = 3;
// The only user whose files the server takes as the system's own.
constexpr uid_t kRoot = 0;

// Reads errno when it is called, so it must run before any other call that may change errno; each
// log line below builds it before the unlink or the closing of an fd_t that follows.
QString Reason() {
    return QString::fromLocal8Bit(std::strerror(errno));
}

// Loops because write may store fewer bytes than asked: 100000 bytes taken as 65536 and then 34464
// advance data and left twice. An interrupted call is retried; any other error returns false with
// errno left for Reason.
bool WriteAll(int fd, const QByteArray& content) {
    const char* data = content.constData();
    qint64 left = content.size();
    while (left > 0) {
        const ssize_t written = write(fd, data, size_t(left));
        if (written < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        data += written;
        left -= written;
    }
    return true;
}

// The whole content of the open `fd`, when it is a regular file of at most `maxBytes`; otherwise false with
// `reason` saying why, for the caller to log.
bool ReadRegularFile(int fd, const QString& path, qint64 maxBytes, QByteArray& content, QString& reason) {
    // Checked on the descriptor, not on the name, so the file that passes the check is the one
    // that is read.
    struct stat st {};
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        reason = "Not a regular file: " + path;
        return false;
    }
    if (st.st_size > maxBytes) {
        reason = "File too large: " + path + " (" + QString::number(st.st_size) + " bytes)";
        return false;
    }
    QByteArray data;
    // st_size is only a hint for the buffer; the loop reads until end of file whatever the size
    // was.
    data.reserve(int(st.st_size));
    char chunk[65536];
    // The file may grow while we read: never take more than the cap.
    for (;;) {
        const ssize_t got = read(fd, chunk, sizeof chunk);
        if (got < 0) {
            if (errno == EINTR) continue;
            reason = "Cannot read " + path + ": " + Reason();
            return false;
        }
        if (got == 0) break;
        // A file of 90 bytes at fstat that has grown to 150 by the read, with maxBytes 100, gives
        // got 150 and 0 + 150 > 100, so it fails rather than returning a cut file.
        if (data.size() + got > maxBytes) {
            reason = "File too large: " + path;
            return false;
        }
        data.append(chunk, int(got));
    }
    // content is set only on success, so a caller's buffer keeps its old value on every false.
    content = data;
    return true;
}

// ReadRegularFile with its reason logged.
bool ReadAndLog(int fd, const QString& path, qint64 maxBytes, QByteArray& content) {
    QString reason;
    if (ReadRegularFile(fd, path, maxBytes, content, reason)) return true;
    qCWarning(lcServerWrappers).noquote() << reason;
    return false;
}

// Replaces the content of the open `fd`, when it is a regular file; `durable` waits until it is on disk,
// so that a failure to store it is reported too.
bool ReplaceRegularFile(int fd, const QString& path, const QByteArray& content, bool durable) {
    // Writing starts only once the descriptor is known to be a regular file, so a FIFO, device or
    // directory opened by name is never truncated or written.
    struct stat st {};
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        qCWarning(lcServerWrappers).noquote() << "Not a regular file: " + path;
        return false;
    }
    // Truncation comes first, so readers may see the file empty or partly written, and a failure
    // after it leaves it that way; replace_file is the path that shows only old or new content.
    if (ftruncate(fd, 0) != 0 || !WriteAll(fd, content) || (durable && fsync(fd) != 0)) {
        qCWarning(lcServerWrappers).noquote() << "Cannot write " + path + ": " + Reason();
        return false;
    }
    return true;
}

// Writes `content` to a new file beside `path` and renames it over `path`, as replace_file says.
bool WriteAsideAndRename(const QString& path, const QByteArray& content, mode_t mode) {
    const QByteArray target = QFile::encodeName(path);
    const QByteArray temporary = target + ".new";
    // A .new left behind by an earlier failed call would make the O_EXCL open fail, so it is
    // removed first.
    unlink(temporary.constData());
    {
        // Created as 0600 and given `mode` only after the content is written; fchmod ignores the
        // umask, so the final mode is exactly `mode`.
        const fd_t file(
            open(temporary.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
        if (file.get() < 0 || !WriteAll(file.get(), content) || fchmod(file.get(), mode) != 0) {
            qCWarning(lcServerWrappers).noquote() << "File not created: " + path + ": " + Reason();
            unlink(temporary.constData());
            return false;
        }
    }
    // rename replaces the target in one step, so a reader of path gets the old file or the new
    // one; the temporary is removed on failure so the next call can create it again.
    if (rename(temporary.constData(), target.constData()) != 0) {
        qCWarning(lcServerWrappers).noquote() << "File not created: " + path + ": " + Reason();
        unlink(temporary.constData());
        return false;
    }
    return true;
}

}  // namespace

// Working through openat on the directory descriptor keeps every later step in that same directory
// even if its name is swapped meanwhile; O_NOFOLLOW refuses a link as the directory's last
// component.
bool fs_wrapper_t::create_marker(const QString& path, mode_t mode, MissingDirectory missingDirectory) {
    const QFileInfo info(path);
    const std::string directory = QFile::encodeName(info.path()).toStdString();
    const std::string name = QFile::encodeName(info.fileName()).toStdString();
    const int openFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
    int dirFd = open(directory.c_str(), openFlags);
    if (dirFd < 0 && errno == ENOENT && missingDirectory == MissingDirectory::kCreate) {
        // EEXIST is accepted because another process may make the directory between the failed
        // open and mkdir. Only one level is made: with a missing parent, mkdir fails with ENOENT.
        if (mkdir(directory.c_str(), 0755) != 0 && errno != EEXIST) {
            qCWarning(lcServerWrappers).noquote()
                << "Directory not created: " + info.path() + ": " + Reason();
            return false;
        }
        dirFd = open(directory.c_str(), openFlags);
    }
    if (dirFd < 0) {
        qCWarning(lcServerWrappers).noquote() << "Cannot open directory " + info.path() + ": " + Reason();
        return false;
    }
    const fd_t dir(dirFd);
    for (int attempt = 0; attempt < kReplaceAttempts; ++attempt) {
        // O_EXCL with O_NOFOLLOW fails with EEXIST for anything already at the name, a dangling
        // link included, so the marker is only ever created, never opened through a link.
        const int fd =
            openat(dir.get(), name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd >= 0) {
            const fd_t file(fd);
            if (fchmod(file.get(), mode) != 0) {
                qCWarning(lcServerWrappers).noquote() << "Cannot set the mode of " + path + ": " + Reason();
                return false;
            }
            return true;
        }
        if (errno != EEXIST) {
            qCWarning(lcServerWrappers).noquote() << "File not created: " + path + ": " + Reason();
            return false;
        }
        struct stat st {};
        // An existing regular file counts as the marker and keeps its own mode and content.
        if (fstatat(dir.get(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode))
            return true;
        qCWarning(lcServerWrappers).noquote() << "Replacing what stands in place of the marker " + path;
        // ENOENT means something else removed it first, which serves as well. Without AT_REMOVEDIR
        // a directory in place is not removed, and the call ends in false.
        if (unlinkat(dir.get(), name.c_str(), 0) != 0 && errno != ENOENT) {
            qCWarning(lcServerWrappers).noquote() << "File not created: " + path + ": " + Reason();
            return false;
        }
    }
    qCWarning(lcServerWrappers).noquote() << "File not created: " + path + ": it keeps being replaced";
    return false;
}

bool fs_wrapper_t::replace_marker(const QString& path, mode_t mode) {
    // Empty content through the temporary-and-rename path, so each call puts a new inode in place
    // and stamp on the path changes each time.
    return WriteAsideAndRename(path, QByteArray(), mode);
}

bool fs_wrapper_t::is_exists(const QString& path) {
    return QFileInfo::exists(path);
}

bool fs_wrapper_t::read_file(const QString& path, qint64 maxBytes, QByteArray& content) {
    // Non-blocking, so that opening a FIFO cannot hang the server before fstat refuses it.
    const fd_t file(
        open(QFile::encodeName(path).constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (file.get() < 0) {
        qCWarning(lcServerWrappers).noquote() << "Cannot open " + path + ": " + Reason();
        return false;
    }
    return ReadAndLog(file.get(), path, maxBytes, content);
}

bool fs_wrapper_t::read_root_file(const QString& path, qint64 maxBytes, QByteArray& content,
                                  QString& refusal) {
    // Nothing is logged: refusal is filled by path_trust when the open is refused, and by
    // ReadRegularFile when the file is not regular or is too large.
    const fd_t file = path_trust::OpenWrittenOnlyBy(path, kRoot, refusal);
    return file.IsOpen() && ReadRegularFile(file.get(), path, maxBytes, content, refusal);
}

bool fs_wrapper_t::is_root_place(const QString& path, QString& refusal) {
    return path_trust::OnlyOwnerCanPlace(path, kRoot, refusal);
}

// Device:inode, owner:mode in octal, size, and change time as seconds.nanoseconds; a regular file
// on device 2049, inode 131, owner 0, mode 0100644, 12 bytes, changed at 100 s and 5 ns gives
// "2049:131 0:100644 12 100.5". lstat describes a link itself, and a failed lstat gives empty
// text.
QString fs_wrapper_t::stamp(const QString& path) {
    struct stat st {};
    if (lstat(QFile::encodeName(path).constData(), &st) != 0) return QString();
    // The change time alone may miss a change made within the same clock tick.
    return QStringLiteral("%1:%2 %3:%4 %5 %6.%7")
        .arg(st.st_dev)
        .arg(st.st_ino)
        .arg(st.st_uid)
        .arg(st.st_mode, 0, 8)
        .arg(st.st_size)
        .arg(st.st_ctim.tv_sec)
        .arg(st.st_ctim.tv_nsec);
}

bool fs_wrapper_t::read_file_as(const fs_identity_t& who, const QString& path, qint64 maxBytes,
                                QByteArray& content) {
    QString reason;
    // OpenAsUser checks permissions as `who` and refuses links anywhere on the path; the read then
    // keeps the same regular-file and size rules as read_file.
    const fd_t file(OpenAsUser(who, path, O_RDONLY, 0, reason));
    if (file.get() < 0) {
        qCWarning(lcServerWrappers).noquote()
            << "Cannot open " + path + " as user " + QString::number(who.uid) + ": " + reason;
        return false;
    }
    return ReadAndLog(file.get(), path, maxBytes, content);
}

bool fs_wrapper_t::write_to_file(const QString& path, const QByteArray& content, mode_t mode) {
    // Without O_EXCL an existing regular file is reused and keeps its mode; `mode`, less the
    // umask, applies only when the file is created. O_NONBLOCK makes opening a FIFO with no reader
    // fail instead of wait.
    const fd_t file(open(QFile::encodeName(path).constData(),
                         O_WRONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, mode));
    if (file.get() < 0) {
        qCWarning(lcServerWrappers).noquote() << "Cannot open " + path + ": " + Reason();
        return false;
    }
    return ReplaceRegularFile(file.get(), path, content, false);
}

bool fs_wrapper_t::write_file_as(const fs_identity_t& who, const QString& path, const QByteArray& content,
                                 mode_t mode) {
    QString reason;
    // durable is set, so true comes only after fsync has succeeded as well.
    const fd_t file(OpenAsUser(who, path, O_WRONLY | O_CREAT, mode, reason));
    if (file.get() < 0) {
        qCWarning(lcServerWrappers).noquote()
            << "Cannot open " + path + " as user " + QString::number(who.uid) + ": " + reason;
        return false;
    }
    return ReplaceRegularFile(file.get(), path, content, true);
}

bool fs_wrapper_t::replace_file(const QString& path, const QByteArray& content, mode_t mode) {
    // The temporary name is fixed as path plus ".new", so only one call per path may run at a
    // time, in a directory no one else can write.
    return WriteAsideAndRename(path, content, mode);
}
