#pragma once

#include <QString>

namespace brenzola::cli {

// "brenzola --report NAME --where FORMULA --pdf FILE": writes the report NAME of REPORTS/
// for the rows the formula selects as a PDF file, reading the database the preferences name
// and the texts of the language file they name. Needs a QGuiApplication (the pages are laid
// out with fonts); without a display it runs on Qt's "offscreen" platform. Messages go to
// standard error; with `progress` also a line every hundred pages. Returns the process exit
// code: 0 when the file is written, 1 otherwise.
int reportToPdf(const QString &reportName, const QString &formula, const QString &pdfPath, bool progress = false);

} // namespace brenzola::cli
