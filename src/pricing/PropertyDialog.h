#pragma once

#include "pricing/Repricing.h"
#include "pricing/PropertyFields.h"
#include "ui/SkinnedDialog.h"

#include <QHash>
#include <QList>
#include <QSqlDatabase>
#include <QSqlRecord>
#include <QStringView>

#include <functional>

class QCheckBox;
class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;

namespace brenzola {

class PriceListModel;

// What the list, level and item dialogs share: the skinned frame with its section heading,
// help link and the two command labels; fields placed by geometry on the coloured panels;
// labels that act as links; Shift+Enter saves, Enter alone does nothing, Esc cancels;
// chosen fields select their whole text when entered; and the bound fields, which show a
// row's columns when it is loaded and write back only what changed since.
class BackgroundWrite;
class WriteProgressStrip;

class PropertyDialog : public SkinnedDialog {
    Q_OBJECT

public:
    PropertyDialog(QSqlDatabase db, const char *objectName, int helpNumber, const QSize &size,
                   QWidget *parent = nullptr);

    // The same as a left click on the save label.
    virtual void save() = 0;
    // Closing waits for a running hand-down to end or be cancelled.
    void reject() override;

    // Where a repricing below the node reports its progress: done of total, (0, 0) at the end.
    using Progress = std::function<void(int done, int total)>;
    void setProgress(Progress progress) { m_progress = std::move(progress); }

protected:
    enum class Binding { Text, Money, Date };

    QLabel *caption(const QString &name, const QRect &geometry, bool onPanel = true);
    QLabel *link(const QString &name, const QRect &geometry, std::function<void()> onClick);
    QLabel *pictureButton(const QString &name, const QRect &geometry, int gifNumber, std::function<void()> onClick);
    QLineEdit *field(const QString &name, const QRect &geometry, int maxLength, QStringView tag,
                     Qt::Alignment alignment = Qt::AlignLeft);
    QLineEdit *readOnlyField(const QString &name, const QRect &geometry, Qt::Alignment alignment);
    QCheckBox *checkBox(const char *name, const QRect &geometry);
    // The choice of a rounding rule, "Nessuno" first; showRounding() puts the stored rule in
    // it, chosenRounding() gives it back only when the user chose another one.
    QComboBox *roundingBox(const QString &name, const QRect &geometry);
    static void showRounding(QComboBox *box, const QString &stored);
    static std::optional<RoundingRule> chosenRounding(const QComboBox *box);
    // The rule the box shows, chosen now or as stored: the one handed down.
    static RoundingRule roundingInForce(const QComboBox *box);
    // A white box that shows a picture scaled to fit.
    QLabel *picturePreview(const QString &name, const QRect &geometry);
    // The picture of the file a path names: null when there is no such file or it is not a
    // picture.
    static QPixmap pictureFile(const QString &path);
    static void showPicture(QLabel *preview, const QPixmap &pixmap);
    // The section heading under the title strip and the two command labels at the bottom right.
    void sectionHeading(int width);
    void commandLabels(const char *saveName, const char *cancelName);
    void onClick(QWidget *widget, std::function<void()> action);
    // Shows or hides a control together with the panel behind it, if it has one.
    void setShown(QWidget *widget, bool shown);

    // Entering the field selects its whole text.
    void selectAllOnEntry(QLineEdit *field);
    // Leaving the field limits its text to a discount of at most 100.
    void limitDiscountOnExit(QLineEdit *field);
    // The same limit on every such field at once: a save must not depend on where the focus
    // was when it was asked for.
    void limitDiscounts();

    void bind(QLineEdit *field, const QString &column, Binding kind, FieldFormat format = FieldFormat::Plain);
    // Shows the row's columns in the bound fields; from here on only changes count.
    void showRow(const QSqlRecord &row);
    // Writes each bound field changed since showRow into the row. A date field is checked
    // by the dialog before it gets here; one that is still not a date is left out.
    void writeChangedFields(QSqlRecord &row) const;
    // Runs work that rewrites bound fields from what was loaded rather than from the user:
    // what it rewrites does not count as changed, so saving at once writes nothing.
    void showDerived(const std::function<void()> &work);

    // Sets the texts every property dialog shares and draws the frame: call at the end of Init.
    void finishInit(const QString &title, const QString &section, int iconGif);

    // The save button is usable once the row is read, and only by a user with the right to
    // write: without it the button is grey, and its tool tip names the right.
    void enableSave(bool rowFound);

    // The steps of a save shared by all three dialogs.
    static bool userMayWrite();
    // "Campo Omesso" under "Brenzola [caption]" when the text is empty or blank.
    static bool reportIfEmpty(const QString &text, const QString &caption);
    static bool confirmSave();
    static void reportFailure(const Status &failure);

    // Repricing below a list or a level, with the progress reported and the busy pointer
    // meanwhile. It saves the dialog's own row (saveOwnRow) and then hands the
    // percentages and the rounding rule down below the start, both in one transaction: all of it is written or none.
    // The work runs on a worker with a connection of its own (saveOwnRow is given it), while
    // the dialog shows the progress with "Annulla", which rolls all of it back; meanwhile the
    // dialog neither saves again nor closes.
    Status repriceBelow(RepricingStart start, const QString &markup, const QString &discount,
                        const RoundingRule &rounding, Money rate,
                        const std::function<Status(QSqlDatabase db)> &saveOwnRow);
    bool isWriting() const;

    bool eventFilter(QObject *watched, QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

    QSqlDatabase m_db;
    QLabel *m_lblTitoloSezione = nullptr;
    QLabel *m_lblAiuto = nullptr;
    QLabel *m_saveLabel = nullptr;
    QLabel *m_cancelLabel = nullptr;

private:
    struct BoundField {
        QLineEdit *field;
        QString column;
        Binding kind;
        FieldFormat format;
        bool changed = false;
    };

    int m_helpNumber;
    bool m_showingRow = false;
    QList<BoundField> m_bound;
    QHash<QObject *, std::function<void()>> m_clicks;
    QHash<QWidget *, QFrame *> m_panelBehind;
    Progress m_progress;
    BackgroundWrite *m_write = nullptr;
    WriteProgressStrip *m_strip = nullptr;
    QList<QLineEdit *> m_selectAll;
    QList<QLineEdit *> m_discounts;
    QHash<QLineEdit *, int> m_typingLimits;
};

// A percentage text for the hand-down: an empty field counts as 0.
QString percentageOrZero(const QString &text);

} // namespace brenzola
