#pragma once

#include "supplier/SupplierFile.h"
#include "supplier/SupplierImport.h"

#include <QDialog>
#include <QPointer>
#include <QSqlDatabase>

#include <optional>

class QCheckBox;
class QComboBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QTableWidget;

namespace brenzola {

class BackgroundWrite;
class PriceListModel;

// Brings a supplier's price list into the level selected in the pane: the file, then which of
// its columns holds what, then a preview of every row's outcome, and only then the import.
// The mapping last used for a file of the same name is offered again.
class frmImportaListino : public QDialog {
    Q_OBJECT

public:
    explicit frmImportaListino(QSqlDatabase db, QWidget *parent = nullptr);

    // The import goes into the level of that key; the model shows what it added.
    void Init(PriceListModel *model, const QString &key);

    // The mapping the boxes show now.
    supplier::Mapping mapping() const;
    bool isImporting() const { return m_importing; }

public slots:
    void reject() override;

private:
    void chooseFile();
    void showFile();
    void showMapping(const supplier::Mapping &mapping);
    void forgetPlan();
    void preview();
    void showPlan(supplier::Plan plan);
    void import();
    void remember(const QString &fileName, const supplier::Mapping &mapping) const;
    std::optional<supplier::Mapping> remembered(const QString &fileName) const;
    void refreshButtons();

    QSqlDatabase m_db;
    QPointer<PriceListModel> m_model;
    qint64 m_levelId = 0;
    qint64 m_listId = 0;
    QString m_levelName;
    QString m_path;
    std::optional<supplier::Table> m_table;
    std::optional<supplier::Plan> m_plan;
    bool m_importing = false;

    QLabel *m_lblLivello;
    QLabel *m_lblFile;
    QPushButton *m_cmdSfoglia;
    QTableWidget *m_grdFile;
    QCheckBox *m_chkIntestazioni;
    QComboBox *m_cboCodice;
    QComboBox *m_cboDescrizione;
    QComboBox *m_cboUnita;
    QComboBox *m_cboCosto;
    QComboBox *m_cboIVA;
    QCheckBox *m_chkDescrizione;
    QCheckBox *m_chkUnita;
    QComboBox *m_cboDecimale;
    QPushButton *m_cmdAnteprima;
    QLabel *m_lblDecimali;
    QLabel *m_lblConteggi;
    QTableWidget *m_grdAnteprima;
    QProgressBar *m_pbrImporta;
    QPushButton *m_cmdImporta;
    QPushButton *m_cmdAnnulla;
    BackgroundWrite *m_write;
    QPushButton *m_cmdChiudi;
};

} // namespace brenzola
