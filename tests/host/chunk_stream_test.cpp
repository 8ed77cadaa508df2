// The scene stream's chunks: nesting, lengths, reading past a chunk's end, skipping, and the bounds
// checks that turn cut-off or overlong chunks into IO_ERROR.
#include "chunk_stream.h"

#include <gtest/gtest.h>

namespace {

using kfx::max::ChunkReader;
using kfx::max::ChunkWriter;

// The sample holds container 0x10 with data chunk 0x11 ("abcdef") and empty chunk 0x12, followed
// by top-level data chunk 0x20 ("xy"). A failed finish is only reported through EXPECT, so callers
// still receive whatever bytes were written.
std::vector<std::uint8_t> sample() {
    ChunkWriter w;
    ULONG written = 0;
    w.BeginChunk(0x10);
    w.BeginChunk(0x11);
    w.Write("abcdef", 6, &written);
    w.EndChunk();
    w.BeginChunk(0x12);
    w.EndChunk();
    w.EndChunk();
    w.BeginChunk(0x20);
    w.Write("xy", 2, &written);
    w.EndChunk();
    std::vector<std::uint8_t> bytes;
    std::string error;
    EXPECT_TRUE(w.finish(bytes, error)) << error;
    return bytes;
}

// The reader walks depth-first: IO_END means no more chunks at this level, and the CloseChunk
// after it steps back out to the parent.
TEST(ChunkStream, NestedChunksReadBackWithTheirIdsTypesAndLengths) {
    const std::vector<std::uint8_t> bytes = sample();
    ChunkReader r(bytes.data(), bytes.size());
    ASSERT_EQ(r.OpenChunk(), IO_OK);
    EXPECT_EQ(r.CurChunkID(), 0x10);
    EXPECT_EQ(r.CurChunkType(), CONTAINER_CHUNK);
    ASSERT_EQ(r.OpenChunk(), IO_OK);
    EXPECT_EQ(r.CurChunkType(), DATA_CHUNK);
    EXPECT_EQ(r.CurChunkLength(), 6u);
    char text[6];
    ULONG read = 0;
    EXPECT_EQ(r.Read(text, 6, &read), IO_OK);
    EXPECT_EQ(std::string(text, 6), "abcdef");
    EXPECT_EQ(r.CloseChunk(), IO_OK);
    ASSERT_EQ(r.OpenChunk(), IO_OK);
    EXPECT_EQ(r.CurChunkID(), 0x12);
    EXPECT_EQ(r.OpenChunk(), IO_END) << "an empty chunk has nothing inside";
    // The first close ends 0x12. The next IO_END marks the end of 0x10's children, and the close
    // after it ends 0x10.
    r.CloseChunk();
    EXPECT_EQ(r.OpenChunk(), IO_END);
    r.CloseChunk();
    ASSERT_EQ(r.OpenChunk(), IO_OK);
    EXPECT_EQ(r.CurChunkID(), 0x20);
    r.CloseChunk();
    EXPECT_EQ(r.OpenChunk(), IO_END);
}

TEST(ChunkStream, ReadingPastTheChunkGivesWhatIsThereAndAnError) {
    const std::vector<std::uint8_t> bytes = sample();
    ChunkReader r(bytes.data(), bytes.size());
    r.OpenChunk();
    r.OpenChunk();
    char text[10] = {};
    ULONG read = 99;
    // Asking for 10 bytes from the 6-byte chunk copies the 6 that are there, reports 6, and still
    // returns IO_ERROR. A further read reports 0.
    EXPECT_EQ(r.Read(text, 10, &read), IO_ERROR);
    EXPECT_EQ(read, 6u);
    EXPECT_EQ(r.Read(text, 1, &read), IO_ERROR);
    EXPECT_EQ(read, 0u);
}

TEST(ChunkStream, UnreadChunksAreSkippedByClosing) {
    const std::vector<std::uint8_t> bytes = sample();
    ChunkReader r(bytes.data(), bytes.size());
    r.OpenChunk();
    // Closing 0x10 without opening its children skips straight to 0x20.
    r.CloseChunk();
    ASSERT_EQ(r.OpenChunk(), IO_OK);
    EXPECT_EQ(r.CurChunkID(), 0x20);
}

TEST(ChunkStream, DamagedStreamsAreErrorsNotReads) {
    const std::vector<std::uint8_t> good = sample();
    struct Case {
        const char* name;
        std::vector<std::uint8_t> bytes;
    };
    std::vector<std::uint8_t> pastEnd = good;
    pastEnd[2] = 0xFF; // the outer chunk's length now runs past the stream
    std::vector<std::uint8_t> innerPastParent = good;
    innerPastParent[kfx::max::kChunkHeaderBytes + 2] = 0x7F; // inner data chunk longer than its parent
    // The 5-byte stream fails on its first header. A payload cut short is only found after 0x10
    // has been opened and closed, when the reader reaches 0x20.
    const Case cases[] = {
        {"header cut off", std::vector<std::uint8_t>(good.begin(), good.begin() + 5)},
        {"length past the end", pastEnd},
        {"payload cut short", std::vector<std::uint8_t>(good.begin(), good.end() - 1)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ChunkReader r(c.bytes.data(), c.bytes.size());
        IOResult result = r.OpenChunk();
        // A cut at the end shows once the reader reaches the last chunk.
        while (result == IO_OK) {
            r.CloseChunk();
            result = r.OpenChunk();
        }
        EXPECT_EQ(result, IO_ERROR);
    }
    // The outer chunk still opens; only the inner chunk, whose length runs past its parent, fails.
    ChunkReader inner(innerPastParent.data(), innerPastParent.size());
    ASSERT_EQ(inner.OpenChunk(), IO_OK);
    EXPECT_EQ(inner.OpenChunk(), IO_ERROR);
}

// finish fails with a message for a chunk holding both data and children, or for a chunk left
// open. Write with no open chunk fails at once with IO_ERROR.
TEST(ChunkStream, WriterRefusesMixedAndUnbalancedChunks) {
    ULONG written = 0;
    std::vector<std::uint8_t> bytes;
    std::string error;
    ChunkWriter mixed;
    mixed.BeginChunk(1);
    mixed.Write("a", 1, &written);
    mixed.BeginChunk(2);
    mixed.EndChunk();
    mixed.EndChunk();
    EXPECT_FALSE(mixed.finish(bytes, error));
    EXPECT_NE(error.find("both data and nested chunks"), std::string::npos);
    ChunkWriter open;
    open.BeginChunk(1);
    EXPECT_FALSE(open.finish(bytes, error));
    EXPECT_NE(error.find("left open"), std::string::npos);
    ChunkWriter loose;
    EXPECT_EQ(loose.Write("a", 1, &written), IO_ERROR);
}

} // namespace
