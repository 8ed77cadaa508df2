// ChunkWriter and ChunkReader over memory: nesting, lengths patched on close, and bounds checks that turn
// cut-off or overlong chunks into IO_ERROR instead of reads past the data.
#include "chunk_stream.h"

namespace kfx::max {

namespace {

// The top bit of the 64-bit length field marks a chunk of nested chunks; the other 63 bits are the
// payload length, which the reader masks out before any bounds check.
constexpr std::uint64_t kContainerBit = std::uint64_t(1) << 63;

} // namespace

// Each chunk gets a 10-byte header (2-byte id, 8-byte length) written with a zero length, to be
// patched by EndChunk at the offset kept in headerAt.
void ChunkWriter::BeginChunk(USHORT id) {
    if (!open_.empty()) {
        // A parent that already took data cannot also hold chunks; only the first error is kept,
        // and later calls go on building bytes that finish will reject.
        if (open_.back().hasData && error_.empty()) error_ = "a chunk holds both data and nested chunks";
        open_.back().hasChunks = true;
    }
    open_.push_back({bytes_.size()});
    const std::uint64_t length = 0;
    bytes_.insert(bytes_.end(), reinterpret_cast<const std::uint8_t*>(&id),
                  reinterpret_cast<const std::uint8_t*>(&id) + sizeof id);
    bytes_.insert(bytes_.end(), reinterpret_cast<const std::uint8_t*>(&length),
                  reinterpret_cast<const std::uint8_t*>(&length) + sizeof length);
}

void ChunkWriter::EndChunk() {
    if (open_.empty()) {
        if (error_.empty()) error_ = "EndChunk without an open chunk";
        return;
    }
    const Open chunk = open_.back();
    open_.pop_back();
    // Length counts only the payload. For a header at offset 0 followed by 4 data bytes, the size
    // is 14, and 14 - 0 - 10 gives 4.
    std::uint64_t length = bytes_.size() - chunk.headerAt - kChunkHeaderBytes;
    if (chunk.hasChunks) length |= kContainerBit;
    std::memcpy(bytes_.data() + chunk.headerAt + sizeof(USHORT), &length, sizeof length);
}

IOResult ChunkWriter::Write(const void* buf, ULONG bytes, ULONG* written) {
    if (written) *written = 0;
    // Data is refused outside any chunk and inside a chunk that already holds chunks, so each
    // chunk stays either data or container.
    if (open_.empty() || open_.back().hasChunks) {
        if (error_.empty())
            error_ = open_.empty() ? "data written outside any chunk"
                                   : "a chunk holds both data and nested chunks";
        return IO_ERROR;
    }
    open_.back().hasData = true;
    const auto* p = static_cast<const std::uint8_t*>(buf);
    bytes_.insert(bytes_.end(), p, p + bytes);
    if (written) *written = bytes;
    return IO_OK;
}

bool ChunkWriter::finish(std::vector<std::uint8_t>& bytes, std::string& error) {
    // finish copies the bytes out only when no error was recorded, so on failure the caller's
    // buffer is left untouched.
    if (error_.empty() && !open_.empty()) error_ = std::to_string(open_.size()) + " chunk(s) left open";
    if (!error_.empty()) {
        error = error_;
        return false;
    }
    bytes = bytes_;
    return true;
}

IOResult ChunkReader::OpenChunk() {
    const std::size_t end = limit();
    // An empty chunk reads as data; it simply has nothing inside.
    if (pos_ == end) return IO_END;
    if (!open_.empty() && !open_.back().container) return IO_ERROR;
    if (end - pos_ < kChunkHeaderBytes) return IO_ERROR;
    USHORT id = 0;
    std::uint64_t length = 0;
    std::memcpy(&id, data_ + pos_, sizeof id);
    std::memcpy(&length, data_ + pos_ + sizeof id, sizeof length);
    const bool container = (length & kContainerBit) != 0;
    length &= ~kContainerBit;
    const std::size_t start = pos_ + kChunkHeaderBytes;
    // Comparing against end - start instead of computing start + length means a huge length read
    // from cut-off input cannot wrap around and pass the check.
    if (length > end - start) return IO_ERROR;
    open_.push_back({id, container, start, start + std::size_t(length)});
    pos_ = start;
    return IO_OK;
}

ChunkType ChunkReader::CurChunkType() {
    if (open_.empty()) return NEW_CHUNK;
    return open_.back().container ? CONTAINER_CHUNK : DATA_CHUNK;
}

IOResult ChunkReader::Read(void* buf, ULONG bytes, ULONG* read) {
    if (read) *read = 0;
    if (open_.empty() || open_.back().container) return IO_ERROR;
    const std::size_t available = open_.back().end - pos_;
    // A short read copies what is there and advances past it, but still reports IO_ERROR.
    const std::size_t n = bytes < available ? bytes : available;
    if (n > 0) std::memcpy(buf, data_ + pos_, n);
    pos_ += n;
    if (read) *read = ULONG(n);
    return n == bytes ? IO_OK : IO_ERROR;
}

IOResult ChunkReader::CloseChunk() {
    if (open_.empty()) return IO_ERROR;
    // Closing jumps to the chunk's end, so payload bytes left unread are skipped and the next
    // OpenChunk lands on the next sibling.
    pos_ = open_.back().end;
    open_.pop_back();
    return IO_OK;
}

void writeDataChunk(ISave* save, USHORT id, const void* data, std::size_t bytes) {
    ULONG written = 0;
    save->BeginChunk(id);
    // With zero bytes no Write happens, which leaves an empty data chunk whose length is zero and
    // whose container bit is clear.
    if (bytes > 0) save->Write(data, ULONG(bytes), &written);
    save->EndChunk();
}

bool readPayload(ILoad* load, std::vector<std::uint8_t>& out) {
    if (load->CurChunkType() != DATA_CHUNK) return false;
    out.resize(std::size_t(load->CurChunkLength()));
    return out.empty() || readExact(load, out.data(), out.size());
}

} // namespace kfx::max
