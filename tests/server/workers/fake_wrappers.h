#pragma once

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include "fs_wrapper.h"
#include "process_wrapper.h"

// A file system of a few files in memory that records the markers asked for.
class fake_fs_t : public fs_wrapper_t {
  public:
    QMap<QString, QByteArray> files;
    QStringList unreadable;           // exist, but cannot be read
    QMap<QString, QString> refusals;  // exist, but might have been written by another user: why
    QStringList markers;
    QStringList replacedMarkers;
    bool markersFail = false;

    bool is_exists(const QString& path) override { return files.contains(path) || unreadable.contains(path); }
    bool read_file(const QString& path, qint64 maxBytes, QByteArray& content) override {
        reads << path;
        readCaps << maxBytes;
        if (!files.contains(path) || files[path].size() > maxBytes) return false;
        content = files[path];
        return true;
    }
    bool read_root_file(const QString& path, qint64 maxBytes, QByteArray& content,
                        QString& refusal) override {
        if (refusals.contains(path)) {
            refusal = refusals[path];
            return false;
        }
        if (read_file(path, maxBytes, content)) return true;
        refusal = "Cannot open " + path;
        return false;
    }
    QString stamp(const QString& path) override {
        if (!is_exists(path)) return QString();
        return QString::fromLatin1(files.value(path).toHex()) + '|' + refusals.value(path);
    }
    bool create_marker(const QString& path, mode_t mode, MissingDirectory missingDirectory) override {
        markers << path;
        modes << mode;
        directories << missingDirectory;
        return !markersFail;
    }
    bool replace_marker(const QString& path, mode_t mode) override {
        replacedMarkers << path;
        modes << mode;
        return !markersFail;
    }

    QStringList reads;
    QList<qint64> readCaps;
    QList<mode_t> modes;
    QList<MissingDirectory> directories;
};

// A command that answers what the test says, and records what it was asked to run.
class fake_process_t : public process_wrapper_t {
  public:
    QString output;
    bool ends = true;
    QList<QByteArray> commands;

    bool try_execute(const QByteArray& command, QString& text) override {
        commands << command;
        text = output;
        return ends;
    }
};
