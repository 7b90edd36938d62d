#pragma once

#include <sys/types.h>
#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include "fs_identity.h"

// The file-system edge of the server's page handlers, workers and socket server. Every operation is
// virtual so that a handler or worker can be given a stand-in. The server runs as root and some of
// its files live in folders that other local users can write (/tmp), so nothing here follows a
// link at the last path component, files are created exclusively, and modes are set on the open
// descriptor. Each operation logs its reason once when it fails.
class fs_wrapper_t {
  public:
    enum class MissingDirectory { kCreate, kFail };

    virtual ~fs_wrapper_t() = default;

    // Creates the empty marker file `path` with `mode`, and its directory (one level, 0755) when
    // asked to. A regular file already there is the marker: true, untouched. A link or anything else
    // in its place is removed and replaced by a file of our own.
    virtual bool create_marker(const QString& path, mode_t mode, MissingDirectory missingDirectory);
    // Raises the empty marker `path` with `mode` as a new file each time, as replace_file puts a file in
    // place, so that readers who only look (the consoles of every user) tell each one from the last by its
    // identity. The directory must exist.
    virtual bool replace_marker(const QString& path, mode_t mode);

    virtual bool is_exists(const QString& path);

    // The whole content of a regular file of at most `maxBytes`; false for a link, a device, a FIFO,
    // a directory or a larger file, which are never read.
    virtual bool read_file(const QString& path, qint64 maxBytes, QByteArray& content);

    // read_file for a file that no user but root can have written: the file and every folder from "/" down
    // belong to root, neither group nor others may write them, and none is a link. Nothing is logged: false
    // with `refusal` saying why (also for what read_file refuses), for the caller to say as often as it must.
    virtual bool read_root_file(const QString& path, qint64 maxBytes, QByteArray& content, QString& refusal);
    // Whether a file at `path` could only be put or written there by root, as read_root_file will need it;
    // a part of the path that does not exist yet is one only root can make. Nothing logged.
    virtual bool is_root_place(const QString& path, QString& refusal);
    // What stands at `path` (a link itself, not what it names), as a text that changes with every write,
    // replacement, change of owner or of mode; empty when nothing is there.
    virtual QString stamp(const QString& path);

    // Replaces the content of a regular file (created with `mode` when missing); false for a link
    // or anything but a regular file.
    virtual bool write_to_file(const QString& path, const QByteArray& content, mode_t mode);

    // read_file and write_to_file on a path that a local user named, with that user's permissions
    // instead of root's (see OpenAsUser): no link anywhere on the path. A file created by
    // write_file_as belongs to the user, and its content is on disk when it answers true.
    virtual bool read_file_as(const fs_identity_t& who, const QString& path, qint64 maxBytes,
                              QByteArray& content);
    virtual bool write_file_as(const fs_identity_t& who, const QString& path, const QByteArray& content,
                               mode_t mode);

    // Writes `content` to a new file beside `path` and renames it over `path`, so readers see the
    // old or the new content and never a part. Only in a directory that nobody else can write
    // (private_folder).
    virtual bool replace_file(const QString& path, const QByteArray& content, mode_t mode);
};
