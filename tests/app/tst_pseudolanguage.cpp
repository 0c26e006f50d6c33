#include "app/frmLogin.h"
#include "app/frmPrimoAvvio.h"
#include "app/frmSplashScreen.h"
#include "app/mdiMain.h"
#include "contacts/frmSelezioneDestinatari.h"
#include "core/Cp1252.h"
#include "core/HelpNumbers.h"
#include "core/LanguageStrings.h"
#include "core/Settings.h"
#include "core/UiStringTable.h"
#include "pricelist/ListReport.h"
#include "pricelist/frmStrutturaListini.h"
#include "pricing/frmCalendar.h"
#include "pricing/frmSelezioneValuta.h"
#include "support/ProgramWindows.h"
#include "support/WebEngineTestMain.h"
#include "ui/Helpers.h"
#include "ui/ReportPreview.h"
#include "ui/ReportPreviewWindow.h"
#include "ui/frmGuida.h"
#include "web/frmPubblicazioneWeb.h"
#include "web/frmSelezioneSitoWeb.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDebug>
#include <QDialog>
#include <QFile>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QRegularExpression>
#include <QStatusBar>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTextDocumentFragment>
#include <QTimer>
#include <QToolBar>

#include <functional>
#include <memory>

using namespace brenzola;

namespace {

// Every text of the program comes from its language file. With a file in which every text
// starts with "§", anything a window shows without it was written into the code. The test's
// own data start with "§" too, so that what the database holds is told apart.
constexpr QChar mark = QChar(0x00A7);

QString pseudoLanguageFile(const QString &folder)
{
    QString text;
    std::string_view section;
    for (const UiStringDef &def : uiStringTable) {
        if (def.section != section) {
            section = def.section;
            text += QStringLiteral("\r\n[%1]\r\n").arg(QString::fromUtf8(section.data(), qsizetype(section.size())));
        }
        text += QString::fromUtf8(def.key.data(), qsizetype(def.key.size())) + u'=' + mark
            + QString::fromUtf8(def.defaultText.data(), qsizetype(def.defaultText.size())) + QStringLiteral("\r\n");
    }
    const QString path = folder + QStringLiteral("/PSEUDO.LNG");
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(cp1252::encode(text)) < 0)
        return {};
    return path;
}

// A text passes when it comes from the language file, or shows only numbers and signs.
bool translated(QString text)
{
    text = text.trimmed();
    text.remove(QLatin1Char('&'));
    if (text.isEmpty() || text.startsWith(mark))
        return true;
    static const QRegularExpression numbersAndSigns(QStringLiteral("^[\\d\\s\\p{P}\\p{S}]*$"));
    // The letter groups of the archive windows' filters, and the program's own name with the
    // signed-in user after it, are no words to translate.
    static const QRegularExpression letterGroup(QStringLiteral("^[A-Z](-[A-Z])?$"));
    static const QRegularExpression programName(QStringLiteral("^Brenzola( \\[.*\\])?$"));
    // Names of standards read the same in every language.
    static const QStringList standards = {QStringLiteral("STARTTLS"), QStringLiteral("TLS"), QStringLiteral("MIME"),
                                          QStringLiteral("uuencode")};
    return numbersAndSigns.match(text).hasMatch() || letterGroup.match(text).hasMatch()
        || programName.match(text).hasMatch() || standards.contains(text);
}

QString plain(const QString &text)
{
    return Qt::mightBeRichText(text) ? QTextDocumentFragment::fromHtml(text).toPlainText() : text;
}

// Every text the window shows: its title, its controls' captions and tips, its menus and
// tools, the headings of its lists. Each untranslated one as "where: text".
QStringList untranslatedTexts(QWidget *window)
{
    QStringList found;
    // The calendar's month is named by the locale of the language the file names, not by a text.
    static const QStringList madeByTheLocale = {QStringLiteral("lbl_Month_and_Year")};
    const auto check = [&found](const QObject *owner, const QString &what, const QString &text) {
        if (!translated(plain(text)) && !madeByTheLocale.contains(owner->objectName()))
            found.append(QStringLiteral("%1 %2: %3").arg(owner->objectName(), what, text));
    };
    check(window, QStringLiteral("title"), window->windowTitle());
    QList<QWidget *> widgets = window->findChildren<QWidget *>();
    widgets.prepend(window);
    for (QWidget *widget : std::as_const(widgets)) {
        if (!widget->isVisibleTo(window) && widget != window)
            continue;
        check(widget, QStringLiteral("tip"), widget->toolTip());
        if (auto *label = qobject_cast<QLabel *>(widget))
            check(label, QStringLiteral("label"), label->text());
        else if (auto *button = qobject_cast<QAbstractButton *>(widget))
            check(button, QStringLiteral("button"), button->text());
        else if (auto *group = qobject_cast<QGroupBox *>(widget))
            check(group, QStringLiteral("group"), group->title());
        else if (auto *edit = qobject_cast<QLineEdit *>(widget))
            check(edit, QStringLiteral("placeholder"), edit->placeholderText());
        else if (auto *tabs = qobject_cast<QTabBar *>(widget)) {
            for (int i = 0; i < tabs->count(); ++i)
                check(tabs, QStringLiteral("tab"), tabs->tabText(i));
        } else if (auto *combo = qobject_cast<QComboBox *>(widget)) {
            for (int i = 0; i < combo->count(); ++i)
                check(combo, QStringLiteral("choice"), combo->itemText(i));
        } else if (auto *header = qobject_cast<QHeaderView *>(widget); header && header->model()) {
            const int count = header->orientation() == Qt::Horizontal ? header->model()->columnCount()
                                                                      : 0;
            for (int i = 0; i < count; ++i) {
                if (!header->isSectionHidden(i))
                    check(header, QStringLiteral("heading"),
                          header->model()->headerData(i, header->orientation()).toString());
            }
        } else if (auto *menu = qobject_cast<QMenu *>(widget)) {
            check(menu, QStringLiteral("menu"), menu->title());
        }
    }
    for (QAction *action : window->findChildren<QAction *>()) {
        if (!action->isVisible() || action->isSeparator() || action->associatedObjects().isEmpty())
            continue;
        check(action, QStringLiteral("tool"), action->text());
        check(action, QStringLiteral("tool tip"), action->toolTip());
    }
    return found;
}

} // namespace

class TestPseudoLanguage : public QObject {
    Q_OBJECT

    test::ProgramWindows m_program;
    test::ScriptedServices &m_services = m_program.services;
    std::unique_ptr<mdiMain> &m_main = m_program.main;
    QTemporaryDir m_folder;
    QStringList m_found;
    QStringList m_walked;

    QSqlDatabase db() const { return m_program.db(); }

    void note(const QString &where, const QStringList &texts)
    {
        m_walked.append(where);
        for (const QString &text : texts)
            m_found.append(where + QStringLiteral(" › ") + text);
    }

    // Whatever modal window the command opens is read and closed; the command's own window
    // otherwise, read where it opened.
    void walk(const QString &where, const std::function<void()> &command)
    {
        auto *watch = new QTimer(this);
        watch->setInterval(20);
        connect(watch, &QTimer::timeout, this, [this, where, watch] {
            if (auto *modal = qobject_cast<QDialog *>(QApplication::activeModalWidget())) {
                watch->stop();
                watch->deleteLater();
                note(where + QStringLiteral(" › ") + modal->objectName(), untranslatedTexts(modal));
                modal->reject();
            }
        });
        watch->start();
        const QPointer<QTimer> stillWatching(watch);
        command();
        QTest::qWait(50);
        if (stillWatching)
            stillWatching->deleteLater();
    }

private Q_SLOTS:
    void initTestCase()
    {
        qputenv("BRENZOLA_PROGRAM_FOLDER", BRENZOLA_SHARE_DIR);
        // The price lists print as the program prints them.
        listreport::install();
        QVERIFY(m_folder.isValid());
        const QString file = pseudoLanguageFile(m_folder.path());
        QVERIFY(!file.isEmpty());
        uiStrings() = LanguageStrings();
        uiStrings().load(file);
        QVERIFY(uiText({"PULSANTI", "OK"}).startsWith(mark));
    }

    void init()
    {
        const QString error = m_program.start(QStringLiteral("§Ferramenta"), QStringLiteral("§Utensili"));
        QVERIFY2(error.isEmpty(), qPrintable(error));
        m_found.clear();
        m_walked.clear();
    }

    void cleanup()
    {
        for (QWidget *top : QApplication::topLevelWidgets()) {
            if (qobject_cast<frmGuida *>(top))
                delete top;
        }
        m_program.finish();
    }

    void everyWindowSpeaksTheLanguageFile()
    {
        QVERIFY(m_program.openMain());
        note(QStringLiteral("mdiMain"), untranslatedTexts(m_main.get()));

        // The print preview, read as it opens.
        reports::setPreviewHook([this](ReportPreviewWindow &preview, report::ReportDocument &) {
            note(QStringLiteral("preview"), untranslatedTexts(&preview));
        });
        const QStringList commands = {
            "mnuStrumentiRubrica", "mnuStrumentiMailer", "mnuStrumentiAgendaInternet", "mnuImpostazioniAnagraficaDitta",
            "mnuImpostazioniValute", "mnuStrumentiGestioneUtenti", "mnuModificaCerca", "mnuInformazioni",
            "mnuImpostazioniGenerali", "mnuFileApri", "mnuStrumentiVariazioniPrezzi", "mnuStrumentiWebBrowser",
        };
        // On the list, then on its level: the commands that work on the selected node.
        const QStringList onList = {"mnuStrumentiEsporta", "mnuFileProprietà", "mnuFileAnteprimaDiStampa",
                                    "mnuStrumentiGeneratoreHTML"};
        const QStringList onLevel = {"mnuStrumentiImportaListino", "mnuStrumentiVariazioneCosti",
                                     "mnuVisualizzaEsploraListino", "mnuFileProprietà", "mnuNuovoVoceListino",
                                     "mnuFileAnteprimaDiStampa"};
        const auto run = [this](const QString &key) {
            QAction *action = m_main->action(key);
            if (!action || !action->isEnabled()) {
                m_found.append(key + QStringLiteral(" › disabled"));
                return;
            }
            walk(key, [action] { action->trigger(); });
            if (QMdiSubWindow *child = m_main->mdiArea()->activeSubWindow()) {
                note(key + QStringLiteral(" › ") + child->widget()->objectName(), untranslatedTexts(child->widget()));
                child->close();
            }
        };
        for (const QString &key : commands)
            run(key);
        m_main->treePane()->selectNode(QStringLiteral("LS00000001"));
        for (const QString &key : onList)
            run(key);
        m_main->treePane()->selectNode(QStringLiteral("LV00000001"));
        for (const QString &key : onLevel)
            run(key);
        reports::setPreviewHook({});

        // The windows before and beside the main one.
        frmGuida help;
        help.Init();
        help.showPage(helpPagePath(QStringLiteral(BRENZOLA_SHARE_DIR), help::index, true));
        note(QStringLiteral("frmGuida"), untranslatedTexts(&help));
        frmLogin login(db());
        login.Init();
        note(QStringLiteral("frmLogin"), untranslatedTexts(&login));
        frmPrimoAvvio firstStart(db());
        firstStart.Init();
        note(QStringLiteral("frmPrimoAvvio"), untranslatedTexts(&firstStart));
        frmSplashScreen splash;
        note(QStringLiteral("frmSplashScreen"), untranslatedTexts(&splash));
        // The pickers and the publishing, which other windows open.
        QLineEdit field;
        frmPubblicazioneWeb publishing;
        publishing.Init(m_folder.path(), QStringLiteral("§Ferramenta"));
        note(QStringLiteral("frmPubblicazioneWeb"), untranslatedTexts(&publishing));
        frmSelezioneSitoWeb sitePicker(db());
        sitePicker.Init(&field);
        note(QStringLiteral("frmSelezioneSitoWeb"), untranslatedTexts(&sitePicker));
        frmSelezioneDestinatari recipientPicker(db());
        recipientPicker.Init(nullptr, nullptr);
        note(QStringLiteral("frmSelezioneDestinatari"), untranslatedTexts(&recipientPicker));
        frmSelezioneValuta currencyPicker(db());
        currencyPicker.Init(&field);
        note(QStringLiteral("frmSelezioneValuta"), untranslatedTexts(&currencyPicker));
        frmCalendar calendar;
        calendar.Init(&field);
        note(QStringLiteral("frmCalendar"), untranslatedTexts(&calendar));
        for (const auto &message : m_services.messages->shown) {
            qInfo().noquote() << "message:" << message.caption << message.text;
            if (!translated(message.caption) || !translated(message.text))
                m_found.append(QStringLiteral("message › %1: %2").arg(message.caption, message.text));
        }
        m_found.removeDuplicates();
        qInfo().noquote() << "read:" << m_walked.join(QStringLiteral(", "));
        for (const QString &text : std::as_const(m_found))
            qWarning().noquote() << "untranslated:" << text;
        QVERIFY2(m_found.isEmpty(), qPrintable(QStringLiteral("%1 texts do not come from the language file").arg(m_found.size())));
    }
};

int main(int argc, char **argv)
{
    return brenzola::test::webEngineTestMain<TestPseudoLanguage>(argc, argv);
}
#include "tst_pseudolanguage.moc"
