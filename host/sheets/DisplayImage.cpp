/*
 * Turns an image of any depth and channel count into an 8-bit, three-channel BGR image for
 * display. 8-bit images only have their channels converted. Other depths are first stretched
 * linearly between the 0.5th and 99.5th percentiles, taken over all channels' values together.
 * Those percentiles come from a 65536-bin histogram for 16-bit images, and otherwise from a sorted
 * copy of the values with NaN dropped.
 */
#include "sheets/DisplayImage.h"

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>
#include <vector>

namespace folderfeed {

namespace {

constexpr double lowPercentile = 0.5;
constexpr double highPercentile = 99.5;

// Always returns three channels, so every result has the same layout for drawing; a 3-channel
// input is returned as it is, not copied.
cv::Mat threeChannels(const cv::Mat& image) {
    cv::Mat result;
    switch (image.channels()) {
    case 1:
        cv::cvtColor(image, result, cv::COLOR_GRAY2BGR);
        break;
    case 3:
        result = image;
        break;
    case 4:
        cv::cvtColor(image, result, cv::COLOR_BGRA2BGR);
        break;
    default: {
        // Two or more than four channels have no colour meaning: show the first.
        cv::Mat first;
        cv::extractChannel(image, first, 0);
        cv::cvtColor(first, result, cv::COLOR_GRAY2BGR);
        break;
    }
    }
    return result;
}

// The ranks of the two percentiles among count sorted values.
std::pair<std::size_t, std::size_t> percentileRanks(std::size_t count, double low, double high) {
    // Ranks into the sorted values: black rounds down and white rounds up. For 1000 values, last
    // is 999, so the ranks are floor(4.995)=4 and ceil(994.005)=995.
    const double last = static_cast<double>(count - 1);
    return {static_cast<std::size_t>(std::floor(last * low / 100.0)),
            static_cast<std::size_t>(std::ceil(last * high / 100.0))};
}

// 16-bit images, the usual case, by a histogram: no copy of the values.
DisplayRange histogramPercentiles(const cv::Mat& samples, double low, double high) {
    const bool isSigned = samples.depth() == CV_16S;
    // One bin per possible 16-bit value; signed values are offset by 32768, so -32768 falls in bin
    // 0.
    std::vector<std::size_t> counts(65536, 0);
    for (int y = 0; y < samples.rows; ++y) {
        if (isSigned) {
            const short* row = samples.ptr<short>(y);
            for (int x = 0; x < samples.cols; ++x) {
                ++counts[static_cast<std::size_t>(row[x] + 32768)];
            }
        } else {
            const unsigned short* row = samples.ptr<unsigned short>(y);
            for (int x = 0; x < samples.cols; ++x) {
                ++counts[row[x]];
            }
        }
    }
    const std::pair<std::size_t, std::size_t> ranks = percentileRanks(samples.total(), low, high);
    DisplayRange range;
    std::size_t seen = 0;
    bool blackFound = false;
    for (std::size_t value = 0; value < counts.size(); ++value) {
        seen += counts[value];
        const double shown = isSigned ? static_cast<double>(value) - 32768 : value;
        // The first value whose running count passes rank 4 is the fifth smallest value, the one
        // at sorted index 4.
        if (!blackFound && seen > ranks.first) {
            range.black = shown;
            blackFound = true;
        }
        // White is found in the same pass as black and ends it, so the scan stops after the bin
        // that holds rank 995.
        if (seen > ranks.second) {
            range.white = shown;
            break;
        }
    }
    return range;
}

std::optional<DisplayRange> sortedPercentiles(const cv::Mat& samples, double low, double high) {
    cv::Mat asDouble;
    samples.convertTo(asDouble, CV_64F);
    std::vector<double> values;
    values.reserve(asDouble.total());
    for (int y = 0; y < asDouble.rows; ++y) {
        const double* row = asDouble.ptr<double>(y);
        std::copy_if(row, row + asDouble.cols, std::back_inserter(values),
                     [](double value) { return !std::isnan(value); });
    }
    if (values.empty()) {
        return std::nullopt;
    }
    const std::pair<std::size_t, std::size_t> ranks = percentileRanks(values.size(), low, high);
    DisplayRange range;
    // nth_element puts only the element at the given rank in its sorted place; the second call
    // reorders the values again, so black is read before it.
    std::nth_element(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(ranks.first),
                     values.end());
    range.black = values[ranks.first];
    std::nth_element(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(ranks.second),
                     values.end());
    range.white = values[ranks.second];
    return range;
}

} // namespace

std::optional<DisplayRange> percentileRange(const cv::Mat& image, double low, double high) {
    if (image.empty()) {
        return std::nullopt;
    }
    // All channels' values as one column of samples.
    const cv::Mat samples = (image.isContinuous() ? image : image.clone()).reshape(1, 1);
    if (samples.depth() == CV_16U || samples.depth() == CV_16S) {
        return histogramPercentiles(samples, low, high);
    }
    return sortedPercentiles(samples, low, high);
}

DisplayedImage displayImage(const cv::Mat& image) {
    DisplayedImage shown;
    if (image.empty()) {
        return shown;
    }
    if (image.depth() == CV_8U) {
        shown.image = threeChannels(image);
        return shown;
    }
    const std::optional<DisplayRange> range = percentileRange(image, lowPercentile, highPercentile);
    const cv::Mat samples = image.reshape(1);
    cv::Mat eightBit;
    // With no range, the result is all black.
    if (!range) { // nothing but NaN
        eightBit = cv::Mat::zeros(samples.size(), CV_8U);
    } else if (range->white > range->black) {
        const double scale = 255.0 / (range->white - range->black);
        // convertTo saturates, so values outside the range clip to 0 or 255. With black 100 and
        // white 1100, scale is 0.255, and 600 maps to 127.5, which rounds to 128.
        samples.convertTo(eightBit, CV_8U, scale, -range->black * scale);
    } else {
        // Flat: its one value mid-grey, anything else below or above it.
        cv::Mat below = samples < range->black;
        cv::Mat above = samples > range->white;
        eightBit = cv::Mat(samples.size(), CV_8U, cv::Scalar(128));
        eightBit.setTo(0, below);
        eightBit.setTo(255, above);
    }
    // The single-channel result is split back into the image's channels before converting to BGR,
    // so colour images keep their colours.
    shown.image = threeChannels(eightBit.reshape(image.channels()));
    shown.range = range;
    return shown;
}

} // namespace folderfeed
