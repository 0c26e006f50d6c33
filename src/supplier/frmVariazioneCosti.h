#pragma once

#include "pricing/Repricing.h"

#include <QDialog>
#include <QPointer>
#include <QSqlDatabase>

#include <optional>

class QLabel;
class QLineEdit;
class QPushButton;

namespace brenzola {

class frmStrutturaListini;

// Raises or lowers by a percentage the cost of every item below the list or level selected
// in the pane, repricing each, after saying how many items that is.
class frmVariazioneCosti : public QDialog {
    Q_OBJECT

public:
    explicit frmVariazioneCosti(QSqlDatabase db, QWidget *parent = nullptr);

    void Init(frmStrutturaListini *pane);

private:
    void applyChange();

    QSqlDatabase m_db;
    QPointer<frmStrutturaListini> m_pane;
    std::optional<RepricingStart> m_start;
    QString m_name;

    QLabel *m_lblOrigine;
    QLineEdit *m_txtPercentuale;
    QPushButton *m_cmdApplica;
    QPushButton *m_cmdChiudi;
};

} // namespace brenzola
