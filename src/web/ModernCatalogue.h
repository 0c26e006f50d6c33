#pragma once

#include "web/CatalogueWriter.h"

// The "Moderno" catalogue: one HTML5 page in UTF-8 with the list's levels as nested sections,
// a search box that filters the items as the user types, pictures made small beside a link to
// the whole picture, and a site map when the company has a web site. Every text from the
// database is escaped. Nothing is fetched from elsewhere: the style and the script are in the
// page, so that it works from a folder as well as from a server.
namespace brenzola::catalogue {

Result<Written> writeModern(QSqlDatabase db, const Options &options);

// The longest side of a picture made small for the page, in pixels.
inline constexpr int thumbnailSide = 400;

} // namespace brenzola::catalogue
