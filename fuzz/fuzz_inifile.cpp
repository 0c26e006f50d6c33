// The profile reader (IniFile) on any bytes, asked for every section and key the bytes seem
// to name, as the program asks for the names it knows.
#include "FuzzCheck.h"

#include "core/Cp1252.h"
#include "core/IniFile.h"

#include <QStringList>

using namespace brenzola;

namespace {

void checkValue(const IniFile &file, const QString &section, const QString &key)
{
    const std::optional<QString> value = file.value(section, key);
    if (!value)
        return;
    // A value is one line of the file, cut to the profile reader's length.
    FUZZ_CHECK(value->size() <= IniFile::maxValueLength);
    FUZZ_CHECK(!value->contains(u'\n') && !value->contains(QChar(0)));
    // Names are matched blind to case: a name already folded finds the same value.
    FUZZ_CHECK(file.value(section.toCaseFolded(), key.toCaseFolded()) == value);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes = fuzz::bytesOf(data, size);
    const IniFile file = IniFile::parse(bytes);

    // Every "[...]" names a section and every "...=" a key in it; what the reader makes of
    // them is its own business, but whatever it finds must be a value it could have read.
    QString section;
    for (const QString &line : cp1252::decode(bytes).split(u'\n')) {
        const qsizetype open = line.indexOf(u'[');
        const qsizetype close = line.indexOf(u']', open + 1);
        if (open >= 0 && close > open) {
            section = line.mid(open + 1, close - open - 1);
            continue;
        }
        const qsizetype equals = line.indexOf(u'=');
        if (equals > 0)
            checkValue(file, section, line.left(equals));
    }
    return 0;
}
