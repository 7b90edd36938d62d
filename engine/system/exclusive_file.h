#pragma once

#include <sys/types.h>

#include <string>
#include <string_view>
#include <vector>

// A file that root writes under a fixed name in a folder others may write to (/tmp) or that a
// reader must only ever see whole. Whatever is at the name (a planted file, a link) is removed,
// and the file is created exclusively, without following links, with its mode set on the
// descriptor; the name is never opened again, so what the caller reads back through Fd() is
// exactly what it wrote.
class exclusive_file_t {
  public:
    exclusive_file_t(std::string path, mode_t mode);
    ~exclusive_file_t();
    exclusive_file_t(const exclusive_file_t&) = delete;
    exclusive_file_t& operator=(const exclusive_file_t&) = delete;

    bool IsOpen() const { return fd_ >= 0; }
    // Open read-write, so that after Rewind() it can be handed to a child as its input.
    int Fd() const { return fd_; }
    const std::string& Error() const { return error_; }

    // Writes all of `text`; false (Error() set) on failure.
    bool Write(std::string_view text);
    bool Rewind();

    // Writes `text` into a fresh "<path>.tmp" and renames it over `path`, so that readers see
    // either the old or the new whole file. False with *error set on failure.
    static bool Replace(const std::string& path, std::string_view text, mode_t mode, std::string* error) {
        return Replace(path, std::vector<std::string_view>{text}, mode, error);
    }
    // The same with the file's text given in pieces, one after the other.
    static bool Replace(const std::string& path, const std::vector<std::string_view>& pieces, mode_t mode,
                        std::string* error);

  private:
    std::string path_;
    std::string error_;
    int fd_ = -1;
};
