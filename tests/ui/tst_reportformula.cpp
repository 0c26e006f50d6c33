/*
 * Checks the selection-formula parser and what the program builds from its result. Data-driven
 * rows feed parseFormula. An accepted formula is flattened by described() and compared with an
 * expected line of "table.column=number" parts. A refused one must fail with the shared "Formula
 * di selezione non valida: " prefix and contain a given reason fragment. Two plain tests then turn
 * a parsed formula into an SQL filter, with and without a per-table prefix, and query its
 * conditions by table.
 */
#include "ui/ReportFormula.h"

#include <QTest>

using namespace brenzola;
using namespace brenzola::report;

namespace {

// "table.column=number" for each condition, to compare a parse in one line.
QString described(const Formula &formula)
{
    // Each condition becomes one "table.column=number" part, and the parts are joined by single
    // blanks, so "{tblMail.IDMail} = 5" reads "tblMail.IDMail=5". A formula with no conditions
    // gives an empty string.
    QStringList parts;
    for (const Condition &c : formula.conditions)
        parts.append(QStringLiteral("%1.%2=%3").arg(c.tableName(), c.columnName()).arg(c.number));
    return parts.join(u' ');
}

} // namespace

// Q_OBJECT and the moc include at the end of the file let QTest find the private slots; each slot
// named x_data supplies the rows that the slot x runs once per row.
class TestReportFormula : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void validFormulasAreRead_data()
    {
        QTest::addColumn<QString>("formula");
        QTest::addColumn<QString>("expected");
        QTest::newRow("list") << "{tblListini.IDListino} = 12" << "tblListini.IDListino=12";
        QTest::newRow("level") << "{tblVociListini.IDLivello} = 4" << "tblVociListini.IDLivello=4";
        QTest::newRow("item and its level")
            << "{tblVociListini.IDVoceListino} = 7 And {tblVociListini.IDLivello} = 3"
            << "tblVociListini.IDVoceListino=7 tblVociListini.IDLivello=3";
        // "And", "AND" and "and" all join conditions here, so the keyword is matched without
        // regard to letter case.
        QTest::newRow("keyword in any case")
            << "{tblVociListini.IDVoceListino} = 7 AND {tblVociListini.IDLivello} = 3 and "
               "{tblLivelli.IDListino} = 1"
            << "tblVociListini.IDVoceListino=7 tblVociListini.IDLivello=3 "
               "tblLivelli.IDListino=1";
        QTest::newRow("no blanks") << "{tblUtenti.IDUtente}=3" << "tblUtenti.IDUtente=3";
        QTest::newRow("blanks, tabs and line breaks")
            << "  {tblMail.IDMail}\t=\n 5 \r\n And\t{tblMail.IDMail} =5  " << "tblMail.IDMail=5 tblMail.IDMail=5";
        // Here "5And" is split into the number 5 and the keyword. The refused row "digits glued to
        // a word" shows that "12Andalso" is not split the same way but reported whole as a bad
        // number.
        QTest::newRow("keyword without blanks") << "{tblMail.IDMail} = 5And{tblMail.IDMail} = 6"
                                                << "tblMail.IDMail=5 tblMail.IDMail=6";
        QTest::newRow("negative") << "{tblListini.IDListino} = -1" << "tblListini.IDListino=-1";
        // Leading zeros are dropped from the stored number, so "007" is kept as 7.
        QTest::newRow("leading zeros") << "{tblRubrica.IDRubrica} = 007" << "tblRubrica.IDRubrica=7";
        // 2147483647 is the largest signed 32-bit value. The refused row "identifier beyond 32
        // bits" shows that one more, 2147483648, is out of range for this field.
        QTest::newRow("largest identifier") << "{tblValute.IDValuta} = 2147483647" << "tblValute.IDValuta=2147483647";
        QTest::newRow("reference column") << "{tblMailTo.IDRubrica} = 2" << "tblMailTo.IDRubrica=2";
        // An amount column keeps the number as written here (140); the scaling to ten-thousandths
        // appears only in the values of the SQL filter, as the filter test below shows with 5
        // becoming 50000.
        QTest::newRow("amount") << "{tblVociListini.curPrezzoValutaBase} = 140"
                                << "tblVociListini.curPrezzoValutaBase=140";
    }

    void validFormulasAreRead()
    {
        QFETCH(QString, formula);
        QFETCH(QString, expected);
        const Result<Formula> parsed = parseFormula(formula);
        // On failure the parser's own message is printed, so the reason for a refusal shows in the
        // test log.
        QVERIFY2(parsed.ok(), qPrintable(parsed.error()));
        QCOMPARE(described(parsed.value()), expected);
    }

    // Positions in the reasons count characters from 1. "{tblListini.IDListino} = 1" is 26
    // characters, so the ";" after it is character 27. The quoted rest stops after 20 characters
    // with an ellipsis: "; DROP TABLE \"tblLis" is exactly 20.
    void invalidFormulasAreRefusedSayingWhy_data()
    {
        QTest::addColumn<QString>("formula");
        QTest::addColumn<QString>("reason");
        QTest::newRow("empty") << "" << "la formula è vuota";
        QTest::newRow("blanks only") << " \t " << "la formula è vuota";
        QTest::newRow("statement after it") << "{tblListini.IDListino} = 1; DROP TABLE \"tblListini\""
                                            << "testo in più al carattere 27: «; DROP TABLE \"tblLis…»";
        QTest::newRow("comment after it") << "{tblListini.IDListino} = 1 -- x" << "testo in più";
        QTest::newRow("quoted text on a text field") << "{tblListini.strTitolo} = 'x'"
                                                     << "il campo tblListini.strTitolo non è numerico";
        QTest::newRow("quoted text on a number") << "{tblListini.IDListino} = '1'"
                                                 << "è atteso un numero intero scritto in cifre, invece di «'1'»";
        // "Or" starts at character 28: 26 characters of the first condition, then a blank at 27.
        QTest::newRow("or") << "{tblListini.IDListino} = 1 Or {tblListini.IDListino} = 2"
                            << "«Or» al carattere 28 non è ammesso";
        QTest::newRow("or that is always true") << "{tblListini.IDListino} = 1 or 1 = 1" << "«or» al carattere 28";
        QTest::newRow("parentheses") << "({tblListini.IDListino} = 1)" << "le parentesi non sono ammesse";
        QTest::newRow("parenthesis after the sign") << "{tblListini.IDListino} = (1)"
                                                    << "le parentesi non sono ammesse";
        QTest::newRow("unknown table") << "{tblPrezzi.IDListino} = 1" << "la tabella «tblPrezzi» non esiste";
        QTest::newRow("table of the program's own bookkeeping") << "{tblVersioneSchema.intVersione} = 1"
                                                                << "la tabella «tblVersioneSchema» non esiste";
        QTest::newRow("unknown field") << "{tblListini.IDPadre} = 1"
                                       << "la tabella tblListini non ha il campo «IDPadre»";
        // Table and field names must match the schema's letter case exactly; the lower-case
        // spelling is reported as an unknown table, not as a near match.
        QTest::newRow("name in another case") << "{tbllistini.idlistino} = 1" << "la tabella «tbllistini» non esiste";
        QTest::newRow("accented text field") << "{tblRubrica.strCittà} = 1"
                                             << "il campo tblRubrica.strCittà non è numerico";
        // This row expects the same reason as the row above, so this spelling of the name still
        // reaches the field strCittà and is refused only for its type.
        QTest::newRow("accent typed as a separate mark") << QString::fromUtf8("{tblRubrica.strCitta\xCC\x80} = 1")
                                                         << "il campo tblRubrica.strCittà non è numerico";
        QTest::newRow("yes/no field") << "{tblUtenti.bolAdmin} = 1" << "il campo tblUtenti.bolAdmin non è numerico";
        QTest::newRow("picture field") << "{tblListini.oleLogo} = 1" << "il campo tblListini.oleLogo non è numerico";
        QTest::newRow("no dot") << "{IDListino} = 1" << "«{IDListino}» non indica una tabella e un campo";
        QTest::newRow("two dots") << "{a.b.c} = 1" << "«{a.b.c}» non indica una tabella e un campo";
        QTest::newRow("unclosed brace") << "{tblListini.IDListino = 1"
                                        << "il campo che comincia al carattere 1 non è chiuso";
        QTest::newRow("no braces") << "tblListini.IDListino = 1"
                                   << "al carattere 1 è atteso un campo tra parentesi graffe";
        QTest::newRow("other comparison") << "{tblListini.IDListino} <> 1"
                                          << "dopo {tblListini.IDListino} è atteso «=»";
        // ">" is character 24: 22 characters of "{tblListini.IDListino}", then a blank at 23.
        QTest::newRow("greater or equal") << "{tblListini.IDListino} >= 1" << "è atteso «=» al carattere 24";
        QTest::newRow("double equals") << "{tblListini.IDListino} == 1" << "è atteso «=»";
        // With nothing after "=", the reason names the end of the formula where the number should
        // stand.
        QTest::newRow("missing number") << "{tblListini.IDListino} = " << "invece di la fine della formula";
        QTest::newRow("decimal number") << "{tblListini.IDListino} = 1.5" << "invece di «1.5»";
        QTest::newRow("decimal comma") << "{tblVociListini.curCosto} = 1,5" << "invece di «1,5»";
        QTest::newRow("exponent") << "{tblListini.IDListino} = 1e3" << "invece di «1e3»";
        QTest::newRow("digits glued to a word") << "{tblListini.IDListino} = 12Andalso" << "invece di «12Andalso»";
        QTest::newRow("hexadecimal") << "{tblListini.IDListino} = 0x10" << "invece di «0x10»";
        QTest::newRow("digits of another script") << QString::fromUtf8("{tblListini.IDListino} = \xD9\xA1")
                                                  << "è atteso un numero intero";
        QTest::newRow("plus sign") << "{tblListini.IDListino} = +1" << "è atteso un numero intero";
        QTest::newRow("sign apart from digits") << "{tblListini.IDListino} = - 1" << "invece di «-»";
        // 2147483648 is one past the signed 32-bit maximum, the range of this identifier field.
        QTest::newRow("identifier beyond 32 bits") << "{tblListini.IDListino} = 2147483648"
                                                   << "il numero 2147483648 è fuori dall'intervallo del campo "
                                                      "tblListini.IDListino";
        QTest::newRow("beyond any number") << "{tblListini.IDListino} = 99999999999999999999999"
                                           << "fuori dall'intervallo";
        // An amount is compared in ten-thousandths, and 922337203685478 × 10000 =
        // 9223372036854780000, just over the largest 64-bit value 9223372036854775807. Refusing it
        // keeps the scaled value from overflowing; 922337203685477 × 10000 would still fit.
        QTest::newRow("amount beyond money") << "{tblVociListini.curCosto} = 922337203685478"
                                             << "fuori dall'intervallo";
        QTest::newRow("and with nothing after") << "{tblListini.IDListino} = 1 And "
                                                << "dopo «And» manca la condizione";
        // The second "And" starts at character 32 (26 characters, a blank, "And", a blank), which
        // is where a braced field is required.
        QTest::newRow("and twice") << "{tblListini.IDListino} = 1 And And {tblListini.IDListino} = 2"
                                   << "al carattere 32 è atteso un campo tra parentesi graffe";
        // 28 is where the second "{" stands, after the first condition and one blank; without
        // "And" it is left over as extra text.
        QTest::newRow("condition without and") << "{tblListini.IDListino} = 1 {tblListini.IDListino} = 2"
                                               << "testo in più al carattere 28";
        QTest::newRow("keyword glued to a word") << "{tblListini.IDListino} = 1 Andalso {tblListini.IDListino} = 2"
                                                 << "testo in più";
        QTest::newRow("and with a tautology") << "{tblListini.IDListino} = 1 And 1 = 1"
                                              << "è atteso un campo tra parentesi graffe";
    }

    void invalidFormulasAreRefusedSayingWhy()
    {
        QFETCH(QString, formula);
        QFETCH(QString, reason);
        const Result<Formula> parsed = parseFormula(formula);
        QVERIFY(!parsed.ok());
        // Every refusal carries the same prefix before its reason, whatever check failed, so
        // callers can show the message as is.
        QVERIFY2(parsed.error().startsWith(QStringLiteral("Formula di selezione non valida: ")),
                 qPrintable(parsed.error()));
        QVERIFY2(parsed.error().contains(reason), qPrintable(parsed.error()));
    }

    // The text of the formula never reaches SQL: names come from the schema and are quoted,
    // the numbers are bound.
    void conditionsBecomeQuotedNamesAndBoundValues()
    {
        const Result<Formula> parsed = parseFormula(QStringLiteral(
            "{tblVociListini.IDVoceListino} = 7 And {tblLivelli.IDListino} = -2 And {tblVociListini.curCosto} = 5"));
        QVERIFY2(parsed.ok(), qPrintable(parsed.error()));

        // Conditions joined by "And" become " AND " in the WHERE text. Each column is a
        // double-quoted name with no table before it, and each value is a "?". Identifiers are
        // bound unchanged (-2 stays -2), while the curCosto amount 5 is bound as 5 × 10000 =
        // 50000.
        const SqlFilter plain = sqlFilter(parsed->conditions);
        QCOMPARE(plain.where, QStringLiteral("\"IDVoceListino\" = ? AND \"IDListino\" = ? AND \"curCosto\" = ?"));
        // An amount is compared in the ten-thousandths the money columns hold.
        QCOMPARE(plain.values, (QVariantList{qint64(7), qint64(-2), qint64(50000)}));

        // The second argument is called with each condition's table name, and its result is put
        // before the quoted column, so a query joining two tables under aliases can tell their
        // columns apart. Here tblLivelli gets "l." and every other table "v.".
        const SqlFilter joined = sqlFilter(parsed->conditions, [](std::string_view table) {
            return table == "tblLivelli" ? QStringLiteral("l.") : QStringLiteral("v.");
        });
        QCOMPARE(joined.where,
                 QStringLiteral("v.\"IDVoceListino\" = ? AND l.\"IDListino\" = ? AND v.\"curCosto\" = ?"));
    }

    void conditionsAreFoundByTable()
    {
        const Result<Formula> parsed =
            parseFormula(QStringLiteral("{tblVociListini.IDVoceListino} = 7 And {tblVociListini.IDLivello} = 3"));
        QVERIFY(parsed.ok());
        // usesOnly is true only when every condition names the given table. conditionsOn returns
        // the conditions on that table: both of them for tblVociListini, none for tblListini.
        QVERIFY(parsed->usesOnly("tblVociListini"));
        QVERIFY(!parsed->usesOnly("tblListini"));
        QCOMPARE(parsed->conditionsOn("tblVociListini").size(), 2);
        QVERIFY(parsed->conditionsOn("tblListini").isEmpty());
    }
};

// QTEST_GUILESS_MAIN runs the tests under a QCoreApplication; parsing and building filters need no
// widgets.
QTEST_GUILESS_MAIN(TestReportFormula)
#include "tst_reportformula.moc"
