#pragma once

#include <ostream>
#include <string>

// One capture folder of many files of which a camera selects two: the
// module's capture of it, against a bare readdir loop over the folder (and
// another build of the module, where one is given). Writes "result KEY VALUE"
// lines: the median milliseconds of each.
struct LargeFolderRun {
    std::string modulePath;
    std::string baselineModulePath; // empty: none
    std::string root;
    int files = 100000;
    int rounds = 20;
};

// root/capture_000 with files - 2 empty files of another camera, half ending
// in "bmp" and half in "tiff", and camera2's two small images.
void writeLargeCaptureFolder(const std::string& root, int files);

void measureLargeFolder(const LargeFolderRun& run, std::ostream& out);
