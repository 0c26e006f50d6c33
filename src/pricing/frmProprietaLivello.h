#pragma once

#include "core/Money.h"
#include "pricing/PropertyDialog.h"

#include <QPointer>

class QComboBox;
class QLabel;
class QLineEdit;

namespace brenzola {

class PriceListModel;

// Edits the level selected in the pane: its name, markup, discount and notes. Every save
// hands the markup and discount down to all levels and items below the level and reprices
// those items, then writes the level and renames its node.
class frmProprietaLivello : public PropertyDialog {
    Q_OBJECT

public:
    explicit frmProprietaLivello(QSqlDatabase db, QWidget *parent = nullptr);

    // kind 2: the selected level; kind 1: a new level under the selected list or level.
    void Init(PriceListModel *model, int kind, const QString &key);

    void save() override;

private:
    QPointer<PriceListModel> m_model;
    int m_kind = 2;
    QString m_key;          // the level's node, or for a new level the node it goes under
    qint64 m_levelId = 0;
    Money m_rate = Money::fromUnits(Money::unitsPerWhole);
    QSqlRecord m_row;
    // The stored row as loaded: a save writes only while the table still holds it so.
    QSqlRecord m_asRead;

    QLabel *m_lblDescrizione;
    QLabel *m_lblRicarico;
    QLabel *m_lblSconto;
    QLabel *m_lblAnnotazioni;
    QLabel *m_lblArrotondamento;
    QComboBox *m_cboArrotondamento;
    QLineEdit *m_txtDescrizione;
    QLineEdit *m_txtRicarico;
    QLineEdit *m_txtSconto;
    QLineEdit *m_txtAnnotazioni;
};

} // namespace brenzola
