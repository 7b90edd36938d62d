/*
 * Each answer records where it ends; once the sent bytes pass that end, its bytes leave the held
 * total.
 */
#include "unread_answers.h"

void unread_answers_t::Written(qint64 bytes) {
    if (bytes <= 0) return;
    written_ += bytes;
    held_ += bytes;
    answers_.push_back({written_, bytes});
}

void unread_answers_t::Buffered(qint64 buffered) {
    const qint64 sent = written_ - buffered;
    while (!answers_.empty() && answers_.front().end <= sent) {
        held_ -= answers_.front().bytes;
        answers_.pop_front();
    }
}
