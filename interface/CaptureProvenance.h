#pragma once

// What the folder camera tells its host about the capture it has just taken.
//
// After every run(), before run() returns and on the thread that called it,
// the module sets these dynamic properties on its own object
// (QObject::setProperty); the host reads them with QObject::property:
//
//     std::vector<cv::Mat> images;
//     module->run();
//     module->getResult(images, nullptr);
//     const QStringList paths =
//         module->property(folderfeed::provenance::imagePaths).toStringList();
//
// They describe the capture that this run() took, whatever getResult hands
// over: a host that calls run() twice before getResult gets both captures'
// images, and the properties of the second. Each list has one entry per image
// that the capture appended, in the order of the images; images that came
// back empty have their entries too. Dynamic properties are kept apart from
// the class's meta-object, which stays as it is; a module that does not set
// them leaves property() returning an invalid QVariant.

namespace folderfeed {
namespace provenance {

// QString: the capture folder, as the module walked it from the root folder;
// empty when the capture had no folder to take (outcome "noFolder").
inline constexpr char captureFolder[] = "folderfeed.captureFolder";

// qlonglong: the capture's number since the last applyParam, from 0.
inline constexpr char captureNumber[] = "folderfeed.captureNumber";

// qlonglong: how many times the captures went round the list of capture
// folders since the last applyParam: 0 in the first pass, 1 once the first
// folder came again, and so on.
inline constexpr char wrapCount[] = "folderfeed.wrapCount";

// QStringList: the file behind each image.
inline constexpr char imagePaths[] = "folderfeed.imagePaths";

// QStringList: for "camera1", the image kind of each image
// ("SprfSpecularReflectionImage", ...); empty texts for the other cameras.
inline constexpr char imageKinds[] = "folderfeed.imageKinds";

// QVariantList of QDateTime (UTC): when each file was last modified, as the
// module opened it, to the millisecond: when the image was recorded. An
// invalid QDateTime where the file could not be opened.
inline constexpr char imageModified[] = "folderfeed.imageModified";

// QStringList: why each image is empty ("not BMP or TIFF content", "too
// large to decode safely", "changed while it was read", ...); empty texts for
// the images that hold pixels.
inline constexpr char emptyReasons[] = "folderfeed.emptyReasons";

// QString: what became of the capture; one of the outcome values below.
inline constexpr char captureOutcome[] = "folderfeed.captureOutcome";

// QString: for the outcomes "abandoned", "skipped" and "failed", the module's
// own words on it (also logged as a warning); empty otherwise.
inline constexpr char captureDetail[] = "folderfeed.captureDetail";

namespace outcome {
// The folder's files for the camera were read: the lists name every image,
// none at all when the folder has no file for the camera.
inline constexpr char loaded[] = "loaded";
// The loading stopped early (the module ran out of memory): the images read
// until then were handed over, and the lists name them.
inline constexpr char failed[] = "failed";
// The folder was not loaded within the module's deadline (a read that does
// not return, such as a share that stopped answering): nothing handed over.
inline constexpr char abandoned[] = "abandoned";
// Earlier captures are still stuck loading, so this one was not started:
// nothing handed over.
inline constexpr char skipped[] = "skipped";
// There was no folder to take: the camera name is none of the four cameras,
// or the root folder holds no capture folder.
inline constexpr char noFolder[] = "noFolder";
} // namespace outcome

} // namespace provenance
} // namespace folderfeed
