#include "app/SingleInstance.h"

#include <QDir>

namespace brenzola {

InstanceLock takeInstanceLock(const QString &folder)
{
    InstanceLock result;
    if (folder.isEmpty()) {
        result.warning = QStringLiteral("Brenzola: nessuna cartella per il blocco di avvio; "
                                        "non si può escludere una seconda copia del programma.");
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
    result.warning = QStringLiteral("Brenzola: impossibile creare il blocco di avvio %1 (%2); "
                                    "non si può escludere una seconda copia del programma.")
                         .arg(path, lock->error() == QLockFile::PermissionError ? QStringLiteral("permesso negato")
                                                                                 : QStringLiteral("errore sconosciuto"));
    return result;
}

} // namespace brenzola
