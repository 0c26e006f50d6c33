#pragma once

#include "pricing/PriceCalculation.h"
#include "pricing/PropertyDialog.h"

#include <QPointer>

#include <array>
#include <optional>
#include <utility>

class QLabel;
class QLineEdit;

namespace brenzola {

class PriceListModel;

// Creates an item of a price list (kind 1) or edits one (kind 2). The fields carry the
// captions the item's list gives its columns and hide the columns the list switches off;
// the prices follow every key released in a price field. The row stays in memory until a
// confirmed save writes it, picture bytes included, and puts the item's node into the tree.
class frmProprietaVoceListino : public PropertyDialog {
    Q_OBJECT

public:
    explicit frmProprietaVoceListino(QSqlDatabase db, QWidget *parent = nullptr);

    // kind 1: key is the selected level or item under which the item goes; kind 2: the
    // item's own key. An empty key means the pane's selected node.
    void Init(PriceListModel *model, int kind, const QString &key);

    void save() override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void applyListColumns(qint64 listId);
    void recalculate(DrivingField driving);
    std::array<QLineEdit *, 6> priceFields() const;
    // The six fields a user types prices into, each with the part it drives.
    std::array<std::pair<QLineEdit *, DrivingField>, 6> priceInputs() const;
    void choosePicture();
    void scanPicture();
    void storePicture(const QString &path);
    void showPictureFile();
    // The item's price history, newest first, in a window of its own over the dialog.
    void showHistory();

    QPointer<PriceListModel> m_model;
    int m_kind = 1;
    QString m_key;
    QString m_levelKey;     // kind 1: the level the new item goes under
    std::optional<qint64> m_listId;   // the list the level was found in, whose captions and rate the dialog shows
    qint64 m_itemId = 0;    // kind 2
    Money m_rate = rates::repricingDefault;
    RoundingRule m_rounding;
    // The level whose rule m_rounding is, when the window knew it: the save holds that rule.
    std::optional<qint64> m_roundingLevel;
    QLabel *m_lblNonArrotondato = nullptr;
    // The six price inputs as loaded: the text each showed, and the stored amount in full.
    // An input the user has not touched takes part in a recalculation with the amount
    // stored, not the one its format rounds (a cost of 1296,2250 shows as 1296,23).
    std::array<QString, 6> m_loadedTexts;
    std::array<QString, 6> m_storedTexts;
    bool m_loaded = false;
    QSqlRecord m_row;
    // The stored row as loaded: a save writes only while the table still holds it so.
    QSqlRecord m_asRead;

    QLabel *m_lblCodice;
    QLabel *m_lblUnitaDiMisura;
    QLabel *m_lblDescrizione;
    QLabel *m_lblCosto;
    QLabel *m_lblAliquotaIVA;
    QLabel *m_lblRicarico;
    QLabel *m_lblPercent1;
    QLabel *m_lblSconto;
    QLabel *m_lblPercent2;
    QLabel *m_lblPrezzoConIVA;
    QLabel *m_lblPrezzoConRicarico;
    QLabel *m_lblPrezzoValutaBase;
    QLabel *m_lblPrezzoValuta2;
    QLabel *m_lblAnnotazioni;
    QLabel *m_lblImmagine;
    QLabel *m_lblStorico;
    QLineEdit *m_txtCodice;
    QLineEdit *m_txtUnitaDiMisura;
    QLineEdit *m_txtDescrizione;
    QLineEdit *m_txtCosto;
    QLineEdit *m_txtAliquotaIVA;
    QLineEdit *m_txtRicaricoPercentuale;
    QLineEdit *m_txtRicaricoImporto;
    QLineEdit *m_txtScontoPercentuale;
    QLineEdit *m_txtScontoImporto;
    QLineEdit *m_txtPrezzoConIVA;
    QLineEdit *m_txtPrezzoConRicarico;
    QLineEdit *m_txtPrezzoValutaBase;
    QLineEdit *m_txtPrezzoValuta2;
    QLineEdit *m_txtAnnotazioni;
    QLineEdit *m_txtImmagine;
    QLabel *m_imgImmagine;
    QLabel *m_imgScan;
};

} // namespace brenzola
