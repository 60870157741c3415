#pragma once

#include <ostream>
#include <string>

// What a station's cameras cost, in a fresh process: count instances of the
// module, each opened how, each with a module object configured as camera2
// on root and one capture taken and checked by its image count. how is
//  - "private": the loader's private instances, each a copy of the library;
//  - "namespace": the library file itself loaded into a new linker namespace
//    each time (dlmopen), the other way to give each camera a state of its
//    own, which loads Qt, OpenCV and the C and C++ runtimes again for each.
// Writes "result KEY VALUE" lines: resident_bytes with all of them open,
// open_ms (the median time to open one) and log_lines (the module's log
// lines that reached this process's Qt message handler, as a host's do).
void measureInstances(const std::string& modulePath, const std::string& root,
                      const std::string& how, int count, std::ostream& out);
