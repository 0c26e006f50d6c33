/*
 * Drives the catalogue wizard through its widgets, found by object name, against a test database
 * holding one catalogue (id 4, "Giardino") with one level and one item (id 2). ScriptedServices
 * stands in for the file, folder and colour dialogs and the message boxes: each test queues
 * answers before the click that asks for them and reads back what was shown. init builds a fresh
 * database, temporary folder and wizard for each test and cleanup tears them down, so no test sees
 * another's writes. The checks cover page flow, button states, the files written for the classic
 * and modern styles, the hand-off to the publishing window and failures.
 */
#include "core/Database.h"
#include "support/ScriptedServices.h"
#include "support/TestDatabase.h"
#include "web/CatalogueWriter.h"
#include "web/frmGeneratoreHTML.h"
#include "web/frmPubblicazioneWeb.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

using namespace brenzola;
using brenzola::test::ScriptedServices;
using brenzola::test::TestDatabase;

namespace {

// An unreadable file reads as empty, so a content check fails instead of stopping the test.
QByteArray read(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

class TestHtmlGenerator : public QObject {
    Q_OBJECT

    std::unique_ptr<TestDatabase> m_database;
    std::unique_ptr<QTemporaryDir> m_folder;
    // Built in init for each test and destroyed in cleanup before the database it reads.
    std::unique_ptr<frmGeneratoreHTML> m_wizard;
    ScriptedServices m_services;

    QSqlDatabase db() const { return m_database->db(); }
    template <typename T>
    T *child(const char *name) const { return m_wizard->findChild<T *>(QString::fromLatin1(name)); }
    QPushButton *button(const char *name) const { return child<QPushButton>(name); }
    // Returns the enabled buttons in the fixed order of the list, so the result can be compared
    // against a literal list.
    QStringList states() const
    {
        QStringList enabled;
        for (const char *name : {"cmdChiudi", "cmdPrecedente", "cmdSuccessivo", "cmdFine"}) {
            if (button(name)->isEnabled())
                enabled.append(QString::fromLatin1(name));
        }
        return enabled;
    }

    // Fills both pages with the least the wizard needs and finishes into dest.
    void finishInto(const QString &destination)
    {
        // The header is required before the second page will open.
        QTest::keyClicks(child<QLineEdit>("txtIntestazione"), QStringLiteral("Il catalogo"));
        QTest::mouseClick(button("cmdSuccessivo"), Qt::LeftButton);
        // Answers are queued before the click, since the click asks the dialog at once and takes
        // the next answer in the queue.
        m_services.dialogs->folders.enqueue(destination);
        QTest::mouseClick(button("cmdDestinazione"), Qt::LeftButton);
        // The Yes answers the confirmation the finish button asks for; without it nothing is
        // written.
        m_services.messages->answers.enqueue(MessageAnswer::Yes);
        QTest::mouseClick(button("cmdFine"), Qt::LeftButton);
    }

private Q_SLOTS:
    // The wizard remembers the folder it wrote in the settings: a test store, not the user's.
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    void init()
    {
        BRENZOLA_REQUIRE_ENGINE();
        // Installing fresh services each time empties every queue and record left by the previous
        // test.
        m_services = ScriptedServices::install();
        m_database = std::make_unique<TestDatabase>(QString::fromLatin1(database::mainConnection));
        QVERIFY2(m_database->error().isEmpty(), qPrintable(m_database->error()));
        m_folder = std::make_unique<QTemporaryDir>();
        QSqlQuery fill(db());
        // The catalogue's id 4 is the one passed to Init below, and its title names the folder the
        // wizard writes.
        QVERIFY(fill.exec(QStringLiteral("INSERT INTO \"tblListini\" (\"IDListino\", \"strTitolo\") VALUES (4, 'Giardino')")));
        QVERIFY(fill.exec(QStringLiteral("INSERT INTO \"tblLivelli\" (\"IDLivello\", \"IDListino\", \"strDescrizione\") VALUES (1, 4, 'Vasi')")));
        QVERIFY(fill.exec(QStringLiteral("INSERT INTO \"tblVociListini\" (\"IDVoceListino\", \"IDLivello\", \"strCodice\", "
                                         "\"strDescrizione\") VALUES (2, 1, 'V1', 'Vaso')")));
        m_wizard = std::make_unique<frmGeneratoreHTML>(db());
        // Init takes the catalogue id as text.
        m_wizard->Init(QStringLiteral("4"));
        m_wizard->show();
    }

    void cleanup()
    {
        // The wizard goes first, as it was built on the database's connection; the temporary
        // folder goes last, deleting everything written in it.
        m_wizard.reset();
        m_database.reset();
        m_folder.reset();
    }

    void itOpensOnTheFirstPageWithItsStartValues()
    {
        QCOMPARE(m_wizard->windowTitle(), QStringLiteral("Autocomposizione Listini Web"));
        QCOMPARE(m_wizard->page(), 0);
        QVERIFY(child<QWidget>("fraPagina0")->isVisible());
        QVERIFY(!child<QWidget>("fraPagina1")->isVisible());
        QCOMPARE(states(), (QStringList{"cmdChiudi", "cmdSuccessivo"}));
        QVERIFY(child<QLineEdit>("txtIntestazione")->text().isEmpty());
        QVERIFY(!child<QCheckBox>("chkInserisciLogo")->isChecked());
        QCOMPARE(child<QLabel>("lblIntestazione")->text(), QStringLiteral("Intestazione Pagina"));
        QVERIFY(child<QCheckBox>("chkPubblicaSulWeb")->isEnabled());
        QVERIFY(!child<QCheckBox>("chkPubblicaSulWeb")->isChecked());
    }

    // The header is required before the second page; the finish needs a destination.
    void thePagesAndTheButtons()
    {
        // With an empty header Next shows an error and stays on page 0.
        QTest::mouseClick(button("cmdSuccessivo"), Qt::LeftButton);
        QCOMPARE(m_wizard->page(), 0);
        QCOMPARE(m_services.messages->shown.last().caption, QStringLiteral("Brenzola [Intestazione Pagina]"));
        QCOMPARE(m_services.messages->shown.last().icon, MessageIcon::Error);

        QTest::keyClicks(child<QLineEdit>("txtIntestazione"), QStringLiteral("Il catalogo"));
        QTest::mouseClick(button("cmdSuccessivo"), Qt::LeftButton);
        QCOMPARE(m_wizard->page(), 1);
        QVERIFY(child<QWidget>("fraPagina1")->isVisible());
        // On the second page Next gives way to Previous, and Finish stays off until a destination
        // is chosen.
        QCOMPARE(states(), (QStringList{"cmdChiudi", "cmdPrecedente"}));

        // A cancelled folder choice changes nothing; a chosen one enables the finish.
        m_services.dialogs->folders.enqueue(QString());
        QTest::mouseClick(button("cmdDestinazione"), Qt::LeftButton);
        QCOMPARE(states(), (QStringList{"cmdChiudi", "cmdPrecedente"}));
        m_services.dialogs->folders.enqueue(m_folder->path());
        QTest::mouseClick(button("cmdDestinazione"), Qt::LeftButton);
        // The title passed to the folder dialog holds a line break.
        QCOMPARE(m_services.dialogs->calls.last().title, QStringLiteral("Seleziona\nLa cartella"));
        QCOMPARE(child<QLineEdit>("txtDestinazione")->text(), m_folder->path());
        QCOMPARE(states(), (QStringList{"cmdChiudi", "cmdPrecedente", "cmdFine"}));

        QTest::mouseClick(button("cmdPrecedente"), Qt::LeftButton);
        QCOMPARE(m_wizard->page(), 0);
        QCOMPARE(states(), (QStringList{"cmdChiudi", "cmdSuccessivo"}));
    }

    // The chosen colours and picture reach the pages; the success message follows the write.
    void finishingWritesTheCatalogue()
    {
        QTest::keyClicks(child<QLineEdit>("txtIntestazione"), QStringLiteral("Il catalogo"));
        // A 2x2 image is enough to prove the chosen picture is copied and named in the page.
        QImage picture(2, 2, QImage::Format_RGB32);
        picture.fill(Qt::blue);
        const QString background = m_folder->filePath(QStringLiteral("sfondo.jpeg"));
        QVERIFY(picture.save(background, "JPG"));
        m_services.dialogs->files.enqueue(background);
        QTest::mouseClick(button("cmdImmagine"), Qt::LeftButton);
        QCOMPARE(child<QLineEdit>("txtImmagine")->text(), background);
        // 0x10, 0x20, 0x30 must come out as bgcolor "#102030".
        m_services.dialogs->colors.enqueue(QColor(0x10, 0x20, 0x30));
        QTest::mouseClick(button("cmdColoreSfondo"), Qt::LeftButton);
        // A cancelled colour dialog leaves the text colour at its default, "#000000" below.
        m_services.dialogs->colors.enqueue(std::nullopt);
        QTest::mouseClick(button("cmdColoreTesto"), Qt::LeftButton);
        QTest::mouseClick(child<QCheckBox>("chkInserisciIntestazione"), Qt::LeftButton);
        QTest::mouseClick(button("cmdSuccessivo"), Qt::LeftButton);
        child<QPlainTextEdit>("txtPiede")->setPlainText(QStringLiteral("Rossi\nMilano"));
        const QString destination = m_folder->filePath(QStringLiteral("sito"));
        QVERIFY(QDir().mkpath(destination));
        m_services.dialogs->folders.enqueue(destination);
        QTest::mouseClick(button("cmdDestinazione"), Qt::LeftButton);

        // Refusing the confirmation writes nothing.
        QCOMPARE(m_wizard->page(), 1);
        QCOMPARE(states(), (QStringList{"cmdChiudi", "cmdPrecedente", "cmdFine"}));
        // No answer is queued here, and the test expects the confirmation to be refused, so
        // nothing is written and the wizard stays open.
        QTest::mouseClick(button("cmdFine"), Qt::LeftButton);
        QVERIFY(!m_services.messages->shown.isEmpty());
        QCOMPARE(m_services.messages->shown.last().caption, QStringLiteral("Brenzola [Salva]"));
        QVERIFY(!QDir(destination + QStringLiteral("/Giardino")).exists());
        QVERIFY(m_wizard->isVisible());

        // What the user keeps in the catalogue's folder is not the catalogue's to delete.
        QVERIFY(QDir().mkpath(destination + QStringLiteral("/Giardino")));
        QFile note(destination + QStringLiteral("/Giardino/note.txt"));
        QVERIFY(note.open(QIODevice::WriteOnly) && note.write("da tenere") == 9);
        note.close();
        m_services.messages->answers.enqueue(MessageAnswer::Yes);
        QTest::mouseClick(button("cmdFine"), Qt::LeftButton);
        QCOMPARE(m_services.messages->shown.last().caption, QStringLiteral("Brenzola [Autocomposizione Listini Web]"));
        QCOMPARE(m_services.messages->shown.last().text, QStringLiteral("Operazione eseguita con successo!"));
        QCOMPARE(m_services.messages->shown.last().icon, MessageIcon::Information);
        QCOMPARE(m_wizard->result(), int(QDialog::Accepted));
        const QByteArray index = read(destination + QStringLiteral("/Giardino/index.html"));
        // The picture is referred to as back.jpeg, not by its chosen name sfondo.jpeg.
        QVERIFY(index.contains("<body background=\"back.jpeg\" bgcolor=\"#102030\" text=\"#000000\">\r\n"));
        // With the header box ticked the catalogue title appears upper-cased as GIARDINO.
        QVERIFY(index.contains("<b>GIARDINO [] </b>"));
        // Each line break of the footer becomes a <br>.
        QVERIFY(index.contains("<p align=\"center\">Rossi<br>Milano</p>\r\n"));
        // The classic style also writes a page for the item whose id is 2.
        QVERIFY(QFile::exists(destination + QStringLiteral("/Giardino/EL00000002.html")));
        QCOMPARE(read(destination + QStringLiteral("/Giardino/note.txt")), QByteArray("da tenere"));
        // The written folder is remembered in the settings, which initTestCase redirected to a
        // test store.
        QCOMPARE(catalogue::lastFolder(), destination + QStringLiteral("/Giardino"));
    }

    // The style: classic unless chosen; the modern page has no use for the classic pages'
    // background and colours, whose controls rest while it is chosen.
    void theModernStyleWritesTheModernPage()
    {
        auto *style = child<QComboBox>("cboStile");
        QCOMPARE(child<QLabel>("lblStile")->text(), QStringLiteral("Stile"));
        QCOMPARE(style->count(), 2);
        QCOMPARE(style->currentText(), QStringLiteral("Classico"));
        const char *classicOnly[] = {"txtImmagine", "cmdImmagine", "cmdColoreSfondo", "cmdColoreTesto"};
        for (const char *name : classicOnly)
            QVERIFY2(child<QWidget>(name)->isEnabled(), name);
        // Index 1 is the modern style; choosing it disables the classic-only controls.
        style->setCurrentIndex(1);
        QCOMPARE(style->currentText(), QStringLiteral("Moderno (HTML5, con ricerca)"));
        for (const char *name : classicOnly)
            QVERIFY2(!child<QWidget>(name)->isEnabled(), name);

        const QString destination = m_folder->filePath(QStringLiteral("sito"));
        QVERIFY(QDir().mkpath(destination));
        finishInto(destination);
        QCOMPARE(m_services.messages->shown.last().icon, MessageIcon::Information);
        const QByteArray index = read(destination + QStringLiteral("/Giardino/index.html"));
        QVERIFY2(index.startsWith("<!DOCTYPE html>\n"), index.left(200).constData());
        QVERIFY(index.contains("<title>Il catalogo</title>"));
        QVERIFY(index.contains("id=\"EL00000002\""));
        // The modern style puts the item in index.html as an element with that id, and writes no
        // separate item page.
        QVERIFY(!QFile::exists(destination + QStringLiteral("/Giardino/EL00000002.html")));

        // Going back to the classic style enables those controls again.
        style->setCurrentIndex(0);
        for (const char *name : classicOnly)
            QVERIFY2(child<QWidget>(name)->isEnabled(), name);
    }

    // With the box ticked, the publishing window opens on the written folder once the
    // success message is read, and the wizard ends when it closes.
    void publishingFollowsTheWrite()
    {
        // The publishing box sits on the second page, so the test goes there and back; finishInto
        // then starts from page 0.
        QTest::mouseClick(button("cmdSuccessivo"), Qt::LeftButton);
        QTest::mouseClick(child<QCheckBox>("chkPubblicaSulWeb"), Qt::LeftButton);
        QTest::mouseClick(button("cmdPrecedente"), Qt::LeftButton);
        QString title;
        bool wizardHidden = false;
        QTimer watch;
        // The publishing window runs modally, so the click in finishInto does not return until it
        // closes; a timer polling every 10 ms finds it, records what it shows and rejects it.
        connect(&watch, &QTimer::timeout, this, [&] {
            if (auto *publishing = qobject_cast<frmPubblicazioneWeb *>(QApplication::activeModalWidget())) {
                watch.stop();
                title = publishing->windowTitle();
                wizardHidden = !m_wizard->isVisible();
                publishing->reject();
            }
        });
        watch.start(10);
        finishInto(m_folder->path());
        // The success message comes before the publishing window opens.
        QCOMPARE(m_services.messages->shown.last().text, QStringLiteral("Operazione eseguita con successo!"));
        QCOMPARE(title, QStringLiteral("Pubblicazione Listino sul Web [Giardino]"));
        // The wizard is hidden while the publishing window is up.
        QVERIFY(wizardHidden);
        QCOMPARE(m_wizard->result(), int(QDialog::Accepted));
        QVERIFY(QFile::exists(m_folder->filePath(QStringLiteral("Giardino/index.html"))));
    }

    // A write that fails says why, and no success message follows.
    void aFailedWriteIsReportedNotCelebrated()
    {
        QTest::keyClicks(child<QLineEdit>("txtIntestazione"), QStringLiteral("Il catalogo"));
        QTest::mouseClick(button("cmdSuccessivo"), Qt::LeftButton);
        // A plain file named after the catalogue stands where its folder must go, so creating the
        // folder fails.
        QFile blocker(m_folder->filePath(QStringLiteral("Giardino")));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        m_services.dialogs->folders.enqueue(m_folder->path());
        QTest::mouseClick(button("cmdDestinazione"), Qt::LeftButton);
        m_services.messages->answers.enqueue(MessageAnswer::Yes);
        QTest::mouseClick(button("cmdFine"), Qt::LeftButton);
        QCOMPARE(m_services.messages->shown.last().icon, MessageIcon::Error);
        // The error message names the catalogue folder it could not make.
        QVERIFY(m_services.messages->shown.last().text.contains(QStringLiteral("Giardino")));
        for (const Message &message : std::as_const(m_services.messages->shown))
            QVERIFY(message.text != QStringLiteral("Operazione eseguita con successo!"));
        QVERIFY(m_wizard->isVisible());
    }

    void closingAsksFirst()
    {
        // Without a queued Yes the question is refused and the wizard stays open.
        QTest::mouseClick(button("cmdChiudi"), Qt::LeftButton);
        QCOMPARE(m_services.messages->shown.last().caption, QStringLiteral("Brenzola [Annulla]"));
        QVERIFY(m_wizard->isVisible());
        m_services.messages->answers.enqueue(MessageAnswer::Yes);
        QTest::mouseClick(button("cmdChiudi"), Qt::LeftButton);
        QVERIFY(!m_wizard->isVisible());
        // Closing after a Yes ends the wizard as rejected, unlike a finished write.
        QCOMPARE(m_wizard->result(), int(QDialog::Rejected));
    }
};

QTEST_MAIN(TestHtmlGenerator)
#include "tst_htmlgenerator.moc"
