#pragma once

#include "core/LanguageStrings.h"

#include <array>
#include <string_view>

namespace brenzola {

// The eleven item columns a price list names and switches on or off, in the order of the
// list dialog's check boxes: the list's caption column, its visibility column, the interface
// text a new list starts with (also the check box's caption), and the item columns it governs.
struct ItemColumn {
    const char *captionColumn;   // tblListini, UTF-8
    const char *flagColumn;      // tblListini, UTF-8
    UiString defaultCaption;
    std::string_view value;      // tblVociListini
    std::string_view secondValue = {};
};

inline constexpr std::array<ItemColumn, 11> itemColumns = {{
    {"strCodice", "bolCodice", UiString("FINESTRA VOCI LISTINO", "Codice"), "strCodice"},
    {"strDescrizione", "bolDescrizione", UiString("FINESTRA VOCI LISTINO", "Descrizione"), "strDescrizione"},
    {"strUnitàDiMisura", "bolUnitàDiMisura", UiString("FINESTRA VOCI LISTINO", "Unità di Misura"), "strUnitàDiMisura"},
    {"strCosto", "bolCosto", UiString("FINESTRA VOCI LISTINO", "Costo"), "curCosto"},
    {"strAliquotaIVA", "bolAliquotaIVA", UiString("FINESTRA VOCI LISTINO", "Aliquota IVA"), "curAliquotaIVA"},
    {"strRicarico", "bolRicarico", UiString("FINESTRA VOCI LISTINO", "Ricarico"), "curRicaricoPercentuale",
     "curRicaricoImporto"},
    {"strSconto", "bolSconto", UiString("FINESTRA VOCI LISTINO", "Sconto"), "curScontoPercentuale", "curScontoImporto"},
    {"strValutaBase", "bolValutaBase", UiString("FINESTRA VOCI LISTINO", "Prezzo Valuta Base"), "curPrezzoValutaBase"},
    {"strValuta2", "bolValuta2", UiString("FINESTRA VOCI LISTINO", "Prezzo Valuta 2"), "curPrezzoValuta2"},
    {"strAnnotazioni", "bolAnnotazioni", UiString("FINESTRA VOCI LISTINO", "Annotazioni"), "strAnnotazioni"},
    {"strImmagine", "bolImmagine", UiString("FINESTRA VOCI LISTINO", "Immagine"), "oleImmagine", "strImmagine"},
}};

// Positions in itemColumns, for the windows that need one column by name.
namespace itemcol {
inline constexpr int Codice = 0;
inline constexpr int Descrizione = 1;
inline constexpr int UnitaDiMisura = 2;
inline constexpr int Costo = 3;
inline constexpr int AliquotaIVA = 4;
inline constexpr int Ricarico = 5;
inline constexpr int Sconto = 6;
inline constexpr int ValutaBase = 7;
inline constexpr int Valuta2 = 8;
inline constexpr int Annotazioni = 9;
inline constexpr int Immagine = 10;
} // namespace itemcol

} // namespace brenzola
