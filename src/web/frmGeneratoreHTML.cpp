/*
 * Runs the two-page dialog that collects a price list catalogue's look, texts and destination,
 * then writes the catalogue through catalogue::write. The constructor builds both pages and wires
 * the buttons. Init must follow: it fills every caption from the language file and shows the first
 * page, and until then both pages are visible and unlabelled. Next checks the header before moving
 * on; Finish checks it again, asks for confirmation, and gathers the fields and the two colours
 * kept in m_background and m_text into catalogue::Options. After a successful write the publishing
 * dialog may follow, and then the wizard is accepted.
 */
#include "web/frmGeneratoreHTML.h"

#include "core/HelpNumbers.h"
#include "core/LanguageStrings.h"
#include "core/ProgramFolder.h"
#include "ui/Helpers.h"
#include "ui/KeyValidator.h"
#include "ui/Pictures.h"
#include "ui/Services.h"
#include "ui/WindowHelpers.h"
#include "ui/KeyFilter.h"
#include "ui/WindowPictures.h"
#include "web/CatalogueWriter.h"
#include "web/frmPubblicazioneWeb.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace brenzola {

namespace {

// Wraps a caption for message boxes: "X" becomes "Brenzola [X]".
QString messageTitle(const QString &text)
{
    return QStringLiteral("Brenzola [") + text + u']';
}

// A read-only box whose own background shows the colour.
void showColour(QLineEdit *box, const QColor &colour)
{
    // ColorToHtml gives the colour in HTML form; it becomes the box's own stylesheet, replacing
    // the one set before.
    box->setStyleSheet(QStringLiteral("QLineEdit { background-color: %1; }").arg(ColorToHtml(colour)));
}

QPushButton *browseButton(QWidget *parent, const char *name)
{
    auto *button = new QPushButton(QStringLiteral(".."), parent);
    button->setObjectName(QString::fromLatin1(name));
    // Fixed width: the advance of three dots plus 16 pixels, so all four browse buttons come out
    // the same size with the same font.
    button->setFixedWidth(button->fontMetrics().horizontalAdvance(QStringLiteral("...")) + 16);
    button->setProperty("customPointer", true);
    return button;
}

} // namespace

frmGeneratoreHTML::frmGeneratoreHTML(QSqlDatabase db, QWidget *parent)
    : QDialog(parent)
    , m_db(std::move(db))
    , m_fraPagina0(new QGroupBox(this))
    , m_fraPagina1(new QGroupBox(this))
    , m_txtIntestazione(new QLineEdit(m_fraPagina0))
    , m_txtTestoSuperiore(new QPlainTextEdit(m_fraPagina0))
    , m_txtImmagine(new QLineEdit(m_fraPagina0))
    , m_txtColoreSfondo(new QLineEdit(m_fraPagina0))
    , m_txtColoreTesto(new QLineEdit(m_fraPagina0))
    , m_chkInserisciLogo(new QCheckBox(m_fraPagina0))
    , m_chkInserisciIntestazione(new QCheckBox(m_fraPagina0))
    , m_cboStile(new QComboBox(m_fraPagina0))
    , m_txtPiede(new QPlainTextEdit(m_fraPagina1))
    , m_txtDestinazione(new QLineEdit(m_fraPagina1))
    , m_chkPubblicaSulWeb(new QCheckBox(m_fraPagina1))
    , m_cmdChiudi(new QPushButton(this))
    , m_cmdPrecedente(new QPushButton(QStringLiteral("<"), this))
    , m_cmdSuccessivo(new QPushButton(QStringLiteral(">"), this))
    , m_cmdFine(new QPushButton(this))
{
    setObjectName(QStringLiteral("frmGeneratoreHTML"));
    setModal(true);
    setProperty(help::property, help::htmlGenerator);

    // Object names follow the member names. The labels get theirs from the label lambda below, and
    // Init finds them by those names.
    const struct {
        QWidget *widget;
        const char *name;
    } names[] = {{m_fraPagina0, "fraPagina0"},
                 {m_fraPagina1, "fraPagina1"},
                 {m_txtIntestazione, "txtIntestazione"},
                 {m_txtTestoSuperiore, "txtTestoSuperiore"},
                 {m_txtImmagine, "txtImmagine"},
                 {m_txtColoreSfondo, "txtColoreSfondo"},
                 {m_txtColoreTesto, "txtColoreTesto"},
                 {m_chkInserisciLogo, "chkInserisciLogo"},
                 {m_chkInserisciIntestazione, "chkInserisciIntestazione"},
                 {m_cboStile, "cboStile"},
                 {m_txtPiede, "txtPiede"},
                 {m_txtDestinazione, "txtDestinazione"},
                 {m_chkPubblicaSulWeb, "chkPubblicaSulWeb"},
                 {m_cmdChiudi, "cmdChiudi"},
                 {m_cmdPrecedente, "cmdPrecedente"},
                 {m_cmdSuccessivo, "cmdSuccessivo"},
                 {m_cmdFine, "cmdFine"}};
    for (const auto &n : names)
        n.widget->setObjectName(QString::fromLatin1(n.name));
    m_txtIntestazione->setMaxLength(100);
    m_txtImmagine->setMaxLength(255);
    m_txtImmagine->setProperty(cKeyValidator::tagProperty, QStringLiteral("Path"));
    m_txtDestinazione->setMaxLength(255);
    // The colour and destination boxes take text only from their browse buttons, not by typing.
    for (QLineEdit *box : {m_txtColoreSfondo, m_txtColoreTesto, m_txtDestinazione})
        box->setReadOnly(true);

    QPushButton *cmdImmagine = browseButton(m_fraPagina0, "cmdImmagine");
    QPushButton *cmdColoreSfondo = browseButton(m_fraPagina0, "cmdColoreSfondo");
    QPushButton *cmdColoreTesto = browseButton(m_fraPagina0, "cmdColoreTesto");
    QPushButton *cmdDestinazione = browseButton(m_fraPagina1, "cmdDestinazione");

    const auto label = [](QWidget *parent, const char *name) {
        auto *caption = new QLabel(parent);
        caption->setObjectName(QString::fromLatin1(name));
        return caption;
    };
    // First page: a box with a browse button sits in column 1 with the button in column 2; the
    // other boxes span columns 1 and 2, and the check boxes span the whole row.
    auto *first = new QGridLayout(m_fraPagina0);
    first->addWidget(label(m_fraPagina0, "lblIntestazione"), 0, 0);
    first->addWidget(m_txtIntestazione, 0, 1, 1, 2);
    first->addWidget(label(m_fraPagina0, "lblTestoSuperiore"), 1, 0, Qt::AlignTop);
    first->addWidget(m_txtTestoSuperiore, 1, 1, 1, 2);
    first->addWidget(label(m_fraPagina0, "lblImmagine"), 2, 0);
    first->addWidget(m_txtImmagine, 2, 1);
    first->addWidget(cmdImmagine, 2, 2);
    first->addWidget(label(m_fraPagina0, "lblColoreSfondo"), 3, 0);
    first->addWidget(m_txtColoreSfondo, 3, 1);
    first->addWidget(cmdColoreSfondo, 3, 2);
    first->addWidget(label(m_fraPagina0, "lblColoreTesto"), 4, 0);
    first->addWidget(m_txtColoreTesto, 4, 1);
    first->addWidget(cmdColoreTesto, 4, 2);
    first->addWidget(m_chkInserisciLogo, 5, 0, 1, 3);
    first->addWidget(m_chkInserisciIntestazione, 6, 0, 1, 3);
    first->addWidget(label(m_fraPagina0, "lblStile"), 7, 0);
    first->addWidget(m_cboStile, 7, 1, 1, 2);
    auto *second = new QGridLayout(m_fraPagina1);
    second->addWidget(label(m_fraPagina1, "lblPiede"), 0, 0, Qt::AlignTop);
    second->addWidget(m_txtPiede, 0, 1, 1, 2);
    second->addWidget(label(m_fraPagina1, "lblDestinazione"), 1, 0);
    second->addWidget(m_txtDestinazione, 1, 1);
    second->addWidget(cmdDestinazione, 1, 2);
    second->addWidget(m_chkPubblicaSulWeb, 2, 0, 1, 3);
    // The empty row 3 takes the spare height, so the second page's rows stay at the top.
    second->setRowStretch(3, 1);

    auto *picture = new QLabel(this);
    picture->setObjectName(QStringLiteral("imgWizard"));
    picture->setPixmap(cLoadResPicture::LoadResPicture(503, PictureKind::Gif));
    picture->setAlignment(Qt::AlignTop);
    // Both pages share one column; showPage makes only one of them visible at a time.
    auto *pages = new QVBoxLayout;
    pages->addWidget(m_fraPagina0);
    pages->addWidget(m_fraPagina1);
    auto *top = new QHBoxLayout;
    top->addWidget(picture);
    top->addLayout(pages, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(m_cmdChiudi);
    buttons->addStretch(1);
    buttons->addWidget(m_cmdPrecedente);
    buttons->addWidget(m_cmdSuccessivo);
    buttons->addWidget(m_cmdFine);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top, 1);
    layout->addLayout(buttons);
    for (QPushButton *button : {m_cmdChiudi, m_cmdPrecedente, m_cmdSuccessivo, m_cmdFine}) {
        // With auto-default off, pressing Enter does not press one of the dialog's buttons.
        button->setAutoDefault(false);
        button->setProperty("customPointer", true);
    }

    // Next checks the header first; Previous moves back without any check.
    connect(m_cmdSuccessivo, &QPushButton::clicked, this, [this] {
        if (validate())
            showPage(m_page + 1);
    });
    connect(m_cmdPrecedente, &QPushButton::clicked, this, [this] { showPage(m_page - 1); });
    connect(m_cmdFine, &QPushButton::clicked, this, &frmGeneratoreHTML::finish);
    connect(m_cmdChiudi, &QPushButton::clicked, this, &frmGeneratoreHTML::askToClose);
    connect(cmdImmagine, &QPushButton::clicked, this, [this] {
        if (const QString chosen = ChooseImageFile(this); !chosen.isEmpty())
            m_txtImmagine->setText(chosen);
    });
    // The chosen colour is written to the member the caller passes. When no colour comes back,
    // both the member and the box stay as they were.
    const auto pickColour = [this](QLineEdit *box, QColor &colour) {
        if (const std::optional<QColor> chosen = ChooseColor(this, colour)) {
            colour = *chosen;
            showColour(box, colour);
        }
    };
    connect(cmdColoreSfondo, &QPushButton::clicked, this, [this, pickColour] { pickColour(m_txtColoreSfondo, m_background); });
    connect(cmdColoreTesto, &QPushButton::clicked, this, [this, pickColour] { pickColour(m_txtColoreTesto, m_text); });
    connect(cmdDestinazione, &QPushButton::clicked, this, [this] {
        // A language file holds a text on one line: the caption's two lines are two texts.
        const QString title = uiText({"FINESTRE WEB", "Scelta Cartella 1"}) + u'\n' + uiText({"FINESTRE WEB", "Scelta Cartella 2"});
        if (const QString folder = BrowseForFolder(title); !folder.isEmpty())
            m_txtDestinazione->setText(folder);
    });
    // Finish is enabled as soon as a destination folder is filled in while the second page is
    // shown.
    connect(m_txtDestinazione, &QLineEdit::textChanged, this, &frmGeneratoreHTML::refreshButtons);

    // Each item's data carries the theme's number, which theme() reads back; the item texts come
    // from Init. The handler below is connected only after these items exist, so adding the first
    // item, which makes it current, does not run the handler. The controls therefore start
    // enabled, which matches Classic at index 0.
    m_cboStile->addItem(QString(), int(catalogue::Theme::Classic));
    m_cboStile->addItem(QString(), int(catalogue::Theme::Modern));
    // The modern page has a style of its own: the classic pages' background and colours do
    // not apply to it.
    connect(m_cboStile, &QComboBox::currentIndexChanged, this, [this, cmdImmagine, cmdColoreSfondo, cmdColoreTesto] {
        const bool classic = theme() == catalogue::Theme::Classic;
        for (QWidget *control : {static_cast<QWidget *>(m_txtImmagine), static_cast<QWidget *>(m_txtColoreSfondo),
                                 static_cast<QWidget *>(m_txtColoreTesto), static_cast<QWidget *>(cmdImmagine),
                                 static_cast<QWidget *>(cmdColoreSfondo), static_cast<QWidget *>(cmdColoreTesto)})
            control->setEnabled(classic);
    });
}

void frmGeneratoreHTML::Init(const QString &listId)
{
    // Text that is not a decimal number gives 0.
    m_listId = listId.toLongLong();
    m_page = 0;
    KeyFilter::install(this);
    setWindowTitle(uiText({"FINESTRA GENERATORE WEB", "Titolo"}));
    m_fraPagina0->setTitle(uiText({"FINESTRA GENERATORE WEB", "Sezione 1"}));
    m_fraPagina1->setTitle(uiText({"FINESTRA GENERATORE WEB", "Sezione 2"}));
    const std::pair<const char *, UiString> captions[] = {
        {"lblIntestazione", {"FINESTRA GENERATORE WEB", "Intestazione"}},
        {"lblTestoSuperiore", {"FINESTRA GENERATORE WEB", "Testo Superiore"}},
        {"lblImmagine", {"FINESTRA GENERATORE WEB", "Immagine"}},
        {"lblColoreSfondo", {"FINESTRA GENERATORE WEB", "Colore Sfondo"}},
        {"lblColoreTesto", {"FINESTRA GENERATORE WEB", "Colore Testo"}},
        {"lblPiede", {"FINESTRA GENERATORE WEB", "Piede"}},
        {"lblDestinazione", {"FINESTRA GENERATORE WEB", "Destinazione"}},
        {"lblStile", {"CATALOGO MODERNO", "Stile"}},
    };
    // A caption whose label is not found is skipped.
    for (const auto &[name, caption] : captions) {
        if (auto *label = findChild<QLabel *>(QString::fromLatin1(name)))
            label->setText(uiText(caption));
    }
    m_chkInserisciLogo->setText(uiText({"FINESTRA GENERATORE WEB", "Usa Logo"}));
    m_chkInserisciIntestazione->setText(uiText({"FINESTRA GENERATORE WEB", "Usa Intestazione"}));
    m_chkPubblicaSulWeb->setText(uiText({"FINESTRA GENERATORE WEB", "Pubblica"}));
    m_cboStile->setItemText(0, uiText({"CATALOGO MODERNO", "Classico"}));
    m_cboStile->setItemText(1, uiText({"CATALOGO MODERNO", "Moderno"}));
    m_cmdChiudi->setText(uiText({"PULSANTI", "Chiudi"}));
    m_cmdFine->setText(uiText({"PULSANTI", "Fine"}));
    // The colour boxes show the starting white and black until a colour is chosen.
    showColour(m_txtColoreSfondo, m_background);
    showColour(m_txtColoreTesto, m_text);
    SetHandPointers(this, true);
    // Shows page 0, hides page 1 and sets the buttons for the first page.
    showPage(0);
}

catalogue::Theme frmGeneratoreHTML::theme() const
{
    // Index 0 holds Classic and index 1 holds Modern; the current item's data is cast back to the
    // enum.
    return catalogue::Theme(m_cboStile->currentData().toInt());
}

void frmGeneratoreHTML::showPage(int page)
{
    // Clamped to 0..1: e.g. 2 becomes 1 and -1 becomes 0, so the page number stays valid whatever
    // the caller asks for.
    m_page = std::clamp(page, 0, 1);
    m_fraPagina0->setVisible(m_page == 0);
    m_fraPagina1->setVisible(m_page == 1);
    refreshButtons();
}

void frmGeneratoreHTML::refreshButtons()
{
    // Previous is enabled only on page 1, Next only on page 0, and Finish only on page 1 with a
    // destination; e.g. page 1 with an empty folder leaves only Previous enabled.
    m_cmdPrecedente->setEnabled(m_page > 0);
    m_cmdSuccessivo->setEnabled(m_page == 0);
    m_cmdFine->setEnabled(m_page == 1 && !m_txtDestinazione->text().isEmpty());
}

bool frmGeneratoreHTML::validate()
{
    // Only the header is required; the error's title names that field.
    if (!m_txtIntestazione->text().isEmpty())
        return true;
    services::messages().error(messageTitle(uiText({"FINESTRA GENERATORE WEB", "Intestazione"})),
                               uiText({"ERRORI", "Campo Omesso"}));
    return false;
}

void frmGeneratoreHTML::finish()
{
    // The header is checked again: Finish is reached from page 1, but the header on page 0 may
    // have been emptied after Next.
    if (!validate())
        return;
    if (!services::messages().confirm(messageTitle(StripAmpersand(uiText({"PULSANTI", "Salva"}))),
                                      uiText({"MESSAGGI", "Conferma"})))
        return;
    // The colours and the background picture are passed whatever the theme; for Modern the wizard
    // only disables their controls.
    catalogue::Options options;
    options.theme = theme();
    options.listId = m_listId;
    options.destination = m_txtDestinazione->text();
    options.header = m_txtIntestazione->text();
    options.upperText = m_txtTestoSuperiore->toPlainText();
    options.footer = m_txtPiede->toPlainText();
    options.backgroundPicture = m_txtImmagine->text();
    options.background = m_background;
    options.text = m_text;
    options.withLogo = m_chkInserisciLogo->isChecked();
    options.withListHeader = m_chkInserisciIntestazione->isChecked();
    // BusyPointer lives only inside this lambda, so the busy pointer ends as soon as the write
    // returns and before any message box appears.
    const Result<catalogue::Written> written = [&] {
        const BusyPointer busy;
        return catalogue::write(m_db, options);
    }();
    if (!written) {
        // A failure is no success: the message says what stopped the writing, and the wizard
        // stays open with its fields.
        services::messages().error(messageTitle(windowTitle()), written.error());
        return;
    }
    // The folder reported by the writer is remembered and handed to publishing.
    catalogue::rememberFolder(written->folder);
    services::messages().show({messageTitle(windowTitle()), uiText({"MESSAGGI", "Eseguito"}), MessageIcon::Information,
                               MessageButtons::Ok});
    if (m_chkPubblicaSulWeb->isChecked()) {
        // The publishing dialog takes this dialog's parent, and the wizard is hidden while it runs
        // modally. Once it closes, the wizard is accepted whatever the publishing outcome.
        frmPubblicazioneWeb publishing(parentWidget());
        publishing.Init(written->folder, written->title);
        hide();
        publishing.exec();
    }
    accept();
}

void frmGeneratoreHTML::askToClose()
{
    // Close asks first; answering no keeps the wizard open with its fields.
    if (services::messages().confirm(messageTitle(StripAmpersand(uiText({"PULSANTI", "Annulla"}))),
                                      uiText({"MESSAGGI", "Conferma"})))
        reject();
}

void frmGeneratoreHTML::keyPressEvent(QKeyEvent *event)
{
    // F1 opens this window's help page and is not passed on; any other key goes to QDialog.
    if (event->key() == Qt::Key_F1) {
        OpenHelpPage(programFolder(), help::htmlGenerator);
        return;
    }
    QDialog::keyPressEvent(event);
}

} // namespace brenzola
