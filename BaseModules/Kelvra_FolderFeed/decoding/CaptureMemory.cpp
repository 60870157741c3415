/*
 * Files within the per-file-byte ratio are admitted outright; the rest share the capture's one
 * floor and are refused once it would overflow.
 */
#include "CaptureMemory.h"

#include "FileArithmetic.h"

namespace folderfeed {

bool CaptureDecodeMemory::admit(const DecodeMemory& memory) {
    const U64 estimate = memory.total();
    if (estimate <= saturatingProduct({decodeMemoryPerFileByte, memory.dataBytes})) {
        return true;
    }
    if (saturatingSum({heldBeyondRatio_, estimate}) > decodeMemoryFloor) {
        return false;
    }
    // Working buffers count only in the check above; the image alone stays held until released.
    heldBeyondRatio_ = saturatingSum({heldBeyondRatio_, memory.imageBytes});
    return true;
}

} // namespace folderfeed
