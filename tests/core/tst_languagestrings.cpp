/*
 * Tests the table of user-interface strings, the language files shipped in BRENZOLA_SHARE_DIR, the
 * profile-style reader IniFile, and LanguageStrings, which overlays a file's texts on the Italian
 * defaults. Helpers in the anonymous namespace turn table entries into QString, find shipped
 * files, and split a file into section and key pairs in file order. The tests check that the table
 * has no duplicate pair, that ITALIANO.LNG matches the defaults, and that ENGLISH.LNG has the same
 * layout with translated texts. Data rows pin down the reader's rules, and missing or broken files
 * must fall back to defaults. LoadLanguage changes shared state, so its test restores Italian
 * before it ends.
 */
#include "core/Cp1252.h"
#include "core/IniFile.h"
#include "core/LanguageStrings.h"
#include "core/ProgramFolder.h"

#include <QFile>
#include <QRandomGenerator>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

using namespace brenzola;

namespace {

QString utf8(std::string_view text)
{
    // The length is passed explicitly because a string_view need not end in a NUL.
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

QString shippedFile(const QString &name)
{
    // Shipped files are found with the same languageFilePath that the loader tests use to place
    // their own files.
    return LanguageStrings::languageFilePath(QStringLiteral(BRENZOLA_SHARE_DIR), name);
}

// Section and key pairs of a file, in file order, as the program's reader splits them.
QList<QPair<QString, QString>> pairsOf(const QByteArray &bytes)
{
    QList<QPair<QString, QString>> pairs;
    QString section;
    // Lines are split only on "\r\n", so a shipped file with bare LF line ends would come out as
    // one line and fail the pair comparisons.
    for (const QString &line : cp1252::decode(bytes).split(QStringLiteral("\r\n"))) {
        // The section is the text between '[' and the first ']', and the key is everything before
        // the first '=', blanks included, so "Modifica " keeps its trailing space. Lines with
        // neither character are skipped.
        if (line.startsWith(u'['))
            section = line.mid(1, line.indexOf(u']') - 1);
        else if (line.contains(u'='))
            pairs.append({section, line.left(line.indexOf(u'='))});
    }
    return pairs;
}

QByteArray readAll(const QString &path)
{
    QFile file(path);
    // A file that cannot be opened gives an empty array, which callers catch through isEmpty or
    // through a mismatched pair list.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

class TestLanguageStrings : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void theTableHoldsEveryTextOnce()
    {
        // The size is only bounded from below, but the section count is exact. The number of
        // distinct "section/key" strings equals the table size only if no pair is repeated.
        QVERIFY(uiStringTable.size() > 180);
        QSet<QString> sections;
        QSet<QString> pairs;
        for (const UiStringDef &def : uiStringTable) {
            sections.insert(utf8(def.section));
            pairs.insert(utf8(def.section) + u'/' + utf8(def.key));
        }
        QCOMPARE(sections.size(), 70);
        QCOMPARE(pairs.size(), qsizetype(uiStringTable.size()));
    }

    void defaultsAreTheItalianTexts_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("expected");
        // Each row stores a table index from UiString(section, key).index(), and the test turns it
        // back into a UiString with UiString::at.
        QTest::newRow("MESSAGGI/Conferma") << UiString("MESSAGGI", "Conferma").index() << "Confermi l'operazione?";
        QTest::newRow("PULSANTI/Aiuto") << UiString("PULSANTI", "Aiuto").index() << "Aiuto?";
        // The key has a trailing blank, and the default text does not.
        QTest::newRow("FINESTRE ARCHIVI/Modifica ") << UiString("FINESTRE ARCHIVI", "Modifica ").index() << "Modifica";
        QTest::newRow("ERRORI/Formato") << UiString("ERRORI", "Formato").index()
                                        << "Il formato inserito nel campo non è valido!";
        QTest::newRow("FINESTRA GENERATORE WEB/Piede") << UiString("FINESTRA GENERATORE WEB", "Piede").index()
                                                       << "Messaggio a piè di pagina";
    }

    void defaultsAreTheItalianTexts()
    {
        QFETCH(int, index);
        QFETCH(QString, expected);
        // A default-constructed LanguageStrings has loaded no file, so text() must give the
        // built-in Italian default.
        const LanguageStrings strings;
        QCOMPARE(strings.text(UiString::at(index)), expected);
    }

    void theShippedItalianFileHoldsExactlyTheDefaults()
    {
        const QByteArray bytes = readAll(shippedFile(QStringLiteral("ITALIANO.LNG")));
        QVERIFY(!bytes.isEmpty());
        // Windows-1252, not UTF-8: "à" is one byte.
        QVERIFY(bytes.contains("Propriet\xe0"));
        const auto pairs = pairsOf(bytes);
        // The counts match and each index is compared below, so the file has the table's pairs in
        // the table's order and nothing extra.
        QCOMPARE(pairs.size(), qsizetype(uiStringTable.size()));
        const IniFile file = IniFile::parse(bytes);
        for (int i = 0; i < int(uiStringTable.size()); ++i) {
            const UiStringDef &def = uiStringTable[i];
            QCOMPARE(pairs.at(i).first, utf8(def.section));
            QCOMPARE(pairs.at(i).second, utf8(def.key));
            // The value is wrapped in optional, so a missing key fails the comparison instead of
            // matching an empty text.
            QCOMPARE(file.value(utf8(def.section), utf8(def.key)), std::optional<QString>(utf8(def.defaultText)));
        }
    }

    void theEnglishFileTranslatesEveryText()
    {
        const QByteArray bytes = readAll(shippedFile(QStringLiteral("ENGLISH.LNG")));
        // The English file must list the same sections and keys in the same order as the Italian
        // one.
        QCOMPARE(pairsOf(bytes), pairsOf(readAll(shippedFile(QStringLiteral("ITALIANO.LNG")))));
        LanguageStrings strings;
        strings.load(shippedFile(QStringLiteral("ENGLISH.LNG")));
        QCOMPARE(strings.text({"PULSANTI", "Annulla"}), QStringLiteral("Cancel"));
        QCOMPARE(strings.text({"FINESTRA LOGIN", "Titolo"}), QStringLiteral("User Login"));
        int untranslated = 0;
        for (int i = 0; i < int(uiStringTable.size()); ++i) {
            // An empty text fails at once, with the key as the message.
            if (strings.text(UiString::at(i)).isEmpty())
                QFAIL(uiStringTable[i].key.data());
            // The bool comparison adds 0 or 1 for each text left identical to its Italian default.
            untranslated += strings.text(UiString::at(i)) == utf8(uiStringTable[i].defaultText);
        }
        // Words such as "OK", "File" and "Email", and value names of the command line such as
        // "FORMULA" or "#RRGGBB", are the same in both languages: a few, never a part.
        QVERIFY2(untranslated * 15 < int(uiStringTable.size()), qPrintable(QString::number(untranslated)));
    }

    void theReaderFollowsTheProfileFileRules_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("section");
        QTest::addColumn<QString>("key");
        // The sentinel is produced by value_or in the slot when the reader returns no value.
        QTest::addColumn<QString>("expected"); // "<none>" when absent

        QTest::newRow("plain") << QByteArray("[PULSANTI]\r\nOK=Va bene\r\n") << "PULSANTI" << "OK" << "Va bene";
        // Bare LF line ends and lower-case section and key names must still match.
        QTest::newRow("letter case of names") << QByteArray("[pulsanti]\nok=Va bene\n") << "PULSANTI" << "OK" << "Va bene";
        // The key is written with byte 0xC0, the capital of "à", so the match must ignore case for
        // accented letters as well.
        QTest::newRow("accented key, case-blind")
            << QByteArray("[MENU FILE]\nPROPRIET\xc0=Caratteristiche\n") << "MENU FILE" << "Proprietà" << "Caratteristiche";
        QTest::newRow("blanks around key and value")
            << QByteArray("[ PULSANTI ]\n   OK   =   Va bene  \t\n") << "PULSANTI" << "OK" << "Va bene";
        QTest::newRow("double quotes") << QByteArray("[S]\nK=\"  spazi  \"\n") << "S" << "K" << "  spazi  ";
        QTest::newRow("single quotes") << QByteArray("[S]\nK='citato'\n") << "S" << "K" << "citato";
        QTest::newRow("unmatched quotes stay") << QByteArray("[S]\nK=\"a'\n") << "S" << "K" << "\"a'";
        QTest::newRow("Windows-1252 bytes") << QByteArray("[S]\nK=Citt\xe0 \x80\n") << "S" << "K" << "Città €";
        // A 300-character value is cut to its first 254 characters.
        QTest::newRow("cut at 254") << QByteArray("[S]\nK=" + QByteArray(300, 'x') + "\n") << "S" << "K"
                                    << QString(254, u'x');
        QTest::newRow("first key wins") << QByteArray("[S]\nK=uno\nK=due\n") << "S" << "K" << "uno";
        // A repeated [S] header is ignored as a whole, so J, which exists only in the second copy,
        // is absent.
        QTest::newRow("first section wins") << QByteArray("[S]\nK=uno\n[S]\nK=due\nJ=tre\n") << "S" << "J" << "<none>";
        QTest::newRow("key of the trailing-blank name") << QByteArray("[FINESTRE ARCHIVI]\nModifica =Cambia\n")
                                                        << "FINESTRE ARCHIVI" << "Modifica " << "Cambia";
        QTest::newRow("empty value") << QByteArray("[S]\nK=\n") << "S" << "K" << "";
        QTest::newRow("missing key") << QByteArray("[S]\nJ=x\n") << "S" << "K" << "<none>";
        QTest::newRow("missing section") << QByteArray("[T]\nK=x\n") << "S" << "K" << "<none>";
        // A key before any header belongs to no section and is not found under S.
        QTest::newRow("key before any section") << QByteArray("K=x\n[S]\n") << "S" << "K" << "<none>";
        QTest::newRow("truncated last line") << QByteArray("[S]\nK=parzia") << "S" << "K" << "parzia";
        QTest::newRow("truncated section header") << QByteArray("[S]\nK=x\n[T") << "S" << "K" << "x";
        // The explicit length 15 keeps the embedded NUL and leaves the last line without its
        // newline. After the NUL the rest of that line is dropped, and J is still read.
        QTest::newRow("NUL ends a line") << QByteArray("[S]\nK=ab\0cd\nJ=y\n", 15) << "S" << "J" << "y";
        QTest::newRow("comment line") << QByteArray("[S]\n;K=commento\nK=vero\n") << "S" << "K" << "vero";
        // A line of 200000 bytes must be skipped without losing the key that follows it.
        QTest::newRow("overlong line before") << QByteArray("[S]\nX=" + QByteArray(200000, 'y') + "\nK=ok\n") << "S"
                                              << "K" << "ok";
    }

    void theReaderFollowsTheProfileFileRules()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, section);
        QFETCH(QString, key);
        QFETCH(QString, expected);
        const std::optional<QString> value = IniFile::parse(content).value(section, key);
        QCOMPARE(value.value_or(QStringLiteral("<none>")), expected);
    }

    void aFileWithOneStringOverridesOnlyThatString()
    {
        QTemporaryDir dir;
        // QFile does not create missing folders, so LANGUAGE/STRINGS is made under the temporary
        // directory before the file at languageFilePath's path is opened.
        QDir().mkpath(dir.path() + QStringLiteral("/LANGUAGE/STRINGS"));
        QFile file(LanguageStrings::languageFilePath(dir.path(), QStringLiteral("PROVA.LNG")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        // Lower-case names and a double-quoted value that contains an apostrophe: the quotes are
        // removed and the apostrophe stays.
        file.write("[pulsanti]\r\nok=\"D'accordo\"\r\n");
        file.close();
        LanguageStrings strings;
        strings.load(file.fileName());
        QCOMPARE(strings.text({"PULSANTI", "OK"}), QStringLiteral("D'accordo"));
        // Only the one key found in the file changes; other keys of the same section and other
        // sections keep their defaults.
        QCOMPARE(strings.text({"PULSANTI", "Annulla"}), QStringLiteral("Annulla"));
        QCOMPARE(strings.text({"MESSAGGI", "Conferma"}), QStringLiteral("Confermi l'operazione?"));
    }

    void unreadableFilesGiveTheDefaults_data()
    {
        QTest::addColumn<QByteArray>("content");
        // The fixed seed gives the same 64 KiB of bytes on every run, so a failure can be
        // reproduced.
        QRandomGenerator random(1252);
        QByteArray binary(64 * 1024, '\0');
        for (char &b : binary)
            b = char(random.bounded(256));
        QTest::newRow("binary") << binary;
        QTest::newRow("empty") << QByteArray();
        // 3 MiB of '[' with no line end and no closing bracket.
        QTest::newRow("one huge line") << QByteArray(3 * 1024 * 1024, '[');
        // The file ends inside a key with no '=', so no pair is read.
        QTest::newRow("truncated mid key") << QByteArray("[PULSANTI]\r\nAnn");
    }

    void unreadableFilesGiveTheDefaults()
    {
        QFETCH(QByteArray, content);
        QTemporaryDir dir;
        const QString path = dir.path() + QStringLiteral("/X.LNG");
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(content);
        file.close();
        LanguageStrings strings;
        strings.load(path);
        QCOMPARE(strings.text({"PULSANTI", "Annulla"}), QStringLiteral("Annulla"));
        // A key from a section the content never names must also keep its default.
        QCOMPARE(strings.text({"ERRORI", "Login"}), QStringLiteral("Username o Password errata!"));
    }

    void aMissingFileGivesTheDefaults()
    {
        LanguageStrings strings;
        // A path that cannot exist: load must leave every text at its default.
        strings.load(QStringLiteral("/nonexistent/ITALIANO.LNG"));
        QCOMPARE(strings.text({"FINESTRA LOGIN", "Titolo"}), QStringLiteral("Login Utente"));
    }

    void loadLanguageUsesTheProgramFolder()
    {
        // LoadLanguage and uiText work on shared strings, so Italian is loaded last to leave the
        // defaults in place for anything run after this test.
        LoadLanguage(QStringLiteral(BRENZOLA_SHARE_DIR), QStringLiteral("ENGLISH.LNG"));
        QCOMPARE(uiText({"PULSANTI", "Annulla"}), QStringLiteral("Cancel"));
        LoadLanguage(QStringLiteral(BRENZOLA_SHARE_DIR), QStringLiteral("ITALIANO.LNG"));
        QCOMPARE(uiText({"PULSANTI", "Annulla"}), QStringLiteral("Annulla"));
    }

    void stripAmpersandRemovesEveryAmpersand_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        QTest::newRow("accelerator") << "&Salva" << "Salva";
        // "&&" is not treated as an escaped ampersand: both characters are removed, which leaves
        // two spaces.
        QTest::newRow("doubled") << "Copia && Incolla" << "Copia  Incolla";
        QTest::newRow("several") << "&a&b&" << "ab";
        QTest::newRow("none") << "Esci" << "Esci";
        QTest::newRow("empty") << "" << "";
    }

    void stripAmpersandRemovesEveryAmpersand()
    {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        QCOMPARE(StripAmpersand(text), expected);
    }
};

// QTEST_GUILESS_MAIN creates a core application object without a GUI before running the slots.
QTEST_GUILESS_MAIN(TestLanguageStrings)
#include "tst_languagestrings.moc"
