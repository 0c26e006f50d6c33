#include "ui/KeyFilter.h"

#include "ui/KeyValidator.h"

#include <QAction>
#include <QClipboard>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QDropEvent>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QScopedValueRollback>

#include <functional>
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

void KeyFilter::showContextMenu(QLineEdit *edit, const QPoint &globalPosition)
{
    // The field's usual menu, made here so that every entry that changes the text obeys the
    // field's tag: Qt's own menu would paste past the filter. The captions are Qt's, in the
    // program's language.
    auto *menu = new QMenu(edit);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    const std::optional<Field> field = fieldOf(edit);
    // A locked field takes no change of any kind, from the keyboard or from the menu.
    const bool changes = !edit->isReadOnly() && !(field && field->tag == keytag::Locked);
    const bool shown = edit->echoMode() == QLineEdit::Normal;
    const bool selected = edit->hasSelectedText();
    // "Incolla" is offered only for a text the field would take; chosen, the text is judged
    // again, since the clipboard may have changed while the menu was open.
    const auto takesClipboard = [edit] {
        const QClipboard *clipboard = QGuiApplication::clipboard();
        const QString text = clipboard ? clipboard->text() : QString();
        const std::optional<Field> now = fieldOf(edit);
        return !text.isEmpty()
            && (!now || cKeyValidator::fnValKey(now->tag, now->text, cKeyValidator::keyPaste, text) != 0);
    };

    const auto add = [menu, edit](const char *name, const char *caption, QKeySequence::StandardKey key, bool enabled,
                                  std::function<void()> run) {
        QString text = QCoreApplication::translate("QLineEdit", caption);
        if (const QString shortcut = QKeySequence(key).toString(QKeySequence::NativeText); !shortcut.isEmpty())
            text += u'\t' + shortcut;
        QAction *action = menu->addAction(text);
        action->setObjectName(QString::fromLatin1(name));
        action->setEnabled(enabled);
        connect(action, &QAction::triggered, edit, std::move(run));
    };
    add("edit-undo", "&Undo", QKeySequence::Undo, changes && edit->isUndoAvailable(), [edit] { edit->undo(); });
    add("edit-redo", "&Redo", QKeySequence::Redo, changes && edit->isRedoAvailable(), [edit] { edit->redo(); });
    menu->addSeparator();
    add("edit-cut", "Cu&t", QKeySequence::Cut, changes && shown && selected, [edit] { edit->cut(); });
    add("edit-copy", "&Copy", QKeySequence::Copy, shown && selected, [edit] { edit->copy(); });
    add("edit-paste", "&Paste", QKeySequence::Paste, changes && takesClipboard(), [edit, takesClipboard] {
        if (takesClipboard())
            edit->paste();
    });
    add("edit-delete", "Delete", QKeySequence::UnknownKey, changes && selected, [edit] {
        if (edit->hasSelectedText())
            edit->del();
    });
    menu->addSeparator();
    add("select-all", "Select All", QKeySequence::SelectAll, !edit->text().isEmpty(), [edit] { edit->selectAll(); });
    menu->popup(globalPosition);
}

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
    switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::InputMethod:
    case QEvent::ContextMenu:
    case QEvent::MouseButtonRelease:
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop:
        break;
    default:
        return false;
    }

    const std::optional<Field> field = fieldOf(watched);
    if (!field || !cKeyValidator::allowedCharacters(field->tag))
        return false;

    // Text that arrives whole (pasted from the menu or with the middle button, or dropped)
    // is judged as a paste: it goes in as it is if every character of it passes, else not
    // at all. The field's length limit then applies as for any paste.
    const auto accepts = [&field](const QString &text) {
        return cKeyValidator::fnValKey(field->tag, field->text, cKeyValidator::keyPaste, text) != 0;
    };
    switch (event->type()) {
    case QEvent::ContextMenu:
        if (auto *edit = qobject_cast<QLineEdit *>(watched)) {
            showContextMenu(edit, static_cast<QContextMenuEvent *>(event)->globalPos());
            return true;
        }
        return false;
    case QEvent::MouseButtonRelease: {
        const auto *mouse = static_cast<QMouseEvent *>(event);
        QClipboard *clipboard = QGuiApplication::clipboard();
        if (mouse->button() != Qt::MiddleButton || !clipboard || !clipboard->supportsSelection())
            return false;
        return !accepts(clipboard->text(QClipboard::Selection));
    }
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop: {
        auto *drop = static_cast<QDropEvent *>(event);
        if (!drop->mimeData() || !drop->mimeData()->hasText() || accepts(drop->mimeData()->text()))
            return false;
        // Refused where it would land: the pointer shows that nothing can be dropped here.
        drop->setDropAction(Qt::IgnoreAction);
        drop->ignore();
        return true;
    }
    default:
        break;
    }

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
