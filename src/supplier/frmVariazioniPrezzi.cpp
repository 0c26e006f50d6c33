/*
 * Lets the user pick a price list and, optionally, a day to start from, then either writes that
 * list's price changes to a file or builds a report of them and opens it in print preview. Init
 * fills the choice from tblListini in reading order. It enables the buttons according to whether
 * any list exists and whether the user may print. chosenList and chosenDay turn the widgets into
 * the arguments that both exportFile and preview pass to pricechanges.
 */
#include "supplier/frmVariazioniPrezzi.h"

#include "core/CurrentUser.h"
#include "core/HelpNumbers.h"
#include "core/LanguageStrings.h"
#include "core/Schema.h"
#include "core/SqlSteps.h"
#include "supplier/PriceChanges.h"
#include "ui/KeyFilter.h"
#include "ui/ReadingOrder.h"
#include "ui/ReportDocument.h"
#include "ui/ReportPreview.h"
#include "ui/Services.h"
#include "ui/WindowHelpers.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace brenzola {

namespace {

QString caption()
{
    // The caption is the menu entry's text with its accelerator ampersand and the horizontal
    // ellipsis character taken out.
    return StripAmpersand(uiText({"STORICO PREZZI", "Menu"})).remove(QChar(0x2026));
}

} // namespace

frmVariazioniPrezzi::frmVariazioniPrezzi(QSqlDatabase db, QWidget *parent)
    : QDialog(parent), m_db(std::move(db)), m_cboListino(new QComboBox),
      m_chkDal(new QCheckBox(uiText({"STORICO PREZZI", "Solo Dal"}))), m_dtpDal(new QDateEdit),
      m_cmdEsporta(new QPushButton(uiText({"FINESTRA ESPORTAZIONE", "Esporta"}))),
      m_cmdAnteprima(new QPushButton(uiText({"FINESTRA VARIAZIONI PREZZI", "Anteprima"}))),
      m_cmdChiudi(new QPushButton(uiText({"PULSANTI", "Chiudi"})))
{
    setObjectName(QStringLiteral("frmVariazioniPrezzi"));
    InstallHelpKey(this, help::priceChanges);
    setWindowTitle(caption());
    m_cboListino->setObjectName(QStringLiteral("cboListino"));
    m_chkDal->setObjectName(QStringLiteral("chkDal"));
    m_dtpDal->setObjectName(QStringLiteral("dtpDal"));
    m_cmdEsporta->setObjectName(QStringLiteral("cmdEsporta"));
    m_cmdAnteprima->setObjectName(QStringLiteral("cmdAnteprima"));
    m_cmdChiudi->setObjectName(QStringLiteral("cmdChiudi"));
    m_dtpDal->setCalendarPopup(true);
    m_dtpDal->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
    // The day defaults to one month back and stays disabled until the check box is ticked, through
    // the toggled connection below.
    m_dtpDal->setDate(QDate::currentDate().addMonths(-1));
    m_dtpDal->setEnabled(false);
    m_cboListino->setMinimumContentsLength(30);

    auto *fields = new QFormLayout;
    fields->addRow(uiText({"STORICO PREZZI", "Listino"}), m_cboListino);
    auto *day = new QHBoxLayout;
    day->addWidget(m_chkDal);
    day->addWidget(m_dtpDal);
    day->addStretch(1);
    fields->addRow(day);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_cmdAnteprima);
    buttons->addWidget(m_cmdEsporta);
    buttons->addWidget(m_cmdChiudi);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(fields);
    layout->addLayout(buttons);

    connect(m_chkDal, &QCheckBox::toggled, m_dtpDal, &QWidget::setEnabled);
    connect(m_cmdEsporta, &QPushButton::clicked, this, &frmVariazioniPrezzi::exportFile);
    connect(m_cmdAnteprima, &QPushButton::clicked, this, &frmVariazioniPrezzi::preview);
    connect(m_cmdChiudi, &QPushButton::clicked, this, &frmVariazioniPrezzi::reject);
}

void frmVariazioniPrezzi::Init(qint64 preferredListId)
{
    KeyFilter::install(this);
    struct List {
        qint64 id;
        QString title;
    };
    QList<List> lists;
    Result<QSqlQuery> read = sql::query(m_db, QStringLiteral("SELECT %1, %2 FROM %3")
                                                  .arg(schema::quoted("IDListino"), schema::quoted("strTitolo"),
                                                       schema::quoted("tblListini")));
    // A failed query leaves the list empty without a message; both buttons then end up disabled.
    if (read) {
        while (read.value().next())
            lists.append({read.value().value(0).toLongLong(), read.value().value(1).toString()});
    }
    // The sort happens here with ReadingOrder rather than in SQL, and the comparison is given both
    // the title and the id of each list.
    const ReadingOrder order;
    std::sort(lists.begin(), lists.end(),
              [&order](const List &a, const List &b) { return order(a.title, a.id, b.title, b.id); });
    m_cboListino->clear();
    for (const List &list : std::as_const(lists))
        m_cboListino->addItem(list.title, QVariant::fromValue(list.id));
    const int preferred = m_cboListino->findData(QVariant::fromValue(preferredListId));
    // An id of 0, or one no longer present, falls back to the first list in reading order.
    m_cboListino->setCurrentIndex(preferred >= 0 ? preferred : 0);
    // Without a list there is nothing to write or show.
    m_cmdEsporta->setEnabled(!lists.isEmpty());
    // Printing is a right of its own.
    const bool mayPrint = CurrentUser().has(Permission::Stampa);
    m_cmdAnteprima->setEnabled(!lists.isEmpty() && mayPrint);
    if (!mayPrint)
        m_cmdAnteprima->setToolTip(deniedToolTip(m_cmdAnteprima->text(), Permission::Stampa));
}

qint64 frmVariazioniPrezzi::chosenList() const
{
    return m_cboListino->currentData().toLongLong();
}

QDate frmVariazioniPrezzi::chosenDay() const
{
    // An invalid QDate stands for "no day limit" in both the export and the report.
    return m_chkDal->isChecked() ? m_dtpDal->date() : QDate();
}

void frmVariazioniPrezzi::exportFile()
{
    const std::optional<QString> path = services::dialogs().saveFile(
        {caption(), uiText({"FINESTRA ESPORTAZIONE", "Filtro"}), QString(),
         QStringLiteral("Esportazioni")});
    // A cancelled dialog or an empty name ends the export silently.
    if (!path || path->isEmpty())
        return;
    // The result is the number of rows written, shown together with the file's bare name.
    const Result<int> written = pricechanges::exportChanges(m_db, chosenList(), chosenDay(), *path);
    if (!written) {
        services::messages().error(caption(), written.error());
        return;
    }
    services::messages().information(
        caption(), uiText({"STORICO PREZZI", "Scritte"}).arg(written.value()).arg(QFileInfo(*path).fileName()));
}

void frmVariazioniPrezzi::preview()
{
    // The report is laid out on A4 portrait paper with 15 mm margins on every side, fixed here and
    // not taken from the printer set-up.
    const QPageLayout paper(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(15, 15, 15, 15),
                            QPageLayout::Millimeter);
    Result<std::unique_ptr<report::ReportDocument>> built =
        pricechanges::printedChanges(m_db, chosenList(), chosenDay(), paper);
    if (!built) {
        services::messages().error(caption(), built.error());
        return;
    }
    PreviewReport(caption(), *built.value());
}

} // namespace brenzola
