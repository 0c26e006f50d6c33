#pragma once

#include <QString>

namespace brenzola::mail {

// Whether the text is an address of the form local@domain that a mail server takes as it is:
// a local part of letters, digits, dots (not first, last or doubled) and the signs
// ! # $ % & ' * + - / = ? ^ _ ` { | } ~; one "@"; a domain of at least two labels of letters,
// digits and hyphens (none first or last in a label). Plain ASCII, no blanks, at most 254
// characters. Quoted local parts and address literals ("[192.0.2.1]") are refused: nobody
// types them into an address book, and a typing mistake looks just like them.
bool isValidAddress(const QString &address);

// The message that refuses an address: it names the address and the form it must have.
QString invalidAddressText(const QString &address);

} // namespace brenzola::mail
