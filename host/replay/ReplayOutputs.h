#pragma once

#include "replay/CameraReplay.h"
#include "replay/Manifest.h"
#include "sheets/ContactSheetFile.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace folderfeed {

// What a replay writes besides its lines: the saved images with their
// manifest (--save) and the contact sheet (--sheet). A station writes one
// of each: each camera's images in a folder of its own, named by its label,
// DIR/camera2/capture_0003/image_00.png, and the manifest and the sheet with
// every camera of each capture.
class ReplayOutputs {
public:
    // Opens the outputs asked for, so that one that cannot be written fails
    // before the first capture. station: whether captures come from several
    // cameras.
    ReplayOutputs(const std::string& saveFolder, const std::string& sheetPath, int sheetRows,
                  bool station);

    // Whether the manifest needs every image's file.
    bool tracesSources() const { return manifest_.has_value(); }

    // Capture k of every camera, reported, in the station's order.
    void add(const std::vector<const CameraReplay*>& cameras,
             const std::vector<CaptureRecord>& records);

    // Writes the sheet's last page and says where everything went.
    void finish();

private:
    void save(const CameraReplay& camera, const CaptureRecord& record);

    std::string saveFolder_;
    bool station_;
    std::optional<Manifest> manifest_;
    std::unique_ptr<ContactSheetFile> sheet_;
};

} // namespace folderfeed
