#pragma once

#include "core/Money.h"
#include "pricing/PropertyDialog.h"

#include <QList>
#include <QPointer>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;

namespace brenzola {

class PriceListModel;

// Creates a price list (kind 1) or edits one (kind 2): title, heading, date, logo, the two
// currencies, the markup and discount handed down to everything in the list, and the names
// and visibility of the eleven item columns. The row stays in memory until a confirmed save;
// a save that changes the markup, the discount or a currency first reprices the whole list.
class frmProprietaListino : public PropertyDialog {
    Q_OBJECT

public:
    explicit frmProprietaListino(QSqlDatabase db, QWidget *parent = nullptr);

    // key: the list's node (kind 2); empty for a new list. The model shows what is saved.
    void Init(PriceListModel *model, const QString &key, int kind);

    void save() override;

private:
    void followCurrency(const QString &idText, QLineEdit *nameField, const QString &column);
    void pickCurrency(QLineEdit *target);
    void pickDate();
    void chooseLogo();
    void scanLogo();
    void storeLogo(const QString &path);
    void showLogoFile();

    QPointer<PriceListModel> m_model;
    int m_kind = 1;
    QString m_key;
    qint64 m_listId = 0;
    QSqlRecord m_row;
    // The stored row as loaded: a save writes only while the table still holds it so.
    QSqlRecord m_asRead;

    // What a kind-2 save compares against to decide whether the list must be repriced.
    QString m_openedBaseCurrency;
    QString m_openedSecondCurrency;
    QLabel *m_lblArrotondamento = nullptr;
    QComboBox *m_cboArrotondamento = nullptr;
    Money m_openedMarkup;
    Money m_openedDiscount;

    QLabel *m_lblTitolo;
    QLabel *m_lblIntestazione;
    QLabel *m_lblLinkData;
    QLabel *m_lblRicarico;
    QLabel *m_lblSconto;
    QLabel *m_lblLinkValutaBase;
    QLabel *m_lblLinkValuta2;
    QLabel *m_lblLinkLogo;
    QLabel *m_lblRinomina;
    QLineEdit *m_txtLisTitolo;
    QLineEdit *m_txtLisIntestazione;
    QLineEdit *m_txtLisData;
    QLineEdit *m_txtRicarico;
    QLineEdit *m_txtSconto;
    QLineEdit *m_txtIDValutaBase;
    QLineEdit *m_txtIDValuta2;
    QLineEdit *m_txtLisValutaBase;
    QLineEdit *m_txtLisValuta2;
    QLineEdit *m_txtLisLogo;
    QLabel *m_imgLogo;
    QLabel *m_imgScan;
    QList<QCheckBox *> m_chkStampa;
    QList<QLineEdit *> m_txtRinomina;
};

} // namespace brenzola
