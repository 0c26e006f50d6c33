#include "ui/WidgetKeyFilter.h"

#include "ui/KeyValidator.h"

#include <QClipboard>
#include <QComboBox>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLineEdit>
#include <QScopedValueRollback>

#include <optional>

namespace brenzola {

namespace {

struct Field {
    QString tag;
    QString text;
};

// The field behind the object that received the event. An editable combo box carries the tag
// itself, whether the keystroke reaches the box or the line edit inside it.
std::optional<Field> fieldOf(QObject *receiver)
{
    if (auto *combo = qobject_cast<QComboBox *>(receiver)) {
        if (!combo->isEditable())
            return std::nullopt;
        return Field{combo->property(cKeyValidator::tagProperty).toString(), combo->currentText()};
    }
    if (auto *edit = qobject_cast<QLineEdit *>(receiver)) {
        auto *combo = qobject_cast<QComboBox *>(edit->parentWidget());
        const QObject *tagged = combo && combo->lineEdit() == edit ? static_cast<QObject *>(combo) : edit;
        return Field{tagged->property(cKeyValidator::tagProperty).toString(), edit->text()};
    }
    return std::nullopt;
}

// The character code a key press stands for, or nothing for the keys that never typed a
// character (arrows, Home, Delete, function keys): those reach the field untouched.
std::optional<char16_t> typedCode(const QKeyEvent *event)
{
    if (event->matches(QKeySequence::Copy))
        return cKeyValidator::keyCopy;
    if (event->matches(QKeySequence::Cut))
        return cKeyValidator::keyCut;
    if (event->matches(QKeySequence::Paste))
        return cKeyValidator::keyPaste;

    switch (event->key()) {
    case Qt::Key_Backspace:
        return cKeyValidator::keyBackspace;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return cKeyValidator::keyEnter;
    // Some platforms attach a control character to these keys; judging it would trap the
    // focus in the field, keep Escape from closing the dialog and, for Delete, treat one
    // deleting key differently from the other.
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
    case Qt::Key_Escape:
    case Qt::Key_Delete:
        return std::nullopt;
    default:
        break;
    }

    // Ctrl with a letter types the letter's control code. Some platforms put the plain letter
    // in the event's text instead, which would let Ctrl+Z through an "LCase" field but not
    // through an "Integer" one; naming the code here keeps every platform alike.
    const Qt::KeyboardModifiers modifiers = event->modifiers();
    if (modifiers.testFlag(Qt::ControlModifier) && !modifiers.testFlag(Qt::AltModifier)
        && event->key() >= Qt::Key_A && event->key() <= Qt::Key_Z) {
        return char16_t(event->key() - Qt::Key_A + 1);
    }

    const QString text = event->text();
    if (text.isEmpty())
        return std::nullopt;
    return text.front().unicode();
}

// Qt names a Latin-1 key by the code of its capital letter.
int keyFor(char16_t c)
{
    const char16_t capital = QChar(c).toUpper().unicode();
    return capital <= 0xff ? int(capital) : int(Qt::Key_unknown);
}

} // namespace

KeyFilter::KeyFilter(QWidget *window)
    : QObject(window)
{
}

KeyFilter *KeyFilter::install(QWidget *window)
{
    auto *filter = window->findChild<KeyFilter *>(QString(), Qt::FindDirectChildrenOnly);
    if (!filter)
        filter = new KeyFilter(window);
    filter->watch(window);
    return filter;
}

void KeyFilter::watch(QWidget *widget)
{
    // Every combo box is watched, not only the editable ones: a box may become editable later,
    // and the event filter asks again at each keystroke.
    const auto consider = [this](QWidget *w) {
        if (qobject_cast<QLineEdit *>(w) || qobject_cast<QComboBox *>(w))
            w->installEventFilter(this);
    };
    consider(widget);
    const QList<QWidget *> children = widget->findChildren<QWidget *>();
    for (QWidget *child : children)
        consider(child);
}

bool KeyFilter::eventFilter(QObject *watched, QEvent *event)
{
    if (m_delivering)
        return false;
    if (event->type() != QEvent::KeyPress && event->type() != QEvent::InputMethod)
        return false;

    const std::optional<Field> field = fieldOf(watched);
    if (!field || !cKeyValidator::allowedCharacters(field->tag))
        return false;

    if (event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        const std::optional<char16_t> typed = typedCode(key);
        if (!typed)
            return false;

        // Reading the clipboard can mean a round trip to another program, so only a paste pays.
        const QString clipboard = *typed == cKeyValidator::keyPaste && QGuiApplication::clipboard()
            ? QGuiApplication::clipboard()->text()
            : QString();
        const char16_t result = cKeyValidator::fnValKey(field->tag, field->text, *typed, clipboard);
        if (result == *typed)
            return false;
        if (result != 0) {
            QKeyEvent replacement(QEvent::KeyPress, keyFor(result), key->modifiers(),
                                  QString(QChar(result)), key->isAutoRepeat(), key->count());
            const QScopedValueRollback guard(m_delivering, true);
            QCoreApplication::sendEvent(watched, &replacement);
        }
        return true;
    }

    // Dead keys, compose sequences and on-screen keyboards hand over finished text this way
    // instead of as key presses; each character gets the same judgement as if it were typed.
    const auto *input = static_cast<QInputMethodEvent *>(event);
    const QString commit = input->commitString();
    if (commit.isEmpty())
        return false;
    QString text = field->text;
    QString accepted;
    for (const QChar c : commit) {
        const char16_t result = cKeyValidator::fnValKey(field->tag, text, c.unicode(), QString());
        if (result != 0) {
            accepted += QChar(result);
            text += QChar(result);
        }
    }
    if (accepted == commit)
        return false;
    QInputMethodEvent replacement(input->preeditString(), input->attributes());
    replacement.setCommitString(accepted, input->replacementStart(), input->replacementLength());
    const QScopedValueRollback guard(m_delivering, true);
    QCoreApplication::sendEvent(watched, &replacement);
    return true;
}

} // namespace brenzola
