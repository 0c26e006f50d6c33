#pragma once

#include "contacts/MailSettings.h"
#include "contacts/SmtpSession.h"
#include "ui/RecordEditor.h"

#include <memory>
#include <optional>

class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;

namespace brenzola {

class BusyPointer;

// The stored e-mail messages of tblMail, with their recipients from the address book, and
// the sending of the message on screen. No grid: one message at a time, moved through with
// the tools.
class frmMailEditor : public RecordEditor {
    Q_OBJECT

public:
    explicit frmMailEditor(QSqlDatabase db, QWidget *parent = nullptr);
    ~frmMailEditor() override;

    static constexpr QSize smallestSize{600, 520};
    // The recipient lists' entries carry the contact's identifier (Qt::UserRole) and address.
    static constexpr int addressRole = Qt::UserRole + 1;

    void Init() override;

    // Loads the recipients of the current message into the hidden lists and the "A:" box.
    void OpenRecord();
    // Rebuilds the box that shows the given hidden list ("lstMailTo", "lstCC" or "lstBC").
    void UpdateList(QListWidget *list);

    // Where the next sendings go instead of the server of the settings (a test's server).
    void setServerOverride(std::optional<mail::Server> server) { m_serverOverride = std::move(server); }
    bool sending() const { return m_sending; }

protected:
    bool validate() override;
    Saved save() override;
    Status remove() override;
    void presetNewRecord() override;
    void fieldsShown() override;
    void runMemberTool(const QString &key) override;
    void memberStates() override;

    bool eventFilter(QObject *watched, QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void send();
    void sendingEnded(const mail::Report &report);
    void chooseRecipients(QListWidget *list);
    void chooseAttachment();
    // The account of the settings, with the test's server when one is set.
    mail::Account account() const;

    QLineEdit *m_id;
    QLineEdit *m_da;
    QLineEdit *m_email;
    QLineEdit *m_a;
    QLineEdit *m_cc;
    QLineEdit *m_bc;
    QLineEdit *m_oggetto;
    QLineEdit *m_allegati;
    QPlainTextEdit *m_corpo;
    QListWidget *m_mailTo;
    QListWidget *m_ccList;
    QListWidget *m_bcList;
    QListWidget *m_log;
    QLabel *m_linkA;
    QLabel *m_linkAllegati;

    mail::SmtpSession *m_session;
    std::optional<mail::Server> m_serverOverride;
    std::unique_ptr<BusyPointer> m_busy;
    bool m_sending = false;
    bool m_closing = false;   // a sending ended by closing the window tells nobody
};

} // namespace brenzola
