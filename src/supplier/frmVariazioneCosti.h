#pragma once

#include "pricing/Repricing.h"

#include <QDialog>
#include <QPointer>
#include <QSqlDatabase>

#include <functional>
#include <optional>

class QLabel;
class QLineEdit;
class QPushButton;

namespace brenzola {

class BackgroundWrite;
class PriceListModel;
class WriteProgressStrip;

// Raises or lowers by a percentage the cost of every item below the list or level selected
// in the pane, repricing each, after saying how many items that is.
class frmVariazioneCosti : public QDialog {
    Q_OBJECT

public:
    explicit frmVariazioneCosti(QSqlDatabase db, QWidget *parent = nullptr);

    // The change covers the items below the list or level of that key; the progress of the
    // work is reported to `progress`, when given.
    using Progress = std::function<void(int done, int total)>;
    void Init(PriceListModel *model, const QString &key, Progress progress = {});

    // While the change runs on its worker the window shows its progress with "Annulla", which
    // rolls it back; it does not close meanwhile.
    void reject() override;
    BackgroundWrite *backgroundWrite() const { return m_write; }

private:
    void applyChange();

    QSqlDatabase m_db;
    Progress m_progress;
    std::optional<RepricingStart> m_start;
    QString m_name;

    QLabel *m_lblOrigine;
    QLineEdit *m_txtPercentuale;
    QPushButton *m_cmdApplica;
    QPushButton *m_cmdChiudi;
    BackgroundWrite *m_write;
    WriteProgressStrip *m_strip;
};

} // namespace brenzola
