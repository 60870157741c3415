#pragma once

// What the loader's tests do as a host: configure a camera, take a capture,
// and count what private copies left in a folder.

#include "Base.h"
#include "support/TestImages.h"

#include <QByteArray>

#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

inline bool configure(Base& module, const std::string& param) {
    module.setParam(nullptr, QByteArray::fromStdString(param));
    return module.applyParam(nullptr);
}

// One capture: run, then getResult; the identities of the images.
inline std::vector<int> captureIds(Base& module) {
    module.run();
    std::vector<cv::Mat> images;
    module.getResult(images, nullptr);
    return identitiesOf(images);
}

inline std::size_t filesIn(const std::filesystem::path& folder) {
    std::size_t count = 0;
    for (auto it = std::filesystem::directory_iterator(folder);
         it != std::filesystem::directory_iterator(); ++it) {
        ++count;
    }
    return count;
}
