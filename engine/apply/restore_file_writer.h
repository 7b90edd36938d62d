#pragma once

#include <sys/types.h>

#include <string>
#include <thread>

#include "restore_text.h"

// Writes a restore text into a fresh file (exclusive_file_t) on a thread of its own, piece by piece
// as the text is made, so that the file costs the rule application no time of its own.
class restore_file_writer_t {
  public:
    // `text` must outlive the writer, and be closed before it is finished.
    restore_file_writer_t(std::string path, mode_t mode, const restore_text_t& text);
    ~restore_file_writer_t();
    restore_file_writer_t(const restore_file_writer_t&) = delete;
    restore_file_writer_t& operator=(const restore_file_writer_t&) = delete;

    // Waits until the whole text is written. False with *error set when the file could not be made or
    // written.
    bool Finish(std::string* error);

  private:
    std::string error_;
    std::thread writer_;
};
