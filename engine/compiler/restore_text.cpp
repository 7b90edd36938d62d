/*
 * The writer's open_ string is used without the lock, since only the writer touches it. Finished
 * lines are moved into pieces_ under the mutex, which wakes the readers blocked in Piece.
 */
#include "restore_text.h"

// The whole text becomes one piece, or no piece when it is empty.
restore_text_t::restore_text_t(std::string whole) : open_(std::move(whole)) {
    Close();
}

void restore_text_t::Offer() {
    // Below kPieceBytes nothing moves. Above it, a trailing partial line stays open.
    if (open_.size() >= kPieceBytes) HandOver(false);
}

void restore_text_t::Close() {
    HandOver(true);
    std::lock_guard<std::mutex> lock(mutex_);
    closed_ = true;
    handedOver_.notify_all();
}

void restore_text_t::HandOver(bool all) {
    size_t end = open_.size();
    if (!all) {
        const size_t lastLineEnd = open_.rfind('\n');
        end = lastLineEnd == std::string::npos ? 0 : lastLineEnd + 1;
    }
    // With no line end yet, or nothing written, no piece is made, so no piece is ever empty.
    if (end == 0) return;
    std::string piece;
    if (end == open_.size()) {
        // Swapping avoids a copy when the whole open text is handed over.
        piece.swap(open_);
        // The next piece grows to about the same size.
        open_.reserve(piece.size());
    } else {
        piece = open_.substr(0, end);
        open_.erase(0, end);
    }
    std::lock_guard<std::mutex> lock(mutex_);
    size_ += piece.size();
    pieces_.push_back(std::move(piece));
    handedOver_.notify_all();
}

std::optional<std::string_view> restore_text_t::Piece(size_t index) const {
    std::unique_lock<std::mutex> lock(mutex_);
    // Returns once the piece exists or the text is closed.
    handedOver_.wait(lock, [&] { return index < pieces_.size() || closed_; });
    if (index >= pieces_.size()) return std::nullopt;
    // The deque keeps its elements in place as it grows, and a handed-over piece is never written.
    return std::string_view(pieces_[index]);
}

std::string restore_text_t::Whole() const {
    std::lock_guard<std::mutex> lock(mutex_);
    std::string whole;
    whole.reserve(size_);
    for (const std::string& piece : pieces_) whole += piece;
    return whole;
}

// Counts only the bytes handed over, not those still open.
size_t restore_text_t::Size() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return size_;
}
