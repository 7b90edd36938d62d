#pragma once

#include <sys/types.h>

#include <string>
#include <thread>

#include "restore_text.h"

// Writes a copy of a restore text, for a look at what was loaded or refused, into a fresh file
// (exclusive_file_t) in a folder that only root may write to (private_folder, made when missing). It works on
// a thread of its own, piece by piece as the text is made, so that the copy costs the rule application no
// time of its own.
class restore_file_writer_t {
  public:
    // `path` is absolute, its folder the last part but one. `text` must outlive the writer, and be closed
    // before it is finished.
    restore_file_writer_t(std::string path, mode_t mode, const restore_text_t& text);
    ~restore_file_writer_t();
    restore_file_writer_t(const restore_file_writer_t&) = delete;
    restore_file_writer_t& operator=(const restore_file_writer_t&) = delete;

    // Waits until the whole text is written. False with *error set when the folder was not one of root's
    // own, or the file could not be made or written.
    bool Finish(std::string* error);

  private:
    std::string error_;
    std::thread writer_;
};
