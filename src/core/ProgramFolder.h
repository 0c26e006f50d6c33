#pragma once

#include <QString>

namespace brenzola {

// The folder that holds LANGUAGE/STRINGS/, REPORTS/ and Help/: the installed share folder
// beside the program, or the source tree's share folder when the program runs from a build.
// BRENZOLA_PROGRAM_FOLDER, when set, wins (a relocated installation, the tests).
QString programFolder();

} // namespace brenzola
