/*
 * Applies a percentage change to the cost of the items below the list or level picked in the
 * price-list pane. Init turns the pane's key into a node through the model and keeps a
 * RepricingStart only for a list or a level. applyChange then checks the percentage, counts the
 * items, asks for confirmation and runs ChangeCosts on BackgroundWrite's worker while it waits.
 * The worker's progress goes both to the strip under the buttons and to the optional callback
 * given to Init. reject will not close the window while that write is running.
 */
#include "supplier/frmVariazioneCosti.h"

#include "core/BackgroundWrite.h"
#include "core/HelpNumbers.h"
#include "core/LanguageStrings.h"
#include "core/Money.h"
#include "pricelist/NodeKey.h"
#include "pricelist/PriceListModel.h"
#include "supplier/CostChange.h"
#include "ui/KeyFilter.h"
#include "ui/KeyValidator.h"
#include "ui/Services.h"
#include "ui/WindowHelpers.h"
#include "ui/WriteProgressStrip.h"

#include <QCoreApplication>
#include <QFormLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

#include <algorithm>

namespace brenzola {

namespace {

QString caption()
{
    return uiText({"FINESTRA VARIAZIONE COSTI", "Titolo"});
}

QString percentText(Money percent)
{
    // A positive value gets a leading "+" so the confirmation reads as a raise. Zero and negative
    // values get nothing added here.
    return (percent > Money() ? QStringLiteral("+") : QString()) + plainMoneyText(percent) + u'%';
}

} // namespace

frmVariazioneCosti::frmVariazioneCosti(QSqlDatabase db, QWidget *parent)
    : QDialog(parent), m_db(std::move(db)), m_lblOrigine(new QLabel), m_txtPercentuale(new QLineEdit),
      m_cmdApplica(new QPushButton(uiText({"FINESTRA VARIAZIONE COSTI", "Applica"}))),
      m_cmdChiudi(new QPushButton(uiText({"PULSANTI", "Chiudi"}))),
      m_write(new BackgroundWrite(this)), m_strip(new WriteProgressStrip(this))
{
    setObjectName(QStringLiteral("frmVariazioneCosti"));
    InstallHelpKey(this, help::costChange);
    setWindowTitle(caption());
    m_lblOrigine->setObjectName(QStringLiteral("lblOrigine"));
    m_txtPercentuale->setObjectName(QStringLiteral("txtPercentuale"));
    m_cmdApplica->setObjectName(QStringLiteral("cmdApplica"));
    m_cmdChiudi->setObjectName(QStringLiteral("cmdChiudi"));

    // No tag lets through exactly a percentage's characters: the broadest one filters the
    // keystrokes and a validator narrows what they may build to digits, a sign, either
    // decimal separator and "%". parsePercent still judges the whole text.
    m_txtPercentuale->setProperty(cKeyValidator::tagProperty, keytag::Standard.toString());
    m_txtPercentuale->setValidator(new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral("[-+\u2212 ]*[0-9]*([,.][0-9]*)?[ ]*%?")), m_txtPercentuale));
    m_txtPercentuale->setMaxLength(12);
    m_txtPercentuale->setPlaceholderText(uiText({"FINESTRA VARIAZIONE COSTI", "Esempio"}));

    auto *form = new QFormLayout;
    form->addRow(uiText({"FINESTRA VARIAZIONE COSTI", "Variazione"}), m_txtPercentuale);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_cmdApplica);
    buttons->addWidget(m_cmdChiudi);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_lblOrigine);
    layout->addLayout(form);
    layout->addLayout(buttons);
    layout->addWidget(m_strip);
    m_strip->follow(m_write);
    // The strip follows the worker on its own, so this forwards progress only to the caller's
    // callback, and only when Init was given one.
    connect(m_write, &BackgroundWrite::progressed, this, [this](int done, int total) {
        if (m_progress)
            m_progress(done, total);
    });

    connect(m_cmdApplica, &QPushButton::clicked, this, &frmVariazioneCosti::applyChange);
    connect(m_cmdChiudi, &QPushButton::clicked, this, &frmVariazioneCosti::reject);
}

void frmVariazioneCosti::Init(PriceListModel *model, const QString &key, Progress progress)
{
    KeyFilter::install(this);
    m_progress = std::move(progress);
    // Without a model the index is invalid. Any node that is neither a list nor a level leaves
    // m_start empty, so Apply stays disabled and applyChange returns at once.
    const QModelIndex start = model ? model->reveal(key) : QModelIndex();
    const std::optional<ParsedNodeKey> node = PriceListModel::nodeOf(start);
    if (node && node->kind == NodeKind::List)
        m_start = RepricingStart{RepricingStart::Kind::List, node->id};
    else if (node && node->kind == NodeKind::Level)
        m_start = RepricingStart{RepricingStart::Kind::Level, node->id};
    // The name is the text the model shows for the node, and it is reused in the label and in the
    // confirmation.
    m_name = m_start ? start.data().toString() : QString();
    m_lblOrigine->setText(m_start ? uiText({"FINESTRA VARIAZIONE COSTI", "Voci Sotto"}).arg(m_name) : QString());
    m_cmdApplica->setEnabled(m_start.has_value());
    m_txtPercentuale->setFocus();
}

void frmVariazioneCosti::applyChange()
{
    if (!m_start)
        return;
    const std::optional<Money> percent = parsePercent(m_txtPercentuale->text());
    // The percentage must be strictly above -100. For example, -100 is refused because it would
    // take every cost to zero, while -99.5 is accepted.
    if (!percent || *percent <= Money::fromInteger(-100)) {
        services::messages().error(
            caption(), uiText({"FINESTRA VARIAZIONE COSTI", "Percentuale Errata"}).arg(m_txtPercentuale->text()));
        m_txtPercentuale->setFocus();
        return;
    }
    // The count is taken once, before the write, and the same number is shown in both the
    // confirmation and the closing message.
    const Result<int> count = countItemsBelow(m_db, *m_start);
    if (!count) {
        services::messages().error(caption(), count.error());
        return;
    }
    if (!services::messages().confirm(caption(), uiText({"FINESTRA VARIAZIONE COSTI", "Conferma"})
                                                     .arg(percentText(*percent))
                                                     .arg(count.value())
                                                     .arg(m_name)))
        return;

    // Both buttons stay off for the whole wait, so Apply cannot start a second run and Close
    // cannot end the dialog mid-write.
    m_cmdApplica->setEnabled(false);
    m_cmdChiudi->setEnabled(false);
    // Copies are captured by value because the job runs on the worker with that worker's own
    // connection, not m_db.
    const RepricingStart start = *m_start;
    const Money change = *percent;
    const Status changed = m_write->runAndWait(
        m_db, BackgroundWrite::ControlledJob(
                  [start, change](QSqlDatabase &own, const WriteControl &control) { return ChangeCosts(own, start, change, control).status(); }));
    // The callback gets 0 of 0 to signal that the work is over, whatever the outcome.
    if (m_progress)
        m_progress(0, 0);
    m_cmdApplica->setEnabled(true);
    m_cmdChiudi->setEnabled(true);
    // Cancellation is tested before the general failure check, so a rolled-back run gets its own
    // message instead of an error.
    if (BackgroundWrite::wasCancelled(changed)) {
        services::messages().information(caption(), uiText({"SCRITTURE IN CORSO", "Annullata"}));
        return;
    }
    if (!changed) {
        services::messages().error(caption(), changed.error());
        return;
    }
    services::messages().information(caption(), uiText({"FINESTRA VARIAZIONE COSTI", "Eseguita"})
                                                     .arg(percentText(*percent))
                                                     .arg(count.value()));
    // The dialog is accepted only after a successful change; on every other path it stays open.
    accept();
}

void frmVariazioneCosti::reject()
{
    // While the worker runs, Esc and the close box do nothing; only the strip's cancel can end the
    // job.
    if (m_write->isRunning())
        return;
    QDialog::reject();
}

} // namespace brenzola
