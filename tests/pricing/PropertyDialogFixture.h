#pragma once

// Small price lists for the tests of the list, level and item dialogs: rows written straight
// into the tables, a tree pane that shows them, and the few ways the tests poke the dialogs.

#include "core/CurrentUser.h"
#include "core/Money.h"
#include "core/Schema.h"
#include "pricelist/PriceListModel.h"
#include "pricelist/frmStrutturaListini.h"
#include "support/ScriptedServices.h"
#include "support/SqlFixture.h"

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeView>
#include <QVariant>

#include <memory>

namespace fixture {

using brenzola::Money;

inline QVariant money(const char *text)
{
    return QVariant::fromValue(qlonglong(brenzola::readMoney(QString::fromUtf8(text)).units()));
}

using brenzola::test::exec;

inline QVariant value(QSqlDatabase db, const QString &sql, const QVariantList &values = {})
{
    QSqlQuery query(db);
    query.prepare(sql);
    for (const QVariant &v : values)
        query.addBindValue(v);
    if (!query.exec() || !query.next())
        return {};
    return query.value(0);
}

inline int count(QSqlDatabase db, const char *table)
{
    return value(db, QStringLiteral("SELECT COUNT(*) FROM \"%1\"").arg(QString::fromUtf8(table))).toInt();
}

inline void clearTables(QSqlDatabase db)
{
    for (const char *table : {"tblVociListini", "tblLivelli", "tblListini", "tblValute"})
        exec(db, QStringLiteral("DELETE FROM \"%1\"").arg(QString::fromLatin1(table)));
}

// The engine numbers currencies itself; the new one is found again by its name.
inline qint64 addCurrency(QSqlDatabase db, const QString &name, const char *rate)
{
    if (!exec(db, QStringLiteral("INSERT INTO \"tblValute\" (\"strDenominazione\", \"curCambio\") VALUES (?, ?)"),
              {name, money(rate)}))
        return 0;
    return value(db, QStringLiteral("SELECT \"IDValuta\" FROM \"tblValute\" WHERE \"strDenominazione\" = ?"), {name})
        .toLongLong();
}

// A list that shows every item column under the default captions (its caption columns empty).
inline bool addList(QSqlDatabase db, qint64 id, const QString &title, qint64 secondCurrency = 0,
                    const char *markup = "0", const char *discount = "0")
{
    QStringList flags;
    for (const char *flag : {"bolCodice", "bolDescrizione", "bolUnitàDiMisura", "bolCosto", "bolAliquotaIVA",
                             "bolRicarico", "bolSconto", "bolValutaBase", "bolValuta2", "bolAnnotazioni", "bolImmagine"})
        flags.append(u'"' + QString::fromUtf8(flag) + u'"');
    QVariantList values = {id, title, QStringLiteral("Intestazione di %1").arg(title), money(markup), money(discount),
                           secondCurrency, true};
    QStringList marks(values.size(), QStringLiteral("?"));
    for (int i = 0; i < flags.size(); ++i) {
        values.append(true);
        marks.append(QStringLiteral("?"));
    }
    return exec(db,
                QStringLiteral("INSERT INTO \"tblListini\" (\"IDListino\", \"strTitolo\", \"strIntestazione\", "
                               "\"curRicarico\", \"curSconto\", \"IDValuta2\", \"bolAperto\", %1) VALUES (%2)")
                    .arg(flags.join(QStringLiteral(", ")), marks.join(QStringLiteral(", "))),
                values);
}

inline bool setListColumn(QSqlDatabase db, qint64 listId, const char *column, const QVariant &v)
{
    return exec(db, QStringLiteral("UPDATE \"tblListini\" SET \"%1\" = ? WHERE \"IDListino\" = ?").arg(QString::fromUtf8(column)),
                {v, listId});
}

inline bool addLevel(QSqlDatabase db, qint64 id, qint64 listId, qint64 upper, const QString &name,
                     const char *markup = "0", const char *discount = "0")
{
    return exec(db,
                QStringLiteral("INSERT INTO \"tblLivelli\" (\"IDLivello\", \"IDLivelloSuperiore\", \"IDListino\", "
                               "\"strDescrizione\", \"curRicarico\", \"curSconto\") VALUES (?, ?, ?, ?, ?, ?)"),
                {id, upper, listId, name, money(markup), money(discount)});
}

inline bool addItem(QSqlDatabase db, qint64 id, qint64 levelId, const QString &name, const char *cost, const char *vat,
                    const char *markup = "0", const char *discount = "0")
{
    return exec(db,
                QStringLiteral("INSERT INTO \"tblVociListini\" (\"IDVoceListino\", \"IDLivello\", \"strCodice\", "
                               "\"strDescrizione\", \"curCosto\", \"curAliquotaIVA\", \"curRicaricoPercentuale\", "
                               "\"curScontoPercentuale\") VALUES (?, ?, ?, ?, ?, ?, ?, ?)"),
                {id, levelId, QStringLiteral("COD-%1").arg(id), name, money(cost), money(vat), money(markup),
                 money(discount)});
}

// A stored amount as the dialogs write it: "140,4".
inline QString amount(QSqlDatabase db, const char *table, const char *column, const char *idColumn, qint64 id)
{
    const QVariant v = value(db,
                             QStringLiteral("SELECT \"%1\" FROM \"%2\" WHERE \"%3\" = ?")
                                 .arg(QString::fromUtf8(column), QString::fromUtf8(table), QString::fromUtf8(idColumn)),
                             {id});
    return v.isNull() ? QStringLiteral("<null>") : brenzola::plainMoneyText(Money::fromUnits(v.toLongLong()));
}

inline QString itemAmount(QSqlDatabase db, qint64 itemId, const char *column)
{
    return amount(db, "tblVociListini", column, "IDVoceListino", itemId);
}

inline QString levelAmount(QSqlDatabase db, qint64 levelId, const char *column)
{
    return amount(db, "tblLivelli", column, "IDLivello", levelId);
}

// The pane showing one list with its levels and items.
inline void showList(brenzola::frmStrutturaListini &pane, qint64 listId, const QString &title)
{
    pane.model()->addList(listId, title);
}

// A tree pane on the database with the list shown and opened, as the tests of the windows the
// pane opens start from.
inline std::unique_ptr<brenzola::frmStrutturaListini> paneShowing(QSqlDatabase db, qint64 listId, const QString &title)
{
    auto pane = std::make_unique<brenzola::frmStrutturaListini>();
    pane->setDatabase(db);
    showList(*pane, listId, title);
    return pane;
}

// The children of a node, read first when they were not yet.
inline int childCount(QAbstractItemModel *model, const QModelIndex &node)
{
    while (model->canFetchMore(node))
        model->fetchMore(node);
    return model->rowCount(node);
}

// The first node of that text, depth first, every level read on the way.
inline QModelIndex node(brenzola::frmStrutturaListini &pane, const QString &text, const QModelIndex &below = {})
{
    brenzola::PriceListModel *model = pane.model();
    for (int row = 0; row < childCount(model, below); ++row) {
        const QModelIndex child = model->index(row, 0, below);
        if (child.data().toString() == text)
            return child;
        if (const QModelIndex found = node(pane, text, child); found.isValid())
            return found;
    }
    return {};
}

inline bool select(brenzola::frmStrutturaListini &pane, const QString &text)
{
    const QModelIndex found = node(pane, text);
    if (!found.isValid())
        return false;
    pane.tvwLivelli()->setCurrentIndex(found);
    return true;
}

// A window the pane opens for its selected node (Window(db, pane) then Init(model, key)),
// shown on the node named text.
template <typename Window>
std::unique_ptr<Window> openOn(QSqlDatabase db, brenzola::frmStrutturaListini &pane, const QString &text)
{
    if (!select(pane, text))
        qWarning("no node %s in the pane", qPrintable(text));
    auto window = std::make_unique<Window>(db, &pane);
    window->Init(pane.model(), pane.selectedKey());
    window->show();
    return window;
}

// Types into a field the way a user does after entering it: the whole text is replaced.
inline void type(QLineEdit *field, const QString &text)
{
    field->setFocus();
    field->selectAll();
    QTest::keyClicks(field, text);
}

inline void shiftEnter(QWidget *widget)
{
    QTest::keyClick(widget, Qt::Key_Return, Qt::ShiftModifier);
}

inline void signInWith(bool mayWrite)
{
    brenzola::CurrentUser() = brenzola::CurrentUserRecord();
    brenzola::CurrentUser().bolAccesso = true;
    brenzola::CurrentUser().bolLettura = true;
    brenzola::CurrentUser().bolScrittura = mayWrite;
}

// The captions of the messages shown so far.
inline QStringList captions(const brenzola::test::ScriptedServices &services)
{
    QStringList result;
    for (const brenzola::Message &message : services.messages->shown)
        result.append(message.caption);
    return result;
}

// The dialogs' fields and labels by object name.
inline QLineEdit *edit(QWidget &dialog, const char *name)
{
    return dialog.findChild<QLineEdit *>(QString::fromUtf8(name));
}

inline QLabel *label(QWidget &dialog, const char *name)
{
    return dialog.findChild<QLabel *>(QString::fromUtf8(name));
}

// The save button as the signed-in user finds it: usable with the right to write; without
// it grey, its tool tip naming the right.
inline void checkSaveButton(QWidget &dialog, const char *name, bool mayWrite)
{
    QLabel *save = label(dialog, name);
    QVERIFY(save);
    QCOMPARE(save->isEnabled(), mayWrite);
    QCOMPARE(save->toolTip(), mayWrite ? QString() : QStringLiteral("Salva - non consentito senza il permesso «Scrittura»"));
}

// SANE's own test scanner, small and quick, configured in the given folder. SANE reads its
// folder once per process, so this belongs in initTestCase.
inline bool useTestScanner(const QTemporaryDir &folder)
{
    QFile backends(folder.filePath(QStringLiteral("dll.conf")));
    QFile options(folder.filePath(QStringLiteral("test.conf")));
    if (!backends.open(QIODevice::WriteOnly) || !options.open(QIODevice::WriteOnly))
        return false;
    backends.write("test\n");
    options.write("number_of_devices 1\nresolution 25\nbr_x 40.0\nbr_y 30.0\n");
    qputenv("SANE_CONFIG_DIR", QFile::encodeName(folder.path()));
    return true;
}

} // namespace fixture
