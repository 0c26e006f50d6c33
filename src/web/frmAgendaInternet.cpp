/*
 * Builds the web address book window: five fields and their labels laid out in a grid, then handed
 * to RecordEditor::setUp together with a Description of table, columns, captions, report and list
 * columns.
 */
#include "web/frmAgendaInternet.h"

#include "core/HelpNumbers.h"
#include "core/LanguageStrings.h"
#include "ui/KeyValidator.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>

namespace brenzola {

frmAgendaInternet::frmAgendaInternet(QSqlDatabase db, QWidget *parent)
    : RecordEditor(std::move(db), parent)
{
    setObjectName(QStringLiteral("frmAgendaInternet"));
    setMinimumSize(smallestSize);

    QLineEdit *titolo = makeNameField("txtTitolo", 50);
    QLineEdit *categoria = makeField("txtCategoria", 50);
    QLineEdit *sito = makeField("txtSitoWeb", 255, keytag::Http);
    QLineEdit *email = makeField("txtEMail", 255, keytag::Http);
    QPlainTextEdit *note = makeNotes("txtNote", 255);
    // Four text lines tall plus 10 pixels, so the notes box keeps that height when the window
    // grows.
    note->setFixedHeight(fontMetrics().height() * 4 + 10);

    QLabel *lblTitolo = makeLabel("lblTitolo");
    QLabel *lblCategoria = makeLabel("lblCategoria");
    QLabel *lblSito = makeLabel("lblLinkSitoWeb");
    QLabel *lblEmail = makeLabel("lblLinkEmail");
    QLabel *lblNote = makeLabel("lblNote");
    // The site and e-mail labels are drawn like links; linkMail and linkSite then tie each label
    // to its box.
    for (QLabel *link : {lblEmail, lblSito})
        link->setStyleSheet(QStringLiteral("color: blue; text-decoration: underline;"));
    linkMail(lblEmail, email);
    linkSite(lblSito, sito);

    auto *form = new QWidget(this);
    auto *grid = new QGridLayout(form);
    grid->setContentsMargins(0, 4, 0, 4);
    grid->addWidget(lblTitolo, 0, 0);
    grid->addWidget(titolo, 0, 1);
    grid->addWidget(lblCategoria, 1, 0);
    grid->addWidget(categoria, 1, 1);
    grid->addWidget(lblSito, 2, 0);
    grid->addWidget(sito, 2, 1);
    grid->addWidget(lblEmail, 3, 0);
    grid->addWidget(email, 3, 1);
    // Aligned to the top because the notes box is several lines tall; column 1 stretches, so only
    // the fields widen.
    grid->addWidget(lblNote, 4, 0, Qt::AlignTop);
    grid->addWidget(note, 4, 1);
    grid->setColumnStretch(1, 1);

    Description d;
    d.query = {"tblAgendaInternet", "IDAgendaInternet", "strTitolo", "strTitolo"};
    d.title = {"FINESTRA AGENDA INTERNET", "Titolo"};
    // Each widget is paired with a column name of tblAgendaInternet; the title box is also named
    // as presence, focus and the only required field.
    d.fields = {{titolo, "strTitolo"}, {categoria, "strCategoria"}, {sito, "strSitoWeb"}, {email, "strEmail"}, {note, "strNote"}};
    d.presence = titolo;
    d.focus = titolo;
    d.required = {{titolo, {"FINESTRA AGENDA INTERNET", "Titolo"}}};
    d.labels = {{lblTitolo, {"FINESTRA AGENDA INTERNET", "Titolo Sito"}},
                {lblCategoria, {"FINESTRA AGENDA INTERNET", "Categoria"}},
                {lblSito, {"FINESTRA AGENDA INTERNET", "Sito Web"}},
                {lblEmail, {"FINESTRA AGENDA INTERNET", "Email"}},
                {lblNote, {"FINESTRA AGENDA INTERNET", "Note"}}};
    d.report = QStringLiteral("rptAgendaInternet.rpt");
    d.gridColumns = {{"strTitolo", uiText({"FINESTRE WEB", "Colonna Titolo"})},
                     {"strCategoria", uiText({"FINESTRE WEB", "Colonna Categoria"})},
                     {"strSitoWeb", uiText({"FINESTRE WEB", "Colonna Indirizzo"})},
                     {"strEmail", uiText({"FINESTRE WEB", "Colonna Email"})}};
    d.gridName = QStringLiteral("grdAgenda");
    d.helpPage = help::internetAgenda;
    // setUp takes the Description by move, so it comes last, after every widget the Description
    // names exists.
    setUp(std::move(d), form);
}

} // namespace brenzola
