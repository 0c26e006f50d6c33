/*
 * A dialog that imports a supplier's price file into one level of a price list in four steps.
 * chooseFile reads the file into m_table, and showFile shows a sample and fills the column boxes
 * with a remembered or guessed mapping. preview asks supplier::plan what each row would become and
 * keeps the result in m_plan. import confirms, runs supplier::apply on a worker connection through
 * BackgroundWrite against that previewed plan, then shows the outcome and remembers the mapping
 * under the file's name. Every mapping control calls forgetPlan when it changes, so Import always
 * needs a preview of the current mapping, and refreshButtons derives every enabled state from
 * m_importing, m_table, m_plan and m_levelId.
 */
#include "supplier/frmImportaListino.h"

#include "core/BackgroundWrite.h"
#include "core/HelpNumbers.h"
#include "core/LanguageStrings.h"
#include "core/Money.h"
#include "core/Settings.h"
#include "pricelist/NodeKey.h"
#include "pricelist/PriceListModel.h"
#include "ui/KeyFilter.h"
#include "ui/Services.h"
#include "ui/WindowHelpers.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QSqlError>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QProgressBar>
#include <QScrollBar>
#include <QPushButton>
#include <QSettings>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <iterator>
#include <memory>

namespace brenzola {

namespace {

// Enough rows for a person to recognise the columns without scrolling.
constexpr int sampleRows = 8;
// Keys inside this settings group are bare file names, written by remember and read by remembered.
constexpr char settingsGroup[] = "Importazioni";

QString caption()
{
    return uiText({"FINESTRA IMPORTAZIONE", "Titolo"});
}

QString outcomeText(supplier::Outcome outcome)
{
    switch (outcome) {
    case supplier::Outcome::New:
        return uiText({"FINESTRA IMPORTAZIONE", "Nuova"});
    case supplier::Outcome::Changed:
        return uiText({"FINESTRA IMPORTAZIONE", "Modificata"});
    case supplier::Outcome::Unchanged:
        return uiText({"FINESTRA IMPORTAZIONE", "Invariata"});
    case supplier::Outcome::Refused:
        return uiText({"FINESTRA IMPORTAZIONE", "Rifiutata"});
    }
    // Reached only by a value outside the four outcomes, which then shows an empty cell.
    return QString();
}

QString amountText(const std::optional<Money> &value)
{
    // A missing amount shows as an empty cell rather than as zero.
    return value ? plainMoneyText(*value) : QString();
}

// "10 → 11", or the one side there is.
QString changeText(const std::optional<Money> &before, const std::optional<Money> &after)
{
    // Before 10 and after 11 give "10 → 11"; equal amounts, or only one of the two, give that
    // single amount; neither gives an empty text.
    if (before && after && *before != *after)
        return amountText(before) + QStringLiteral(" → ") + amountText(after);
    return amountText(after ? after : before);
}

QComboBox *columnBox(const char *name)
{
    auto *box = new QComboBox;
    box->setObjectName(QString::fromLatin1(name));
    return box;
}

// Before a file is read the box is empty and has no data; the "no column" entry carries -1; both
// cases read as -1.
int columnOf(const QComboBox *box)
{
    return box->currentData().isValid() ? box->currentData().toInt() : -1;
}

// A column the box does not offer, such as one remembered from a wider file, falls back to index
// 0, which after showFile is the "no column" entry.
void selectColumn(QComboBox *box, int column)
{
    const int index = box->findData(column);
    box->setCurrentIndex(index >= 0 ? index : 0);
}

} // namespace

frmImportaListino::frmImportaListino(QSqlDatabase db, QWidget *parent)
    : QDialog(parent), m_db(std::move(db)), m_lblLivello(new QLabel), m_lblFile(new QLabel),
      m_cmdSfoglia(new QPushButton(uiText({"FINESTRA IMPORTAZIONE", "Scegli File"}))), m_grdFile(new QTableWidget),
      m_chkIntestazioni(new QCheckBox(uiText({"FINESTRA IMPORTAZIONE", "Intestazioni"}))),
      m_cboCodice(columnBox("cboCodice")), m_cboDescrizione(columnBox("cboDescrizione")),
      m_cboUnita(columnBox("cboUnita")), m_cboCosto(columnBox("cboCosto")), m_cboIVA(columnBox("cboIVA")),
      m_chkDescrizione(new QCheckBox(uiText({"FINESTRA IMPORTAZIONE", "Aggiorna Descrizione"}))),
      m_chkUnita(new QCheckBox(uiText({"FINESTRA IMPORTAZIONE", "Aggiorna Unita"}))),
      m_cboDecimale(columnBox("cboDecimale")),
      m_cmdAnteprima(new QPushButton(uiText({"FINESTRA IMPORTAZIONE", "Anteprima"}))),
      m_lblDecimali(new QLabel), m_lblConteggi(new QLabel),
      m_grdAnteprima(new QTableWidget), m_pbrImporta(new QProgressBar),
      m_cmdImporta(new QPushButton(uiText({"FINESTRA IMPORTAZIONE", "Importa"}))),
      m_cmdAnnulla(new QPushButton(uiText({"PULSANTI", "Annulla"}))), m_write(new BackgroundWrite(this)),
      m_cmdChiudi(new QPushButton(uiText({"PULSANTI", "Chiudi"})))
{
    setObjectName(QStringLiteral("frmImportaListino"));
    InstallHelpKey(this, help::supplierImport);
    setWindowTitle(caption());
    resize(820, 640);

    m_lblLivello->setObjectName(QStringLiteral("lblLivello"));
    m_lblFile->setObjectName(QStringLiteral("lblFile"));
    m_cmdSfoglia->setObjectName(QStringLiteral("cmdSfoglia"));
    m_grdFile->setObjectName(QStringLiteral("grdFile"));
    m_chkIntestazioni->setObjectName(QStringLiteral("chkIntestazioni"));
    m_chkDescrizione->setObjectName(QStringLiteral("chkDescrizione"));
    m_chkUnita->setObjectName(QStringLiteral("chkUnita"));
    m_cmdAnteprima->setObjectName(QStringLiteral("cmdAnteprima"));
    m_lblDecimali->setObjectName(QStringLiteral("lblDecimali"));
    m_lblConteggi->setObjectName(QStringLiteral("lblConteggi"));
    m_grdAnteprima->setObjectName(QStringLiteral("grdAnteprima"));
    m_pbrImporta->setObjectName(QStringLiteral("pbrImporta"));
    m_cmdImporta->setObjectName(QStringLiteral("cmdImporta"));
    m_cmdAnnulla->setObjectName(QStringLiteral("cmdAnnulla"));
    m_cmdChiudi->setObjectName(QStringLiteral("cmdChiudi"));

    for (QTableWidget *grid : {m_grdFile, m_grdAnteprima}) {
        grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
        grid->setSelectionBehavior(QAbstractItemView::SelectRows);
        grid->verticalHeader()->hide();
    }
    m_grdFile->setMaximumHeight(180);
    // Seven columns, in the same order as the cells array built in showPlan; the two must change
    // together.
    m_grdAnteprima->setColumnCount(7);
    m_grdAnteprima->setHorizontalHeaderLabels(
        {uiText({"FINESTRA IMPORTAZIONE", "Riga"}), uiText({"FINESTRA IMPORTAZIONE", "Esito"}),
         uiText({"FINESTRA IMPORTAZIONE", "Codice"}), uiText({"FINESTRA IMPORTAZIONE", "Descrizione"}),
         uiText({"FINESTRA IMPORTAZIONE", "Costo"}), uiText({"FINESTRA IMPORTAZIONE", "Prezzo"}),
         uiText({"FINESTRA IMPORTAZIONE", "Motivo"})});
    m_grdAnteprima->horizontalHeader()->setStretchLastSection(true);
    // Range 0..1 with value 0 shows an empty bar until the first progress report sets the real
    // maximum.
    m_pbrImporta->setRange(0, 1);
    m_pbrImporta->setValue(0);
    // Shown only while an import runs: an empty bar beside the buttons says nothing.
    m_pbrImporta->setVisible(false);
    // Ten rows of the outcome in view without scrolling.
    m_grdAnteprima->setMinimumHeight(m_grdAnteprima->horizontalHeader()->sizeHint().height()
                                     + 10 * m_grdAnteprima->verticalHeader()->defaultSectionSize()
                                     + 2 * m_grdAnteprima->frameWidth()
                                     + m_grdAnteprima->horizontalScrollBar()->sizeHint().height());

    auto *fileRow = new QHBoxLayout;
    fileRow->addWidget(m_lblFile, 1);
    fileRow->addWidget(m_cmdSfoglia);

    auto *columns = new QFormLayout;
    columns->addRow(uiText({"FINESTRA IMPORTAZIONE", "Codice"}), m_cboCodice);
    columns->addRow(uiText({"FINESTRA IMPORTAZIONE", "Descrizione"}), m_cboDescrizione);
    columns->addRow(uiText({"FINESTRA IMPORTAZIONE", "Unita"}), m_cboUnita);
    columns->addRow(uiText({"FINESTRA IMPORTAZIONE", "Costo"}), m_cboCosto);
    columns->addRow(uiText({"FINESTRA IMPORTAZIONE", "Aliquota IVA"}), m_cboIVA);
    // Numbers a file writes as text ("12,50", "1.234") are read with the mark each column's
    // own numbers show, unless the person importing knows better.
    m_cboDecimale->addItem(uiText({"IMPORTAZIONE LISTINI", "Automatico"}), QString());
    m_cboDecimale->addItem(uiText({"IMPORTAZIONE LISTINI", "Virgola"}), QStringLiteral(","));
    m_cboDecimale->addItem(uiText({"IMPORTAZIONE LISTINI", "Punto"}), QStringLiteral("."));
    columns->addRow(uiText({"IMPORTAZIONE LISTINI", "Separatore"}), m_cboDecimale);

    auto *buttons = new QHBoxLayout;
    buttons->addWidget(m_pbrImporta, 1);
    buttons->addWidget(m_cmdImporta);
    buttons->addWidget(m_cmdAnnulla);
    buttons->addWidget(m_cmdChiudi);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_lblLivello);
    layout->addLayout(fileRow);
    layout->addWidget(m_grdFile);
    layout->addWidget(m_chkIntestazioni);
    layout->addLayout(columns);
    layout->addWidget(m_chkDescrizione);
    layout->addWidget(m_chkUnita);
    layout->addWidget(m_cmdAnteprima, 0, Qt::AlignLeft);
    layout->addWidget(m_lblDecimali);
    layout->addWidget(m_lblConteggi);
    layout->addWidget(m_grdAnteprima, 1);
    layout->addLayout(buttons);

    connect(m_cmdSfoglia, &QPushButton::clicked, this, &frmImportaListino::chooseFile);
    connect(m_cmdAnteprima, &QPushButton::clicked, this, &frmImportaListino::preview);
    connect(m_cmdImporta, &QPushButton::clicked, this, &frmImportaListino::import);
    // Annulla bypasses this window and asks the worker directly to stop; apply is handed the
    // cancelled flag.
    connect(m_cmdAnnulla, &QPushButton::clicked, m_write, &BackgroundWrite::cancel);
    // A total of 0 would give a 0..0 range, which a QProgressBar draws as a busy indicator, so the
    // maximum is at least 1 and done is clamped into range.
    connect(m_write, &BackgroundWrite::progressed, this, [this](int done, int total) {
        m_pbrImporta->setMaximum(std::max(total, 1));
        m_pbrImporta->setValue(std::clamp(done, 0, std::max(total, 1)));
    });
    connect(m_cmdChiudi, &QPushButton::clicked, this, &frmImportaListino::reject);
    // A preview stands only for the mapping it was made with.
    for (QComboBox *box : {m_cboCodice, m_cboDescrizione, m_cboUnita, m_cboCosto, m_cboIVA, m_cboDecimale})
        connect(box, &QComboBox::currentIndexChanged, this, &frmImportaListino::forgetPlan);
    for (QCheckBox *check : {m_chkIntestazioni, m_chkDescrizione, m_chkUnita})
        connect(check, &QCheckBox::toggled, this, &frmImportaListino::forgetPlan);
}

void frmImportaListino::Init(PriceListModel *model, const QString &key)
{
    KeyFilter::install(this);
    m_model = model;
    // Only a level node is accepted; anything else leaves m_levelId at 0, which keeps the file
    // button disabled so nothing can be imported.
    const QModelIndex level = model ? model->reveal(key) : QModelIndex();
    const std::optional<ParsedNodeKey> node = PriceListModel::nodeOf(level);
    if (node && node->kind == NodeKind::Level) {
        m_levelId = node->id;
        m_listId = model->listIdOf(level).value_or(0);
        m_levelName = level.data().toString();
    }
    // With no level found the label shows an empty level name.
    m_lblLivello->setText(uiText({"FINESTRA IMPORTAZIONE", "Livello"}).arg(m_levelName));
    m_lblFile->setText(uiText({"FINESTRA IMPORTAZIONE", "Nessun File"}));
    refreshButtons();
}

void frmImportaListino::reject()
{
    // The import runs inside this window's own event handling: the window stays until it ends.
    if (!m_importing)
        QDialog::reject();
}

// Reads the mapping straight from the controls, so it always matches what the person sees.
supplier::Mapping frmImportaListino::mapping() const
{
    supplier::Mapping chosen;
    chosen.code = columnOf(m_cboCodice);
    chosen.description = columnOf(m_cboDescrizione);
    chosen.unit = columnOf(m_cboUnita);
    chosen.cost = columnOf(m_cboCosto);
    chosen.vat = columnOf(m_cboIVA);
    chosen.headerRow = m_chkIntestazioni->isChecked();
    chosen.takeDescription = m_chkDescrizione->isChecked();
    chosen.takeUnit = m_chkUnita->isChecked();
    const QString mark = m_cboDecimale->currentData().toString();
    // The "Automatico" entry carries an empty string, which becomes a null QChar.
    chosen.decimal = mark.isEmpty() ? QChar() : mark.front();
    return chosen;
}

void frmImportaListino::chooseFile()
{
    const std::optional<QString> path = services::dialogs().openFile(
        {caption(), uiText({"FINESTRA IMPORTAZIONE", "Filtro"}), m_path,
         QStringLiteral("Listini fornitore")});
    if (!path || path->isEmpty())
        return;
    // A file that cannot be read leaves the previous file, table, mapping and preview as they
    // were.
    Result<supplier::Table> table = supplier::readFile(*path);
    if (!table) {
        services::messages().error(caption(), table.error());
        return;
    }
    m_path = *path;
    // m_table must be set before showFile, which reads it throughout.
    m_table = std::move(table).value();
    showFile();
}

void frmImportaListino::showFile()
{
    m_lblFile->setText(QFileInfo(m_path).fileName());
    // Only the columns that hold something: a workbook may use column XFD and nothing between.
    const QList<int> used = m_table->usedColumns();
    // At most eight rows are sampled, fewer when the file is shorter.
    const int shown = std::min(sampleRows, int(m_table->rows.size()));
    m_grdFile->clear();
    m_grdFile->setColumnCount(int(used.size()));
    m_grdFile->setRowCount(shown);
    QStringList headings;
    for (const int c : used)
        headings.append(QString::number(c + 1));
    m_grdFile->setHorizontalHeaderLabels(headings);
    for (int r = 0; r < shown; ++r) {
        const supplier::Row &row = m_table->rows.at(r);
        // lower_bound places a cell by the rank of its column among the used ones: with used {0,
        // 3, 16383}, a cell of column 3 lands in grid column 1. This needs used in ascending
        // order.
        for (const supplier::Cell &cell : row.cells)
            m_grdFile->setItem(r, int(std::lower_bound(used.cbegin(), used.cend(), cell.column) - used.cbegin()),
                               new QTableWidgetItem(cell.text));
    }

    // Each column is offered with what its first row says, which is its heading when there is one.
    const supplier::Row first = m_table->rows.isEmpty() ? supplier::Row() : m_table->rows.first();
    for (QComboBox *box : {m_cboCodice, m_cboDescrizione, m_cboUnita, m_cboCosto, m_cboIVA}) {
        // Blocked so that clearing and refilling does not call forgetPlan once per item;
        // forgetPlan runs once at the end.
        const QSignalBlocker quiet(box);
        box->clear();
        // The "no column" entry is always index 0, which selectColumn falls back to.
        box->addItem(uiText({"FINESTRA IMPORTAZIONE", "Nessuna Colonna"}), -1);
        for (const int c : used) {
            // The sample is the first row's text with whitespace collapsed, cut to 30 characters.
            const QString sample = first.text(c).simplified().left(30);
            box->addItem(sample.isEmpty()
                             ? uiText({"FINESTRA IMPORTAZIONE", "Colonna"}).arg(c + 1)
                             : uiText({"FINESTRA IMPORTAZIONE", "Colonna Con Testo"}).arg(c + 1).arg(sample),
                         c);
        }
    }

    // A mapping remembered under the same file name, whatever folder it came from, wins over a
    // fresh guess.
    if (const std::optional<supplier::Mapping> known = remembered(QFileInfo(m_path).fileName())) {
        showMapping(*known);
    } else {
        // Fields the guess does not find get -1, which selects "no column".
        const QMap<supplier::Field, int> guess = supplier::guessMapping(first.texts());
        supplier::Mapping proposed;
        proposed.code = guess.value(supplier::Field::Code, -1);
        proposed.description = guess.value(supplier::Field::Description, -1);
        proposed.unit = guess.value(supplier::Field::Unit, -1);
        proposed.cost = guess.value(supplier::Field::Cost, -1);
        proposed.vat = guess.value(supplier::Field::Vat, -1);
        // Words for both the code and the cost are what a heading row looks like; a data row
        // rarely holds them.
        proposed.headerRow = guess.contains(supplier::Field::Code) && guess.contains(supplier::Field::Cost);
        // The description, unit and decimal settings stay as a default Mapping holds them; only
        // columns and the heading flag are guessed.
        showMapping(proposed);
    }
    // showMapping may change nothing and so fire no signal; this call clears a preview of the
    // previous file in every case.
    forgetPlan();
}

void frmImportaListino::showMapping(const supplier::Mapping &shown)
{
    selectColumn(m_cboCodice, shown.code);
    selectColumn(m_cboDescrizione, shown.description);
    selectColumn(m_cboUnita, shown.unit);
    selectColumn(m_cboCosto, shown.cost);
    selectColumn(m_cboIVA, shown.vat);
    m_chkIntestazioni->setChecked(shown.headerRow);
    m_chkDescrizione->setChecked(shown.takeDescription);
    m_chkUnita->setChecked(shown.takeUnit);
    // A null mark finds the empty-string "Automatico" entry; a mark the box does not offer gives
    // -1, which max turns into index 0, also "Automatico".
    const int mark = m_cboDecimale->findData(shown.decimal.isNull() ? QString() : QString(shown.decimal));
    m_cboDecimale->setCurrentIndex(std::max(mark, 0));
}

void frmImportaListino::forgetPlan()
{
    // Dropping the plan is what disables Import in refreshButtons until the next preview.
    m_plan.reset();
    m_grdAnteprima->setRowCount(0);
    m_lblDecimali->clear();
    m_lblConteggi->clear();
    refreshButtons();
}

void frmImportaListino::preview()
{
    // The preview button is disabled without a file; this guard also covers a direct call.
    if (!m_table)
        return;
    Result<supplier::Plan> planned = supplier::plan(m_db, m_levelId, *m_table, mapping());
    if (!planned) {
        // An older preview is cleared first, so an error never leaves a stale plan on screen.
        forgetPlan();
        services::messages().error(caption(), planned.error());
        return;
    }
    showPlan(std::move(planned).value());
}

void frmImportaListino::showPlan(supplier::Plan planned)
{
    m_plan = std::move(planned);
    const supplier::Plan &plan = *m_plan;
    // The controls still match the plan here because any change to them would have called
    // forgetPlan.
    const supplier::Mapping shown = mapping();
    QStringList decimals{supplier::describeDecimal(*m_table, uiText({"IMPORTAZIONE LISTINI", "Colonna Costo"}),
                                                   plan.costDecimal)};
    // The VAT mark is described only when a VAT column is mapped.
    if (shown.vat >= 0)
        decimals.append(
            supplier::describeDecimal(*m_table, uiText({"IMPORTAZIONE LISTINI", "Colonna IVA"}), plan.vatDecimal));
    m_lblDecimali->setText(decimals.join(u'\n'));
    QStringList counts;
    for (const supplier::Outcome outcome :
         {supplier::Outcome::New, supplier::Outcome::Changed, supplier::Outcome::Unchanged, supplier::Outcome::Refused})
        counts.append(supplier::countText(outcome, plan.count(outcome)));
    m_lblConteggi->setText(counts.join(QStringLiteral("   ")));
    m_grdAnteprima->setRowCount(int(plan.rows.size()));
    for (int r = 0; r < plan.rows.size(); ++r) {
        const supplier::PlannedRow &row = plan.rows.at(r);
        // A row's refusal reason takes the last cell; its warning shows only when there is no
        // reason.
        const QString cells[] = {QString::number(row.line),
                                 outcomeText(row.outcome),
                                 row.code,
                                 row.description,
                                 changeText(row.oldCost, row.newCost),
                                 changeText(row.oldPrice, row.newPrice),
                                 row.reason.isEmpty() ? row.warning : row.reason};
        for (int c = 0; c < int(std::size(cells)); ++c)
            m_grdAnteprima->setItem(r, c, new QTableWidgetItem(cells[c]));
    }
    m_grdAnteprima->resizeColumnsToContents();
    refreshButtons();
}

void frmImportaListino::import()
{
    // A second click during an import, or one without a preview, does nothing.
    if (!m_plan || m_importing)
        return;
    // Counted before the write, so the final message reports the figures the person confirmed.
    const int added = m_plan->count(supplier::Outcome::New);
    const int changed = m_plan->count(supplier::Outcome::Changed);
    const int unchanged = m_plan->count(supplier::Outcome::Unchanged);
    const int refused = m_plan->count(supplier::Outcome::Refused);
    QString question = uiText({"FINESTRA IMPORTAZIONE", "Conferma"})
                           .arg(m_levelName)
                           .arg(added)
                           .arg(changed);
    // With 3 unchanged and 2 refused rows the extra sentence gets 5, 3 and 2.
    if (unchanged + refused > 0)
        question += u' ' + uiText({"IMPORTAZIONE LISTINI", "Saltate"}).arg(unchanged + refused).arg(unchanged).arg(refused);
    if (!services::messages().confirm(caption(), question))
        return;

    // Set before refreshButtons, which then leaves only Annulla enabled, and before the wait, so
    // reject refuses to close the window.
    m_importing = true;
    m_pbrImporta->setValue(0);
    m_pbrImporta->setVisible(true);
    refreshButtons();
    // The import writes through a connection of its own on a worker thread, so the window
    // keeps answering (its bar, "Annulla") while no event ever runs inside the open
    // transaction.
    const supplier::Table &table = *m_table;
    const supplier::Mapping chosen = mapping();
    const supplier::Plan &previewed = *m_plan;
    const qint64 levelId = m_levelId;
    // Stays empty when the lambda never runs, and that case is handled right after the call.
    std::optional<Result<supplier::Plan>> outcome;
    const Status written = m_write->runAndWait(
        m_db, [&](QSqlDatabase &own, const BackgroundWrite::Progress &progress, const std::atomic_bool &cancelled) {
            // The previewed plan is handed over so that apply can refuse when the stored data no
            // longer matches it.
            outcome = supplier::apply(own, levelId, table, chosen, &previewed, progress, &cancelled);
            return outcome->status();
        });
    // A write that could not start (no second connection) has no plan to show.
    const Result<supplier::Plan> applied = outcome ? std::move(*outcome) : Result<supplier::Plan>(written);
    m_importing = false;
    m_pbrImporta->setVisible(false);

    if (!applied) {
        // Errors are told apart by comparing the text with the supplier's fixed messages for
        // cancellation and a changed preview.
        if (applied.error() == supplier::cancelledText()) {
            services::messages().information(caption(), applied.error());
        } else if (applied.error() == supplier::changedSincePreviewText()) {
            // What was confirmed is no longer what would be written: show what would be now.
            services::messages().error(caption(), applied.error());
            // A fresh preview replaces the stale plan and refreshes the buttons itself, so the
            // shared refreshButtons below is skipped.
            preview();
            return;
        } else {
            services::messages().error(caption(), applied.error());
        }
        refreshButtons();
        return;
    }
    // The mapping is remembered only after a successful write, under the bare file name.
    remember(QFileInfo(m_path).fileName(), mapping());
    // The table keeps what became of each row; the plan itself is spent, as a second import
    // would be planned against what is now stored.
    showPlan(applied.value());
    // showPlan stored the applied plan in m_plan; resetting it afterwards keeps the outcome rows
    // on screen but disables Import until a new preview.
    m_plan.reset();
    refreshButtons();
    if (m_model)
        m_model->reload(m_model->index(NodeKind::Level, m_levelId));
    services::messages().information(
        caption(), uiText({"FINESTRA IMPORTAZIONE", "Eseguita"}).arg(added).arg(changed));
}

void frmImportaListino::remember(const QString &fileName, const supplier::Mapping &used) const
{
    const auto store = settings::openStore();
    store->beginGroup(QString::fromLatin1(settingsGroup));
    // Nine values in a fixed order that remembered reads back by position: five columns, three
    // flags as 0 or 1, and the mark, empty for automatic.
    store->setValue(fileName, QStringList{QString::number(used.code), QString::number(used.description),
                                          QString::number(used.unit), QString::number(used.cost),
                                          QString::number(used.vat), QString::number(int(used.headerRow)),
                                          QString::number(int(used.takeDescription)),
                                          QString::number(int(used.takeUnit)),
                                          used.decimal.isNull() ? QString() : QString(used.decimal)});
    store->endGroup();
}

std::optional<supplier::Mapping> frmImportaListino::remembered(const QString &fileName) const
{
    const auto store = settings::openStore();
    store->beginGroup(QString::fromLatin1(settingsGroup));
    const QStringList values = store->value(fileName).toStringList();
    store->endGroup();
    // Mappings remembered before the decimal mark could be chosen have eight values.
    if (values.size() != 8 && values.size() != 9)
        return std::nullopt;
    // Any of the first eight values that is not a number discards the whole remembered mapping.
    int numbers[8];
    for (int i = 0; i < 8; ++i) {
        bool ok = false;
        numbers[i] = values.at(i).toInt(&ok);
        if (!ok)
            return std::nullopt;
    }
    supplier::Mapping known;
    known.code = numbers[0];
    known.description = numbers[1];
    known.unit = numbers[2];
    known.cost = numbers[3];
    known.vat = numbers[4];
    known.headerRow = numbers[5] != 0;
    known.takeDescription = numbers[6] != 0;
    known.takeUnit = numbers[7] != 0;
    // A ninth value other than "," or "." leaves the mark automatic.
    if (values.size() == 9 && (values.at(8) == u"," || values.at(8) == u"."))
        known.decimal = values.at(8).front();
    return known;
}

void frmImportaListino::refreshButtons()
{
    const bool idle = !m_importing;
    const bool fileRead = m_table.has_value();
    // Choosing a file needs a target level; with m_levelId 0 the dialog stays inert.
    m_cmdSfoglia->setEnabled(idle && m_levelId != 0);
    for (QWidget *mappingControl : std::initializer_list<QWidget *>{
             m_chkIntestazioni, m_cboCodice, m_cboDescrizione, m_cboUnita, m_cboCosto, m_cboIVA, m_chkDescrizione,
             m_chkUnita, m_cboDecimale, m_cmdAnteprima})
        mappingControl->setEnabled(idle && fileRead);
    // A preview of only unchanged or refused rows would write nothing, so Import stays disabled.
    m_cmdImporta->setEnabled(idle && m_plan.has_value()
                             && m_plan->count(supplier::Outcome::New) + m_plan->count(supplier::Outcome::Changed) > 0);
    // Annulla is useful only while an import runs, the reverse of every other control.
    m_cmdAnnulla->setEnabled(m_importing);
    m_cmdChiudi->setEnabled(idle);
}

} // namespace brenzola
