/*
 * Lays out and draws one contact sheet page. addCapture turns a capture's images into thumbnails
 * and labels at once, and stores each band's top from the running height_, so render only paints
 * bands at stored positions. fits lets a caller test whether more captures still fit under
 * maxPageHeight before adding them. columns_ grows to the widest capture seen, up to maxColumns,
 * and sets the page width when rendering.
 */
#include "sheets/ContactSheet.h"

#include "sheets/DisplayImage.h"
#include "sheets/ReadableText.h"
#include "sheets/TextShortening.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cstdio>

namespace folderfeed {

namespace {

constexpr int labelFont = cv::FONT_HERSHEY_SIMPLEX;
constexpr double labelScale = 0.4;

// image stays empty when displayImage gives nothing to show; range is set only when displayImage
// scaled the values.
struct Thumbnail {
    cv::Mat image;
    std::string range;
};

// Floating-point images get four significant digits, and others get whole numbers: 0.123456 prints
// "0.1235" and 65535 prints "65535".
std::string rangeValue(double value, int depth) {
    char text[32];
    std::snprintf(text, sizeof text, depth == CV_32F || depth == CV_64F ? "%.4g" : "%.0f", value);
    return text;
}

Thumbnail thumbnailOf(const cv::Mat& image) {
    const DisplayedImage shown = displayImage(image);
    Thumbnail thumbnail;
    if (shown.image.empty()) {
        return thumbnail;
    }
    if (shown.range) {
        thumbnail.range = rangeValue(shown.range->black, image.depth()) + ".." +
                          rangeValue(shown.range->white, image.depth());
    }
    // The scale fits both the 160-pixel cell width and the 120-pixel thumbnail height, so 640x480
    // scales by 0.25 to 160x120. Each side is kept at least 1 pixel.
    const double scale =
        std::min(static_cast<double>(SheetLayout::cellWidth) / shown.image.cols,
                 static_cast<double>(SheetLayout::thumbnailHeight) / shown.image.rows);
    const cv::Size size(std::max(1, static_cast<int>(shown.image.cols * scale)),
                        std::max(1, static_cast<int>(shown.image.rows * scale)));
    // Area averaging is used when shrinking. Nearest neighbour is used when enlarging, so tiny
    // images show sharp pixel blocks.
    cv::resize(shown.image, thumbnail.image, size, 0, 0,
               scale < 1 ? cv::INTER_AREA : cv::INTER_NEAREST);
    return thumbnail;
}

// White text on a black box, readable on any image.
void drawLabel(cv::Mat& cell, const std::string& text, cv::Point origin) {
    int baseline = 0;
    const cv::Size size = cv::getTextSize(text, labelFont, labelScale, 1, &baseline);
    // The box is 6 pixels wider than the text and has baseline+4 pixels of height, and the text is
    // inset by 3 so the box frames it.
    cv::rectangle(cell, cv::Rect(origin.x, origin.y, size.width + 6, size.height + baseline + 4),
                  cv::Scalar(0, 0, 0), cv::FILLED);
    cv::putText(cell, text, cv::Point(origin.x + 3, origin.y + size.height + 2), labelFont,
                labelScale, cv::Scalar(255, 255, 255), 1, cv::LINE_AA);
}

int textWidth(const std::string& text) {
    int baseline = 0;
    return cv::getTextSize(text, labelFont, labelScale, 1, &baseline).width;
}

// The capture folder across the sheet's width, its end kept when it is long;
// a station's camera before it, whole.
void drawCaptureLabel(cv::Mat& sheet, int top, const std::string& camera,
                      const std::string& folder) {
    // The baseline sits 4 pixels above the bottom of the band's label strip.
    const cv::Point origin(SheetLayout::gap, top + SheetLayout::rowLabelHeight - 4);
    int folderX = origin.x;
    if (!camera.empty()) {
        cv::putText(sheet, camera, origin, labelFont, labelScale, sheet_colors::cameraLabelText, 1,
                    cv::LINE_AA);
        // The folder starts two spaces' width after the camera label.
        folderX += textWidth(camera + "  ");
    }
    // This is the room left for the folder. shortenedFromLeft drops leading characters until
    // textWidth fits it.
    const int width = sheet.cols - SheetLayout::gap - folderX;
    const std::string shown = shortenedFromLeft(
        folder, [width](const std::string& candidate) { return textWidth(candidate) <= width; });
    cv::putText(sheet, shown, cv::Point(folderX, origin.y), labelFont, labelScale,
                sheet_colors::rowLabelText, 1, cv::LINE_AA);
}

void drawMarkedCell(cv::Mat& cell, const cv::Scalar& color, const std::string& note) {
    cell.setTo(color);
    // The two diagonals form a cross over the whole cell; the note sits near its bottom edge.
    cv::line(cell, cv::Point(0, 0), cv::Point(cell.cols - 1, cell.rows - 1), cv::Scalar(0, 0, 255),
             2);
    cv::line(cell, cv::Point(cell.cols - 1, 0), cv::Point(0, cell.rows - 1), cv::Scalar(0, 0, 255),
             2);
    drawLabel(cell, note, cv::Point(4, cell.rows - 22));
}

} // namespace

int SheetLayout::linesFor(std::size_t images) {
    // This is ceil(images / 8), clamped to 1..maxLinesPerCapture, which is 28. Zero images still
    // take 1 line, 17 take 3, and 300 are cut to 28.
    const std::size_t lines = (images + maxColumns - 1) / maxColumns;
    return static_cast<int>(std::clamp<std::size_t>(lines, 1, maxLinesPerCapture));
}

const char* shortKindName(int kind) {
    static const char* const names[] = {"Specular", "Diffuse", "Shape1",
                                        "Shape2",   "Gloss",   "Normal"};
    // Kinds outside 0..5 give an empty name.
    return kind >= 0 && kind < 6 ? names[kind] : "";
}

bool ContactSheet::fits(const std::vector<std::size_t>& imageCounts) const {
    // The page's height is simulated with every capture added. An empty page accepts anything, so
    // a capture taller than a page still gets a page of its own instead of never being placed.
    int height = height_;
    for (const std::size_t images : imageCounts) {
        height += SheetLayout::captureHeight(SheetLayout::linesFor(images)) + SheetLayout::gap;
    }
    return captures_.empty() || height <= SheetLayout::maxPageHeight;
}

void ContactSheet::addCapture(int captureNumber, const std::string& folder,
                              const std::vector<SheetImage>& images, const std::string& camera) {
    const int lines = SheetLayout::linesFor(images.size());
    // Images past lines*8 are dropped, and the label says so. For example, 300 images give 28
    // lines and 224 cells: "(first 224 of 300 images)".
    const std::size_t shown =
        std::min(images.size(), static_cast<std::size_t>(lines) * SheetLayout::maxColumns);
    std::string label = readableText(folder);
    if (shown < images.size()) {
        label += "  (first " + std::to_string(shown) + " of " + std::to_string(images.size()) +
                 " images)";
    }
    // Only a station's band that starts a new capture number, after another band on this page,
    // gets the separator line. Later cameras of the same capture do not.
    const bool separated =
        !camera.empty() && !captures_.empty() && captures_.back().captureNumber != captureNumber;
    // top is height_ before this band is added, which is where render draws it.
    Capture capture{captureNumber, readableText(camera), label, {}, height_, lines, separated};
    for (std::size_t i = 0; i < shown; ++i) {
        const SheetImage& image = images[i];
        Thumbnail thumbnail = thumbnailOf(image.image);
        // Without a kind, the cell is named by its position: "c3 i2".
        const std::string name =
            image.kind >= 0 ? shortKindName(image.kind) : "i" + std::to_string(i);
        capture.cells.push_back(Cell{std::move(thumbnail.image),
                                     "c" + std::to_string(captureNumber) + " " + name,
                                     std::move(thumbnail.range)});
    }
    columns_ =
        std::max(columns_, static_cast<int>(std::min<std::size_t>(shown, SheetLayout::maxColumns)));
    height_ += SheetLayout::captureHeight(lines) + SheetLayout::gap;
    captures_.push_back(std::move(capture));
}

cv::Mat ContactSheet::render() const {
    // The page is at least as tall as a one-row page, so a sheet with no captures still renders.
    cv::Mat sheet(std::max(height_, SheetLayout::sheetHeight(1)), SheetLayout::sheetWidth(columns_),
                  CV_8UC3, sheet_colors::background);
    const cv::Size cellSize(SheetLayout::cellWidth, SheetLayout::cellHeight);
    for (const Capture& capture : captures_) {
        if (capture.separated) {
            // The separator runs through the middle of the gap above the band.
            const int y = capture.top - SheetLayout::gap / 2;
            cv::line(sheet, cv::Point(0, y), cv::Point(sheet.cols - 1, y),
                     sheet_colors::captureSeparator, 1);
        }
        drawCaptureLabel(sheet, capture.top, capture.camera, capture.folder);
        const int cellsTop = capture.top + SheetLayout::rowLabelHeight;
        // A capture with no images gets one marked cell in the first column, so it still appears
        // on the sheet.
        if (capture.cells.empty()) {
            cv::Mat cell = sheet(cv::Rect(cv::Point(SheetLayout::gap, cellsTop), cellSize));
            cell.setTo(sheet_colors::noImagesCell);
            drawLabel(cell, "c" + std::to_string(capture.captureNumber) + " no images",
                      cv::Point(0, 0));
            continue;
        }
        for (std::size_t c = 0; c < capture.cells.size(); ++c) {
            const Cell& source = capture.cells[c];
            const int line = static_cast<int>(c) / SheetLayout::maxColumns;
            const int column = static_cast<int>(c) % SheetLayout::maxColumns;
            const cv::Point origin(SheetLayout::gap +
                                       column * (SheetLayout::cellWidth + SheetLayout::gap),
                                   cellsTop + line * (SheetLayout::cellHeight + SheetLayout::gap));
            cv::Mat cell = sheet(cv::Rect(origin, cellSize));
            if (source.thumbnail.empty()) {
                drawMarkedCell(cell, sheet_colors::unreadableCell, "unreadable");
            } else {
                // The thumbnail is centred horizontally, and vertically within the area below the
                // label strip.
                const cv::Point offset((cell.cols - source.thumbnail.cols) / 2,
                                       SheetLayout::labelHeight +
                                           (SheetLayout::thumbnailHeight - source.thumbnail.rows) /
                                               2);
                source.thumbnail.copyTo(cell(cv::Rect(offset, source.thumbnail.size())));
                if (!source.range.empty()) {
                    drawLabel(cell, source.range, cv::Point(0, cell.rows - 18));
                }
            }
            // The label is drawn last, so it stays on top of whatever the cell shows.
            drawLabel(cell, source.label, cv::Point(0, 0));
        }
    }
    return sheet;
}

} // namespace folderfeed
