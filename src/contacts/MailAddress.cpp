/*
 * Checks an address by splitting it at its single "@" and testing the local part and the domain
 * against their own character sets and length limits, with the whole text checked against the
 * overall limit first. invalidAddressText builds the refusal message from the language strings.
 */
#include "contacts/MailAddress.h"

#include "core/LanguageStrings.h"

#include <QStringList>

namespace brenzola::mail {

namespace {

// RFC 5321's limits: 64 characters before the "@", 63 in a label, 254 in all.
constexpr qsizetype LongestLocalPart = 64;
constexpr qsizetype LongestLabel = 63;
constexpr qsizetype LongestAddress = 254;

bool isAsciiAlphanumeric(QChar c)
{
    // Plain ranges rather than a Unicode test, so an accented letter such as "è" fails the check.
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9');
}

bool isValidLocalPart(const QString &local)
{
    if (local.isEmpty() || local.size() > LongestLocalPart || local.startsWith(u'.') || local.endsWith(u'.')
        || local.contains(QLatin1String("..")))
        return false;
    static const QString signs = QStringLiteral("!#$%&'*+-/=?^_`{|}~.");
    for (const QChar c : local) {
        if (!isAsciiAlphanumeric(c) && !signs.contains(c))
            return false;
    }
    return true;
}

bool isValidDomain(const QString &domain)
{
    // "shop.example" gives two labels; "localhost" gives one and fails; "a..b" or a trailing dot
    // gives an empty label, which the loop refuses.
    const QStringList labels = domain.split(u'.');
    if (labels.size() < 2)
        return false;
    for (const QString &label : labels) {
        if (label.isEmpty() || label.size() > LongestLabel || label.startsWith(u'-') || label.endsWith(u'-'))
            return false;
        for (const QChar c : label) {
            if (!isAsciiAlphanumeric(c) && c != u'-')
                return false;
        }
    }
    return true;
}

} // namespace

bool isValidAddress(const QString &address)
{
    if (address.size() > LongestAddress)
        return false;
    const qsizetype at = address.indexOf(u'@');
    if (at < 0 || address.indexOf(u'@', at + 1) >= 0)
        return false;
    return isValidLocalPart(address.left(at)) && isValidDomain(address.mid(at + 1));
}

QString invalidAddressText(const QString &address)
{
    return uiText({"CATALOGO E POSTA", "Indirizzo Non Valido"}).arg(address);
}

} // namespace brenzola::mail
