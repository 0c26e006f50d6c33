#pragma once

// The printed price list (the templates of kind "listino"): the whole list with its title,
// heading, date, logo and currencies, then its levels in the order of the tree, each with its
// own items under the list's column names, only the columns the list shows. Conditions on
// tblVociListini or tblLivelli keep only the items they select, under their levels' headings.
namespace brenzola::listreport {

// Lets the report engine print price-list templates; the program calls it once at start-up,
// before anything prints.
void install();

} // namespace brenzola::listreport
