#pragma once

#include <QLockFile>
#include <QString>

#include <memory>

namespace brenzola {

// The lock that keeps a second copy of the program from starting.
struct InstanceLock {
    enum class Outcome {
        Acquired,        // this copy holds the lock until it ends
        AlreadyRunning,  // a live copy holds it: this one ends at once, saying nothing
        Unavailable,     // no lock could be taken (no folder, no permission): start anyway
    };
    Outcome outcome = Outcome::Unavailable;
    std::unique_ptr<QLockFile> lock;
    QString warning;   // for stderr, when Unavailable
};

// Takes "brenzola.lock" in the folder (the user's runtime folder). Only a lock held by a
// running process counts as another copy, however long it has been held; a lock left by a
// copy that died is taken over.
InstanceLock takeInstanceLock(const QString &folder);

} // namespace brenzola
