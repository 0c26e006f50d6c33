/*
 * Checks cKeyValidator::fnValKey, which takes a field tag, the field's current text, a typed
 * character or editing key and, for a paste, the clipboard text, and returns the key to let
 * through (sometimes case-folded or substituted) or 0 to refuse it. Data-driven rows cover each
 * tag's character set, its folding and its separator rules, and paste rows show that a paste is
 * accepted or refused as a whole. Further slots check editing keys, the Locked tag, unknown tags
 * and the allowedCharacters sets. The validator needs no application object, so the test runs
 * appless.
 */
#include "ui/KeyValidator.h"

#include <QTest>

using brenzola::cKeyValidator;
namespace keytag = brenzola::keytag;

namespace {

constexpr int copyKey = cKeyValidator::keyCopy;
constexpr int backspaceKey = cKeyValidator::keyBackspace;
constexpr int enterKey = cKeyValidator::keyEnter;
constexpr int pasteKey = cKeyValidator::keyPaste;
constexpr int cutKey = cKeyValidator::keyCut;
// fnValKey answers 0 for a refused key, so every refusal is compared against this value.
constexpr int dropped = 0;

// The clipboard defaults to empty; only the paste rows and the unknown-tag check fill it.
int check(const QString &tag, const QString &fieldText, int typed, const QString &clipboard = {})
{
    // The int becomes a single UTF-16 unit, so the key constants and control codes such as 26
    // travel through the same parameter as ordinary characters.
    return cKeyValidator::fnValKey(tag, fieldText, char16_t(typed), clipboard);
}

} // namespace

class TestKeyValidator : public QObject {
    Q_OBJECT

private slots:
    void typedCharacter_data();
    void typedCharacter();
    void paste_data();
    void paste();
    void editingKeysPassEveryFilteredTag();
    void lockedDropsEveryKey_data();
    void lockedDropsEveryKey();
    void unknownTagPassesEverything_data();
    void unknownTagPassesEverything();
    void setLengths_data();
    void setLengths();
    void dirIsHttpWithBackslashAndSpace();
};

void TestKeyValidator::typedCharacter_data()
{
    QTest::addColumn<QString>("tag");
    QTest::addColumn<QString>("fieldText");
    QTest::addColumn<int>("typed");
    QTest::addColumn<int>("expected");

    // Typed and expected are stored as int so that characters, the editing-key constants and the 0
    // for a refused key share one column type.
    const auto row = [](const char *name, QStringView tag, const QString &text, char16_t typed, char16_t expected) {
        QTest::newRow(name) << tag.toString() << text << int(typed) << int(expected);
    };

    row("Integer digit", keytag::Integer, "", u'7', u'7');
    row("Integer letter", keytag::Integer, "12", u'a', dropped);
    row("Integer comma", keytag::Integer, "12", u',', dropped);

    row("Currency digit into empty", keytag::Currency, "", u'5', u'5');
    // A point typed after digits is turned into the comma the field keeps. Once the text holds a
    // comma, a second separator is refused whether it is typed as a point or a comma.
    row("Currency point becomes comma", keytag::Currency, "12", u'.', u',');
    row("Currency comma after digits", keytag::Currency, "12", u',', u',');
    row("Currency second comma", keytag::Currency, "12,5", u',', dropped);
    row("Currency second point", keytag::Currency, "12,5", u'.', dropped);
    // A separator cannot start the field: with empty text both the comma and the point are
    // refused.
    row("Currency comma into empty", keytag::Currency, "", u',', dropped);
    row("Currency point into empty", keytag::Currency, "", u'.', dropped);
    // The comma check looks at the whole text, not only at the part before the cursor, so a
    // leading comma already blocks another one.
    row("Currency comma anywhere in text", keytag::Currency, ",12", u',', dropped);
    row("Currency minus", keytag::Currency, "12", u'-', dropped);
    // Backspace passes even in the empty field where a separator would be refused.
    row("Currency backspace in empty", keytag::Currency, "", backspaceKey, backspaceKey);

    // UCase folds first and then tests the folded character against its set: 'a' becomes 'A' and
    // passes, while 'à' becomes 'À', which the set lacks, so it is refused.
    row("UCase folds", keytag::UCase, "", u'a', u'A');
    row("UCase capital", keytag::UCase, "", u'Z', u'Z');
    row("UCase accented dropped after folding", keytag::UCase, "", u'à', dropped);
    row("UCase digit", keytag::UCase, "", u'1', dropped);
    row("UCase space", keytag::UCase, "", u' ', dropped);
    row("UCase y diaeresis folds out of set", keytag::UCase, "", u'ÿ', dropped);
    // Letters whose Unicode capital is plain ASCII but which the code page does not hold keep
    // their case, so they stay out.
    row("UCase dotless i not folded", keytag::UCase, "", u'ı', dropped);
    row("UCase long s not folded", keytag::UCase, "", u'ſ', dropped);

    // Unlike UCase, the LCase set holds the accented small letters, so 'À' folds to 'à' and is
    // accepted.
    row("LCase folds", keytag::LCase, "", u'A', u'a');
    row("LCase folds A grave", keytag::LCase, "", u'À', u'à');
    row("LCase folds E acute", keytag::LCase, "", u'É', u'é');
    row("LCase folds U grave", keytag::LCase, "", u'Ù', u'ù');
    row("LCase digit", keytag::LCase, "", u'1', dropped);
    row("LCase space", keytag::LCase, "", u' ', dropped);
    row("LCase dotted capital I not folded", keytag::LCase, "", u'İ', dropped);
    // U+212A is the Kelvin sign, whose plain small form is ASCII 'k'. It is refused, just like the
    // dotted capital I.
    row("LCase Kelvin sign not folded", keytag::LCase, "", u'\u212A', dropped);

    // CodFisc takes capitals and digits, and a small letter is folded to its capital.
    row("CodFisc folds", keytag::CodFisc, "", u'r', u'R');
    row("CodFisc digit", keytag::CodFisc, "", u'9', u'9');
    row("CodFisc dash", keytag::CodFisc, "", u'-', dropped);

    // Serial is CodFisc plus the dash. The micro sign is not folded and is outside the set, so it
    // is refused.
    row("Serial folds", keytag::Serial, "", u'x', u'X');
    row("Serial dash", keytag::Serial, "", u'-', u'-');
    row("Serial slash", keytag::Serial, "", u'/', dropped);
    row("Serial micro sign keeps its case", keytag::Serial, "", u'µ', dropped);

    row("Date slash", keytag::Date, "", u'/', u'/');
    row("Date dash", keytag::Date, "", u'-', dropped);

    row("Phone parenthesis", keytag::Phone, "", u'(', u'(');
    row("Phone dash", keytag::Phone, "", u'-', u'-');
    row("Phone plus", keytag::Phone, "", u'+', dropped);
    row("Phone space", keytag::Phone, "", u' ', dropped);

    // Dir accepts backslash, space and small accented letters such as 'è' without folding. It
    // refuses 'À', '*' and '"'.
    row("Dir backslash", keytag::Dir, "", u'\\', u'\\');
    row("Dir space", keytag::Dir, "", u' ', u' ');
    row("Dir e grave", keytag::Dir, "", u'è', u'è');
    row("Dir capital not folded", keytag::Dir, "", u'Q', u'Q');
    row("Dir A grave", keytag::Dir, "", u'À', dropped);
    row("Dir asterisk", keytag::Dir, "", u'*', dropped);
    row("Dir double quote", keytag::Dir, "", u'"', dropped);

    // Http is Dir without the backslash and the space, as dirIsHttpWithBackslashAndSpace checks
    // character by character.
    row("Http backslash", keytag::Http, "", u'\\', dropped);
    row("Http space", keytag::Http, "", u' ', dropped);
    row("Http at", keytag::Http, "", u'@', u'@');
    row("Http u grave", keytag::Http, "", u'ù', u'ù');
    row("Http tilde", keytag::Http, "", u'~', dropped);

    // Standard holds symbols such as '£', '§', '<' and ']', but not the backslash, the double
    // quote, the euro sign or accented capitals.
    row("Standard pound", keytag::Standard, "", u'£', u'£');
    row("Standard section", keytag::Standard, "", u'§', u'§');
    row("Standard less than", keytag::Standard, "", u'<', u'<');
    row("Standard square bracket", keytag::Standard, "", u']', u']');
    row("Standard space", keytag::Standard, "", u' ', u' ');
    row("Standard backslash", keytag::Standard, "", u'\\', dropped);
    row("Standard double quote", keytag::Standard, "", u'"', dropped);
    row("Standard euro", keytag::Standard, "", u'€', dropped);
    row("Standard A grave", keytag::Standard, "", u'À', dropped);

    // In Time fields a typed colon is returned as a point, so the field stores one separator.
    row("Time colon becomes point", keytag::Time, "12", u':', u'.');
    row("Time point", keytag::Time, "12", u'.', u'.');
    row("Time digit", keytag::Time, "", u'7', u'7');
    row("Time letter", keytag::Time, "", u'h', dropped);

    // Code 26 is below the space and is refused even in an Integer field.
    row("control code dropped", keytag::Integer, "", 26, dropped);
}

void TestKeyValidator::typedCharacter()
{
    QFETCH(QString, tag);
    QFETCH(QString, fieldText);
    QFETCH(int, typed);
    QFETCH(int, expected);

    QCOMPARE(check(tag, fieldText, typed), expected);
}

void TestKeyValidator::paste_data()
{
    QTest::addColumn<QString>("tag");
    QTest::addColumn<QString>("clipboard");
    QTest::addColumn<bool>("accepted");

    const auto row = [](const char *name, QStringView tag, const QString &clipboard, bool accepted) {
        QTest::newRow(name) << tag.toString() << clipboard << accepted;
    };

    // A paste is accepted only when every clipboard character is in the set. An empty clipboard
    // has no character to fail, so it is accepted.
    row("Integer digits", keytag::Integer, "20121", true);
    row("Integer one letter among digits", keytag::Integer, "201O1", false);
    row("Integer empty clipboard", keytag::Integer, "", true);
    // The pasted text is not folded: a capital refuses the whole paste in a lower-case field.
    row("LCase capital", keytag::LCase, "Mario", false);
    row("LCase lower case", keytag::LCase, "mario", true);
    row("UCase lower case", keytag::UCase, "ab", false);
    // ...nor substituted: a decimal point is not turned into a comma.
    row("Currency comma", keytag::Currency, "12,50", true);
    row("Currency point", keytag::Currency, "12.50", false);
    // The one-comma rule is not applied to a paste: "1,2,3" passes because each character is
    // allowed.
    row("Currency two commas", keytag::Currency, "1,2,3", true);
    row("Time colon", keytag::Time, "12:30", true);
    // Colon and point are both in the Time set, so either spelling pastes, although a typed colon
    // would be turned into a point.
    row("Time point", keytag::Time, "12.30", true);
    row("Time letter", keytag::Time, "12h30", false);
    // The newline is outside the Standard set, so the whole two-line paste is refused.
    row("Standard with newline", keytag::Standard, "riga\nriga", false);
    row("Dir path", keytag::Dir, "C:\\Listini\\2024 estate", true);
    row("Http same path", keytag::Http, "C:\\Listini\\2024 estate", false);
}

void TestKeyValidator::paste()
{
    QFETCH(QString, tag);
    QFETCH(QString, clipboard);
    QFETCH(bool, accepted);

    // The field already holding a comma does not matter: the comma rule is for a typed comma.
    QCOMPARE(check(tag, "1,5", pasteKey, clipboard), accepted ? pasteKey : dropped);
}

void TestKeyValidator::editingKeysPassEveryFilteredTag()
{
    // tags() is expected to list 13 tags. Locked is skipped because it refuses every key, editing
    // keys included.
    const QList<QStringView> tags = cKeyValidator::tags();
    QCOMPARE(tags.size(), 13);
    for (const QStringView tag : tags) {
        if (tag == keytag::Locked)
            continue;
        // Paste is left out because its result depends on the clipboard. The other four editing
        // keys are returned unchanged.
        for (const int key : {copyKey, backspaceKey, enterKey, cutKey}) {
            QCOMPARE(check(tag.toString(), "", key), key);
            // The text "1,5" shows that the Currency comma rule does not touch editing keys.
            QCOMPARE(check(tag.toString(), "1,5", key), key);
        }
    }
}

void TestKeyValidator::lockedDropsEveryKey_data()
{
    QTest::addColumn<int>("typed");
    QTest::newRow("letter") << int(u'a');
    QTest::newRow("digit") << int(u'1');
    QTest::newRow("copy") << copyKey;
    QTest::newRow("backspace") << backspaceKey;
    QTest::newRow("enter") << enterKey;
    QTest::newRow("paste") << pasteKey;
    QTest::newRow("cut") << cutKey;
}

void TestKeyValidator::lockedDropsEveryKey()
{
    QFETCH(int, typed);
    // Even a paste of an empty clipboard is refused here, although an empty paste passes in every
    // filtering tag.
    QCOMPARE(check(keytag::Locked.toString(), "abc", typed, ""), dropped);
}

void TestKeyValidator::unknownTagPassesEverything_data()
{
    QTest::addColumn<QString>("tag");
    // Tag matching is exact: a different word, an empty tag, another letter case or a trailing
    // space all count as unknown, and an unknown tag filters nothing.
    QTest::newRow("Telephone") << QString("Telephone");
    QTest::newRow("Path") << QString("Path");
    QTest::newRow("no tag") << QString("");
    QTest::newRow("letter case counts") << QString("ucase");
    QTest::newRow("trailing space") << QString("Locked ");
}

void TestKeyValidator::unknownTagPassesEverything()
{
    QFETCH(QString, tag);
    for (const int typed : {int(u'a'), int(u'Z'), int(u'~'), int(u'€'), int(u','), 26, backspaceKey, copyKey}) {
        QCOMPARE(check(tag, "", typed), typed);
    }
    // Tab and backslash, which several sets refuse, pass in a paste for an unknown tag.
    QCOMPARE(check(tag, "", pasteKey, "qualsiasi testo\t\\"), pasteKey);
    // An unknown tag has no set at all (nullopt), which differs from Locked's empty set.
    QVERIFY(!cKeyValidator::allowedCharacters(tag));
}

void TestKeyValidator::setLengths_data()
{
    QTest::addColumn<QString>("tag");
    QTest::addColumn<int>("length");
    // Lengths count UTF-16 units. Dir's 86 is Http's 84 plus the backslash and the space.
    QTest::newRow("Dir") << keytag::Dir.toString() << 86;
    QTest::newRow("Http") << keytag::Http.toString() << 84;
    QTest::newRow("Standard") << keytag::Standard.toString() << 113;
    // Locked has a set of length 0, not nullopt, so it is a known tag that allows nothing.
    QTest::newRow("Locked") << keytag::Locked.toString() << 0;
}

void TestKeyValidator::setLengths()
{
    QFETCH(QString, tag);
    QFETCH(int, length);
    const std::optional<QStringView> allowed = cKeyValidator::allowedCharacters(tag);
    QVERIFY(allowed);
    QCOMPARE(allowed->size(), length);
}

void TestKeyValidator::dirIsHttpWithBackslashAndSpace()
{
    // Dereferencing the optional relies on Dir and Http being known tags, which setLengths checks.
    const QString dir = cKeyValidator::allowedCharacters(keytag::Dir)->toString();
    const QString http = cKeyValidator::allowedCharacters(keytag::Http)->toString();
    QString withoutBoth = dir;
    // The comparison is order-sensitive, so Http must be Dir's string with every backslash and
    // space removed and its remaining characters in the same order.
    withoutBoth.remove(u'\\').remove(u' ');
    QCOMPARE(withoutBoth, http);
}

QTEST_APPLESS_MAIN(TestKeyValidator)
#include "tst_keyvalidator.moc"
