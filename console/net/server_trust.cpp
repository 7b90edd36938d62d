/*
 * Verifies that the socket-path file and its folder can only have been written by the expected
 * owner, working on open descriptors rather than on paths. It then reads the socket name from that
 * file. It also asks the kernel which user runs the peer of a connected local socket.
 */
#include "server_trust.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QByteArray>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstring>

#include "fd.h"
#include "path_trust.h"

namespace server_trust {

namespace {

// The server writes one path; anything longer is not its file.
constexpr ssize_t kMaxPathFileSize = 4096;

QString SystemError() {
    return QString::fromLocal8Bit(std::strerror(errno));
}

}  // namespace

fd_t OpenOwnersFolder(const QString& path, uid_t ownerUid, QString& error) {
    // O_NOFOLLOW makes a link as the last component fail with ELOOP and O_DIRECTORY makes a
    // non-folder fail with ENOTDIR, which is why those two errno values get their own message.
    fd_t folder(open(QFile::encodeName(path).constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!folder.IsOpen()) {
        error = errno == ELOOP || errno == ENOTDIR ? path + " is a link or not a folder"
                                                   : path + ": " + SystemError();
        return fd_t();
    }
    if (!path_trust::OnlyOwnerWrites(folder.get(), ownerUid, path, error)) return fd_t();
    return folder;
}

bool ReadSocketName(const QString& pathFile, uid_t ownerUid, QString& name, QString& error) {
    const QFileInfo info(pathFile);
    // The folder is opened first and the file inside it, so that neither can be swapped between the
    // check and the read.
    const fd_t folder = OpenOwnersFolder(info.path(), ownerUid, error);
    if (!folder.IsOpen()) return false;
    const fd_t file(openat(folder.get(), QFile::encodeName(info.fileName()).constData(),
                           O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (file.get() < 0) {
        error = "File not created: " + pathFile + ": " + SystemError();
        return false;
    }
    if (!path_trust::OnlyOwnerWrites(file.get(), ownerUid, pathFile, error)) return false;
    struct stat st {};
    if (fstat(file.get(), &st) != 0 || !S_ISREG(st.st_mode)) {
        error = pathFile + " is not a regular file";
        return false;
    }

    // One byte beyond the limit is read, so a file of exactly kMaxPathFileSize bytes leaves size
    // at the limit and passes, while any longer file reaches kMaxPathFileSize + 1 and is refused
    // below.
    QByteArray content(kMaxPathFileSize + 1, '\0');
    ssize_t size = 0;
    while (size < content.size()) {
        const ssize_t got = read(file.get(), content.data() + size, size_t(content.size() - size));
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) {
            error = pathFile + ": " + SystemError();
            return false;
        }
        if (got == 0) break;
        size += got;
    }
    if (size > kMaxPathFileSize) {
        error = pathFile + " is too long";
        return false;
    }
    content.truncate(int(size));
    // The first line, as the server writes it: the path without a line end.
    const int lineEnd = content.indexOf('\n');
    // Bytes after the first newline are dropped; an empty file gives an empty name, which
    // ConnectToServer refuses.
    name = QString::fromUtf8(lineEnd < 0 ? content : content.left(lineEnd));
    return true;
}

std::optional<uid_t> PeerUid(qintptr descriptor) {
    ucred credentials{};
    socklen_t size = sizeof credentials;
    // A negative descriptor, or any getsockopt failure, gives no uid, and the caller treats an
    // unknown peer like a wrong one.
    if (descriptor < 0 || getsockopt(int(descriptor), SOL_SOCKET, SO_PEERCRED, &credentials, &size) != 0) {
        return std::nullopt;
    }
    return credentials.uid;
}

}  // namespace server_trust
