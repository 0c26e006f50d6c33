#pragma once

namespace brenzola::help {

// Each window's page in Help/: Help/<number>.html, 1 being the index page (Help/index.html).
// A window carries its number in the property "helpNumber", so that the help menu can find
// the page of whichever window is active.
inline constexpr char property[] = "helpNumber";

inline constexpr int index = 1;
inline constexpr int mainWindow = 2;
inline constexpr int login = 3;
inline constexpr int treePane = 4;
inline constexpr int listProperties = 5;
inline constexpr int levelProperties = 6;
inline constexpr int itemProperties = 7;
inline constexpr int openLists = 8;
inline constexpr int calendar = 9;
inline constexpr int currencyPicker = 10;
inline constexpr int generalSettings = 11;
inline constexpr int aboutBox = 12;
inline constexpr int users = 13;
inline constexpr int addressBook = 14;
inline constexpr int internetAgenda = 15;
inline constexpr int mailEditor = 16;
inline constexpr int companyData = 17;
inline constexpr int currencies = 18;
inline constexpr int search = 19;
inline constexpr int explorer = 20;
inline constexpr int htmlGenerator = 21;
inline constexpr int webPublishing = 22;
inline constexpr int webBrowser = 23;
inline constexpr int sitePicker = 24;
inline constexpr int recipientPicker = 25;
inline constexpr int firstStart = 26;
inline constexpr int supplierImport = 27;
inline constexpr int listExport = 28;
inline constexpr int costChange = 29;
inline constexpr int priceChanges = 30;
inline constexpr int printPreview = 31;

} // namespace brenzola::help
