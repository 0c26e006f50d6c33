/*
 * Drives KeyFilter with synthetic keyboard, input-method, clipboard, context-menu, drag-and-drop
 * and middle-button events and checks the resulting text. A field opts in through the
 * cKeyValidator::tagProperty property, and KeyFilter::install on the top window then filters its
 * tagged line edits and editable combo boxes; a field created later must be passed to watch().
 * Typed characters are judged one at a time, while text that arrives whole by paste, menu, drop or
 * selection is taken or refused entirely. FieldWindow and typeText set up one tagged field and
 * send keys the way a keyboard would.
 */
#include "ui/KeyValidator.h"
#include "ui/KeyFilter.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDropEvent>
#include <QDialog>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

using brenzola::cKeyValidator;
using brenzola::KeyFilter;

namespace {

// A window holding one field with the given tag (no tag at all for a null string).
struct FieldWindow {
    QWidget window;
    // Declared after window, so the window exists when the edit is created as its child, and the
    // window owns it.
    QLineEdit *edit = new QLineEdit(&window);

    explicit FieldWindow(const QString &tag, const QString &text = {})
    {
        // A null tag leaves the property unset, so the untagged rows test a field with no tag at
        // all.
        if (!tag.isNull())
            edit->setProperty(cKeyValidator::tagProperty, tag);
        // The initial text is set before KeyFilter::install, so it goes in unfiltered, as "fisso"
        // does in the Locked field.
        edit->setText(text);
        KeyFilter::install(&window);
    }
};

// QTest::keyClicks knows only part of Latin-1 ("£" and "§" trip it), so each character is
// sent the way a keyboard sends it: the key named by its capital, the character as text.
void typeText(QWidget *widget, const QString &text)
{
    for (const QChar c : text) {
        // Qt::Key codes for Latin-1 keys equal the capital's code, so 'a' is sent as Key_A and 'à'
        // as 0xC0, Key_Agrave. Anything above 0xff goes as Key_unknown but still carries its text.
        const char16_t capital = c.toUpper().unicode();
        const auto key = capital <= 0xff ? Qt::Key(capital) : Qt::Key_unknown;
        QTest::sendKeyEvent(QTest::Click, widget, key, QString(c), Qt::NoModifier);
    }
}

} // namespace

class TestKeyFilter : public QObject {
    Q_OBJECT

private slots:
    void typing_data();
    void typing();
    void editingKeys_data();
    void editingKeys();
    void controlLetter_data();
    void controlLetter();
    void paste_data();
    void paste();
    void editableComboBox_data();
    void editableComboBox();
    void otherControlsUntouched();
    void navigationKeysReachTheDialog();
    void fieldAddedLater();
    void inputMethodCommit_data();
    void inputMethodCommit();
    void wholeTextOnEveryTag_data();
    void menuPaste();
    void menuPaste_data() { wholeTextOnEveryTag_data(); }
    void drop();
    void drop_data() { wholeTextOnEveryTag_data(); }
    void middleButtonPaste();
    void middleButtonPaste_data() { wholeTextOnEveryTag_data(); }
    void lengthLimitAppliesAfterThePaste();
    void lockedFieldMenuChangesNothing();
    void editableComboBoxMenuPaste();
};

void TestKeyFilter::typing_data()
{
    QTest::addColumn<QString>("tag");
    QTest::addColumn<QString>("initial");
    QTest::addColumn<QString>("keys");
    QTest::addColumn<QString>("expected");

    // Typing is filtered key by key: refused characters vanish and the rest stay, so "ab1" in
    // UCase gives "AB". Currency turns a point into a comma, keeps only the first comma and
    // refuses one at the start; Time turns ":" into ".".
    QTest::newRow("UCase") << "UCase" << "" << "ab1" << "AB";
    QTest::newRow("Currency point") << "Currency" << "" << "12.5" << "12,5";
    QTest::newRow("Currency second comma") << "Currency" << "" << "1,2,3" << "1,23";
    QTest::newRow("Currency leading comma") << "Currency" << "" << ",5" << "5";
    QTest::newRow("LCase") << "LCase" << "" << "MaRIO" << "mario";
    QTest::newRow("LCase accented capital") << "LCase" << "" << "CITTÀ" << "città";
    QTest::newRow("Time") << "Time" << "" << "12:30" << "12.30";
    QTest::newRow("Integer") << "Integer" << "" << "4a2" << "42";
    QTest::newRow("Locked") << "Locked" << "fisso" << "abc" << "fisso";
    // Standard takes the pound sign, digits, a blank and accented letters but refuses the
    // backslash, which the untagged field keeps.
    QTest::newRow("Standard") << "Standard" << "" << "£5 à\\" << "£5 à";
    QTest::newRow("untagged") << QString() << "" << "Ab~1\\" << "Ab~1\\";
    // Only known tags filter; an unknown one such as Telephone behaves like no tag.
    QTest::newRow("Telephone is not a filter tag") << "Telephone" << "" << "Mario 02" << "Mario 02";
}

void TestKeyFilter::typing()
{
    QFETCH(QString, tag);
    QFETCH(QString, initial);
    QFETCH(QString, keys);
    QFETCH(QString, expected);

    FieldWindow w(tag, initial);
    typeText(w.edit, keys);
    QCOMPARE(w.edit->text(), expected);
}

void TestKeyFilter::editingKeys_data()
{
    QTest::addColumn<QString>("tag");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<QString>("expected");

    // Every row starts from "12" with the cursor at the end, so Backspace removes the 2 where
    // allowed. Locked refuses both Backspace and the cut, while Integer lets a full cut empty the
    // field.
    QTest::newRow("Backspace, Integer") << "Integer" << int(Qt::Key_Backspace) << 0 << "1";
    QTest::newRow("Backspace, Locked") << "Locked" << int(Qt::Key_Backspace) << 0 << "12";
    QTest::newRow("cut, Integer") << "Integer" << int(Qt::Key_X) << int(Qt::ControlModifier) << "";
    QTest::newRow("cut, Locked") << "Locked" << int(Qt::Key_X) << int(Qt::ControlModifier) << "12";
    // Delete never typed a character, so no tag stops it.
    QTest::newRow("Delete, Locked") << "Locked" << int(Qt::Key_Delete) << 0 << "1";
}

void TestKeyFilter::editingKeys()
{
    QFETCH(QString, tag);
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(QString, expected);

    FieldWindow w(tag, "12");
    // The clipboard is preset so a cut can be seen: it becomes "12" only when the cut went
    // through.
    QGuiApplication::clipboard()->setText("appunti");
    // A cut needs a selection, and Delete needs the 2 to the right of the cursor.
    if (key == Qt::Key_X)
        w.edit->selectAll();
    else if (key == Qt::Key_Delete)
        w.edit->setCursorPosition(1);

    QTest::keyClick(w.edit, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    QCOMPARE(w.edit->text(), expected);
    // A cut that was dropped leaves the clipboard alone as well.
    QCOMPARE(QGuiApplication::clipboard()->text(), key == Qt::Key_X && expected.isEmpty() ? "12" : "appunti");
}

void TestKeyFilter::controlLetter_data()
{
    QTest::addColumn<QString>("tag");
    QTest::addColumn<bool>("selected");

    // Ctrl+A types code 1, which no filter set holds. Judged by its letter instead, it would
    // pass an "LCase" field and be refused by an "Integer" one.
    QTest::newRow("Integer") << "Integer" << false;
    QTest::newRow("LCase") << "LCase" << false;
    QTest::newRow("untagged") << QString() << true;
}

void TestKeyFilter::controlLetter()
{
    QFETCH(QString, tag);
    QFETCH(bool, selected);

    FieldWindow w(tag, "12");
    // With "12" in the field, Ctrl+A selects everything only if it gets through; the tagged fields
    // swallow it and leave no selection.
    QTest::keyClick(w.edit, Qt::Key_A, Qt::ControlModifier);
    QCOMPARE(w.edit->hasSelectedText(), selected);
}

void TestKeyFilter::paste_data()
{
    QTest::addColumn<QString>("tag");
    QTest::addColumn<QString>("clipboard");
    QTest::addColumn<QString>("expected");

    // A paste is judged as a whole: one bad character, such as the letter O among digits, refuses
    // all of it, and the empty field stays empty. The rules differ from typing: Time keeps a
    // pasted colon, and Currency refuses a point instead of turning it into a comma.
    QTest::newRow("Integer digits") << "Integer" << "20121" << "20121";
    QTest::newRow("Integer with a letter") << "Integer" << "201O1" << "";
    QTest::newRow("LCase capital") << "LCase" << "Mario" << "";
    QTest::newRow("Time with colon") << "Time" << "12:30" << "12:30";
    QTest::newRow("Currency point") << "Currency" << "12.50" << "";
    QTest::newRow("Locked") << "Locked" << "1" << "";
    QTest::newRow("untagged") << QString() << "Via Roma, 1" << "Via Roma, 1";
}

void TestKeyFilter::paste()
{
    QFETCH(QString, tag);
    QFETCH(QString, clipboard);
    QFETCH(QString, expected);

    FieldWindow w(tag);
    QGuiApplication::clipboard()->setText(clipboard);
    QTest::keyClick(w.edit, Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(w.edit->text(), expected);
}

void TestKeyFilter::editableComboBox_data()
{
    QTest::addColumn<bool>("typeIntoLineEdit");
    QTest::newRow("keys reach the box") << false;
    QTest::newRow("keys reach its line edit") << true;
}

void TestKeyFilter::editableComboBox()
{
    QFETCH(bool, typeIntoLineEdit);

    QWidget window;
    auto *combo = new QComboBox(&window);
    combo->setEditable(true);
    combo->setProperty(cKeyValidator::tagProperty, QString("UCase"));
    KeyFilter::install(&window);

    // The tag sits on the combo box, yet the filter must apply whether the keys go to the box or
    // to its internal line edit; the digit is refused either way.
    QWidget *receiver = typeIntoLineEdit ? static_cast<QWidget *>(combo->lineEdit()) : combo;
    QTest::keyClicks(receiver, "ab1c");
    QCOMPARE(combo->currentText(), "ABC");
}

void TestKeyFilter::otherControlsUntouched()
{
    QWidget window;
    auto *choice = new QComboBox(&window);
    choice->addItems({"alfa", "beta", "gamma"});
    auto *button = new QPushButton("OK", &window);
    auto *check = new QCheckBox("Attivo", &window);
    // Locked is put on a plain combo box, a button and a check box to show the filter leaves
    // non-text controls alone: keyboard search still picks beta, and Space still clicks and
    // toggles.
    for (QWidget *w : {static_cast<QWidget *>(choice), static_cast<QWidget *>(button), static_cast<QWidget *>(check)})
        w->setProperty(cKeyValidator::tagProperty, QString("Locked"));
    KeyFilter::install(&window);

    QTest::keyClick(choice, Qt::Key_B);
    QCOMPARE(choice->currentText(), "beta");

    QSignalSpy clicked(button, &QPushButton::clicked);
    QTest::keyClick(button, Qt::Key_Space);
    QCOMPARE(clicked.count(), 1);

    QTest::keyClick(check, Qt::Key_Space);
    QVERIFY(check->isChecked());
}

void TestKeyFilter::navigationKeysReachTheDialog()
{
    QDialog dialog;
    auto *layout = new QVBoxLayout(&dialog);
    auto *first = new QLineEdit(&dialog);
    auto *second = new QLineEdit(&dialog);
    layout->addWidget(first);
    layout->addWidget(second);
    first->setProperty(cKeyValidator::tagProperty, QString("Integer"));
    second->setProperty(cKeyValidator::tagProperty, QString("Integer"));
    KeyFilter::install(&dialog);

    dialog.show();
    // The dialog is activated so that focus and Tab move between real focus owners.
    QApplication::setActiveWindow(&dialog);
    QVERIFY(QTest::qWaitForWindowActive(&dialog));
    first->setFocus();
    QVERIFY(first->hasFocus());

    // Tab and Escape are not characters, so Integer fields let them reach the focus chain and the
    // dialog, which rejects on Escape.
    QTest::keyClick(first, Qt::Key_Tab);
    QVERIFY(second->hasFocus());

    QSignalSpy rejected(&dialog, &QDialog::rejected);
    QTest::keyClick(second, Qt::Key_Escape);
    QCOMPARE(rejected.count(), 1);
}

void TestKeyFilter::fieldAddedLater()
{
    QWidget window;
    // The filter is installed before the field exists, and watch() brings the new field under it.
    // Serial upper-cases letters, keeps the dash and the digit, and refuses the slash.
    KeyFilter *filter = KeyFilter::install(&window);

    auto *edit = new QLineEdit(&window);
    edit->setProperty(cKeyValidator::tagProperty, QString("Serial"));
    filter->watch(edit);
    QTest::keyClicks(edit, "ab-1/");
    QCOMPARE(edit->text(), "AB-1");

    // A second install on the same window returns the existing filter instead of adding another.
    QCOMPARE(KeyFilter::install(&window), filter);
    QCOMPARE(window.findChildren<KeyFilter *>().size(), 1);
}

void TestKeyFilter::inputMethodCommit_data()
{
    QTest::addColumn<QString>("tag");
    QTest::addColumn<QString>("initial");
    QTest::addColumn<QString>("commit");
    QTest::addColumn<QString>("expected");

    // A committed string is filtered character by character, like typing. UCase drops the accented
    // letter and the digit and upper-cases the rest; after "12", Currency turns the first point
    // into a comma and drops the second because a comma is already there.
    QTest::newRow("UCase") << "UCase" << "" << "àb1c" << "BC";
    QTest::newRow("LCase") << "LCase" << "" << "ÈB" << "èb";
    QTest::newRow("Currency") << "Currency" << "12" << ".5." << "12,5";
    QTest::newRow("Locked") << "Locked" << "x" << "è" << "x";
    QTest::newRow("untagged") << QString() << "" << "è~" << "è~";
}

void TestKeyFilter::inputMethodCommit()
{
    QFETCH(QString, tag);
    QFETCH(QString, initial);
    QFETCH(QString, commit);
    QFETCH(QString, expected);

    FieldWindow w(tag, initial);
    // An input-method event carrying only a commit string inserts text without any key event, so
    // the filter must catch it separately.
    QInputMethodEvent event;
    event.setCommitString(commit);
    QApplication::sendEvent(w.edit, &event);
    QCOMPARE(w.edit->text(), expected);
}

namespace {

// The menu a field shows for the right button, as the user gets it.
QMenu *openContextMenu(QLineEdit *edit)
{
    QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(5, 5), edit->mapToGlobal(QPoint(5, 5)));
    // Sent straight to the field, the event makes it build its menu as a child that is still open
    // when the call returns, as the visibility check in menuPaste expects; the last QMenu child
    // found is returned.
    QApplication::sendEvent(edit, &event);
    const QList<QMenu *> menus = edit->findChildren<QMenu *>();
    return menus.isEmpty() ? nullptr : menus.last();
}

// An entry of the menu by its name; the menu of a field that filters nothing is Qt's own,
// whose paste entry is found by its caption.
QAction *menuAction(QMenu *menu, const QString &name)
{
    const QList<QAction *> actions = menu->actions();
    for (QAction *action : actions) {
        if (action->objectName() == name)
            return action;
    }
    // The caption fallback serves only edit-paste; startsWith allows for shortcut text that may
    // follow the caption.
    for (QAction *action : actions) {
        if (name == u"edit-paste" && action->text().startsWith(QCoreApplication::translate("QLineEdit", "&Paste")))
            return action;
    }
    return nullptr;
}

// Drags the text over the field and lets go: whether the field let it be dropped.
bool dropText(QLineEdit *edit, const QString &text)
{
    // The mime data stays on the stack for the whole drag, since each event only points at it.
    QMimeData data;
    data.setText(text);
    const QPoint where(5, 5);
    QDragEnterEvent enter(where, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(edit, &enter);
    // A field that refuses the drag at enter gets no move or drop, so its text is left alone.
    if (!enter.isAccepted())
        return false;
    QDragMoveEvent move(where, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(edit, &move);
    QDropEvent drop(QPointF(where), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(edit, &drop);
    return drop.isAccepted();
}

} // namespace

// Every tag, with a text it takes whole and one it refuses whole: text that arrives in one
// piece obeys the paste rule, whatever road it takes.
void TestKeyFilter::wholeTextOnEveryTag_data()
{
    QTest::addColumn<QString>("tag");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("taken");

    // Each tag has one text it takes whole and one it refuses whole. Locked has no accepted
    // sample, so it gets only a refusal row.
    const QList<std::tuple<const char *, const char *, const char *>> samples = {
        {"CodFisc", "RSSMRA80A01H501U", "rssmra80"},
        {"Currency", "12,50", "-50"},
        {"Date", "01/02/2025", "1.2.2025"},
        {"Dir", "C:\\Listini\\Estate 2025", "a|b"},
        {"Http", "http://www.esempio.it/listino", "http://esempio.it/a b"},
        {"Integer", "00184", "1O0"},
        {"LCase", "mario", "Mario"},
        {"Locked", "", "1"},
        {"Phone", "(06)123-456", "06 123"},
        {"Serial", "AB-12", "ab-12"},
        {"Standard", "Sedia, 2 pz. (nera) 5%", "a\\b"},
        {"Time", "12:30", "12h30"},
        {"UCase", "RM", "Rm"},
    };
    for (const auto &[tag, good, bad] : samples) {
        if (QByteArray(good).size() > 0)
            QTest::addRow("%s takes %s", tag, good) << QString::fromLatin1(tag) << QString::fromUtf8(good) << true;
        QTest::addRow("%s refuses %s", tag, bad) << QString::fromLatin1(tag) << QString::fromUtf8(bad) << false;
    }
    // Phone refuses a blank, yet Telephone, not being a tag, takes anything, as does an untagged
    // field.
    QTest::newRow("Telephone filters nothing") << "Telephone" << "Ufficio: 06 123" << true;
    QTest::newRow("untagged") << QString() << "Via Roma, 1 ~" << true;
}

void TestKeyFilter::menuPaste()
{
    QFETCH(QString, tag);
    QFETCH(QString, text);
    QFETCH(bool, taken);

    // The field starts with "7" selected, so a taken text replaces it whole and a refused one
    // leaves exactly "7".
    FieldWindow w(tag, QStringLiteral("7"));
    w.edit->selectAll();
    QGuiApplication::clipboard()->setText(text);
    QMenu *menu = openContextMenu(w.edit);
    QVERIFY(menu);
    QVERIFY(menu->isVisible());
    QAction *paste = menuAction(menu, QStringLiteral("edit-paste"));
    QVERIFY(paste);
    // Offered only when it would do something.
    QCOMPARE(paste->isEnabled(), taken);
    paste->trigger();   // chosen anyway, it changes nothing
    QCOMPARE(w.edit->text(), taken ? text : QStringLiteral("7"));
    menu->close();
}

void TestKeyFilter::drop()
{
    QFETCH(QString, tag);
    QFETCH(QString, text);
    QFETCH(bool, taken);

    FieldWindow w(tag, QStringLiteral("7"));
    w.edit->selectAll();
    // A drop may land at the drop point instead of replacing the selection, so a taken text need
    // only appear in the field; a refused one must leave exactly "7".
    QCOMPARE(dropText(w.edit, text), taken);
    QVERIFY2(w.edit->text() == (taken ? text : QStringLiteral("7")) || (taken && w.edit->text().contains(text)),
             qPrintable(w.edit->text()));
    if (!taken)
        QCOMPARE(w.edit->text(), QStringLiteral("7"));
}

// X11's paste with the middle button: tested where there is a selection clipboard.
void TestKeyFilter::middleButtonPaste()
{
    QFETCH(QString, tag);
    QFETCH(QString, text);
    QFETCH(bool, taken);
    if (!QGuiApplication::clipboard()->supportsSelection())
        QSKIP("this platform has no selection clipboard (the X11 run covers it)");

    FieldWindow w(tag, QString());
    w.window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w.window));
    // The selection may settle asynchronously, so it is polled before the click.
    QGuiApplication::clipboard()->setText(text, QClipboard::Selection);
    QTRY_COMPARE(QGuiApplication::clipboard()->text(QClipboard::Selection), text);
    QTest::mouseClick(w.edit, Qt::MiddleButton, Qt::NoModifier, QPoint(5, 5));
    QCOMPARE(w.edit->text(), taken ? text : QString());
}

void TestKeyFilter::lengthLimitAppliesAfterThePaste()
{
    // With maxLength 5, the whole text passes the Integer check first and is then cut to five
    // characters: "0018412" becomes "00184" by menu, and "1234567" becomes "12345" by drop.
    FieldWindow w(QStringLiteral("Integer"));
    w.edit->setMaxLength(5);
    QGuiApplication::clipboard()->setText(QStringLiteral("0018412"));
    QMenu *menu = openContextMenu(w.edit);
    QVERIFY(menu);
    menuAction(menu, QStringLiteral("edit-paste"))->trigger();
    QCOMPARE(w.edit->text(), QStringLiteral("00184"));
    menu->close();

    w.edit->clear();
    QVERIFY(dropText(w.edit, QStringLiteral("1234567")));
    QCOMPARE(w.edit->text(), QStringLiteral("12345"));
}

void TestKeyFilter::lockedFieldMenuChangesNothing()
{
    FieldWindow w(QStringLiteral("Locked"), QStringLiteral("00012"));
    w.edit->selectAll();
    QMenu *menu = openContextMenu(w.edit);
    QVERIFY(menu);
    // With the text selected, cut and delete would apply, yet in a Locked field every entry that
    // would change the text is disabled.
    for (const char *name : {"edit-undo", "edit-redo", "edit-cut", "edit-paste", "edit-delete"}) {
        QAction *action = menuAction(menu, QString::fromLatin1(name));
        QVERIFY2(action, name);
        QVERIFY2(!action->isEnabled(), name);
    }
    // Copying and selecting stay.
    QVERIFY(menuAction(menu, QStringLiteral("edit-copy"))->isEnabled());
    menu->close();
    QCOMPARE(w.edit->text(), QStringLiteral("00012"));
}

void TestKeyFilter::editableComboBoxMenuPaste()
{
    QWidget window;
    auto *combo = new QComboBox(&window);
    combo->setEditable(true);
    // The tag on the combo box also governs its line edit's menu and drops: mixed-case "Rm" is
    // refused both ways, while "RM" is dropped and becomes the current text.
    combo->setProperty(cKeyValidator::tagProperty, QString("UCase"));
    KeyFilter::install(&window);

    QGuiApplication::clipboard()->setText(QStringLiteral("Rm"));
    QMenu *menu = openContextMenu(combo->lineEdit());
    QVERIFY(menu);
    QVERIFY(!menuAction(menu, QStringLiteral("edit-paste"))->isEnabled());
    menu->close();
    QVERIFY(!dropText(combo->lineEdit(), QStringLiteral("Rm")));
    QVERIFY(dropText(combo->lineEdit(), QStringLiteral("RM")));
    QCOMPARE(combo->currentText(), QStringLiteral("RM"));
}

QTEST_MAIN(TestKeyFilter)
#include "tst_keyfilter.moc"
