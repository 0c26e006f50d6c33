#include "pricing/frmImpostazioniValute.h"

#include "core/CurrentUser.h"
#include "core/HelpNumbers.h"
#include "core/LanguageStrings.h"
#include "core/Money.h"
#include "pricing/PropertyFields.h"
#include "pricing/frmCalendar.h"
#include "ui/KeyValidator.h"
#include "ui/Services.h"

#include <QDate>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>

namespace brenzola {

namespace {

constexpr int nameLength = 30;
constexpr int rateLength = 10;
constexpr int dateLength = 10;
constexpr int notesLength = 255;

// The rate with five decimals, as it has always been shown. Money holds four, so the fifth
// is always a 0; it stays because the people who set the rates read them that way.
QString rateText(const QVariant &stored)
{
    if (stored.isNull())
        return {};
    const qint64 units = stored.toLongLong();
    const quint64 magnitude = units < 0 ? quint64(0) - quint64(units) : quint64(units);
    const quint64 perWhole = quint64(Money::unitsPerWhole);
    return (units < 0 ? QStringLiteral("-") : QString()) + QString::number(magnitude / perWhole) + u','
        + QString::number(magnitude % perWhole).rightJustified(4, u'0') + u'0';
}

// The field keeps ten characters and would cut a longer text wherever it ends; the zeros at
// the end go first, so a rate with many whole digits is still shown (and saved back) whole.
QString fieldRateText(const QVariant &stored)
{
    QString text = rateText(stored);
    while (text.size() > rateLength && text.endsWith(u'0') && text.contains(u','))
        text.chop(1);
    if (text.endsWith(u','))
        text.chop(1);
    return text;
}

// PostgreSQL hands back a date, SQLite the ISO text it was stored as.
QDate storedDate(const QVariant &value)
{
    if (value.isNull())
        return {};
    if (value.metaType() == QMetaType::fromType<QDate>())
        return value.toDate();
    return QDate::fromString(value.toString().left(10), Qt::ISODate);
}

QString dateText(const QVariant &value)
{
    return listDateText(storedDate(value));
}

// The save check lets only a whole date through.
QVariant dateValue(const QString &text)
{
    const QDate date = readListDate(text).value_or(QDate());
    return date.isValid() ? QVariant(date) : QVariant(QMetaType::fromType<QDate>());
}

} // namespace

frmImpostazioniValute::frmImpostazioniValute(QSqlDatabase db, QWidget *parent)
    : RecordEditor(std::move(db), parent)
    , m_pickDate([this](QLineEdit *target) {
        frmCalendar calendar(this);
        calendar.Init(target);
        calendar.exec();
    })
{
    setObjectName(QStringLiteral("frmImpostazioniValute"));
    setMinimumSize(smallestSize);

    QLineEdit *denominazione = makeNameField("txtDenominazione", nameLength);
    m_txtCambio = makeField("txtCambio", rateLength, keytag::Currency);
    m_txtCambio->setAlignment(Qt::AlignRight);
    m_txtData = makeField("txtData", dateLength, keytag::Date);
    m_txtData->setAlignment(Qt::AlignHCenter);
    QPlainTextEdit *note = makeNotes("txtNote", notesLength);
    note->setFixedHeight(fontMetrics().height() * 4 + 10);
    const int shortWidth = fontMetrics().horizontalAdvance(QStringLiteral("0000000000,00000")) + 12;
    m_txtCambio->setMaximumWidth(shortWidth);
    m_txtData->setMaximumWidth(shortWidth);

    // The name's caption is cut to five letters and a point, to leave the row to the name.
    QLabel *lblDenominazione =
        makeLabel("lblDenominazione", uiText({"FINESTRA IMPOSTAZIONI VALUTE", "Denominazione"}).left(5) + u'.');
    QLabel *lblCambio = makeLabel("lblCambio");
    m_lblLinkData = makeLabel("lblLinkData");
    m_lblLinkData->setStyleSheet(QStringLiteral("color: blue; text-decoration: underline;"));
    m_lblLinkData->setProperty("customPointer", true);
    m_lblLinkData->installEventFilter(this);
    QLabel *lblNote = makeLabel("lblNote");

    auto *form = new QWidget(this);
    auto *grid = new QGridLayout(form);
    grid->setContentsMargins(0, 4, 0, 4);
    grid->addWidget(lblDenominazione, 0, 0);
    grid->addWidget(denominazione, 0, 1, 1, 2);
    grid->addWidget(lblCambio, 1, 0);
    grid->addWidget(m_txtCambio, 1, 1);
    grid->addWidget(m_lblLinkData, 2, 0);
    grid->addWidget(m_txtData, 2, 1);
    grid->addWidget(lblNote, 3, 0, Qt::AlignTop);
    grid->addWidget(note, 3, 1, 1, 2);
    grid->setColumnStretch(2, 1);

    Description d;
    d.query = {"tblValute", "IDValuta", "", ""};
    d.title = {"FINESTRA IMPOSTAZIONI VALUTE", "Titolo"};
    d.fields = {{denominazione, "strDenominazione"},
                {m_txtCambio, "curCambio", fieldRateText,
                 [](const QString &text) { return QVariant(qlonglong(parseMoney(text).value_or(Money()).units())); }},
                {m_txtData, "datData", dateText, dateValue},
                {note, "strNote"}};
    d.presence = denominazione;
    d.focus = denominazione;
    d.required = {{denominazione, {"FINESTRA IMPOSTAZIONI VALUTE", "Denominazione"}},
                  {m_txtCambio, {"FINESTRA IMPOSTAZIONI VALUTE", "Cambio"}}};
    d.labels = {{lblCambio, {"FINESTRA IMPOSTAZIONI VALUTE", "Cambio"}},
                {m_lblLinkData, {"FINESTRA IMPOSTAZIONI VALUTE", "Data"}},
                {lblNote, {"FINESTRA IMPOSTAZIONI VALUTE", "Note"}}};
    d.report = QStringLiteral("rptValute.rpt");
    d.gridColumns = {{"strDenominazione", uiText({"FINESTRA IMPOSTAZIONI VALUTE", "Denominazione"})},
                     {"curCambio", uiText({"FINESTRA IMPOSTAZIONI VALUTE", "Cambio"}), rateText},
                     {"datData", uiText({"FINESTRA IMPOSTAZIONI VALUTE", "Data"}), dateText}};
    d.confirmations = false;
    d.helpPage = help::currencies;
    setUp(std::move(d), form);
}

QList<Permission> frmImpostazioniValute::needs(const QString &tool) const
{
    if (tool == QLatin1String("mnuNuovo") || tool == QLatin1String("mnuModifica") || tool == QLatin1String("mnuSalva"))
        return {Permission::Scrittura, Permission::Impostazioni};
    if (tool == QLatin1String("mnuStampa") || tool == QLatin1String("mnuAnteprimaDiStampa"))
        return {Permission::Stampa, Permission::Impostazioni};
    return RecordEditor::needs(tool);
}

bool frmImpostazioniValute::validate()
{
    if (!RecordEditor::validate())
        return false;
    const auto refuse = [](UiString caption) {
        services::messages().error(messageTitle(uiText(caption)), uiText({"ERRORI", "Formato"}));
        return false;
    };
    // The filter judges a paste character by character, so "1,2,3" can still arrive whole.
    if (!parseMoney(m_txtCambio->text()))
        return refuse({"FINESTRA IMPOSTAZIONI VALUTE", "Cambio"});
    // A rate is worth as much as the day it was taken on: an empty date is no date.
    if (const std::optional<QDate> date = readListDate(m_txtData->text()); !date || !date->isValid())
        return refuse({"FINESTRA IMPOSTAZIONI VALUTE", "Data"});
    return true;
}

void frmImpostazioniValute::memberStates()
{
    m_lblLinkData->setEnabled(editMode() != Browsing);
}

bool frmImpostazioniValute::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_lblLinkData && event->type() == QEvent::MouseButtonPress) {
        // A disabled label still hears the mouse through its filter: the mode decides.
        if (static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton && editMode() != Browsing && m_pickDate)
            m_pickDate(m_txtData);
        return true;
    }
    return RecordEditor::eventFilter(watched, event);
}

} // namespace brenzola
