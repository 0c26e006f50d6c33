#pragma once

#include "ui/SkinnedDialog.h"

class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QPlainTextEdit;

namespace brenzola {

class PriceListModel;

// Opens price lists that are closed: one ticked entry per list, several at once. OK (or
// Enter anywhere) opens the ticked lists in the order of the entries, each after the lists
// already in the tree; Annulla, the close picture or Esc change nothing.
class frmApriListini : public SkinnedDialog {
    Q_OBJECT

public:
    explicit frmApriListini(PriceListModel *model, QWidget *parent = nullptr);

    // Texts, pictures, and one entry per closed list, the first one shown.
    void Init();

    // The OK button.
    void openTicked();

    QListWidget *lstListini() const { return m_lstListini; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void showPreview(QListWidgetItem *entry);

    PriceListModel *m_model;
    QLabel *m_lblTitoloSezione;
    QListWidget *m_lstListini;
    QLineEdit *m_txtLisTitolo;
    QPlainTextEdit *m_txtLisIntestazione;
    QLabel *m_lblButtonOK;
    QLabel *m_lblButtonAnnulla;
    QLabel *m_lblAiuto;
};

} // namespace brenzola
