// The scene stream's chunk container in memory: ChunkWriter (ISave) builds it, ChunkReader (ILoad) walks
// it. Header per chunk: 16-bit id, 64-bit length whose top bit marks a chunk of nested chunks.
// Little-endian helpers for fixed-size values ride on top.
#pragma once

#include "ioapi.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace kfx::max {

inline constexpr std::size_t kChunkHeaderBytes = 10;

class ChunkWriter : public ISave {
public:
    void BeginChunk(USHORT id) override;
    void EndChunk() override;
    IOResult Write(const void* buf, ULONG bytes, ULONG* written) override;

    // The bytes written; empty with a reason when chunks were left open, closed too often or mixed data
    // with nested chunks.
    bool finish(std::vector<std::uint8_t>& bytes, std::string& error);

private:
    struct Open {
        std::size_t headerAt;
        bool hasData = false;
        bool hasChunks = false;
    };
    std::vector<std::uint8_t> bytes_;
    std::vector<Open> open_;
    std::string error_;
};

class ChunkReader : public ILoad {
public:
    ChunkReader(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}

    IOResult OpenChunk() override;
    USHORT CurChunkID() override { return open_.empty() ? 0 : open_.back().id; }
    ChunkType CurChunkType() override;
    ULONGLONG CurChunkLength() override { return open_.empty() ? 0 : open_.back().end - open_.back().start; }
    IOResult Read(void* buf, ULONG bytes, ULONG* read) override;
    IOResult CloseChunk() override;
    int CurChunkDepth() override { return int(open_.size()); }

    // Offset of the next byte, for error messages.
    std::size_t position() const { return pos_; }

private:
    struct Open {
        USHORT id;
        bool container;
        std::size_t start;
        std::size_t end;
    };
    std::size_t limit() const { return open_.empty() ? size_ : open_.back().end; }

    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t pos_ = 0;
    std::vector<Open> open_;
};

// One data chunk holding `bytes`.
void writeDataChunk(ISave* save, USHORT id, const void* data, std::size_t bytes);

// Reads exactly `bytes`; false when the chunk holds fewer.
inline bool readExact(ILoad* load, void* out, std::size_t bytes) {
    ULONG got = 0;
    return load->Read(out, ULONG(bytes), &got) == IO_OK && got == bytes;
}

// Appends plain values to a byte buffer in the host's (little-endian) layout.
class ByteSink {
public:
    template <typename T> ByteSink& put(const T& value) {
        const auto* p = reinterpret_cast<const std::uint8_t*>(&value);
        bytes.insert(bytes.end(), p, p + sizeof(T));
        return *this;
    }
    ByteSink& putBytes(const void* data, std::size_t size) {
        const auto* p = static_cast<const std::uint8_t*>(data);
        bytes.insert(bytes.end(), p, p + size);
        return *this;
    }
    std::vector<std::uint8_t> bytes;
};

// Takes plain values from a chunk's payload; any read past the end fails the source for good.
class ByteSource {
public:
    ByteSource(const std::vector<std::uint8_t>& data) : data_(data) {}
    template <typename T> bool get(T& value) { return getBytes(&value, sizeof(T)); }
    bool getBytes(void* out, std::size_t size) {
        if (!ok_ || size > data_.size() - pos_) return ok_ = false;
        std::memcpy(out, data_.data() + pos_, size);
        pos_ += size;
        return true;
    }
    std::size_t remaining() const { return data_.size() - pos_; }
    bool ok() const { return ok_; }

private:
    const std::vector<std::uint8_t>& data_;
    std::size_t pos_ = 0;
    bool ok_ = true;
};

// The whole payload of the open data chunk.
bool readPayload(ILoad* load, std::vector<std::uint8_t>& out);

} // namespace kfx::max
