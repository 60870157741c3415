/*
 * Maps each WarningKind to the name that the inspect summary prints beside its count.
 */
#include "inspect/InspectWarning.h"

namespace folderfeed {

const char* warningKindName(WarningKind kind) {
    // No default case, so a compiler can flag an enumerator left out; "other" is returned only for
    // a value outside the listed enumerators, such as one made by a cast.
    switch (kind) {
    case WarningKind::NoCaptureFolders:
        return "no capture folders";
    case WarningKind::CameraSelectsNothing:
        return "camera selects nothing";
    case WarningKind::UnpaddedNumbers:
        return "unpadded numbers";
    case WarningKind::NameInFolderPath:
        return "name in folder path";
    case WarningKind::FilesInRoot:
        return "files in the root";
    case WarningKind::NothingForCamera:
        return "nothing for the camera";
    case WarningKind::FolderOfFolders:
        return "folder of folders";
    case WarningKind::ImageCount:
        return "image count";
    case WarningKind::EmptyImage:
        return "empty image";
    case WarningKind::TruncatedFile:
        return "truncated file";
    case WarningKind::MissingImageKinds:
        return "missing image kinds";
    case WarningKind::ImageKindNotLoaded:
        return "image kind not loaded";
    case WarningKind::LookAlikeNotLoaded:
        return "look-alike not loaded";
    }
    return "other";
}

} // namespace folderfeed
