#pragma once

#include <QDialog>
#include <QThread>

#include <atomic>
#include <functional>
#include <memory>

class QCheckBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QProgressBar;
class QPushButton;

namespace brenzola {

namespace ftp {
class Publisher;
}

// Sends a catalogue folder to a web server by FTP: the account, the server's folders to pick
// the destination, and a log of every step. The FTP calls run on a thread of their own, so
// the window keeps answering while a slow server thinks.
class frmPubblicazioneWeb : public QDialog {
    Q_OBJECT

public:
    explicit frmPubblicazioneWeb(QWidget *parent = nullptr);
    ~frmPubblicazioneWeb() override;

    void Init(const QString &folder, const QString &listTitle);

    // Whether an FTP step is under way.
    bool busy() const { return m_busy; }

    void done(int result) override;

signals:
    // A step has ended and the window shows its outcome.
    void stepFinished();

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    struct Snapshot;
    void connectToServer();
    // Connects with what the boxes hold; acceptedHostKey is an unknown host key the user
    // has just accepted.
    void connectWith(const QString &acceptedHostKey);
    void disconnectFromServer();
    void goUp();
    void goDown(QListWidgetItem *entry);
    void send();
    // Runs the step on the FTP thread, then shows the state it leaves.
    void runStep(std::function<bool(ftp::Publisher &)> step, bool sending = false);
    void showSnapshot(const Snapshot &state);
    void addLogLine(const QString &line);
    void refreshStates();
    void stopWorker();

    QString m_folder;
    QString m_listTitle;
    QLineEdit *m_txtServer;
    QLineEdit *m_txtUtente;
    QLineEdit *m_txtPassword;
    QListWidget *m_lvwHost;
    QLineEdit *m_txtCD;
    QPushButton *m_cmdSali;
    QPushButton *m_cmdConnetti;
    QPushButton *m_cmdDisconnetti;
    QPushButton *m_cmdInterrompi;
    QPushButton *m_cmdInvia;
    QPushButton *m_cmdChiudi;
    QListWidget *m_lstLOG;
    QProgressBar *m_pbrUpload;
    QLabel *m_lblServer;
    QLabel *m_lblUtente;
    QLabel *m_lblPassword;
    QCheckBox *m_chkSoloModifiche;

    QThread m_thread;
    QObject *m_worker = nullptr;                 // lives on m_thread; steps run in its context
    std::unique_ptr<ftp::Publisher> m_publisher; // used on m_thread only
    std::atomic_bool m_interrupted = false;
    bool m_busy = false;
    bool m_sending = false;
    bool m_connected = false;
};

} // namespace brenzola
