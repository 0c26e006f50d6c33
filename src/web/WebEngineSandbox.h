#pragma once

namespace brenzola::webengine {

// Chromium, under Qt WebEngine, refuses to start its sandbox for the root user and then ends
// the whole program the moment a page area is made ("Running as root without --no-sandbox is
// not supported"). For root the sandbox is turned off (QTWEBENGINE_DISABLE_SANDBOX), which
// must happen before the application object exists: the web engine reads it once.
//
// True when the sandbox was turned off here, and the user should be told; false when it stays
// as it is (any other user, or a sandbox the environment already turned off). effectiveUser
// is the process's effective user id.
bool disableSandboxForRoot(unsigned effectiveUser);

// The same for this process's effective user.
bool disableSandboxForRoot();

} // namespace brenzola::webengine
