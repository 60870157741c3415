/*
 * Sums image and working bytes, saturating so that an absurd header cannot wrap round.
 */
#include "DecodeMemory.h"

#include "FileArithmetic.h"

namespace folderfeed {

std::uint64_t DecodeMemory::total() const {
    return saturatingSum({imageBytes, workingBytes});
}

} // namespace folderfeed
