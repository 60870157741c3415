/*
 * Publishes a CaptureAccount as dynamic properties of the module's QObject. setAll builds four
 * per-image lists from the account's sources, then sets them along with the folder, counts,
 * outcome and detail. publishProvenance runs setAll, and if any step throws it clears every
 * property instead. A host therefore never reads this capture's values mixed with an earlier
 * one's.
 */
#include "ProvenanceProperties.h"

#include "CaptureProvenance.h"
#include "CaptureSelection.h"

#include <QDateTime>
#include <QFile>
#include <QStringList>
#include <QVariant>
#include <QVariantList>

namespace folderfeed {

namespace {

// Paths as Qt names files: the file system's bytes, decoded as QFile does.
QString pathText(const std::string& path) {
    // Passing the byte count keeps a zero byte inside the path from cutting the text short.
    return QFile::decodeName(QByteArray(path.data(), static_cast<int>(path.size())));
}

QDateTime modifiedTime(const std::optional<std::int64_t>& nanoseconds) {
    if (!nanoseconds) {
        return QDateTime();
    }
    constexpr std::int64_t perMillisecond = 1000000;
    // Rounded down, also before 1970.
    std::int64_t milliseconds = *nanoseconds / perMillisecond;
    // Division truncates toward zero, so -1,500,000 ns gives -1 ms with remainder -500,000; this
    // step turns that into -2 ms.
    if (*nanoseconds % perMillisecond < 0) {
        --milliseconds;
    }
    return QDateTime::fromMSecsSinceEpoch(milliseconds, Qt::UTC);
}

void setAll(QObject& module, const CaptureAccount& account) {
    QStringList paths;
    QStringList kinds;
    QVariantList modified;
    QStringList reasons;
    // Each source appends exactly one entry to every list, empty or invalid where it has no value,
    // so index i names the same image in all four lists.
    for (const ImageSource& source : account.sources) {
        paths.append(pathText(source.path));
        kinds.append(source.kind >= 0
                         ? QString(imageKindKeys[static_cast<std::size_t>(source.kind)])
                         : QString());
        modified.append(modifiedTime(source.modified));
        reasons.append(source.problem == ImageFileProblem::None
                           ? QString()
                           : QString(describeProblem(source.problem)));
    }
    module.setProperty(provenance::captureFolder, pathText(account.folder));
    module.setProperty(provenance::captureNumber, qlonglong(account.number));
    module.setProperty(provenance::wrapCount, qlonglong(account.wraps));
    module.setProperty(provenance::imagePaths, paths);
    module.setProperty(provenance::imageKinds, kinds);
    module.setProperty(provenance::imageModified, modified);
    module.setProperty(provenance::emptyReasons, reasons);
    module.setProperty(provenance::captureOutcome, QString(account.outcome));
    module.setProperty(provenance::captureDetail, QString::fromStdString(account.detail));
}

} // namespace

void publishProvenance(QObject& module, const CaptureAccount& account) noexcept {
    try {
        setAll(module, account);
        return;
    } catch (...) {
    }
    // An invalid value removes a dynamic property.
    for (const char* name :
         {provenance::captureFolder, provenance::captureNumber, provenance::wrapCount,
          provenance::imagePaths, provenance::imageKinds, provenance::imageModified,
          provenance::emptyReasons, provenance::captureOutcome, provenance::captureDetail}) {
        try {
            // Each removal is tried on its own, so one that throws still lets the others be
            // cleared.
            module.setProperty(name, QVariant());
        } catch (...) {
        }
    }
}

} // namespace folderfeed
