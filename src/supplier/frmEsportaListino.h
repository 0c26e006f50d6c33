#pragma once

#include <QDialog>
#include <QSqlDatabase>

#include <optional>

class QLabel;
class QPushButton;
class QRadioButton;

namespace brenzola {

class PriceListModel;

// Writes the list or the level selected in the pane to a spreadsheet file, with the levels
// either as heading rows or as a column of their own.
class frmEsportaListino : public QDialog {
    Q_OBJECT

public:
    explicit frmEsportaListino(QSqlDatabase db, QWidget *parent = nullptr);

    // Exports the list or level of that key.
    void Init(PriceListModel *model, const QString &key);

private:
    void exportFile();

    QSqlDatabase m_db;
    qint64 m_listId = 0;
    std::optional<qint64> m_levelId;

    QLabel *m_lblOrigine;
    QRadioButton *m_optIntestazioni;
    QRadioButton *m_optColonna;
    QPushButton *m_cmdEsporta;
    QPushButton *m_cmdChiudi;
};

} // namespace brenzola
