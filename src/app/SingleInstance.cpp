#include "app/SingleInstance.h"

#include "core/LanguageStrings.h"

#include <QDir>

namespace brenzola {

InstanceLock takeInstanceLock(const QString &folder)
{
    InstanceLock result;
    if (folder.isEmpty()) {
        result.warning = uiText({"AVVIO E UTENTI", "Blocco Senza Cartella"});
        return result;
    }
    const QString path = QDir(folder).filePath(QStringLiteral("brenzola.lock"));
    auto lock = std::make_unique<QLockFile>(path);
    // Qt would call a lock older than 30 seconds stale even while its owner runs, and let a
    // second copy take it; only the owner's death makes it stale here.
    lock->setStaleLockTime(0);
    if (lock->tryLock(0)) {
        result.outcome = InstanceLock::Outcome::Acquired;
        result.lock = std::move(lock);
        return result;
    }
    if (lock->error() == QLockFile::LockFailedError) {
        result.outcome = InstanceLock::Outcome::AlreadyRunning;
        return result;
    }
    const QString why = lock->error() == QLockFile::PermissionError ? uiText({"AVVIO E UTENTI", "Permesso Negato"})
                                                                     : uiText({"AVVIO E UTENTI", "Errore Sconosciuto"});
    result.warning = uiText({"AVVIO E UTENTI", "Blocco Non Creato"}).arg(path, why);
    return result;
}

} // namespace brenzola
