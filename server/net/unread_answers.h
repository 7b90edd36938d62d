#pragma once

#include <QtGlobal>
#include <deque>

// The answers written on one connection that its socket still buffers, in part or whole: the socket keeps
// each answer's bytes together until the last of them is sent, so these are what the connection holds of the
// server's memory. Pure: the connection says what it wrote and what its socket still buffers.
class unread_answers_t {
  public:
    // An answer of `bytes` bytes, its header included, was written after the others.
    void Written(qint64 bytes);
    // Of everything written, the last `buffered` bytes are still in the socket's buffer.
    void Buffered(qint64 buffered);
    // The bytes of the answers that are still buffered.
    qint64 Held() const { return held_; }

  private:
    struct answer_t {
        qint64 end = 0;  // where it ends, counted from the connection's first byte written
        qint64 bytes = 0;
    };

    std::deque<answer_t> answers_;
    qint64 written_ = 0;
    qint64 held_ = 0;
};
