#pragma once

#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <string_view>
#include <vector>

namespace ovalis::data {

/// The value of a data-file line: what follows its two-letter tag and one blank or tab. A value
/// that runs into its tag is taken from right after the tag, so no first digit or sign is lost.
std::string_view lineValue(std::string_view line);

/// A line of a piece other than the point lines read ahead: where its bytes are in the piece
/// (without its line end), its index among the piece's lines, and how many point lines come
/// before it in the piece.
struct PieceLine
{
    std::size_t Begin = 0;
    std::size_t End = 0;
    std::size_t Index = 0;
    std::size_t PointsBefore = 0;
};

/// Whole lines of a data file, their point lines read ahead: the three numbers of every DC
/// point line ("dp") that holds them, in file order, and every other line (a point line without
/// three numbers among them) to be read in turn.
struct DataFilePiece
{
    std::vector<char> Text;
    std::size_t Size = 0; ///< the bytes of Text that hold the piece's lines
    std::size_t LineCount = 0;
    /// The point lines' three values, a series each, so that they join a step's series in
    /// one copy.
    std::vector<double> T, E, I;
    std::vector<PieceLine> Others;
    /// What stopped the reading ahead of the piece (a lack of memory), thrown when its turn
    /// comes, so that the lines before it are read first.
    std::exception_ptr Failure;

    std::size_t pointCount() const { return T.size(); }

    std::string_view line(const PieceLine &at) const
    {
        return {Text.data() + at.Begin, at.End - at.Begin};
    }
};

/// Whether a file of `size` bytes is read on helper threads as well as the calling one.
bool readsInParallel(std::uint64_t size);

/// The threads that read the point lines of a file of `size` bytes: the calling one and its
/// helpers, as many as the cores the calling thread may run on allow, six at most.
unsigned readingThreads(std::uint64_t size);

/// Reads the file open on `descriptor` (of `size` bytes when opened) in pieces of whole lines,
/// reads their point lines ahead, and hands the pieces to `take` on the calling thread in file
/// order. A long file's point lines are read on helper threads, as many as the cores this
/// process may run on allow, while the pieces before are taken; a short one's on this thread.
/// Whatever `take` throws ends the reading, the helpers stopped and joined, and propagates; so
/// does a piece's Failure when its turn comes. False when the file could not be read.
bool readDataFilePieces(
        int descriptor, std::uint64_t size, const std::function<void(const DataFilePiece &)> &take);

} // namespace ovalis::data
