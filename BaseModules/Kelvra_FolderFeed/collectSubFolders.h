#pragma once

#include <string>
#include <vector>

// Appends the path of every folder beneath folder to list, depth first, each
// folder directly before the folders inside it; folder itself is not
// appended. The entries of each folder are taken in name order (NameOrder.h).
// Links to folders are appended and walked, as often as links lead there,
// but never into a folder that is already on the walk's own descent path (a
// link to itself or to an ancestor is appended, not entered); a link that
// leads nowhere (its target is missing, or it points to itself) is no folder.
// What the walk spends on folders that it reaches again through links is
// bounded by what it spends on those it reaches the first time
// (search/FileIdentity.h, WalkBound): a web of links whose paths multiply
// ends in time and memory proportional to the real tree.
//
// Failures leave as std::filesystem::filesystem_error (a folder that cannot
// be opened or read, a status query that fails; a web of links beyond the
// bound, with errc::too_many_symbolic_link_levels and the path at which the
// walk passed it) or std::system_error (a name that the narrow encoding
// cannot hold); list keeps what was appended before, that path included.
void collectSubFolders(const std::string& folder, std::vector<std::string>& list);
