/*
 * Reads back what the module recorded about its last capture from its object's properties and
 * converts them to std strings. accountOf gives nothing unless the outcome property is set and
 * every per-image list holds exactly imageCount entries.
 */
#include "replay/ModuleAccount.h"

#include "CaptureProvenance.h"
#include "CaptureSelection.h"

#include <QFile>
#include <QStringList>
#include <QVariant>

namespace folderfeed {

namespace {

std::string pathOf(const QString& text) {
    // encodeName gives the path in the local 8-bit file-name encoding, for use with std file APIs.
    return QFile::encodeName(text).toStdString();
}

std::vector<std::string> textsOf(const QVariant& value) {
    std::vector<std::string> texts;
    for (const QString& text : value.toStringList()) {
        texts.push_back(text.toStdString());
    }
    return texts;
}

// An unknown key gets -1, the same value used for cameras other than camera1.
int kindIndex(const std::string& key) {
    for (std::size_t kind = 0; kind < imageKindKeys.size(); ++kind) {
        if (key == imageKindKeys[kind]) {
            return static_cast<int>(kind);
        }
    }
    return -1;
}

} // namespace

std::optional<ModuleAccount> accountOf(const QObject& module, std::size_t imageCount) {
    const QVariant outcome = module.property(provenance::captureOutcome);
    // An invalid QVariant means the property was never set, so the module tells nothing.
    if (!outcome.isValid()) {
        return std::nullopt;
    }
    ModuleAccount account;
    account.folder = pathOf(module.property(provenance::captureFolder).toString());
    account.outcome = outcome.toString().toStdString();
    account.detail = module.property(provenance::captureDetail).toString().toStdString();
    for (const QString& path : module.property(provenance::imagePaths).toStringList()) {
        account.paths.push_back(pathOf(path));
    }
    for (const std::string& key : textsOf(module.property(provenance::imageKinds))) {
        account.kinds.push_back(kindIndex(key));
    }
    account.emptyReasons = textsOf(module.property(provenance::emptyReasons));
    // Rejecting a mismatch lets callers index paths, kinds and emptyReasons by the same image
    // index.
    if (account.paths.size() != imageCount || account.kinds.size() != imageCount ||
        account.emptyReasons.size() != imageCount) {
        return std::nullopt;
    }
    return account;
}

} // namespace folderfeed
