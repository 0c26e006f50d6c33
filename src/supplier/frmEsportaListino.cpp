/*
 * A dialog that writes one price list, or one level of it, to a file the person chooses. The
 * constructor builds a label, two auto-exclusive radio buttons for how levels are written, and the
 * Export and Close buttons. Init must run before Export can do anything: it resolves the pane's
 * key to a list or level and fills m_listId and m_levelId. exportFile then asks for a path, packs
 * these ids and the chosen level style into listexport::Options, and passes them to
 * listexport::exportList on the dialog's database. It reports either the error or the row count
 * returned.
 */
#include "supplier/frmEsportaListino.h"

#include "core/HelpNumbers.h"
#include "core/LanguageStrings.h"
#include "pricelist/NodeKey.h"
#include "pricelist/PriceListModel.h"
#include "supplier/ListExport.h"
#include "ui/KeyFilter.h"
#include "ui/Services.h"
#include "ui/WindowHelpers.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace brenzola {

namespace {

QString caption()
{
    // The same caption titles the window, the save dialog and every message box, so it is looked
    // up in one place.
    return uiText({"FINESTRA ESPORTAZIONE", "Titolo"});
}

} // namespace

frmEsportaListino::frmEsportaListino(QSqlDatabase db, QWidget *parent)
    : QDialog(parent), m_db(std::move(db)), m_lblOrigine(new QLabel),
      m_optIntestazioni(new QRadioButton(uiText({"FINESTRA ESPORTAZIONE", "Righe Di Livello"}))),
      m_optColonna(new QRadioButton(uiText({"FINESTRA ESPORTAZIONE", "Colonna Livello"}))),
      m_cmdEsporta(new QPushButton(uiText({"FINESTRA ESPORTAZIONE", "Esporta"}))),
      m_cmdChiudi(new QPushButton(uiText({"PULSANTI", "Chiudi"})))
{
    setObjectName(QStringLiteral("frmEsportaListino"));
    InstallHelpKey(this, help::listExport);
    setWindowTitle(caption());
    m_lblOrigine->setObjectName(QStringLiteral("lblOrigine"));
    m_optIntestazioni->setObjectName(QStringLiteral("optIntestazioni"));
    m_optColonna->setObjectName(QStringLiteral("optColonna"));
    m_cmdEsporta->setObjectName(QStringLiteral("cmdEsporta"));
    m_cmdChiudi->setObjectName(QStringLiteral("cmdChiudi"));
    // Both radio buttons share this dialog as parent, so they exclude each other; exportFile reads
    // only m_optColonna, and any other state means heading rows.
    m_optIntestazioni->setChecked(true);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_cmdEsporta);
    buttons->addWidget(m_cmdChiudi);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_lblOrigine);
    layout->addWidget(m_optIntestazioni);
    layout->addWidget(m_optColonna);
    layout->addLayout(buttons);

    connect(m_cmdEsporta, &QPushButton::clicked, this, &frmEsportaListino::exportFile);
    connect(m_cmdChiudi, &QPushButton::clicked, this, &frmEsportaListino::reject);
}

void frmEsportaListino::Init(PriceListModel *model, const QString &key)
{
    KeyFilter::install(this);
    // With no model the index is invalid, and nothing below is set unless nodeOf returns a list or
    // level node.
    const QModelIndex start = model ? model->reveal(key) : QModelIndex();
    const std::optional<ParsedNodeKey> node = PriceListModel::nodeOf(start);
    // Any other kind of node leaves m_listId at 0, which keeps Export disabled, and leaves the
    // origin label empty.
    if (node && (node->kind == NodeKind::List || node->kind == NodeKind::Level)) {
        // A list id that cannot be found becomes 0, which disables Export the same way as a
        // missing node.
        m_listId = model->listIdOf(start).value_or(0);
        // For a list node m_levelId stays empty, and the whole list is exported.
        if (node->kind == NodeKind::Level)
            m_levelId = node->id;
        m_lblOrigine->setText((node->kind == NodeKind::List ? uiText({"FINESTRA ESPORTAZIONE", "Origine Listino"})
                                                            : uiText({"FINESTRA ESPORTAZIONE", "Origine Livello"}))
                                  .arg(start.data().toString()));
    }
    // Export is the only action, so this one check is what blocks an export with no list behind
    // it.
    m_cmdEsporta->setEnabled(m_listId != 0);
}

void frmEsportaListino::exportFile()
{
    // The dialog gives a name typed without a suffix the one of the file type chosen, and asks
    // before it replaces a file of the final name; a suffix of no format is the core's to refuse.
    const std::optional<QString> path = services::dialogs().saveFile(
        {caption(), uiText({"FINESTRA ESPORTAZIONE", "Filtro"}), QString(),
         QStringLiteral("Esportazioni")});
    // A cancelled or empty choice leaves the dialog open with nothing written.
    if (!path || path->isEmpty())
        return;

    listexport::Options options;
    options.listId = m_listId;
    options.levelId = m_levelId;
    options.path = *path;
    options.levelStyle = m_optColonna->isChecked() ? listexport::LevelStyle::PathColumn
                                                   : listexport::LevelStyle::HeadingRows;
    // On success the returned number is the count shown in the confirmation message.
    const Result<int> written = listexport::exportList(m_db, options);
    if (!written) {
        services::messages().error(caption(), written.error());
        return;
    }
    services::messages().information(
        caption(),
        uiText({"FINESTRA ESPORTAZIONE", "Esportate"}).arg(written.value()).arg(QFileInfo(*path).fileName()));
    // The dialog closes only after a successful write; on an error it stays open so another path
    // can be tried.
    accept();
}

} // namespace brenzola
