/*
 * Copies a restore text into a new file on a separate thread, writing piece by piece while the
 * text is produced. Finish and the destructor join the thread. error_ holds the thread's failure
 * and stays empty on success.
 */
#include "restore_file_writer.h"

#include "exclusive_file.h"
#include "private_folder.h"

// writer_ is declared after error_, so error_ exists before the thread that writes it starts.
restore_file_writer_t::restore_file_writer_t(std::string path, mode_t mode, const restore_text_t& text)
    : writer_([this, path = std::move(path), mode, &text] {
          // The folder is the path up to its last '/'; for example, "/a/b/c.rules" gives "/a/b".
          // On failure the thread ends with what Open left in error_.
          if (!private_folder::Open(path.substr(0, path.rfind('/')), error_).IsOpen()) return;
          exclusive_file_t file(path, mode);
          for (size_t index = 0; file.IsOpen(); ++index) {
              const std::optional<std::string_view> piece = text.Piece(index);
              // The end of the text ends the thread with error_ still empty.
              if (!piece) return;
              if (!file.Write(*piece)) break;
          }
          // Reached when the file could not be made or a write failed.
          error_ = file.Error();
      }) {}

restore_file_writer_t::~restore_file_writer_t() {
    if (writer_.joinable()) writer_.join();
}

bool restore_file_writer_t::Finish(std::string* error) {
    // Joining first makes the thread's error_ visible here before it is read.
    if (writer_.joinable()) writer_.join();
    if (error_.empty()) return true;
    *error = error_;
    return false;
}
