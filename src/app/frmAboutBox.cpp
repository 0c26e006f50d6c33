/*
 * Builds a fixed-size modal about box. The constructor creates, names and lays out the child
 * widgets. Init fills every text and picture from the language strings and the given version, so
 * the dialog shows no text until Init has run. Being static, LegalNotice needs no dialog to
 * produce the notice.
 */
#include "app/frmAboutBox.h"

#include "core/HelpNumbers.h"
#include "core/LanguageStrings.h"
#include "ui/Pictures.h"
#include "ui/WindowPictures.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace brenzola {

frmAboutBox::frmAboutBox(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
    , m_imgInfoScreen(new QLabel(this))
    , m_imgIcona(new QLabel(this))
    , m_lblTitolo(new QLabel(this))
    , m_lblPerWindows(new QLabel(this))
    , m_lblAutore(new QLabel(this))
    , m_lblCopyright(new QLabel(this))
    , m_lblVersione(new QLabel(this))
    , m_txtCampo(new QPlainTextEdit(this))
    , m_cmdOK(new QPushButton(this))
{
    setObjectName(QStringLiteral("frmAboutBox"));
    setModal(true);
    setProperty(help::property, help::aboutBox);
    m_imgInfoScreen->setObjectName(QStringLiteral("imgInfoScreen"));
    m_imgIcona->setObjectName(QStringLiteral("imgIcona"));
    m_lblTitolo->setObjectName(QStringLiteral("lblTitolo"));
    m_lblPerWindows->setObjectName(QStringLiteral("lblPerWindows"));
    m_lblAutore->setObjectName(QStringLiteral("lblAutore"));
    m_lblCopyright->setObjectName(QStringLiteral("lblCopyright"));
    m_lblVersione->setObjectName(QStringLiteral("lblVersione"));
    m_txtCampo->setObjectName(QStringLiteral("txt_Campo_0"));
    m_cmdOK->setObjectName(QStringLiteral("cmdOK"));

    QFont bold = m_lblTitolo->font();
    bold.setBold(true);
    // The title is 1.6 times the label's default size: a 9-point font becomes 14.4 points.
    bold.setPointSizeF(bold.pointSizeF() * 1.6);
    m_lblTitolo->setFont(bold);
    m_txtCampo->setReadOnly(true);
    // With a fixed height of 110 and the scroll bar always shown, a long notice scrolls inside the
    // box rather than stretching the dialog.
    m_txtCampo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_txtCampo->setFixedHeight(110);
    // As the default button, OK is pressed by Enter, which accepts the dialog.
    m_cmdOK->setDefault(true);
    m_cmdOK->setAutoDefault(true);
    connect(m_cmdOK, &QPushButton::clicked, this, &QDialog::accept);

    auto *heading = new QHBoxLayout;
    heading->addWidget(m_imgIcona, 0, Qt::AlignTop);
    auto *texts = new QVBoxLayout;
    texts->addWidget(m_lblTitolo);
    texts->addWidget(m_lblPerWindows);
    texts->addWidget(m_lblVersione);
    texts->addSpacing(8);
    texts->addWidget(m_lblAutore);
    texts->addWidget(m_lblCopyright);
    heading->addLayout(texts, 1);

    // The picture runs down the left side; the texts, the notice and OK stand beside it.
    auto *layout = new QGridLayout(this);
    // The picture spans all three rows of column 0, next to the heading, the notice and OK.
    layout->addWidget(m_imgInfoScreen, 0, 0, 3, 1, Qt::AlignTop);
    layout->addLayout(heading, 0, 1);
    layout->addWidget(m_txtCampo, 1, 1);
    layout->addWidget(m_cmdOK, 2, 1, Qt::AlignRight);
    m_txtCampo->setMinimumWidth(320);
    // SetFixedSize pins the dialog to the layout's size hint, so it cannot be resized; the
    // notice's minimum width of 320 sets the dialog's width.
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

void frmAboutBox::Init(const ProgramVersion &version)
{
    const QString application = QStringLiteral("Brenzola");
    // The localized title word, a space, then the program's name.
    setWindowTitle(uiText({"FINESTRA INFORMAZIONI", "Titolo"}) + u' ' + application);
    m_lblTitolo->setText(application);
    m_lblPerWindows->setText(uiText({"FINESTRA INFORMAZIONI", "Per Windows"}));
    // The "Autori" text carries a placeholder that the author string fills.
    m_lblAutore->setText(uiText({"FINESTRE PRINCIPALI", "Autori"}).arg(uiText({"FINESTRA INFORMAZIONI", "Autore"})));
    m_lblCopyright->setText(uiText({"FINESTRE PRINCIPALI", "Copyright"}));
    m_lblVersione->setText(uiText({"FINESTRA INFORMAZIONI", "Versione"}) + u' ' + version.text());
    m_txtCampo->setPlainText(LegalNotice());
    m_cmdOK->setText(uiText({"PULSANTI", "OK"}));
    SetHandPointers(this, true);
    m_imgInfoScreen->setPixmap(cLoadResPicture::LoadResPicture(502));
    // The window icon, drawn at 48 by 48 pixels.
    m_imgIcona->setPixmap(pictures::windowIcon().pixmap(48, 48));
}

QString frmAboutBox::LegalNotice()
{
    // Two texts separated by a blank line.
    return uiText({"FINESTRE PRINCIPALI", "Avviso Legale"}) + QStringLiteral("\n\n")
        + uiText({"FINESTRE PRINCIPALI", "Nessuna Garanzia"});
}

} // namespace brenzola
