#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

// A restore text that is read while it is written, so that the restore tools parse a rule set while
// the compiler still makes it. One writer appends to the open piece and hands it over at line ends;
// any number of readers take each piece once it is handed over, waiting for the next until the text
// is closed. A piece never changes once handed over, and a closed text never changes again. The last
// line of a closed text lies whole in its last piece.
class restore_text_t {
  public:
    // About this much is handed over at a time: enough that the readers seldom wake, little enough
    // that the tools start on a text almost as soon as its first rules are made.
    static constexpr size_t kPieceBytes = size_t{256} << 10;

    restore_text_t() = default;
    // A text closed from the start.
    explicit restore_text_t(std::string whole);
    restore_text_t(const restore_text_t&) = delete;
    restore_text_t& operator=(const restore_text_t&) = delete;

    // The writer appends here, whole lines or not, and calls Offer() now and then.
    std::string& Open() { return open_; }
    // Hands the lines written so far over once they make a piece.
    void Offer();
    // Hands everything over; the readers then reach the end. Must be called once the writer is done or
    // gives up, or the readers wait for ever.
    void Close();

    // Piece `index`, once handed over; nullopt past the last piece of a closed text.
    std::optional<std::string_view> Piece(size_t index) const;
    // The whole text; it must be closed.
    std::string Whole() const;
    size_t Size() const;

  private:
    // Hands over the open piece up to its last line end (all of it when `all`).
    void HandOver(bool all);

    std::string open_;
    mutable std::mutex mutex_;
    mutable std::condition_variable handedOver_;
    std::deque<std::string> pieces_;
    size_t size_ = 0;
    bool closed_ = false;
};
