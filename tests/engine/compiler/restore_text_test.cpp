/*
 * Checks restore_text_t, a text written through Open() and Offer(), finished with Close(), and
 * read back piece by piece through Piece(index) until it gives nullopt. The tests fix where pieces
 * are cut. They check that a reader thread started before any writing receives exactly what was
 * written. They also check that a text built from a whole string is closed, with its pieces ready.
 */
#include "restore_text.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace {

// The pieces of a closed text, in order.
std::vector<std::string> Pieces(const restore_text_t& text) {
    std::vector<std::string> pieces;
    // Piece gives nullopt past the last piece, and that ends the loop.
    for (size_t index = 0; const std::optional<std::string_view> piece = text.Piece(index); ++index) {
        pieces.emplace_back(*piece);
    }
    return pieces;
}

// Builds a line of exactly length bytes, counting its newline, so length must be at least 1.
std::string Line(size_t length) {
    return std::string(length - 1, 'x') + "\n";
}

TEST(RestoreText, PiecesAreHandedOverAtLineEndsOnceTheyAreLargeEnough) {
    constexpr size_t kPiece = restore_text_t::kPieceBytes;
    struct Case {
        std::string name;
        std::vector<std::string> appends;  // each followed by Offer()
        std::vector<size_t> pieceSizes;
    };
    // A piece is cut at the last line end once at least kPieceBytes are pending; the rest waits.
    // In the cut-line case the first offer holds kPiece - 10 + 16 bytes, so the piece ends at the
    // newline after kPiece - 10 bytes. That leaves 16 + 8 = 24 bytes for the close.
    const std::vector<Case> cases = {
        {"nothing", {}, {}},
        {"less than a piece", {"*filter\n", "COMMIT\n"}, {15}},
        {"a piece's worth, then the rest at the close", {Line(kPiece), "COMMIT\n"}, {kPiece, 7}},
        // What follows the last line end waits for its line to end.
        {"a line cut by the offer",
         {Line(kPiece - 10) + "-A INPUT -j DROP", "\nCOMMIT\n"},
         {kPiece - 10, 24}},
        {"a piece without any line end", {std::string(kPiece + 1, 'x')}, {kPiece + 1}},
        {"the last line is handed over with the close", {Line(kPiece) + "COMMIT"}, {kPiece, 6}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        restore_text_t text;
        std::string whole;
        for (const std::string& append : c.appends) {
            text.Open() += append;
            text.Offer();
            whole += append;
        }
        text.Close();
        std::vector<size_t> sizes;
        for (const std::string& piece : Pieces(text)) sizes.push_back(piece.size());
        EXPECT_EQ(sizes, c.pieceSizes);
        EXPECT_EQ(text.Whole(), whole);
        EXPECT_EQ(text.Size(), whole.size());
    }
}

TEST(RestoreText, AReaderFollowsTheWriterToTheClose) {
    restore_text_t text;
    std::string read;
    // The reader starts before anything is written, so Piece has to wait for the writer rather
    // than end early, or read would come out short.
    std::thread reader([&] {
        for (size_t index = 0; const std::optional<std::string_view> piece = text.Piece(index); ++index) {
            read += *piece;
        }
    });
    std::string written;
    for (int line = 0; line < 100000; ++line) {
        const std::string next = "-A INPUT -p tcp --dport " + std::to_string(line) + " -j DROP\n";
        text.Open() += next;
        text.Offer();
        written += next;
    }
    text.Close();
    reader.join();
    EXPECT_EQ(read, written);
    // Over 100000 lines the text passes kPieceBytes often enough to need several pieces.
    EXPECT_GT(Pieces(text).size(), 1u);
}

TEST(RestoreText, AWholeTextIsClosedFromTheStart) {
    const restore_text_t text("*filter\nCOMMIT\n");
    EXPECT_EQ(Pieces(text), std::vector<std::string>{"*filter\nCOMMIT\n"});
    EXPECT_EQ(text.Size(), 15u);
    // An empty whole text has no pieces at all, not one empty piece.
    EXPECT_EQ(Pieces(restore_text_t("")), std::vector<std::string>{});
}

}  // namespace
