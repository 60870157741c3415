#pragma once

// The program's, the tests' and the benchmark's way of loading the module:
// the loader that the installed package gives hosts, under the names this
// code uses.
#include "ModuleLoader.h"

#include <string>

using folderfeed::CreateFunction;
using folderfeed::DestoryFunction;
using folderfeed::ModuleDeleter;
using folderfeed::ModuleLibrary;
using folderfeed::ModuleLoadError;
using folderfeed::ModulePtr;

namespace folderfeed {

// Where the module library lies beside a program: same folder, platform name.
std::string moduleLibraryBeside(const std::string& programPath);
// The module library's platform file name in a folder.
std::string moduleLibraryIn(const std::string& folder);

} // namespace folderfeed

using folderfeed::moduleLibraryBeside;
using folderfeed::moduleLibraryIn;
