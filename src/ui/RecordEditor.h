#pragma once

#include "core/CurrentUser.h"
#include "core/LanguageStrings.h"
#include "ui/RecordSource.h"
#include "ui/RecordTableModel.h"
#include "ui/Services.h"

#include <QHash>
#include <QList>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <string_view>

class QAction;
class QCheckBox;
class QGridLayout;
class QIcon;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QTableView;
class QToolBar;

namespace brenzola {

// The archive windows (address book, internet agenda, users, currencies, company data and the
// stored mails) follow one pattern, carried here once: a data source over one table, fields
// bound to the columns of its current row, a tool bar of new, change, save, cancel, delete,
// print and the four moves, a grid of the rows, the three edit modes that decide what is
// usable, the letter labels, and the prompt before closing with a change in progress. A
// member states its table, fields, required fields, report and tools, and overrides only
// what differs.
class RecordEditor : public QWidget {
    Q_OBJECT

public:
    enum Mode { Browsing = 0, Adding = 1, Changing = 2 };

    // The twelve tools of the pattern, in tool-bar order.
    static const QStringList &standardTools();

    ~RecordEditor() override;

    // Captions, the keystroke filter, pointers and icon; edit mode 0; the first query (the
    // "0-9" label for windows that filter by letter) and the states.
    virtual void Init();

    int editMode() const { return m_mode; }
    QAction *tool(const QString &key) const;
    // What a click on the tool does (after its right and its confirmation).
    void runTool(const QString &key);
    // A click on a letter label.
    void applyLetter(int group);
    QLabel *letterLabel(int group) const;
    QTableView *grid() const { return m_grid; }
    RecordSource &source() { return *m_source; }
    // Wide enough for every tool with its caption.
    QSize sizeHint() const override;
    const RecordSource &source() const { return *m_source; }

protected:
    struct Field {
        QWidget *widget = nullptr;          // QLineEdit, QPlainTextEdit or QCheckBox
        std::string_view column;            // the column of the current row it shows
        // How a stored value reads in the field and how the field's text is stored; plain
        // text both ways by default.
        std::function<QString(const QVariant &)> show = {};
        std::function<QVariant(const QString &)> store = {};
        bool readOnly = false;              // never editable (the code field)
        bool saved = true;                  // written back on save
    };
    struct Required {
        QWidget *field;
        UiString caption;                   // named in the message's title
    };
    struct Description {
        RecordQuery query;
        std::optional<UiString> title;     // the window caption
        QStringList tools = standardTools();
        QList<Field> fields;
        QWidget *presence = nullptr;        // a record is present when this field is not empty
        QWidget *focus = nullptr;           // where new and change put the focus
        QList<Required> required;
        QList<std::pair<QLabel *, UiString>> labels;   // captions from the language file
        QString report;                     // empty: nothing to print
        QList<RecordTableModel::Column> gridColumns;   // empty: no grid
        QString gridName;                   // the grid's object name, "grd" + table by default
        bool confirmations = true;
        int helpPage = 0;
    };

    RecordEditor(QSqlDatabase db, QWidget *parent);
    // Called once by the member's constructor, when its fields exist: `form` holds them and
    // goes between the tool bar and the letter labels.
    void setUp(Description description, QWidget *form);
    const Description &description() const { return m_description; }

    // The rights the tool needs, all of them: those of the pattern by default.
    virtual QList<Permission> needs(const QString &tool) const;
    // Whether the signed-in user may run the tool, and the first right he lacks for it.
    bool permits(const QString &tool) const { return missingPermission(tool) == Permission::None; }
    Permission missingPermission(const QString &tool) const;
    // The check before a save; shows its own message and gives false to stop the save.
    virtual bool validate();
    // Writes the fields to the data source: a new row in mode 1, the current row in mode 2.
    // Gives the identifier of the row written (none for a table without identifiers), so
    // that the window can stand on it afterwards. A failure is the database's own message.
    using Saved = Result<std::optional<qint64>>;
    virtual Saved save();
    // Deletes the current row. A failure is the database's own message.
    virtual Status remove();
    // The values the fields give for their columns.
    QList<ColumnValue> fieldValues() const;
    // The fields of a new record before the user types (empty by default).
    virtual void presetNewRecord() {}
    // After the fields show the current row (or are emptied for a new one).
    virtual void fieldsShown() {}
    // Whether the current row may be deleted, beyond the rights and the mode.
    virtual bool deletable() const { return true; }
    // A member's own tool (beyond the twelve).
    virtual void runMemberTool(const QString &) {}
    // The caption, tool tip and picture of a tool; a tool the user may not use gets a tool tip
    // that names the right it needs.
    void setToolCaption(const QString &key, const QString &caption, const QIcon &picture);
    // The states of what the member adds, at the end of every state refresh.
    virtual void memberStates() {}

    // A text field of the form, with its object name, length limit and keystroke-filter tag.
    QLineEdit *makeField(const char *name, int maxLength, QStringView tag = {});
    QLabel *makeLabel(const char *name, const QString &text = {});
    // The field that names the record, in bold.
    QLineEdit *makeNameField(const char *name, int maxLength);
    // The postal address, telephones and e-mail shared by the contacts, the users and the
    // firm: the fields with their tags and limits, their labels (the e-mail label a link).
    struct AddressBlock {
        QLineEdit *indirizzo, *cap, *citta, *provincia, *stato, *telefono, *fax, *email;
        QLabel *lblIndirizzo, *lblCap, *lblCitta, *lblProvincia, *lblStato, *lblTelefono, *lblFax, *lblEmail;
        QList<Field> fields() const;
        QList<std::pair<QLabel *, UiString>> labels() const;
        // Five rows of a six-column grid from `row`; gives the next free row.
        int layOut(QGridLayout *grid, int row) const;
    };
    AddressBlock makeAddressBlock();
    // A link label's look.
    static void showAsLink(QLabel *label);
    // A text of several lines that never holds more than `maxLength` characters, however
    // the text arrives (typed, pasted, dropped).
    QPlainTextEdit *makeNotes(const char *name, int maxLength);

    void refreshStates();
    // Whether a record is there to change, print or delete: the presence field is not empty.
    virtual bool recordPresent() const;
    QString textOf(QWidget *field) const;
    void setTextOf(QWidget *field, const QString &text);
    // "Brenzola [" + text + "]", the title of the pattern's messages.
    static QString messageTitle(const QString &text);
    // Opens the address of a link label: "mailto:" + the field, or the site with "http://".
    void linkMail(QLabel *label, QWidget *field);
    void linkSite(QLabel *label, QWidget *field);

    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool confirm(MessageIcon icon, const UiString &what);
    void showCurrent();
    // Runs the query again onto its first row, or (reload) leaves the choice of the row to
    // the caller.
    void requery();
    void reload();
    // Bolds the letter label and lists its names at the next query.
    void markLetter(int group);
    // After a save: the row written, found by its identifier, under the letter label that
    // lists it; a table without identifiers stays on the row it stood on.
    void showSaved(const std::optional<qint64> &id, const QList<ColumnValue> &values, int rowBefore);
    // After a delete: the row that followed the one deleted, else the one before it.
    void showNeighbour(const std::optional<qint64> &next, const std::optional<qint64> &previous, int rowBefore);
    void applyToolTips();
    void setMode(int mode);
    void closeWindow();
    void print();

    Description m_description;
    std::unique_ptr<RecordSource> m_source;
    QToolBar *m_toolBar;
    QWidget *m_letters = nullptr;
    QList<QLabel *> m_letterLabels;
    QTableView *m_grid = nullptr;
    RecordTableModel *m_model = nullptr;
    QHash<QLabel *, std::function<void()>> m_links;
    QHash<QString, QString> m_toolTips;   // each tool's own tip, by key
    QSqlDatabase m_db;
    int m_mode = Browsing;
    bool m_showing = false;
};

} // namespace brenzola
