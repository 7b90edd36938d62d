#pragma once

#include <sys/types.h>

#include <string>

// How far the alert reader has journaled the sensor's alert file: the file's inode and the
// byte offset after the last record taken. Kept in a small file so that an engine restart
// neither journals old alerts again nor skips new ones.
struct AlertPosition {
    ino_t inode = 0;
    off_t offset = 0;

    bool operator==(const AlertPosition& other) const { return inode == other.inode && offset == other.offset; }
    bool operator!=(const AlertPosition& other) const { return !(*this == other); }

    // "<inode> <offset>\n". A missing file gives the start of the alert file; an unreadable or
    // malformed one too, with a log line (reading twice beats losing alerts).
    static AlertPosition Load(const std::string& path);
    // Replaces the file whole; false (logged) on failure.
    bool Save(const std::string& path) const;
};
