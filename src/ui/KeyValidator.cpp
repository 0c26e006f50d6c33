#include "ui/KeyValidator.h"

#include "core/Cp1252.h"

#include <array>

namespace brenzola {

namespace {

enum class Folding { None, Upper, Lower, Currency, Time, DropAll };

struct Rule {
    QStringView tag;
    Folding folding;
    QStringView allowed;
};

// The sets are kept character for character as they have always been written, including the
// Standard set's repeated punctuation: the repetitions are harmless and keeping them makes the
// list easy to compare with what users were told.
constexpr std::array<Rule, 13> rules = {{
    {keytag::CodFisc, Folding::Upper, u"ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789"},
    {keytag::Currency, Folding::Currency, u"0123456789,"},
    {keytag::Date, Folding::None, u"0123456789/"},
    {keytag::Dir, Folding::None,
     u"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyzàèéìòù0123456789@_-+%/=^#\\ .:,;!?'"},
    {keytag::Http, Folding::None,
     u"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyzàèéìòù0123456789@_-+%/=^#.:,;!?'"},
    {keytag::Integer, Folding::None, u"0123456789"},
    {keytag::LCase, Folding::Lower, u"abcdefghijklmnopqrstuvwxyzàèéìòù"},
    {keytag::Locked, Folding::DropAll, u""},
    {keytag::Phone, Folding::None, u"0123456789()/-"},
    {keytag::Serial, Folding::Upper, u"ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789-"},
    {keytag::Standard, Folding::None,
     u"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyzàèéìòù0123456789@_-+%/=^# .:,;!?'"
     u"!£$%&/()=?'^[]@#§.,;:+-*/_<>"},
    {keytag::Time, Folding::Time, u"0123456789:."},
    {keytag::UCase, Folding::Upper, u"ABCDEFGHIJKLMNOPQRSTUVWXYZ"},
}};

const Rule *ruleFor(QStringView tag)
{
    for (const Rule &rule : rules) {
        if (rule.tag == tag)
            return &rule;
    }
    return nullptr;
}

char16_t upper(char16_t c) { return cp1252::toUpper(QChar(c)).unicode(); }
char16_t lower(char16_t c) { return cp1252::toLower(QChar(c)).unicode(); }

} // namespace

char16_t cKeyValidator::fnValKey(const QString &tag, const QString &fieldText, char16_t typed,
                                 const QString &clipboardText)
{
    const Rule *rule = ruleFor(tag);
    if (!rule)
        return typed;

    char16_t result = typed;
    switch (rule->folding) {
    case Folding::None:
        break;
    case Folding::DropAll:
        return 0;
    case Folding::Upper:
        result = upper(result);
        break;
    case Folding::Lower:
        result = lower(result);
        break;
    case Folding::Currency:
        // Italian amounts take a decimal comma; the keypad's "." is the quicker key to reach.
        if (result == u'.')
            result = u',';
        if (result == u',' && (fieldText.isEmpty() || fieldText.contains(u',')))
            return 0;
        break;
    case Folding::Time:
        result = upper(result == u':' ? u'.' : result);
        break;
    }

    switch (result) {
    case keyCopy:
    case keyBackspace:
    case keyEnter:
    case keyCut:
        return result;
    case keyPaste:
        // The pasted text is judged as it is: a "." pasted into an amount is not turned into a
        // comma, so the whole paste is refused rather than half-corrected.
        for (const QChar c : clipboardText) {
            if (!rule->allowed.contains(c))
                return 0;
        }
        return result;
    default:
        return rule->allowed.contains(QChar(result)) ? result : 0;
    }
}

QList<QStringView> cKeyValidator::tags()
{
    QList<QStringView> names;
    names.reserve(int(rules.size()));
    for (const Rule &rule : rules)
        names.append(rule.tag);
    return names;
}

std::optional<QStringView> cKeyValidator::allowedCharacters(QStringView tag)
{
    if (const Rule *rule = ruleFor(tag))
        return rule->allowed;
    return std::nullopt;
}

} // namespace brenzola
