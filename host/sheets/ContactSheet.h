#pragma once

#include <opencv2/core/mat.hpp>

#include <string>
#include <vector>

namespace folderfeed {

// The geometry of a contact sheet page. Every capture is a band that names
// its capture folder, then its images as cells of one size, in lines of at
// most maxColumns cells, so that a capture of many images wraps rather than
// making the page wider than a screen. All are separated by the same gap.
// A station's capture is one band per camera, each named by its camera
// first, in the station's order, with a line across the gap above the
// first.
struct SheetLayout {
    static constexpr int cellWidth = 160;
    static constexpr int cellHeight = 138;
    static constexpr int gap = 4;
    // A strip at the top of each cell holds its label, so the label never
    // hides the image's own content.
    static constexpr int labelHeight = 18;
    static constexpr int thumbnailHeight = cellHeight - labelHeight;
    static constexpr int rowLabelHeight = 16;
    static constexpr int rowHeight = rowLabelHeight + cellHeight;
    static constexpr int maxColumns = 8;
    // What image viewers open without trouble: a page grows no higher than
    // this (25 captures of one line each), and a capture shows no more lines
    // than fit on one page.
    static constexpr int maxPageHeight = 4096;
    static constexpr int maxLinesPerCapture =
        (maxPageHeight - 2 * gap - rowLabelHeight) / (cellHeight + gap);

    static int sheetWidth(int columns) { return gap + columns * (cellWidth + gap); }
    // The lines of cells that a capture of that many images takes.
    static int linesFor(std::size_t images);
    // A capture's band and lines, without the gap below it.
    static int captureHeight(int lines) {
        return rowLabelHeight + lines * cellHeight + (lines - 1) * gap;
    }
    // A page of captures of one line each.
    static int sheetHeight(int rows) { return gap + rows * (rowHeight + gap); }
    // The top left corner of a capture's folder band, and of a cell, on a
    // page of captures of one line each.
    static cv::Point rowLabelOrigin(int row) {
        return cv::Point(gap, gap + row * (rowHeight + gap));
    }
    static cv::Point cellOrigin(int row, int column) {
        return cv::Point(gap + column * (cellWidth + gap),
                         gap + row * (rowHeight + gap) + rowLabelHeight);
    }
};

// Colours (BGR) that a reader of the sheet, or a test, can rely on: the
// two marked cells are far from the grey background and from each other.
namespace sheet_colors {
const cv::Scalar background(40, 40, 40);
const cv::Scalar rowLabelText(200, 200, 200);
// A station's camera, before the capture folder; and the line between two
// of its captures.
const cv::Scalar cameraLabelText(255, 255, 255);
const cv::Scalar captureSeparator(110, 110, 110);
// Dark red with a red cross: a file that came back as an empty image.
const cv::Scalar unreadableCell(0, 0, 110);
// Amber: a capture that handed over no image at all.
const cv::Scalar noImagesCell(0, 130, 190);
} // namespace sheet_colors

// One image of a capture as the sheet labels it.
struct SheetImage {
    cv::Mat image;
    // "camera1" kind pass that handed it over (0 to 5), or -1: the cell is
    // labelled "c3 Diffuse" rather than "c3 i1", since the index alone says
    // nothing when kinds are missing.
    int kind = -1;
};

// One page of a contact sheet. Thumbnails are kept small as the captures
// come in, so a long replay does not hold on to its images.
class ContactSheet {
public:
    // Whether captures of that many images each still fit on this page, one
    // below the other; an empty page takes any capture.
    bool fits(const std::vector<std::size_t>& imageCounts) const;
    bool fits(std::size_t images) const { return fits(std::vector<std::size_t>{images}); }

    // folder labels the capture; it is shortened from the left to fit, and
    // characters the font lacks are escaped. camera, for a station: the
    // camera's label, shown whole before the folder.
    void addCapture(int captureNumber, const std::string& folder,
                    const std::vector<SheetImage>& images,
                    const std::string& camera = std::string());

    int captures() const { return static_cast<int>(captures_.size()); }

    cv::Mat render() const;

private:
    struct Cell {
        cv::Mat thumbnail; // empty for an unreadable image
        std::string label;
        std::string range; // the values shown black to white, when scaled
    };
    struct Capture {
        int captureNumber;
        std::string camera;
        std::string folder;
        std::vector<Cell> cells;
        int top; // y of its folder band
        int lines;
        // A station's capture that follows another on the page.
        bool separated;
    };

    std::vector<Capture> captures_;
    int height_ = SheetLayout::gap;
    int columns_ = 1;
};

// "Specular", "Diffuse", ...: a "camera1" kind as a cell label names it.
const char* shortKindName(int kind);

} // namespace folderfeed
