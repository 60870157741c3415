#pragma once

#include <string>
#include <vector>

// Appends to list the path of every entry of folder whose name ends in suffix
// (a bare suffix such as "bmp", letter case ignored), and descends into the
// matching entries that are folders, each folder's contents directly behind
// its own path. Paths are folder, the platform's separator and the name, so a
// folder given with a trailing separator shows it doubled. A folder that
// cannot be searched adds nothing. Links to folders are entered as often as
// links lead there, but never into a folder that is already on the listing's
// own descent path, and, once the folders reached again through links outgrow
// what the real tree holds (WalkBound, search/FileIdentity.h), a folder
// reached again is listed without being entered.
void listFilesByPattern(std::string folder, std::vector<std::string>& list, std::string suffix);

namespace folderfeed {

// The listings of folder for each of suffixes, as listFilesByPattern makes
// them one by one, less the paths that do not contain pathPart: the same
// paths in the same order, from one pass over the folder. Matching folders
// are still entered whatever their own paths hold.
std::vector<std::vector<std::string>> listFilesBySuffixes(const std::string& folder,
                                                          const std::vector<std::string>& suffixes,
                                                          const std::string& pathPart);

} // namespace folderfeed
