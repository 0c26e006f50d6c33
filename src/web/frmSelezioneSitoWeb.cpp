#include "web/frmSelezioneSitoWeb.h"

#include "core/HelpNumbers.h"
#include "core/LanguageStrings.h"
#include "ui/Pictures.h"

#include <QLineEdit>
#include <QTreeWidget>

namespace brenzola {

namespace {

constexpr int keyRole = Qt::UserRole;

} // namespace

frmSelezioneSitoWeb::frmSelezioneSitoWeb(QSqlDatabase db, QWidget *parent)
    : PickerDialog(QStringLiteral("frmSelezioneSitoWeb"), help::sitePicker,
                   {uiText({"FINESTRE WEB", "Colonna Titolo"}), uiText({"FINESTRE WEB", "Colonna Categoria"}),
                    uiText({"FINESTRE WEB", "Colonna Indirizzo"})},
                   parent)
    , m_db(std::move(db))
{
    resize(520, height());
}

void frmSelezioneSitoWeb::Init(QLineEdit *addressBox)
{
    m_addressBox = addressBox;
    setUpTexts({"FINESTRA SELEZIONA", "Sito Web"});
    FillList();
}

void frmSelezioneSitoWeb::FillList()
{
    lvwSeleziona()->clear();
    m_sites.clear();
    // A table that cannot be read lists nothing, like an empty one: there is nothing to pick.
    const Result<QList<agenda::Site>> found = agenda::sites(m_db);
    if (!found) {
        qWarning("frmSelezioneSitoWeb: %s", qPrintable(found.error()));
        return;
    }
    m_sites = found.value();
    const QIcon picture = pictures::treeImage(QStringLiteral("Link"));
    for (const agenda::Site &site : std::as_const(m_sites)) {
        auto *entry = new QTreeWidgetItem(lvwSeleziona(), {site.title, site.category, site.address});
        entry->setIcon(0, picture);
        entry->setData(0, keyRole, site.key());
    }
    listFilled();
}

// The entry is looked up by its key; the box is emptied when the row is no longer there.
void frmSelezioneSitoWeb::choose(QTreeWidgetItem *entry)
{
    const std::optional<qint64> id = agenda::idOfKey(entry->data(0, keyRole).toString());
    QString address;
    for (const agenda::Site &site : std::as_const(m_sites)) {
        if (id && site.id == *id)
            address = site.address;
    }
    if (m_addressBox)
        m_addressBox->setText(address);
}

} // namespace brenzola
