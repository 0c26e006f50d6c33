#include "core/Settings.h"
#include "ui/Services.h"
#include "ui/DesktopServices.h"

#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <functional>

using namespace brenzola;

namespace {

// Runs what is asked on the modal window of the given kind as soon as it is up.
template <typename Window>
void whenShown(const std::function<void(Window *)> &act)
{
    auto *timer = new QTimer;
    timer->setInterval(20);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, act] {
        if (auto *window = qobject_cast<Window *>(QApplication::activeModalWidget())) {
            timer->stop();
            timer->deleteLater();
            act(window);
        }
    });
    timer->start();
}

} // namespace

class TestFileDialogs : public QObject {
    Q_OBJECT

    QTemporaryDir m_folder;

private Q_SLOTS:
    void initTestCase()
    {
        QStandardPaths::setTestModeEnabled(true);
        installWidgetServices();
    }

    void init() { settings::openStore()->remove(QStringLiteral("Cartelle")); }

    // Each kind of file opens where it was last chosen; until then in the documents folder or,
    // without one, at home; never in the program's own folder.
    void theFolderFollowsTheKindOfFile()
    {
        const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
        const QString first = QFileInfo(documents).isDir() ? documents : QDir::homePath();
        QCOMPARE(settings::startFolder(QStringLiteral("Immagini")), first);

        const QString pictures = m_folder.filePath(QStringLiteral("foto"));
        QVERIFY(QDir().mkpath(pictures));
        settings::rememberFolder(QStringLiteral("Immagini"), pictures + QStringLiteral("/logo.jpg"));
        QCOMPARE(settings::startFolder(QStringLiteral("Immagini")), pictures);
        QCOMPARE(settings::startFolder(QStringLiteral("Listini fornitore")), first);

        // A remembered folder that has gone sends the dialog back to the first one.
        QVERIFY(QDir(pictures).removeRecursively());
        QCOMPARE(settings::startFolder(QStringLiteral("Immagini")), first);
    }

    void filterSuffixes_data()
    {
        QTest::addColumn<QString>("filter");
        QTest::addColumn<QString>("suffix");
        QTest::newRow("CSV") << "File CSV (*.csv)" << "csv";
        QTest::newRow("workbook") << "Cartella di lavoro Excel (*.xlsx)" << "xlsx";
        QTest::newRow("several: the first") << "Listini fornitore (*.csv *.txt *.xlsx)" << "csv";
        QTest::newRow("every file") << "Tutti i file (*)" << "";
    }

    void filterSuffixes()
    {
        QFETCH(QString, filter);
        QFETCH(QString, suffix);
        QCOMPARE(filterSuffix(filter), suffix);
    }

    // The real save dialog: the file type chosen gives a typed name its suffix, and a file of
    // the final name is replaced only after the dialog asked.
    void theChosenTypeGivesTheSuffix_data()
    {
        QTest::addColumn<int>("type");         // 0 workbook, 1 CSV
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("exists");      // a file of the final name is already there
        QTest::addColumn<int>("replace");      // the answer to the dialog's question, when it asks
        QTest::addColumn<QString>("written");  // empty: nothing chosen
        QTest::newRow("CSV without a suffix") << 1 << "listino" << false << 0 << "listino.csv";
        QTest::newRow("workbook without a suffix") << 0 << "listino" << false << 0 << "listino.xlsx";
        QTest::newRow("a suffix typed stays") << 1 << "listino.xlsx" << false << 0 << "listino.xlsx";
        QTest::newRow("an existing file, replaced") << 1 << "listino" << true << int(QMessageBox::Yes) << "listino.csv";
        QTest::newRow("an existing file, kept") << 1 << "listino" << true << int(QMessageBox::No) << "";
    }

    void theChosenTypeGivesTheSuffix()
    {
        QFETCH(int, type);
        QFETCH(QString, typed);
        QFETCH(bool, exists);
        QFETCH(int, replace);
        QFETCH(QString, written);

        QTemporaryDir folder;
        const QString finalName = folder.filePath(typed.contains(u'.') ? typed : typed + (type ? ".csv" : ".xlsx"));
        if (exists) {
            QFile old(finalName);
            QVERIFY(old.open(QIODevice::WriteOnly));
        }
        bool asked = false;
        whenShown<QFileDialog>([&](QFileDialog *dialog) {
            auto *types = dialog->findChild<QComboBox *>(QStringLiteral("fileTypeCombo"));
            types->setCurrentIndex(type);
            // What a click on the list sends.
            emit types->activated(type);
            emit types->textActivated(types->itemText(type));
            dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"))->setText(typed);
            if (exists) {
                whenShown<QMessageBox>([&, dialog](QMessageBox *question) {
                    asked = question->text().contains(QFileInfo(finalName).fileName());
                    question->button(QMessageBox::StandardButton(replace))->click();
                    // Not replacing leaves the dialog open for another name: the user gives up.
                    if (replace == QMessageBox::No)
                        QTimer::singleShot(0, dialog, &QDialog::reject);
                });
            }
            QMetaObject::invokeMethod(dialog, "accept");
        });
        const std::optional<QString> chosen = services::dialogs().saveFile(
            {QStringLiteral("Esporta"), QStringLiteral("Cartella di lavoro Excel (*.xlsx);;File CSV (*.csv)"),
             folder.path(), QStringLiteral("Esportazioni")});
        QCOMPARE(asked, exists);
        QCOMPARE(chosen.value_or(QString()), written.isEmpty() ? QString() : folder.filePath(written));
        if (chosen)
            QCOMPARE(settings::startFolder(QStringLiteral("Esportazioni")), QDir(folder.path()).absolutePath());
    }
};

QTEST_MAIN(TestFileDialogs)
#include "tst_filedialogs.moc"
