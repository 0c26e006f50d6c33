/*
 * Reads a JSON report description into a ReportTemplate. loadTemplate first checks the file name,
 * that the file exists and that it can be read, then hands the bytes to parseTemplate, which runs
 * a fresh Reader. The Reader checks the version, the kind and table, the title, page, captions
 * and, for record reports, the heading and sections against the schema. It stops at the first
 * fault, with a message for the user that names the file. Texts are resolved from the language
 * file at load time.
 */
#include "ui/ReportTemplate.h"

#include "core/LanguageStrings.h"
#include "core/ProgramFolder.h"
#include "core/UiStringTable.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMarginsF>
#include <QPageSize>
#include <QRegularExpression>

#include <optional>

namespace brenzola::report {

namespace {

// The one version of the description this program reads; a later program that changes the
// description raises it, and this one then refuses the file instead of misreading it.
constexpr int formatVersion = 1;

// Never on paper, whatever a template asks: a hash printed is a hash handed out.
bool neverPrinted(std::string_view table, std::string_view column)
{
    // Checked both for the heading and for every field, on the names as stored in the schema.
    return table == "tblUtenti" && column == "strPassword";
}

QByteArray utf8(const QString &text)
{
    return text.toUtf8();
}

// The name is put in composed Unicode form before an exact, case-sensitive byte comparison, so an
// accent written as a separate combining mark still matches a schema name stored in composed form.
// The pointer returned refers into the schema's own column list.
const ColumnDef *findColumn(const TableDef &table, const QString &name)
{
    const QByteArray wanted = utf8(name.normalized(QString::NormalizationForm_C));
    for (const ColumnDef &column : table.columns) {
        if (column.name == std::string_view(wanted.constData(), size_t(wanted.size())))
            return &column;
    }
    return nullptr;
}

FieldFormat formatOfType(ColumnType type)
{
    switch (type) {
    case ColumnType::FreeId:
    case ColumnType::Counter:
    case ColumnType::CopyId:
    case ColumnType::Reference:
        return FieldFormat::Number;
    case ColumnType::Text:
    case ColumnType::Choice:
        return FieldFormat::Text;
    case ColumnType::Money:
        return FieldFormat::Money;
    case ColumnType::Bool:
        return FieldFormat::YesNo;
    case ColumnType::Date:
        return FieldFormat::Date;
    case ColumnType::Blob:
        return FieldFormat::Image;
    }
    // Reached only for a value outside the listed enumerators.
    return FieldFormat::Text;
}

// The formats a template may ask for a column of each type.
std::optional<FieldFormat> namedFormat(const QString &name, ColumnType type)
{
    // No "format" key means the column type decides.
    if (name.isEmpty())
        return formatOfType(type);
    // Only an amount column may choose among money, rate and percent; only a text column may
    // choose text or block.
    if (type == ColumnType::Money) {
        if (name == QLatin1String("money"))
            return FieldFormat::Money;
        if (name == QLatin1String("rate"))
            return FieldFormat::Rate;
        if (name == QLatin1String("percent"))
            return FieldFormat::Percent;
    }
    if (type == ColumnType::Text) {
        if (name == QLatin1String("text"))
            return FieldFormat::Text;
        if (name == QLatin1String("block"))
            return FieldFormat::Block;
    }
    // "auto" is the one explicit name every type accepts; any other name, such as "percent" on a
    // date, returns nothing and the field is refused.
    if (name == QLatin1String("auto"))
        return formatOfType(type);
    return std::nullopt;
}

// Holds only the file name, which every failure message repeats.
class Reader {
public:
    explicit Reader(const QString &fileName) : m_fileName(fileName) {}

    Result<ReportTemplate> read(const QByteArray &description)
    {
        QJsonParseError parseError;
        const QJsonDocument document = QJsonDocument::fromJson(description, &parseError);
        // The parser's own message and the byte offset of the error go into the message.
        if (parseError.error != QJsonParseError::NoError)
            return fail(
                uiText({"REPORT E ANTEPRIMA", "Posizione"}).arg(parseError.errorString()).arg(parseError.offset));
        if (!document.isObject())
            return fail(uiText({"REPORT E ANTEPRIMA", "Non JSON"}));
        const QJsonObject root = document.object();
        // A missing version, a string or a fractional number all read as -1 and are refused, as is
        // any integer other than formatVersion.
        if (root.value(QLatin1String("brenzola-report")).toInt(-1) != formatVersion)
            return fail(uiText({"REPORT E ANTEPRIMA", "Manca Versione"}).arg(formatVersion));

        ReportTemplate result;
        result.fileName = m_fileName;
        const QString kind = root.value(QLatin1String("kind")).toString();
        // A price list always prints tblListini; its "table", "heading" and "sections" keys are
        // not read.
        if (kind == QLatin1String("listino")) {
            result.kind = TemplateKind::PriceList;
            result.table = schema::table("tblListini");
        } else if (kind == QLatin1String("scheda")) {
            result.kind = TemplateKind::Record;
            const QString tableName = root.value(QLatin1String("table")).toString();
            const QByteArray name = utf8(tableName);
            result.table = schema::table(std::string_view(name.constData(), size_t(name.size())));
            if (!result.table)
                return fail(uiText({"REPORT E ANTEPRIMA", "Tabella Modello"}).arg(tableName));
        } else {
            return fail(uiText({"REPORT E ANTEPRIMA", "Tipo Sconosciuto"}).arg(kind));
        }

        // A missing title reaches text as an empty object and fails with "Manca Testo", so every
        // template needs a title.
        auto title = text(root.value(QLatin1String("title")), QStringLiteral("title"));
        if (!title)
            return title.status();
        result.title = title.value();
        result.letterhead = root.value(QLatin1String("letterhead")).toBool(false);

        // A missing "page" object gives the defaults: A4, portrait, 15 mm margins.
        if (Status s = readPage(root.value(QLatin1String("page")).toObject(), result.pageLayout); !s)
            return s;

        // Every caption value must be a valid text; the keys are stored as written, for either
        // kind.
        const QJsonObject captions = root.value(QLatin1String("captions")).toObject();
        for (auto it = captions.begin(); it != captions.end(); ++it) {
            auto caption = text(it.value(), it.key());
            if (!caption)
                return caption.status();
            result.captions.insert(it.key(), caption.value());
        }

        if (result.kind == TemplateKind::Record) {
            const QString heading = root.value(QLatin1String("heading")).toString();
            // The heading is optional, but when given it must name a printable column.
            if (!heading.isEmpty()) {
                result.headingColumn = findColumn(*result.table, heading);
                if (!result.headingColumn || neverPrinted(result.table->name, result.headingColumn->name))
                    return fail(uiText({"REPORT E ANTEPRIMA", "Campo Modello"})
                                    .arg(schema::name(result.table->name), heading));
            }
            const QJsonArray sections = root.value(QLatin1String("sections")).toArray();
            for (const QJsonValue &value : sections) {
                auto section = readSection(value.toObject(), *result.table);
                if (!section)
                    return section.status();
                result.sections.append(section.value());
            }
            // A record template with no sections, or with no "sections" key at all, is refused.
            if (result.sections.isEmpty())
                return fail(uiText({"REPORT E ANTEPRIMA", "Senza Sezioni"}));
        }
        return result;
    }

private:
    Status readPage(const QJsonObject &page, QPageLayout &layout)
    {
        // Only these three paper names are known; a name in other letter case is refused.
        const QString sizeName = page.value(QLatin1String("size")).toString(QStringLiteral("A4"));
        QPageSize::PageSizeId size = QPageSize::A4;
        if (sizeName == QLatin1String("A4"))
            size = QPageSize::A4;
        else if (sizeName == QLatin1String("A5"))
            size = QPageSize::A5;
        else if (sizeName == QLatin1String("Letter"))
            size = QPageSize::Letter;
        else
            return failStatus(
                uiText({"REPORT E ANTEPRIMA", "Formato Pagina"}).arg(sizeName));

        const QString orientationName = page.value(QLatin1String("orientation")).toString(QStringLiteral("portrait"));
        if (orientationName != QLatin1String("portrait") && orientationName != QLatin1String("landscape"))
            return failStatus(
                uiText({"REPORT E ANTEPRIMA", "Orientamento"}).arg(orientationName));
        const auto orientation =
            orientationName == QLatin1String("portrait") ? QPageLayout::Portrait : QPageLayout::Landscape;

        // The template lists margins as top, right, bottom, left, while QMarginsF takes left, top,
        // right, bottom, hence the reordering. Example: [10, 20, 30, 40] gives left 40, top 10,
        // right 20, bottom 30.
        QMarginsF margins(15, 15, 15, 15);
        const QJsonValue marginValue = page.value(QLatin1String("margins-mm"));
        if (!marginValue.isUndefined()) {
            const QJsonArray m = marginValue.toArray();
            bool valid = m.size() == 4;
            for (const QJsonValue &v : m)
                valid = valid && v.isDouble() && v.toDouble() >= 0 && v.toDouble() <= 60;
            if (!valid)
                return failStatus(
                    uiText({"REPORT E ANTEPRIMA", "Margini"}));
            margins = QMarginsF(m.at(3).toDouble(), m.at(0).toDouble(), m.at(1).toDouble(), m.at(2).toDouble());
        }
        layout = QPageLayout(QPageSize(size), orientation, margins, QPageLayout::Millimeter);
        return {};
    }

    Result<TemplateSection> readSection(const QJsonObject &object, const TableDef &table)
    {
        TemplateSection section;
        // A caption key that is present but holds no valid text fails; only an absent key leaves
        // the caption empty.
        if (object.contains(QLatin1String("caption"))) {
            auto caption = text(object.value(QLatin1String("caption")), QStringLiteral("caption"));
            if (!caption)
                return caption.status();
            section.caption = caption.value();
        }
        const QJsonArray fields = object.value(QLatin1String("fields")).toArray();
        for (const QJsonValue &value : fields) {
            // An entry that is not an object reads as an empty one and then fails for its missing
            // caption.
            const QJsonObject field = value.toObject();
            TemplateField result;
            auto caption = text(field.value(QLatin1String("caption")), QStringLiteral("caption"));
            if (!caption)
                return caption.status();
            result.caption = caption.value();

            // A recipients field has no column: any "column" or "format" key beside it is ignored
            // because of the continue below.
            if (field.contains(QLatin1String("recipients"))) {
                // Recipients come from the address book through tblMailTo; only a mail has them.
                result.format = FieldFormat::Recipients;
                result.recipientKind = field.value(QLatin1String("recipients")).toString();
                if (table.name != "tblMail")
                    return failStatus(uiText({"REPORT E ANTEPRIMA", "Destinatari Solo Mail"}));
                if (result.recipientKind != QLatin1String("TO") && result.recipientKind != QLatin1String("CC")
                    && result.recipientKind != QLatin1String("BC"))
                    return failStatus(uiText({"REPORT E ANTEPRIMA", "Tipo Destinatario"})
                                          .arg(result.recipientKind));
                section.fields.append(result);
                continue;
            }

            // A missing "column" key gives an empty name, which finds no column and is refused.
            const QString columnName = field.value(QLatin1String("column")).toString();
            result.column = findColumn(table, columnName);
            if (!result.column)
                return failStatus(
                    uiText({"REPORT E ANTEPRIMA", "Campo Modello"}).arg(schema::name(table.name), columnName));
            if (neverPrinted(table.name, result.column->name))
                return failStatus(
                    uiText({"REPORT E ANTEPRIMA", "Campo Non Stampato"}).arg(schema::name(table.name), columnName));
            const QString formatName = field.value(QLatin1String("format")).toString();
            const std::optional<FieldFormat> format = namedFormat(formatName, result.column->type);
            if (!format)
                return failStatus(
                    uiText({"REPORT E ANTEPRIMA", "Formato Campo"}).arg(formatName, columnName));
            result.format = *format;
            section.fields.append(result);
        }
        if (section.fields.isEmpty())
            return failStatus(uiText({"REPORT E ANTEPRIMA", "Sezione Vuota"}));
        return section;
    }

    // A text of the template: either written out, or a text of the language file named by
    // section and key ("FINESTRA RUBRICA/Città"), so that a report speaks the language the
    // windows speak.
    Result<QString> text(const QJsonValue &value, const QString &what)
    {
        // A text takes one of three forms: a plain string, an object with "text", or an object
        // with "string" naming a section and key of the language file.
        if (value.isString())
            return value.toString();
        const QJsonObject object = value.toObject();
        const QString reference = object.value(QLatin1String("string")).toString();
        if (reference.isEmpty()) {
            if (!object.value(QLatin1String("text")).isString())
                return failStatus(uiText({"REPORT E ANTEPRIMA", "Manca Testo"}).arg(what));
            return object.value(QLatin1String("text")).toString();
        }
        // Split at the first slash; the slash must not be first, so "X" or "/Città" skips the loop
        // and fails as nonexistent. "FINESTRA RUBRICA/Città" gives section "FINESTRA RUBRICA" and
        // key "Città".
        const qsizetype slash = reference.indexOf(u'/');
        const QByteArray section = utf8(reference.left(slash));
        const QByteArray key = utf8(reference.mid(slash + 1));
        // A linear search of the whole string table, comparing exact bytes without Unicode
        // normalisation, unlike column names.
        for (int i = 0; slash > 0 && i < int(uiStringTable.size()); ++i) {
            if (uiStringTable[i].section == std::string_view(section.constData(), size_t(section.size()))
                && uiStringTable[i].key == std::string_view(key.constData(), size_t(key.size()))) {
                // The mnemonic ampersand and surrounding spaces are removed, so a window label
                // becomes plain page text.
                QString caption = StripAmpersand(uiText(UiString::at(i))).trimmed();
                // "A:" of the mail window reads as a label already; the page adds its own layout.
                if (caption.endsWith(u':'))
                    caption.chop(1);
                return caption;
            }
        }
        return failStatus(uiText({"REPORT E ANTEPRIMA", "Testo Inesistente"}).arg(reference));
    }

    Status failStatus(const QString &detail) const
    {
        // The file name fills the first placeholder of the outer message and the detail the
        // second.
        return Status::failure(uiText({"REPORT E ANTEPRIMA", "Modello Non Valido"}).arg(m_fileName, detail));
    }
    Result<ReportTemplate> fail(const QString &detail) const { return failStatus(detail); }

    QString m_fileName;
};

} // namespace

QString reportsFolder()
{
    return programFolder() + QStringLiteral("/REPORTS");
}

Result<ReportTemplate> loadTemplate(const QString &fileName, const QString &folder)
{
    // Only ASCII letters, digits and underscores before a lower-case ".rpt": "../a.rpt",
    // "a/b.rpt", "A.RPT" and accented names are all refused. The pattern is compiled once.
    static const QRegularExpression plainName(QStringLiteral("^[A-Za-z0-9_]+\\.rpt$"));
    if (!plainName.match(fileName).hasMatch()) {
        return Result<ReportTemplate>::failure(
            uiText({"REPORT E ANTEPRIMA", "Nome Modello"})
                .arg(fileName));
    }
    const QString path = folder + u'/' + fileName;
    QFile file(path);
    // Existence is checked before opening, so a folder named like the file counts as missing; a
    // file that cannot be opened reports the system's error text.
    if (!QFileInfo(path).isFile()) {
        return Result<ReportTemplate>::failure(
            uiText({"REPORT E ANTEPRIMA", "Modello Mancante"}).arg(fileName, folder));
    }
    if (!file.open(QIODevice::ReadOnly)) {
        return Result<ReportTemplate>::failure(
            uiText({"REPORT E ANTEPRIMA", "Modello Illeggibile"}).arg(path, file.errorString()));
    }
    // Messages from here on name the file, not the full path.
    return parseTemplate(file.readAll(), fileName);
}

Result<ReportTemplate> parseTemplate(const QByteArray &description, const QString &fileName)
{
    return Reader(fileName).read(description);
}

} // namespace brenzola::report
