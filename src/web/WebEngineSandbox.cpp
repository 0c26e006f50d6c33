/*
 * Turns Qt WebEngine's sandbox off through its environment variable, and only when the effective
 * user is root.
 */
#include "web/WebEngineSandbox.h"

#include <QByteArray>
#include <QtGlobal>

#include <unistd.h>

namespace brenzola::webengine {

namespace {

constexpr char sandboxVariable[] = "QTWEBENGINE_DISABLE_SANDBOX";

} // namespace

bool disableSandboxForRoot(unsigned effectiveUser)
{
    if (effectiveUser != 0)
        return false;
    // Someone who turned it off already knows.
    bool isNumber = false;
    // A variable that is unset, not numeric or set to 0 is overwritten with 1; e.g. "0" gives
    // true.
    if (qEnvironmentVariableIntValue(sandboxVariable, &isNumber) != 0 && isNumber)
        return false;
    qputenv(sandboxVariable, QByteArrayLiteral("1"));
    return true;
}

bool disableSandboxForRoot()
{
    return disableSandboxForRoot(unsigned(geteuid()));
}

} // namespace brenzola::webengine
