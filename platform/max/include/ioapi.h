// ISave / ILoad: the host's chunked scene stream. A chunk is an id, a length and either data or nested
// chunks; readers skip what they do not know, so a damaged or foreign chunk never derails the rest.
#pragma once

#include "maxtypes.h"

enum IOResult { IO_OK = 0, IO_END = 1, IO_ERROR = 2 };

enum ChunkType { NEW_CHUNK = 0, CONTAINER_CHUNK = 1, DATA_CHUNK = 2 };

class CoreExport ISave {
public:
    virtual ~ISave();
    // Opens a chunk inside the current one; chunks nest to any depth.
    virtual void BeginChunk(USHORT id) = 0;
    virtual void EndChunk() = 0;
    // Appends data to the open chunk. A chunk holds data or nested chunks, never both: mixing is IO_ERROR.
    virtual IOResult Write(const void* buf, ULONG bytes, ULONG* written) = 0;
};

class CoreExport ILoad {
public:
    virtual ~ILoad();
    // Opens the next chunk inside the current one: IO_OK, IO_END after the last one, IO_ERROR when its
    // header is cut off or its length runs past the enclosing chunk.
    virtual IOResult OpenChunk() = 0;
    virtual USHORT CurChunkID() = 0;
    virtual ChunkType CurChunkType() = 0;
    // Payload bytes of the open chunk.
    virtual ULONGLONG CurChunkLength() = 0;
    // Reads up to `bytes` of the open data chunk; fewer than asked (the chunk ended) is IO_ERROR with
    // *read telling how many arrived.
    virtual IOResult Read(void* buf, ULONG bytes, ULONG* read) = 0;
    // Skips whatever is left of the open chunk and returns to its parent.
    virtual IOResult CloseChunk() = 0;
    virtual int CurChunkDepth() = 0;
};
