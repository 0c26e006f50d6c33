// A language file as the program reads it at start-up: every text of the interface looked up
// in it, a missing one keeping its Italian default. LanguageStrings::load reads a path, so
// each input is written to a file in memory (/dev/shm) first.
#include "FuzzCheck.h"

#include "core/IniFile.h"
#include "core/LanguageStrings.h"

#include <QCoreApplication>
#include <QFile>
#include <QStringList>

#include <cstdlib>

using namespace brenzola;

namespace {

QString languageFile;
QStringList defaults;

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    languageFile = QStringLiteral("/dev/shm/brenzola-fuzz-language-%1.LNG").arg(QCoreApplication::applicationPid());
    std::atexit([] { QFile::remove(languageFile); });
    for (const UiStringDef &def : uiStringTable)
        defaults.append(QString::fromUtf8(def.defaultText.data(), qsizetype(def.defaultText.size())));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    {
        QFile file(languageFile);
        if (!file.open(QIODevice::WriteOnly) || file.write(reinterpret_cast<const char *>(data), qint64(size)) != qint64(size)) {
            std::fprintf(stderr, "Cannot write %s\n", qPrintable(languageFile));
            std::exit(1);
        }
    }
    LanguageStrings strings;
    strings.load(languageFile);
    for (int i = 0; i < int(uiStringTable.size()); ++i) {
        const QString text = strings.text(UiString::at(i));
        const bool isDefault = text == defaults.at(i);
        FUZZ_CHECK(isDefault || text.size() <= IniFile::maxValueLength);
        FUZZ_CHECK(isDefault || !text.contains(u'\n'));
        // Captions and tool tips show each text without its accelerator marks.
        if (text.contains(u'&'))
            FUZZ_CHECK(!StripAmpersand(text).contains(u'&'));
    }
    return 0;
}
