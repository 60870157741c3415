#pragma once

#include <opencv2/core/mat.hpp>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace folderfeed {

// The manifest of saved images (--save DIR writes DIR/manifest.csv): one CSV
// row per image handed over, so that every saved file can be traced back to
// the recording. Columns:
//   capture, capture_folder, image, source_path, width, height, channels,
//   depth, status, saved_file
// and for a station, camera after capture: its rows go capture by capture,
// each capture's cameras in the station's order.
// status is "ok", "empty: <reason>" or, for a capture that handed over no
// image at all (one row, no image number), "no images". Rows are flushed
// capture by capture, so an interrupted or failed replay keeps every row of
// the captures it finished. Fields are quoted as RFC 4180 asks.
// The capture that a row belongs to.
struct ManifestCapture {
    int number = 0;
    // The camera's label in a station; unused without the camera column.
    std::string camera;
    std::string folder;
};

class Manifest {
public:
    // Creates the file, with its header row; throws CommandError (OutputFailed).
    Manifest(std::filesystem::path path, bool cameraColumn);

    Manifest(const Manifest&) = delete;
    Manifest& operator=(const Manifest&) = delete;

    // emptyReason is used for an empty image; savedFile is relative to DIR.
    void addImage(const ManifestCapture& capture, std::size_t imageIndex,
                  const std::string& sourcePath, const cv::Mat& image,
                  const std::string& emptyReason, const std::string& savedFile);
    void addCaptureWithoutImages(const ManifestCapture& capture);
    // Ends a capture's rows; throws CommandError (OutputFailed) when they
    // could not be written.
    void flush();

    const std::filesystem::path& path() const { return path_; }

private:
    // A row of the capture, its capture and camera fields first.
    void writeRow(const ManifestCapture& capture, const std::initializer_list<std::string>& fields);
    void writeFields(const std::vector<std::string>& fields);

    std::filesystem::path path_;
    bool cameraColumn_;
    std::ofstream file_;
};

} // namespace folderfeed
