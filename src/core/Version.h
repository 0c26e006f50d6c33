#pragma once

#include <QString>

namespace brenzola {

struct ProgramVersion {
    int major = 0;
    int minor = 0;
    int revision = 0;

    static ProgramVersion parse(const QString &text);
    static ProgramVersion current();

    // "2.0.2": each part in decimal without leading zeros.
    QString text() const;
    // Versions up to 1.x are test versions and the splash says so.
    bool isBeta() const { return major <= 1; }
};

} // namespace brenzola
