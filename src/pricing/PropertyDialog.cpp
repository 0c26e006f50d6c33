/*
 * Base of the property dialogs: it lays out the skinned frame, panels, captions, fields, picture
 * previews, rounding boxes and the save and cancel labels, and routes clicks, typing limits, focus
 * entry and exit through one event filter. Fields bound with bind() are filled by showRow()
 * without counting as edits; any later text change marks the field, and writeChangedFields()
 * copies only marked fields into the row. The expected order is constructor, layout helpers,
 * commandLabels(), bind(), showRow(), then finishInit(), which enables the command labels.
 * repriceBelow() runs the save together with the handing down of prices in a BackgroundWrite,
 * shown by a progress strip over the foot of the dialog.
 */
#include "pricing/PropertyDialog.h"

#include "core/BackgroundWrite.h"
#include "ui/WriteProgressStrip.h"

#include "core/CurrentUser.h"
#include "core/HelpNumbers.h"
#include "core/LanguageStrings.h"
#include "core/ProgramFolder.h"
#include "pricing/RowStore.h"
#include "ui/Helpers.h"
#include "ui/KeyValidator.h"
#include "ui/PictureOperations.h"
#include "ui/Pictures.h"
#include "ui/RowCheck.h"
#include "ui/Services.h"
#include "ui/KeyFilter.h"
#include "ui/WindowPictures.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QClipboard>
#include <QFileInfo>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QTimer>

namespace brenzola {

namespace {

// Pixel sizes shared by the command labels and the section heading.
constexpr int buttonWidth = 80;
constexpr int buttonHeight = 26;
constexpr int margin = 15;

void setTextColour(QWidget *widget, const QColor &colour)
{
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, colour);
    widget->setPalette(palette);
}

// Computed fields are shown, not typed in: a grey that tells them apart from the white inputs.
void greyBackground(QLineEdit *field)
{
    QPalette palette = field->palette();
    palette.setColor(QPalette::Base, QColor(245, 245, 245));
    field->setPalette(palette);
}

} // namespace

// Only a blank text becomes "0"; anything else is returned untouched, untrimmed, so " 5" stays "
// 5".
QString percentageOrZero(const QString &text)
{
    return text.trimmed().isEmpty() ? QStringLiteral("0") : text;
}

// The help number is kept both as a property and in m_helpNumber, which the help label and F1 use.
PropertyDialog::PropertyDialog(QSqlDatabase db, const char *objectName, int helpNumber, const QSize &size,
                               QWidget *parent)
    : SkinnedDialog(parent)
    , m_db(std::move(db))
    , m_helpNumber(helpNumber)
{
    setObjectName(QString::fromUtf8(objectName));
    setProperty(help::property, helpNumber);
    setFixedSize(size);
    createFrame(QString());
    // The background panel is inset 5 px at the sides and the bottom and 25 px at the top.
    addPanel("shpBackground", QRect(5, 25, size.width() - 10, size.height() - 30));

    m_lblAiuto = new QLabel(this);
    m_lblAiuto->setObjectName(QStringLiteral("lblAiuto"));
    m_lblAiuto->setProperty("customPointer", true);
    setTextColour(m_lblAiuto, Qt::white);
    onClick(m_lblAiuto, [this] { OpenHelpPage(programFolder(), m_helpNumber); });
}

QLabel *PropertyDialog::caption(const QString &name, const QRect &geometry, bool onPanel)
{
    // The panel is remembered against its label so that setShown() hides or shows both together.
    QFrame *behind = onPanel ? addPanel("shpLabel", geometry) : nullptr;
    auto *label = new QLabel(this);
    label->setObjectName(name);
    if (behind)
        m_panelBehind.insert(label, behind);
    // A little air between the panel's edge and the text.
    label->setGeometry(onPanel ? geometry.adjusted(6, 0, -2, 0) : geometry);
    label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    return label;
}

QLabel *PropertyDialog::link(const QString &name, const QRect &geometry, std::function<void()> action)
{
    QLabel *label = caption(name, geometry);
    QFont font = label->font();
    font.setUnderline(true);
    label->setFont(font);
    setTextColour(label, QColor(0, 0, 160));
    label->setProperty("customPointer", true);
    onClick(label, std::move(action));
    return label;
}

QLabel *PropertyDialog::pictureButton(const QString &name, const QRect &geometry, int gifNumber,
                                      std::function<void()> action)
{
    auto *label = new QLabel(this);
    label->setObjectName(name);
    label->setGeometry(geometry);
    label->setAlignment(Qt::AlignCenter);
    // The icon is drawn at most 22×22, smaller when the label itself is smaller.
    label->setPixmap(pictures::icon(gifNumber).pixmap(geometry.size().boundedTo(QSize(22, 22))));
    label->setProperty("customPointer", true);
    onClick(label, std::move(action));
    return label;
}

QLineEdit *PropertyDialog::field(const QString &name, const QRect &geometry, int maxLength, QStringView tag,
                                 Qt::Alignment alignment)
{
    auto *edit = new QLineEdit(this);
    edit->setObjectName(name);
    edit->setGeometry(geometry);
    // An amount field limits what is typed, not what the price arithmetic writes: a
    // percentage worked out from a typed amount is shown with every digit.
    if (tag == keytag::Currency)
        m_typingLimits.insert(edit, maxLength);
    else
        edit->setMaxLength(maxLength);
    edit->setAlignment(alignment | Qt::AlignVCenter);
    edit->setFrame(false);
    if (!tag.isEmpty())
        edit->setProperty(cKeyValidator::tagProperty, tag.toString());
    // Every field goes through the dialog's event filter, which applies the typing limit,
    // select-all and discount rules to those registered for them.
    edit->installEventFilter(this);
    return edit;
}

QLineEdit *PropertyDialog::readOnlyField(const QString &name, const QRect &geometry, Qt::Alignment alignment)
{
    // 32767 is QLineEdit's own default length, so a read-only field has no limit of its own; the
    // empty tag sets no validator property.
    QLineEdit *edit = field(name, geometry, 32767, {}, alignment);
    edit->setReadOnly(true);
    edit->setFocusPolicy(Qt::NoFocus);
    greyBackground(edit);
    return edit;
}

QComboBox *PropertyDialog::roundingBox(const QString &name, const QRect &geometry)
{
    auto *box = new QComboBox(this);
    box->setObjectName(name);
    box->setGeometry(geometry);
    for (const QString &rule : RoundingRule::choices())
        box->addItem(rule.isEmpty() ? uiText({"ARROTONDAMENTO", "Nessuno"}) : rule, rule);
    return box;
}

void PropertyDialog::showRounding(QComboBox *box, const QString &stored)
{
    const std::optional<RoundingRule> rule = RoundingRule::parse(stored);
    // The match uses the parsed rule's own text, so a stored spelling that parses to a listed rule
    // selects that rule.
    int index = rule ? box->findData(rule->text()) : -1;
    if (index < 0 && !stored.trimmed().isEmpty()) {
        // A rule this program does not know is shown as it is, and kept unless the user
        // chooses another.
        box->addItem(stored, stored);
        index = box->count() - 1;
    }
    // A blank stored rule matches nothing and falls back to the first entry.
    box->setCurrentIndex(std::max(index, 0));
    // Remembers what was shown so chosenRounding() can tell that the user left the box as it was.
    box->setProperty("shownRule", box->currentData());
}

std::optional<RoundingRule> PropertyDialog::chosenRounding(const QComboBox *box)
{
    // Unchanged gives nullopt, which also keeps an unknown stored rule from being parsed or
    // rewritten.
    if (box->currentData() == box->property("shownRule"))
        return std::nullopt;
    return RoundingRule::parse(box->currentData().toString());
}

RoundingRule PropertyDialog::roundingInForce(const QComboBox *box)
{
    return RoundingRule::stored(box->currentData().toString());
}

QCheckBox *PropertyDialog::checkBox(const char *name, const QRect &geometry)
{
    auto *box = new QCheckBox(this);
    box->setObjectName(QString::fromLatin1(name));
    box->setGeometry(geometry);
    return box;
}

QLabel *PropertyDialog::picturePreview(const QString &name, const QRect &geometry)
{
    auto *preview = new QLabel(this);
    preview->setObjectName(name);
    preview->setGeometry(geometry);
    preview->setFrameShape(QFrame::Box);
    preview->setAlignment(Qt::AlignCenter);
    preview->setAutoFillBackground(true);
    QPalette palette = preview->palette();
    palette.setColor(QPalette::Window, Qt::white);
    palette.setColor(QPalette::WindowText, QColor(160, 160, 160));
    preview->setPalette(palette);
    return preview;
}

QPixmap PropertyDialog::pictureFile(const QString &path)
{
    // A file too large to keep is not read just to be shown either.
    return QFileInfo(path).isFile() && checkPictureFileSize(path) ? QPixmap(path) : QPixmap();
}

void PropertyDialog::showPicture(QLabel *preview, const QPixmap &pixmap)
{
    if (pixmap.isNull()) {
        preview->clear();
        return;
    }
    // Scaled to fit the frame's inside while keeping the aspect ratio; a null pixmap empties the
    // preview instead.
    preview->setPixmap(pixmap.scaled(preview->contentsRect().size(), Qt::KeepAspectRatio, Qt::SmoothTransformation));
}

void PropertyDialog::sectionHeading(int width)
{
    addPanel("shpTitoloSezione", QRect(margin, 35, width - 2 * margin, 22));
    m_lblTitoloSezione = addSectionHeading(QRect(margin + 7, 35, width - 2 * margin - 14, 22));
}

void PropertyDialog::commandLabels(const char *saveName, const char *cancelName)
{
    // With a 500 px wide dialog: save sits at x = 500 − 160 − 15 − 10 = 315 and cancel at 405,
    // both 16 px above the bottom edge plus their own 26 px height.
    const int top = height() - buttonHeight - 16;
    const QRect saveRect(width() - 2 * buttonWidth - margin - 10, top, buttonWidth, buttonHeight);
    const QRect cancelRect(width() - buttonWidth - margin, top, buttonWidth, buttonHeight);
    const auto makeButton = [this](const char *name, const QRect &rect) {
        addPanel("shpButton", rect);
        QLabel *label = addButtonLabel(name, rect);
        // Disabled until Init has loaded the row, so that nothing half-read can be saved.
        label->setEnabled(false);
        return label;
    };
    m_saveLabel = makeButton(saveName, saveRect);
    m_cancelLabel = makeButton(cancelName, cancelRect);
    onClick(m_saveLabel, [this] { save(); });
    onClick(m_cancelLabel, [this] { reject(); });
}

void PropertyDialog::onClick(QWidget *widget, std::function<void()> action)
{
    // One action per widget: a second onClick on the same widget replaces the first.
    m_clicks.insert(widget, std::move(action));
    widget->installEventFilter(this);
}

void PropertyDialog::setShown(QWidget *widget, bool shown)
{
    widget->setVisible(shown);
    if (QFrame *behind = m_panelBehind.value(widget))
        behind->setVisible(shown);
}

void PropertyDialog::selectAllOnEntry(QLineEdit *edit)
{
    m_selectAll.append(edit);
}

void PropertyDialog::limitDiscountOnExit(QLineEdit *edit)
{
    m_discounts.append(edit);
}

void PropertyDialog::limitDiscounts()
{
    // Every registered discount field is limited, not only the one that lost the focus.
    for (QLineEdit *edit : std::as_const(m_discounts)) {
        if (const QString limited = limitDiscountText(edit->text()); limited != edit->text())
            edit->setText(limited);
    }
}

void PropertyDialog::bind(QLineEdit *edit, const QString &column, Binding kind, FieldFormat format)
{
    m_bound.append({edit, column, kind, format});
    // While showRow() or showDerived() runs, text changes are not counted as user edits.
    connect(edit, &QLineEdit::textChanged, this, [this, edit] {
        if (m_showingRow)
            return;
        // Marks every entry bound to this edit, in case one field is bound to more than one
        // column.
        for (BoundField &bound : m_bound) {
            if (bound.field == edit)
                bound.changed = true;
        }
    });
}

void PropertyDialog::showRow(const QSqlRecord &row)
{
    m_showingRow = true;
    for (BoundField &bound : m_bound) {
        QString text;
        // A null column leaves the field empty, whatever its kind.
        if (!rows::isNull(row, bound.column)) {
            switch (bound.kind) {
            case Binding::Text:
                text = rows::text(row, bound.column);
                break;
            case Binding::Money:
                text = formatLoaded(rows::money(row, bound.column), bound.format);
                break;
            case Binding::Date:
                text = listDateText(rows::date(row, bound.column));
                break;
            }
        }
        bound.field->setText(text);
        // The cursor goes to the start, so a long text shows its beginning.
        bound.field->setCursorPosition(0);
        bound.changed = false;
    }
    m_showingRow = false;
}

void PropertyDialog::showDerived(const std::function<void()> &work)
{
    // The previous value is restored rather than cleared, so a call nested inside showRow() keeps
    // suppressing change marks.
    const bool before = m_showingRow;
    m_showingRow = true;
    work();
    m_showingRow = before;
}

void PropertyDialog::writeChangedFields(QSqlRecord &row) const
{
    for (const BoundField &bound : m_bound) {
        // Fields the user did not touch leave their columns as they were read.
        if (!bound.changed)
            continue;
        const QString text = bound.field->text();
        switch (bound.kind) {
        case Binding::Text:
            rows::set(row, bound.column, text);
            break;
        case Binding::Money:
            rows::setMoney(row, bound.column, readMoney(text));
            break;
        case Binding::Date:
            // An unreadable date leaves the column unchanged instead of clearing it.
            if (const std::optional<QDate> date = readListDate(text))
                rows::setDate(row, bound.column, *date);
            break;
        }
    }
}

void PropertyDialog::finishInit(const QString &title, const QString &section, int iconGif)
{
    titleLabel()->setText(title);
    setWindowTitle(title);
    m_lblTitoloSezione->setText(section);
    m_lblAiuto->setText(uiText({"PULSANTI", "Aiuto"}));
    m_lblAiuto->adjustSize();
    m_saveLabel->setText(uiText({"PULSANTI", "Salva"}));
    m_cancelLabel->setText(uiText({"PULSANTI", "Annulla"}));
    KeyFilter::install(this);
    SetHandPointers(this, false);
    setIconPicture(iconGif);
    DrawSkin();
    // The labels are enabled only here, after the texts, the skin and the key filter are in place.
    m_saveLabel->setEnabled(true);
    m_cancelLabel->setEnabled(true);
}

void PropertyDialog::enableSave(bool rowFound)
{
    const bool mayWrite = userMayWrite();
    // Save needs both a loaded row and write permission; without permission the tooltip says why.
    m_saveLabel->setEnabled(rowFound && mayWrite);
    m_saveLabel->setToolTip(mayWrite ? QString() : deniedToolTip(StripAmpersand(m_saveLabel->text()), Permission::Scrittura));
}

bool PropertyDialog::userMayWrite()
{
    return CurrentUser().bolScrittura;
}

bool PropertyDialog::reportIfEmpty(const QString &text, const QString &fieldCaption)
{
    // Returns true only when the error was shown, so a caller can stop there.
    if (!text.trimmed().isEmpty())
        return false;
    services::messages().error(QStringLiteral("Brenzola [%1]").arg(fieldCaption), uiText({"ERRORI", "Campo Omesso"}));
    return true;
}

bool PropertyDialog::confirmSave()
{
    return services::messages().confirm(QStringLiteral("Brenzola [%1]").arg(StripAmpersand(uiText({"PULSANTI", "Salva"}))),
                                        uiText({"MESSAGGI", "Conferma"}));
}

void PropertyDialog::reportFailure(const Status &failure)
{
    // A cancelled write is reported as information, not as an error.
    if (BackgroundWrite::wasCancelled(failure)) {
        services::messages().information(QStringLiteral("Brenzola [%1]").arg(StripAmpersand(uiText({"PULSANTI", "Salva"}))),
                                         uiText({"SCRITTURE IN CORSO", "Annullata"}));
        return;
    }
    // A row changed by another user is said plainly: it is no fault of the program.
    services::messages().error(QStringLiteral("Brenzola [%1]").arg(StripAmpersand(uiText({"PULSANTI", "Salva"}))),
                               rowcheck::isChangedElsewhere(failure)
                                   ? failure.error()
                                   : uiText({"ERRORI", "Non Eseguito"}) + u'\n' + failure.error());
}

Status PropertyDialog::repriceBelow(RepricingStart start, const QString &markup, const QString &discount,
                                    const RoundingRule &rounding, Money rate,
                                    const std::function<Status(QSqlDatabase db)> &saveOwnRow)
{
    // The BackgroundWrite and its strip are created on the first call and reused after that.
    if (!m_write) {
        m_write = new BackgroundWrite(this);
        m_strip = new WriteProgressStrip(this);
        m_strip->setObjectName(QStringLiteral("stpScrittura"));
        // Over the foot of the dialog, where the save and close labels are: neither may be
        // used while the work runs.
        m_strip->setGeometry(10, height() - 42, width() - 20, 36);
        m_strip->follow(m_write);
        connect(m_write, &BackgroundWrite::progressed, this, [this](int done, int total) {
            if (m_progress)
                m_progress(done, total);
        });
    }
    m_strip->raise();
    // A blank markup or discount is handed down as "0".
    const QString markupPercent = percentageOrZero(markup);
    const QString discountPercent = percentageOrZero(discount);
    const Status status = m_write->runAndWait(
        m_db, BackgroundWrite::ControlledJob([&](QSqlDatabase &own, const WriteControl &control) {
            return saveAndHandDown(own, start, markupPercent, discountPercent, rounding, rate, saveOwnRow, control);
        }));
    // (0, 0) tells the progress callback that the work is over.
    if (m_progress)
        m_progress(0, 0);
    return status;
}

bool PropertyDialog::isWriting() const
{
    return m_write && m_write->isRunning();
}

void PropertyDialog::reject()
{
    // The work below the node ends, or is cancelled with its own "Annulla", first.
    if (isWriting())
        return;
    SkinnedDialog::reject();
}

bool PropertyDialog::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress:
        if (static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) {
            // A registered widget's press is consumed even when the widget is disabled or a write
            // runs, so it never reaches the widget beneath.
            if (const auto action = m_clicks.constFind(watched); action != m_clicks.cend()) {
                if (auto *widget = qobject_cast<QWidget *>(watched); widget && widget->isEnabled() && !isWriting())
                    (*action)();
                return true;
            }
        }
        break;
    case QEvent::KeyPress:
        if (auto *edit = qobject_cast<QLineEdit *>(watched); edit && m_typingLimits.contains(edit)) {
            const auto *key = static_cast<QKeyEvent *>(event);
            // A paste counts the clipboard's whole text, so pasting cannot get around the limit
            // that typing keeps.
            const QString typed = key->matches(QKeySequence::Paste) && QGuiApplication::clipboard()
                ? QGuiApplication::clipboard()->text()
                : key->text();
            // The length after the edit is current minus selected plus typed. With a limit of 10
            // and 9 characters, one more is allowed and an eleventh is swallowed. Keys whose text
            // does not begin with a printable character, such as Backspace, always pass.
            if (!typed.isEmpty() && typed.front().isPrint()
                && edit->text().size() - edit->selectedText().size() + typed.size() > m_typingLimits.value(edit))
                return true;
        }
        break;
    case QEvent::FocusIn:
        if (auto *edit = qobject_cast<QLineEdit *>(watched); edit && m_selectAll.contains(edit)) {
            // After the focus change has settled, or the click that gave the focus deselects again.
            QTimer::singleShot(0, edit, &QLineEdit::selectAll);
        }
        break;
    case QEvent::FocusOut:
        if (auto *edit = qobject_cast<QLineEdit *>(watched); edit && m_discounts.contains(edit))
            limitDiscounts();
        break;
    default:
        break;
    }
    // Every event, consumed or not by the cases above, reaches the base filter unless one of them
    // returned true.
    return SkinnedDialog::eventFilter(watched, event);
}

void PropertyDialog::keyPressEvent(QKeyEvent *event)
{
    // Shift+Enter saves; Escape goes through reject(), which refuses while a write runs; F1 opens
    // the same help page as the help label.
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Enter alone does nothing, so that a stray Enter in a field never saves.
        if ((event->modifiers() & Qt::ShiftModifier) && m_saveLabel && m_saveLabel->isEnabled() && !isWriting())
            save();
        event->accept();
        return;
    case Qt::Key_Escape:
        reject();
        return;
    case Qt::Key_F1:
        OpenHelpPage(programFolder(), m_helpNumber);
        return;
    default:
        SkinnedDialog::keyPressEvent(event);
    }
}

} // namespace brenzola
