#pragma once

#include "core/Version.h"

#include <QDialog>

class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace brenzola {

// The about box: title, platform line, author, copyright, version and the legal notice.
class frmAboutBox : public QDialog {
    Q_OBJECT

public:
    explicit frmAboutBox(QWidget *parent = nullptr);
    void Init(const ProgramVersion &version = ProgramVersion::current());

    static QString LegalNotice();

private:
    QLabel *m_imgInfoScreen;
    QLabel *m_imgIcona;
    QLabel *m_lblTitolo;
    QLabel *m_lblPerWindows;
    QLabel *m_lblAutore;
    QLabel *m_lblCopyright;
    QLabel *m_lblVersione;
    QPlainTextEdit *m_txtCampo;
    QPushButton *m_cmdOK;
};

} // namespace brenzola
