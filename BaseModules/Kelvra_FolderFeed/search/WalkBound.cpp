/*
 * Keeps one map from identity to whether that folder is on the current descent path, and two
 * tallies of what was spent. reach() decides from the map which tally a folder charges, leave()
 * clears its descent mark, and exceeded() weighs the repeat tally against the first one.
 */
#include "WalkBound.h"

namespace folderfeed {

void WalkBound::enterRoot(const std::optional<FileIdentity>& identity) {
    if (identity) {
        onDescentPath_[*identity] = true;
    }
}

WalkBound::Reach WalkBound::reach(const std::optional<FileIdentity>& identity,
                                  std::size_t textBytes) {
    if (!identity) {
        first_.folders += 1;
        first_.text += textBytes;
        return Reach::First;
    }
    // try_emplace inserts with the mark set only for a new identity; an existing entry stays
    // untouched, its mark telling an ancestor (still set) from a folder left earlier. A folder on
    // the descent path is still charged to again_, though it is not entered.
    const auto [visit, firstTime] = onDescentPath_.try_emplace(*identity, true);
    Spent& spent = firstTime ? first_ : again_;
    spent.folders += 1;
    spent.text += textBytes;
    if (firstTime) {
        return Reach::First;
    }
    if (visit->second) {
        return Reach::OnDescentPath;
    }
    visit->second = true;
    return Reach::Again;
}

void WalkBound::read(Reach reach, std::size_t entries) {
    (reach == Reach::First ? first_ : again_).entries += entries;
}

void WalkBound::leave(const std::optional<FileIdentity>& identity) {
    if (identity) {
        onDescentPath_[*identity] = false;
    }
}

// With 100 folders reached the first time, up to 10000 + 16 * 100 = 11600 may be reached again;
// the 11601st ends the walk.
bool WalkBound::exceeded() const {
    return again_.folders > repeatFolderAllowance + repeatFactor * first_.folders ||
           again_.entries > repeatEntryAllowance + repeatFactor * first_.entries ||
           again_.text > repeatTextAllowance + repeatFactor * first_.text;
}

} // namespace folderfeed
