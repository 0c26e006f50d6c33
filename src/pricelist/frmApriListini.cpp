/*
 * A dialog that lists the price lists returned by pricelists::lists(…, false), previews the title
 * and heading of the current one, and opens every ticked one through the model. The constructor
 * only builds the skinned layout; Init fills the texts and the list and must run before the dialog
 * is useful. Clicks on the OK, Cancel and help labels, and Enter, Esc and F1 on any of the fields,
 * go through eventFilter, which hands the keys on to keyPressEvent, so both paths end in
 * openTicked, reject or the help page.
 */
#include "pricelist/frmApriListini.h"

#include "core/HelpNumbers.h"
#include "core/LanguageStrings.h"
#include "core/ProgramFolder.h"
#include "pricelist/PriceListStore.h"
#include "pricelist/PriceListModel.h"
#include "ui/Helpers.h"
#include "ui/Services.h"
#include "ui/WindowPictures.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>

namespace brenzola {

namespace {

// All geometry below is measured from these two sizes; for example the OK button's left edge is
// 420 - 195 = 225.
constexpr int dialogWidth = 420;
constexpr int dialogHeight = 372;
constexpr int iconPicture = 102;
// Caps both what the title field accepts and how much of a stored title the preview shows.
constexpr int titleLength = 50;
constexpr int headingLength = 255;
// Each entry carries its list's identifier under this role; showPreview and openTicked read it
// back.
constexpr int idRole = Qt::UserRole;

// The label is owned by the parent through Qt's parent-child ownership, so callers may drop the
// pointer.
QLabel *fixedLabel(QWidget *parent, const char *name, const QString &text, const QRect &geometry)
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setGeometry(geometry);
    return label;
}

// The main keyboard's Return and the keypad's Enter both count.
bool isEnter(const QKeyEvent *key)
{
    return key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
}

} // namespace

frmApriListini::frmApriListini(PriceListModel *model, QWidget *parent) : SkinnedDialog(parent), m_model(model)
{
    setObjectName(QStringLiteral("frmApriListini"));
    setProperty(help::property, help::openLists);
    setFixedSize(dialogWidth, dialogHeight);
    createFrame(QString());

    // Panels first, so that the controls stand above them.
    addPanel("shpBackground", QRect(5, 25, dialogWidth - 10, dialogHeight - 30));
    addPanel("shpTitoloSezione", QRect(15, 35, dialogWidth - 30, 22));
    addPanel("shpLabel", QRect(15, 209, 90, 24));
    addPanel("shpLabel", QRect(15, 241, 90, 24));
    // These two button panels share their rectangles with the OK and Cancel labels created later,
    // so each label sits on its panel.
    addPanel("shpButton", QRect(dialogWidth - 195, dialogHeight - 52, 80, 26));
    addPanel("shpButton", QRect(dialogWidth - 105, dialogHeight - 52, 80, 26));

    m_lblTitoloSezione = addSectionHeading(QRect(22, 35, dialogWidth - 44, 22));

    m_lstListini = new QListWidget(this);
    m_lstListini->setObjectName(QStringLiteral("lstListini"));
    m_lstListini->setGeometry(15, 67, dialogWidth - 30, 132);
    // currentItemChanged passes null when the list is cleared or emptied; showPreview then clears
    // both fields.
    connect(m_lstListini, &QListWidget::currentItemChanged, this, [this](QListWidgetItem *current) {
        showPreview(current);
    });

    // The two captions are the same in every language.
    fixedLabel(this, "lblTitolo", uiText({"FINESTRA LISTINO", "Titolo"}), QRect(22, 209, 80, 24));
    fixedLabel(this, "lblIntestazione", uiText({"FINESTRA LISTINO", "Intestazione"}), QRect(22, 241, 80, 24));

    m_txtLisTitolo = new QLineEdit(this);
    m_txtLisTitolo->setObjectName(QStringLiteral("txtLisTitolo"));
    m_txtLisTitolo->setGeometry(115, 209, dialogWidth - 130, 24);
    m_txtLisTitolo->setReadOnly(true);
    m_txtLisTitolo->setMaxLength(titleLength);
    QFont titleFont = m_txtLisTitolo->font();
    titleFont.setBold(true);
    m_txtLisTitolo->setFont(titleFont);

    m_txtLisIntestazione = new QPlainTextEdit(this);
    m_txtLisIntestazione->setObjectName(QStringLiteral("txtLisIntestazione"));
    m_txtLisIntestazione->setGeometry(115, 241, dialogWidth - 130, 66);
    m_txtLisIntestazione->setReadOnly(true);

    m_lblButtonOK = addButtonLabel("lblButtonOK", QRect(dialogWidth - 195, dialogHeight - 52, 80, 26));
    m_lblButtonAnnulla = addButtonLabel("lblButtonAnnulla", QRect(dialogWidth - 105, dialogHeight - 52, 80, 26));

    // The help label acts as a link: a left click on it is caught by eventFilter.
    m_lblAiuto = new QLabel(this);
    m_lblAiuto->setObjectName(QStringLiteral("lblAiuto"));
    m_lblAiuto->setProperty("customPointer", true);
    m_lblAiuto->installEventFilter(this);
    QPalette link = m_lblAiuto->palette();
    link.setColor(QPalette::WindowText, Qt::white);
    m_lblAiuto->setPalette(link);

    // Enter opens and Esc cancels wherever the focus stands; the list and the fields
    // would otherwise keep those keys for themselves.
    for (QWidget *field : {static_cast<QWidget *>(m_lstListini), static_cast<QWidget *>(m_txtLisTitolo),
                           static_cast<QWidget *>(m_txtLisIntestazione)})
        field->installEventFilter(this);
}

void frmApriListini::Init()
{
    const QString title = uiText({"FINESTRA APRI LISTINI", "Apri Listini"});
    titleLabel()->setText(title);
    setWindowTitle(title);
    m_lblTitoloSezione->setText(title);
    m_lblAiuto->setText(uiText({"PULSANTI", "Aiuto"}));
    m_lblAiuto->adjustSize();
    m_lblButtonOK->setText(uiText({"PULSANTI", "OK"}));
    m_lblButtonAnnulla->setText(uiText({"PULSANTI", "Annulla"}));
    SetHandPointers(this, false);
    setIconPicture(iconPicture);
    DrawSkin();

    // Cleared first so that a second Init does not add every list twice.
    m_lstListini->clear();
    const Result<QList<pricelists::ListEntry>> closed = pricelists::lists(m_model->database(), false);
    // On a read failure the error is shown and the list stays empty, without focus being set.
    if (!closed) {
        services::messages().error(QStringLiteral("Brenzola"), closed.error());
        return;
    }
    for (const pricelists::ListEntry &list : closed.value()) {
        auto *entry = new QListWidgetItem(list.title, m_lstListini);
        // Only the tick matters to openTicked; the current row drives the preview alone.
        entry->setFlags(entry->flags() | Qt::ItemIsUserCheckable);
        entry->setCheckState(Qt::Unchecked);
        entry->setData(idRole, list.id);
    }
    // Selecting the first row triggers its preview at once.
    if (m_lstListini->count() > 0)
        m_lstListini->setCurrentRow(0);
    m_lstListini->setFocus();
}

// A failed preview read is not reported; the fields are simply emptied.
void frmApriListini::showPreview(QListWidgetItem *entry)
{
    std::optional<pricelists::ListPreview> shown;
    if (entry) {
        const auto read = pricelists::preview(m_model->database(), entry->data(idRole).toLongLong());
        if (read)
            shown = read.value();
    }
    m_txtLisTitolo->setText(shown ? shown->title.left(titleLength) : QString());
    m_txtLisIntestazione->setPlainText(shown ? shown->heading.left(headingLength) : QString());
}

// Ticked lists open in row order; the first failure is shown and the rest are skipped, while those
// already opened stay open and the dialog still closes as accepted.
void frmApriListini::openTicked()
{
    for (int row = 0; row < m_lstListini->count(); ++row) {
        const QListWidgetItem *entry = m_lstListini->item(row);
        if (entry->checkState() != Qt::Checked)
            continue;
        const qint64 id = entry->data(idRole).toLongLong();
        if (const Status opened = m_model->openList(id, entry->text()); !opened) {
            services::messages().error(QStringLiteral("Brenzola"), opened.error());
            break;
        }
    }
    accept();
}

bool frmApriListini::eventFilter(QObject *watched, QEvent *event)
{
    // Only a left-button press counts as a click; other buttons fall through to the base filter.
    if (event->type() == QEvent::MouseButtonPress && static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) {
        if (watched == m_lblButtonOK) {
            openTicked();
            return true;
        }
        if (watched == m_lblButtonAnnulla) {
            reject();
            return true;
        }
        if (watched == m_lblAiuto) {
            OpenHelpPage(programFolder(), help::openLists);
            return true;
        }
    }
    if (event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        // Only these keys are taken from the watched widget; everything else, such as arrows and
        // typing, still reaches the list and the fields.
        if (isEnter(key) || key->key() == Qt::Key_Escape || key->key() == Qt::Key_F1) {
            keyPressEvent(key);
            return true;
        }
    }
    return SkinnedDialog::eventFilter(watched, event);
}

void frmApriListini::keyPressEvent(QKeyEvent *event)
{
    if (isEnter(event)) {
        openTicked();
        return;
    }
    switch (event->key()) {
    case Qt::Key_Escape:
        reject();
        return;
    case Qt::Key_F1:
        OpenHelpPage(programFolder(), help::openLists);
        return;
    // Any other key takes the base dialog's handling.
    default:
        SkinnedDialog::keyPressEvent(event);
    }
}

} // namespace brenzola
