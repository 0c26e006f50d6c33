/*
 * Provides the shared window for browsing and editing records: a tool bar built from tool keys, a
 * form the subclass supplies, optional letter labels that filter rows by their initial, and an
 * optional grid over the same RecordSource. setUp comes first and builds the source, tools,
 * letters and grid from the Description; Init then sets the captions, runs the first query and
 * sets the tool states. Every tool click then goes through runTool, which checks that the tool is
 * enabled and allowed, moves m_mode between Browsing, Adding and Changing, works on m_source and
 * ends in refreshStates. showCurrent copies the current row into the fields with m_showing set, so
 * that the grid selection it changes is not taken as a move by the user.
 */
#include "ui/RecordEditor.h"

#include "core/CurrentUser.h"
#include "core/HelpNumbers.h"
#include "core/Schema.h"
#include "ui/KeyValidator.h"
#include "ui/LetterGroups.h"
#include "ui/Pictures.h"
#include "ui/WindowHelpers.h"
#include "ui/KeyFilter.h"
#include "ui/WindowPictures.h"
#include "ui/ReportPreview.h"

#include <QAction>
#include <QCheckBox>
#include <QCloseEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QTextCursor>
#include <QTableView>
#include <QToolBar>
#include <QVBoxLayout>

#include <algorithm>

namespace brenzola {

namespace {

// key is the action's object name, caption the text looked up for it, and picture the gif number
// handed to pictures::icon.
struct ToolInfo {
    const char *key;
    UiString caption;
    int picture;
};

// infoOf searches this table one entry at a time; a tool key not listed here keeps an empty
// caption and no picture after Init.
const ToolInfo toolInfo[] = {
    {"mnuNuovo", {"MENU FILE", "Nuovo"}, 101},
    {"mnuModifica", {"FINESTRE ARCHIVI", "Modifica "}, 121},
    {"mnuSalva", {"FINESTRE ARCHIVI", "Salva"}, 122},
    {"mnuAnnulla", {"MENU MODIFICA", "Annulla"}, 111},
    {"mnuElimina", {"MENU MODIFICA", "Elimina"}, 115},
    {"mnuAnteprimaDiStampa", {"MENU FILE", "Anteprima di stampa"}, 105},
    {"mnuStampa", {"MENU FILE", "Stampa"}, 106},
    {"mnuPrimo", {"FINESTRE ARCHIVI", "Primo"}, 117},
    {"mnuPrecedente", {"FINESTRE ARCHIVI", "Precedente"}, 118},
    {"mnuSuccessivo", {"FINESTRE ARCHIVI", "Successivo"}, 119},
    {"mnuUltimo", {"FINESTRE ARCHIVI", "Ultimo"}, 120},
    {"mnuChiudi", {"MENU FILE", "Chiudi"}, 103},
};

const ToolInfo *infoOf(const QString &key)
{
    for (const ToolInfo &info : toolInfo) {
        if (key == QLatin1String(info.key))
            return &info;
    }
    return nullptr;
}

} // namespace

const QStringList &RecordEditor::standardTools()
{
    // Built once, on the first call, in the table's order.
    static const QStringList keys = [] {
        QStringList all;
        for (const ToolInfo &info : toolInfo)
            all.append(QString::fromLatin1(info.key));
        return all;
    }();
    return keys;
}

RecordEditor::RecordEditor(QSqlDatabase db, QWidget *parent)
    : QWidget(parent)
    , m_toolBar(new QToolBar(this))
    , m_db(std::move(db))
{
    // Closing the window also deletes the widget, so after closeEvent accepts, the editor is
    // destroyed.
    setAttribute(Qt::WA_DeleteOnClose);
    m_toolBar->setObjectName(QStringLiteral("barToolbar"));
    m_toolBar->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    m_toolBar->setIconSize(QSize(24, 24));
}

RecordEditor::~RecordEditor() = default;

void RecordEditor::setUp(Description description, QWidget *form)
{
    m_description = std::move(description);
    // Everything after this reads from m_source, so the source must exist before the tools, grid
    // or letters are built.
    m_source = std::make_unique<RecordSource>(m_db, m_description.query);
    if (m_description.helpPage)
        setProperty(help::property, m_description.helpPage);

    for (const QString &key : std::as_const(m_description.tools)) {
        // Each action starts without text; Init fills in captions and pictures through
        // setToolCaption.
        QAction *action = m_toolBar->addAction(QString());
        action->setObjectName(key);
        // The key is captured by value, so each action runs its own key, even though the loop
        // variable changes.
        connect(action, &QAction::triggered, this, [this, key] { runTool(key); });
    }

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 0, 4, 4);
    layout->addWidget(m_toolBar);
    layout->addWidget(form);

    // The letter row exists only when the query names a column to filter by initial.
    if (!m_description.query.letterColumn.empty()) {
        m_letters = new QWidget(this);
        m_letters->setObjectName(QStringLiteral("letters"));
        auto *row = new QHBoxLayout(m_letters);
        row->setContentsMargins(0, 2, 0, 2);
        for (int group = 0; group < lettergroups::count; ++group) {
            auto *label = new QLabel(lettergroups::caption(group), m_letters);
            label->setObjectName(QStringLiteral("lblLinkLettera(%1)").arg(group));
            showAsLink(label);
            label->setProperty("customPointer", true);
            // Presses on each label are caught in eventFilter and turned into applyLetter with the
            // label's index.
            label->installEventFilter(this);
            row->addWidget(label);
            m_letterLabels.append(label);
        }
        row->addStretch(1);
        layout->addWidget(m_letters);
    }

    if (!m_description.gridColumns.isEmpty()) {
        m_grid = new QTableView(this);
        // Without a gridName, the name is "grd" plus the table's name from its fourth character: a
        // table named "tblClienti" would give "grdClienti".
        m_grid->setObjectName(!m_description.gridName.isEmpty()
                                  ? m_description.gridName
                                  : QStringLiteral("grd") + schema::name(m_description.query.table).mid(3));
        // The model reads the same m_source, so a grid row number is a source row number, which
        // the selection handler below relies on.
        m_model = new RecordTableModel(*m_source, m_description.gridColumns, this);
        m_grid->setModel(m_model);
        m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
        m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
        m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
        m_grid->horizontalHeader()->setStretchLastSection(true);
        m_grid->verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
        // The handler ignores changes made while m_showing is set (by showCurrent or reload),
        // invalid indexes, and any change outside Browsing, so moving in the grid never drops
        // typed values.
        connect(m_grid->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this](const QModelIndex &current) {
            if (m_showing || !current.isValid() || m_mode != Browsing)
                return;
            m_source->setCurrent(current.row());
            showCurrent();
            refreshStates();
        });
        layout->addWidget(m_grid, 1);
    } else {
        layout->addStretch(1);
    }

    // Check boxes start disabled; refreshStates enables them only in an editing mode.
    for (const Field &field : std::as_const(m_description.fields)) {
        if (auto *box = qobject_cast<QCheckBox *>(field.widget))
            box->setEnabled(false);
    }
}

void RecordEditor::Init()
{
    KeyFilter::install(this);
    // The mode must be Browsing before applyLetter below, which does nothing in any other mode.
    m_mode = Browsing;
    if (m_description.title)
        setWindowTitle(uiText(*m_description.title));
    for (const auto &[label, caption] : std::as_const(m_description.labels))
        label->setText(uiText(caption));
    for (QAction *action : m_toolBar->actions()) {
        if (const ToolInfo *info = infoOf(action->objectName()))
            setToolCaption(action->objectName(), uiText(info->caption), pictures::icon(info->picture));
    }
    SetHandPointers(this, true);
    // With letters, the first query runs through applyLetter with the "others" group, which also
    // marks that label; without them, requery runs directly.
    if (m_letters)
        applyLetter(lettergroups::others);
    else
        requery();
    refreshStates();
}

QSize RecordEditor::sizeHint() const
{
    const QSize hint = QWidget::sizeHint();
    // The width is at least the tool bar's own hint plus 16, so every tool fits on first show.
    return {std::max({hint.width(), minimumWidth(), m_toolBar->sizeHint().width() + 16}), std::max(hint.height(), minimumHeight())};
}

QAction *RecordEditor::tool(const QString &key) const
{
    for (QAction *action : m_toolBar->actions()) {
        if (action->objectName() == key)
            return action;
    }
    return nullptr;
}

QLabel *RecordEditor::letterLabel(int group) const
{
    // Any group outside the labels made in setUp gives nullptr, including every group when there
    // is no letter row.
    return group >= 0 && group < m_letterLabels.size() ? m_letterLabels.at(group) : nullptr;
}

// Nuovo, Modifica, Salva and Elimina need Scrittura; Stampa and the preview need Stampa; every
// other key needs nothing.
QList<Permission> RecordEditor::needs(const QString &tool) const
{
    if (tool == QLatin1String("mnuNuovo") || tool == QLatin1String("mnuModifica") || tool == QLatin1String("mnuSalva")
        || tool == QLatin1String("mnuElimina"))
        return {Permission::Scrittura};
    if (tool == QLatin1String("mnuStampa") || tool == QLatin1String("mnuAnteprimaDiStampa"))
        return {Permission::Stampa};
    return {};
}

Permission RecordEditor::missingPermission(const QString &tool) const
{
    const QList<Permission> rights = needs(tool);
    // The first right the current user lacks, in the order needs lists them; Permission::None when
    // every right is held.
    const auto missing = std::find_if(rights.begin(), rights.end(), [](Permission right) { return !CurrentUser().has(right); });
    return missing == rights.end() ? Permission::None : *missing;
}

void RecordEditor::setToolCaption(const QString &key, const QString &caption, const QIcon &picture)
{
    QAction *action = tool(key);
    if (!action)
        return;
    action->setText(caption);
    action->setIcon(picture);
    // The tip is stored without the ampersand, and applyToolTips then sets the tips of every
    // action again, not only this one.
    m_toolTips.insert(key, StripAmpersand(caption));
    applyToolTips();
}

void RecordEditor::applyToolTips()
{
    for (QAction *action : m_toolBar->actions()) {
        const QString own = m_toolTips.value(action->objectName());
        const Permission missing = missingPermission(action->objectName());
        // A missing right replaces the plain tip with deniedToolTip, which names the right.
        action->setToolTip(missing == Permission::None ? own : deniedToolTip(own, missing));
    }
}

QString RecordEditor::messageTitle(const QString &text)
{
    // Example: "Salva" gives "Brenzola [Salva]".
    return QStringLiteral("Brenzola [") + text + u']';
}

bool RecordEditor::confirm(MessageIcon icon, const UiString &what)
{
    // With confirmations turned off in the Description, every action goes ahead without asking.
    if (!m_description.confirmations)
        return true;
    return services::messages().show({messageTitle(StripAmpersand(uiText(what))), uiText({"MESSAGGI", "Conferma"}), icon,
                                      MessageButtons::YesNo})
        == MessageAnswer::Yes;
}

void RecordEditor::runTool(const QString &key)
{
    // Only a usable tool runs: a click that reaches a disabled tool (a queued event, a
    // script) changes nothing. The right is checked again all the same, as it is now.
    if (QAction *action = tool(key); !action || !action->isEnabled())
        return;
    // The right is checked at the moment of the click, separately from the enabled state.
    if (!permits(key))
        return;
    // Chiudi returns before refreshStates, as the window is being closed.
    if (key == QLatin1String("mnuChiudi")) {
        closeWindow();
        return;
    }
    if (key == QLatin1String("mnuNuovo")) {
        // setMode comes first so that showCurrent sees Adding and blanks the fields;
        // presetNewRecord then fills in the defaults.
        setMode(Adding);
        showCurrent();
        presetNewRecord();
    } else if (key == QLatin1String("mnuModifica")) {
        setMode(Changing);
    } else if (key == QLatin1String("mnuSalva")) {
        // Validation runs before the question, so the user is never asked to confirm a record that
        // would be refused.
        if (!validate() || !confirm(MessageIcon::Question, {"PULSANTI", "Salva"}))
            return;
        // The values are taken before saving, as showSaved needs the typed name to pick its letter
        // group after the reload.
        const QList<ColumnValue> values = fieldValues();
        const Saved saved = save();
        if (!saved) {
            // The window stays as it is, the typed values with it, so nothing is lost.
            services::messages().error(messageTitle(windowTitle()), saved.error());
            return;
        }
        // Browsing is set before showSaved, because showCurrent selects the grid row only in
        // Browsing.
        m_mode = Browsing;
        showSaved(saved.value(), values, m_source->current());
    } else if (key == QLatin1String("mnuAnnulla")) {
        if (!confirm(MessageIcon::Warning, {"MENU MODIFICA", "Annulla"}))
            return;
        m_mode = Browsing;
        // Cancelling throws away the typed values by reading and showing the stored row again.
        requery();
    } else if (key == QLatin1String("mnuElimina")) {
        if (!confirm(MessageIcon::Warning, {"MENU MODIFICA", "Elimina"}))
            return;
        const int row = m_source->current();
        // The neighbours' identifiers are taken before the removal; when deleting row 3 of 5,
        // these are the identifiers of rows 4 and 2.
        const std::optional<qint64> next = m_source->idAt(row + 1);
        const std::optional<qint64> previous = m_source->idAt(row - 1);
        if (const Status removed = remove(); !removed) {
            services::messages().error(messageTitle(windowTitle()), removed.error());
            return;
        }
        showNeighbour(next, previous, row);
    } else if (key == QLatin1String("mnuStampa") || key == QLatin1String("mnuAnteprimaDiStampa")) {
        // The print comes up in the report's preview window either way: a preview tool that
        // did nothing would only puzzle.
        print();
    } else if (key == QLatin1String("mnuPrimo")) {
        m_source->moveFirst();
        showCurrent();
    } else if (key == QLatin1String("mnuPrecedente")) {
        m_source->movePrevious();
        showCurrent();
    } else if (key == QLatin1String("mnuSuccessivo")) {
        m_source->moveNext();
        showCurrent();
    } else if (key == QLatin1String("mnuUltimo")) {
        m_source->moveLast();
        showCurrent();
    } else {
        runMemberTool(key);
    }
    // Every branch that does not return early ends here, so tool states always follow the new mode
    // and row.
    refreshStates();
}

void RecordEditor::applyLetter(int group)
{
    // Ignored without letter labels, outside Browsing, or for a group number out of range.
    if (!m_letters || m_mode != Browsing || group < 0 || group >= lettergroups::count)
        return;
    // markLetter sets the source's group before requery uses it.
    markLetter(group);
    requery();
    refreshStates();
}

void RecordEditor::markLetter(int group)
{
    for (int i = 0; i < m_letterLabels.size(); ++i) {
        QFont font = m_letterLabels.at(i)->font();
        // Only the chosen label turns bold; every other label goes back to normal weight.
        font.setBold(i == group);
        m_letterLabels.at(i)->setFont(font);
    }
    m_source->setLetterGroup(group);
}

// The row just written is the one the user has in mind: a message saved is the one "Invia"
// is to send next. When the letter label on show would hide the row (a name typed under
// another letter), the label that lists it takes over, as if the user had clicked it.
void RecordEditor::showSaved(const std::optional<qint64> &id, const QList<ColumnValue> &values, int rowBefore)
{
    if (m_letters && id) {
        const auto name = std::find_if(values.begin(), values.end(), [this](const ColumnValue &value) {
            return value.column == m_description.query.letterColumn;
        });
        if (name != values.end()) {
            // The group comes from the saved name as typed; the letter label is changed only when
            // it differs from the one on show.
            const int group = lettergroups::groupOf(name->value.toString());
            if (m_source->letterGroup() != group)
                markLetter(group);
        }
    }
    reload();
    // Without an identifier, the row the window held before saving is used again.
    const std::optional<int> row = id ? m_source->rowOf(*id) : std::optional<int>(rowBefore);
    // Gone already (another user deleted it at once): the query's first row, as after any query.
    m_source->setCurrent(row.value_or(0));
    showCurrent();
}

// The neighbours are found again by identifier: other users may have added or removed rows
// meanwhile, so the deleted row's place alone could point at a stranger.
void RecordEditor::showNeighbour(const std::optional<qint64> &next, const std::optional<qint64> &previous, int rowBefore)
{
    reload();
    // Example: if the next row's identifier is still there, it is shown; if not, the previous one;
    // if neither, the same row index as before the deletion.
    std::optional<int> row = next ? m_source->rowOf(*next) : std::nullopt;
    if (!row && previous)
        row = m_source->rowOf(*previous);
    m_source->setCurrent(row.value_or(rowBefore));
    showCurrent();
}

bool RecordEditor::validate()
{
    // The first empty required field stops the check; its message carries that field's caption in
    // the title.
    for (const Required &required : std::as_const(m_description.required)) {
        if (textOf(required.field).isEmpty()) {
            services::messages().error(messageTitle(uiText(required.caption)), uiText({"ERRORI", "Campo Omesso"}));
            return false;
        }
    }
    return true;
}

QList<ColumnValue> RecordEditor::fieldValues() const
{
    QList<ColumnValue> values;
    for (const Field &field : m_description.fields) {
        // Fields without a column, read-only ones and those marked as not saved give no value.
        if (field.column.empty() || field.readOnly || !field.saved)
            continue;
        QVariant value;
        if (auto *box = qobject_cast<QCheckBox *>(field.widget))
            value = box->isChecked();
        else
            value = field.store ? field.store(textOf(field.widget)) : QVariant(textOf(field.widget));
        values.append({field.column, value});
    }
    return values;
}

Status RecordEditor::remove()
{
    return m_source->removeCurrent();
}

RecordEditor::Saved RecordEditor::save()
{
    // Adding inserts and returns the new identifier; any other mode updates the current row and
    // returns its identifier.
    if (m_mode == Adding) {
        const Result<qint64> inserted = m_source->insert(fieldValues());
        if (!inserted)
            return inserted.status();
        return std::optional<qint64>(inserted.value());
    }
    if (const Status updated = m_source->update(fieldValues()); !updated)
        return updated;
    return m_source->currentId();
}

QLineEdit *RecordEditor::makeField(const char *name, int maxLength, QStringView tag)
{
    auto *field = new QLineEdit(this);
    field->setObjectName(QString::fromUtf8(name));
    field->setMaxLength(maxLength);
    // An empty tag sets no property at all.
    if (!tag.isEmpty())
        field->setProperty(cKeyValidator::tagProperty, tag.toString());
    return field;
}

QLineEdit *RecordEditor::makeNameField(const char *name, int maxLength)
{
    QLineEdit *field = makeField(name, maxLength);
    QFont bold = field->font();
    bold.setBold(true);
    field->setFont(bold);
    return field;
}

QLabel *RecordEditor::makeLabel(const char *name, const QString &text)
{
    auto *label = new QLabel(text, this);
    label->setObjectName(QString::fromUtf8(name));
    return label;
}

RecordEditor::AddressBlock RecordEditor::makeAddressBlock()
{
    AddressBlock block{makeField("txtIndirizzo", 50),
                       makeField("txtCap", 5, keytag::Integer),
                       makeField("txtCittà", 50),
                       makeField("txtProvincia", 2, keytag::UCase),
                       makeField("txtStato", 50),
                       // Not a tag of the filter: a telephone number may hold any character.
                       makeField("txtTelefono", 50, u"Telephone"),
                       makeField("txtFax", 50, u"Telephone"),
                       makeField("txtEMail", 255, keytag::Http),
                       makeLabel("lblIndirizzo"),
                       makeLabel("lblCap"),
                       makeLabel("lblCittà"),
                       makeLabel("lblProvincia"),
                       makeLabel("lblStato"),
                       makeLabel("lblTelefono"),
                       makeLabel("lblFax"),
                       makeLabel("lblLinkEmail")};
    // The province box is as wide as three "M" letters plus 12 pixels, enough for its two
    // characters.
    block.provincia->setMaximumWidth(fontMetrics().horizontalAdvance(QStringLiteral("MMM")) + 12);
    showAsLink(block.lblEmail);
    // Clicking the e-mail label opens a mail to the address typed in the field.
    linkMail(block.lblEmail, block.email);
    return block;
}

QList<RecordEditor::Field> RecordEditor::AddressBlock::fields() const
{
    // Each widget is paired with the column it reads and writes.
    return {{indirizzo, "strIndirizzo"}, {cap, "strCap"},           {citta, "strCittà"}, {provincia, "strProvincia"},
            {stato, "strStato"},         {telefono, "strTelefono"}, {fax, "strFax"},     {email, "strEmail"}};
}

QList<std::pair<QLabel *, UiString>> RecordEditor::AddressBlock::labels() const
{
    return {{lblIndirizzo, {"FINESTRA RUBRICA", "Indirizzo"}}, {lblCap, {"FINESTRA RUBRICA", "Cap"}},
            {lblCitta, {"FINESTRA RUBRICA", "Città"}},         {lblProvincia, {"FINESTRA RUBRICA", "Provincia"}},
            {lblStato, {"FINESTRA RUBRICA", "Stato"}},         {lblTelefono, {"FINESTRA RUBRICA", "Telefono"}},
            {lblFax, {"FINESTRA RUBRICA", "Fax"}},             {lblEmail, {"FINESTRA RUBRICA", "Email"}}};
}

// Five grid rows are used, starting at row; the next free row is returned, so starting at 2 gives
// back 7.
int RecordEditor::AddressBlock::layOut(QGridLayout *grid, int row) const
{
    grid->addWidget(lblIndirizzo, row, 0);
    grid->addWidget(indirizzo, row, 1, 1, 5);
    grid->addWidget(lblCap, row + 1, 0);
    grid->addWidget(cap, row + 1, 1);
    grid->addWidget(lblCitta, row + 1, 2);
    grid->addWidget(citta, row + 1, 3);
    grid->addWidget(lblProvincia, row + 1, 4);
    grid->addWidget(provincia, row + 1, 5);
    grid->addWidget(lblStato, row + 2, 0);
    grid->addWidget(stato, row + 2, 1, 1, 3);
    grid->addWidget(lblTelefono, row + 3, 0);
    grid->addWidget(telefono, row + 3, 1);
    grid->addWidget(lblFax, row + 3, 2);
    grid->addWidget(fax, row + 3, 3, 1, 3);
    grid->addWidget(lblEmail, row + 4, 0);
    grid->addWidget(email, row + 4, 1, 1, 5);
    // Columns 1 and 3 take the spare width, column 3 twice as much as column 1.
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(3, 2);
    return row + 5;
}

void RecordEditor::showAsLink(QLabel *label)
{
    label->setStyleSheet(QStringLiteral("color: blue; text-decoration: underline;"));
}

QPlainTextEdit *RecordEditor::makeNotes(const char *name, int maxLength)
{
    auto *notes = new QPlainTextEdit(this);
    notes->setObjectName(QString::fromUtf8(name));
    notes->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    notes->setTabChangesFocus(true);
    // The length is enforced after every change; trimming with setPlainText fires textChanged
    // again, but the text then fits and the second call returns at once.
    connect(notes, &QPlainTextEdit::textChanged, notes, [notes, maxLength] {
        const QString text = notes->toPlainText();
        if (text.size() <= maxLength)
            return;
        QTextCursor cursor = notes->textCursor();
        // Example: with a limit of 10, pasting to a 15-character text with the cursor at 15 keeps
        // 10 characters and puts the cursor at 10.
        const int position = std::min(cursor.position(), maxLength);
        notes->setPlainText(text.left(maxLength));
        cursor = notes->textCursor();
        cursor.setPosition(position);
        notes->setTextCursor(cursor);
    });
    return notes;
}

QString RecordEditor::textOf(QWidget *field) const
{
    if (auto *line = qobject_cast<QLineEdit *>(field))
        return line->text();
    if (auto *text = qobject_cast<QPlainTextEdit *>(field))
        return text->toPlainText();
    return {};
}

void RecordEditor::setTextOf(QWidget *field, const QString &text)
{
    if (auto *line = qobject_cast<QLineEdit *>(field)) {
        line->setText(text);
        // The cursor goes back to the start, so a long value shows its beginning.
        line->setCursorPosition(0);
    } else if (auto *plain = qobject_cast<QPlainTextEdit *>(field)) {
        plain->setPlainText(text);
    }
}

bool RecordEditor::recordPresent() const
{
    // A record counts as present when the presence widget is set and holds text; tools that act on
    // a record rely on this.
    return m_description.presence && !textOf(m_description.presence).isEmpty();
}

void RecordEditor::showCurrent()
{
    // m_showing keeps the grid's selection handler from reacting to the changes made below.
    m_showing = true;
    // In Adding mode, or with no current row, every field is cleared.
    const bool empty = m_mode == Adding || m_source->current() < 0;
    for (const Field &field : std::as_const(m_description.fields)) {
        const QVariant value = empty || field.column.empty() ? QVariant() : m_source->value(field.column);
        if (auto *box = qobject_cast<QCheckBox *>(field.widget))
            box->setChecked(value.toBool());
        else
            setTextOf(field.widget, field.show ? (value.isNull() && empty ? QString() : field.show(value)) : value.toString());
    }
    // The grid follows the current row only while browsing, and only when there is one.
    if (m_grid && m_source->current() >= 0 && m_mode == Browsing) {
        const QModelIndex index = m_model->index(m_source->current(), 0);
        m_grid->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        m_grid->scrollTo(index);
    }
    m_showing = false;
    // fieldsShown runs after m_showing is cleared, so anything it changes is handled normally.
    fieldsShown();
}

void RecordEditor::requery()
{
    reload();
    showCurrent();
}

void RecordEditor::reload()
{
    // A failed query is reported, but the grid and fields are still refreshed from whatever the
    // source holds.
    if (const Status found = m_source->requery(); !found)
        services::messages().error(messageTitle(windowTitle()), found.error());
    if (m_model) {
        // The model reset can change the grid's current row; m_showing makes the selection handler
        // ignore that.
        m_showing = true;
        m_model->reload();
        m_grid->resizeColumnsToContents();
        m_showing = false;
    }
}

void RecordEditor::setMode(int mode)
{
    m_mode = mode;
    // Focus moves only on entering an editing mode, and only when the focus widget does not have
    // it already.
    if (mode != Browsing && m_description.focus && !m_description.focus->hasFocus())
        m_description.focus->setFocus();
}

void RecordEditor::refreshStates()
{
    const bool browsing = m_mode == Browsing;
    const bool editing = !browsing;
    const bool present = recordPresent();
    // "any" means the source is not before its first row, which decides the backward moves; the
    // forward moves test afterLast.
    const bool any = !m_source->beforeFirst();
    // A tool the user has no right to stays grey whatever the mode; its tool tip says why.
    const auto enable = [this](const char *key, bool on) {
        const QString name = QString::fromLatin1(key);
        if (QAction *action = tool(name))
            action->setEnabled(on && permits(name));
    };
    enable("mnuNuovo", browsing);
    enable("mnuModifica", browsing && present);
    enable("mnuElimina", browsing && present && deletable());
    enable("mnuAnteprimaDiStampa", browsing && present && !m_description.report.isEmpty());
    enable("mnuStampa", browsing && present && !m_description.report.isEmpty());
    enable("mnuSalva", editing);
    enable("mnuAnnulla", editing);
    enable("mnuPrimo", browsing && any);
    enable("mnuPrecedente", browsing && any);
    enable("mnuSuccessivo", browsing && !m_source->afterLast());
    enable("mnuUltimo", browsing && !m_source->afterLast());
    enable("mnuChiudi", true);
    for (QLabel *label : std::as_const(m_letterLabels))
        label->setEnabled(browsing);
    if (m_grid)
        m_grid->setEnabled(browsing);
    for (const Field &field : std::as_const(m_description.fields)) {
        // Fields marked read-only stay locked in every mode; the others are editable only while
        // adding or changing.
        const bool locked = field.readOnly || browsing;
        if (auto *line = qobject_cast<QLineEdit *>(field.widget))
            line->setReadOnly(locked);
        else if (auto *plain = qobject_cast<QPlainTextEdit *>(field.widget))
            plain->setReadOnly(locked);
        else if (auto *box = qobject_cast<QCheckBox *>(field.widget))
            box->setEnabled(!locked);
    }
    // memberStates runs after the shared states so a subclass can adjust them; the tool tips and
    // bar size are refreshed last.
    memberStates();
    applyToolTips();
    m_toolBar->adjustSize();
}

void RecordEditor::print()
{
    const std::optional<qint64> id = m_source->currentId();
    // Nothing is printed without a report name or without a current identifier.
    if (m_description.report.isEmpty() || !id)
        return;
    // Example: table "tblX", identifier column "idX" and identifier 42 give the selection formula
    // "{tblX.idX} = 42".
    const QString formula = QStringLiteral("{%1.%2} = %3")
                                .arg(schema::name(m_description.query.table), schema::name(m_description.query.idColumn))
                                .arg(*id);
    PrintReport(windowTitle(), m_description.report, formula);
}

void RecordEditor::linkMail(QLabel *label, QWidget *field)
{
    label->setProperty("customPointer", true);
    label->installEventFilter(this);
    // The address is read from the field at click time, not when the link is made.
    m_links.insert(label, [this, field] { services::shell().open(QStringLiteral("mailto:") + textOf(field)); });
}

void RecordEditor::linkSite(QLabel *label, QWidget *field)
{
    label->setProperty("customPointer", true);
    label->installEventFilter(this);
    m_links.insert(label, [this, field] {
        const QString site = textOf(field);
        if (site.isEmpty())
            return;
        services::shell().open(site.contains(QLatin1String("http://")) ? site : QStringLiteral("http://") + site);
    });
}

bool RecordEditor::eventFilter(QObject *watched, QEvent *event)
{
    // Only a left-button press counts; every other event goes on to QWidget.
    if (event->type() == QEvent::MouseButtonPress && static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) {
        auto *label = qobject_cast<QLabel *>(watched);
        if (const qsizetype group = m_letterLabels.indexOf(label); group >= 0) {
            // A press on a disabled letter label is still consumed, but does nothing.
            if (label->isEnabled())
                applyLetter(int(group));
            return true;
        }
        if (const auto link = m_links.constFind(label); link != m_links.cend()) {
            link.value()();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void RecordEditor::closeWindow()
{
    // Inside an MDI frame the frame is closed, which brings a closeEvent here; otherwise
    // unloadWidget handles the closing.
    if (auto *frame = qobject_cast<QMdiSubWindow *>(parentWidget()))
        frame->close();
    else
        unloadWidget(this);
}

void RecordEditor::closeEvent(QCloseEvent *event)
{
    // The user is asked only while adding or changing; a No keeps the window open with its typed
    // values.
    if (m_mode != Browsing) {
        const bool leave = services::messages().show({messageTitle(StripAmpersand(uiText({"MENU FILE", "Esci"}))),
                                                      uiText({"MESSAGGI", "Conferma"}), MessageIcon::Warning,
                                                      MessageButtons::YesNo})
            == MessageAnswer::Yes;
        if (!leave) {
            event->ignore();
            return;
        }
    }
    // The change in progress is dropped, not stored.
    m_mode = Browsing;
    // Because the mode is back to Browsing, requery shows the stored row again before the window
    // goes.
    requery();
    event->accept();
}

} // namespace brenzola
