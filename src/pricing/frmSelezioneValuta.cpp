/*
 * Shows every currency that can be read from the database in a four-column picker (name, a fixed
 * type text, rate, rate date), and each row keeps its currency key. Init keeps the target field,
 * sets the texts and fills the list. Choosing a row writes a number taken from its key into that
 * field.
 */
#include "pricing/frmSelezioneValuta.h"

#include "core/HelpNumbers.h"
#include "core/LanguageStrings.h"
#include "pricing/CurrencyList.h"
#include "ui/Pictures.h"

#include <QLineEdit>
#include <QTreeWidget>

namespace brenzola {

namespace {

// The item data role under which each row keeps its currency key, which choose reads back.
constexpr int keyRole = Qt::UserRole;

} // namespace

// The picker belongs to the list dialog, and so does its help page.
frmSelezioneValuta::frmSelezioneValuta(QSqlDatabase db, QWidget *parent)
    : PickerDialog(QStringLiteral("frmSelezioneValuta"), help::listProperties,
                   {uiText({"FINESTRA IMPOSTAZIONI VALUTE", "Denominazione"}), uiText({"FINESTRE DEI PREZZI", "Colonna Tipo"}),
                    uiText({"FINESTRA IMPOSTAZIONI VALUTE", "Cambio"}), uiText({"FINESTRE DEI PREZZI", "Data Cambio"})},
                   parent)
    , m_db(std::move(db))
{
    addStatusBar(QStringLiteral("sbrElementi"));
}

void frmSelezioneValuta::Init(QLineEdit *target)
{
    m_target = target;
    setUpTexts({"FINESTRA SELEZIONA", "Valuta"});
    FillList();
}

void frmSelezioneValuta::FillList()
{
    // Clearing first keeps a second fill from doubling the rows.
    lvwSeleziona()->clear();
    // A table that cannot be read lists nothing, like an empty one: there is nothing to pick.
    const Result<QList<CurrencyEntry>> currencies = readCurrencies(m_db);
    if (!currencies) {
        qWarning("frmSelezioneValuta: %s", qPrintable(currencies.error()));
        return;
    }
    const QIcon picture = pictures::treeImage(QStringLiteral("Valuta"));
    const QString type = uiText({"FINESTRE DEI PREZZI", "Tipo Valuta"});
    for (const CurrencyEntry &currency : *currencies) {
        auto *entry = new QTreeWidgetItem(lvwSeleziona(), {currency.name, type, currency.rateText(), currency.dateText()});
        entry->setIcon(0, picture);
        entry->setData(0, keyRole, currency.key());
    }
    listFilled();
}

void frmSelezioneValuta::choose(QTreeWidgetItem *entry)
{
    // The key sits on column 0, where FillList stored it.
    const QString key = entry->data(0, keyRole).toString();
    // The key's first two characters are dropped and the rest is read as an integer, so a rest
    // that is not a number writes 0. A target field destroyed since Init leaves the pointer null,
    // and nothing is written.
    if (m_target)
        m_target->setText(QString::number(key.mid(2).toLongLong()));
}

} // namespace brenzola
