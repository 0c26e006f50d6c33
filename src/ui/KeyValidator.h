#pragma once

#include <QList>
#include <QString>
#include <QStringView>

#include <optional>

namespace brenzola {

// The words a field may carry in its "tag" property to restrict what can be typed into it.
// They are compared exactly, letter case included: "ucase" or "Telephone" filter nothing.
namespace keytag {
inline constexpr QStringView CodFisc = u"CodFisc";
inline constexpr QStringView Currency = u"Currency";
inline constexpr QStringView Date = u"Date";
inline constexpr QStringView Dir = u"Dir";
inline constexpr QStringView Http = u"Http";
inline constexpr QStringView Integer = u"Integer";
inline constexpr QStringView LCase = u"LCase";
inline constexpr QStringView Locked = u"Locked";
inline constexpr QStringView Phone = u"Phone";
inline constexpr QStringView Serial = u"Serial";
inline constexpr QStringView Standard = u"Standard";
inline constexpr QStringView Time = u"Time";
inline constexpr QStringView UCase = u"UCase";
} // namespace keytag

// The rules behind every tagged field of the program. The function is pure so that the rules
// can be tested without a window; KeyFilter feeds it the keystrokes of real fields.
class cKeyValidator {
public:
    // The dynamic property of a field (or of an editable combo box) that holds its tag.
    static constexpr const char *tagProperty = "tag";

    // The editing keys arrive as the control codes the keyboard has always produced for them.
    static constexpr char16_t keyCopy = 3;
    static constexpr char16_t keyBackspace = 8;
    static constexpr char16_t keyEnter = 13;
    static constexpr char16_t keyPaste = 22;
    static constexpr char16_t keyCut = 24;

    // Returns the character to deliver in place of `typed`, or 0 to drop the keystroke.
    // `fieldText` is the field's whole current text; `clipboardText` is consulted only for a
    // paste, so callers may leave it empty for any other key.
    static char16_t fnValKey(const QString &tag, const QString &fieldText, char16_t typed,
                             const QString &clipboardText);

    // Every tag that filters, in alphabetical order.
    static QList<QStringView> tags();

    // The characters a tag lets through, exactly as the rule lists them (repetitions included);
    // empty for "Locked", std::nullopt for a word that is not a filter tag.
    static std::optional<QStringView> allowedCharacters(QStringView tag);
};

} // namespace brenzola
