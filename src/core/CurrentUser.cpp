/*
 * Keeps the signed-in user for the whole process and builds the localized texts that name
 * permissions and explain greyed tools.
 */
#include "core/CurrentUser.h"

#include "core/LanguageStrings.h"

namespace brenzola {

CurrentUserRecord &CurrentUser()
{
    // Created on the first call; every later call returns the same object.
    static CurrentUserRecord user;
    return user;
}

QString permissionCaption(Permission permission)
{
    switch (permission) {
    case Permission::None: return {};
    case Permission::Accesso: return uiText({"FINESTRA GESTIONE UTENTI", "Accesso"});
    case Permission::Lettura: return uiText({"FINESTRA GESTIONE UTENTI", "Lettura"});
    case Permission::Scrittura: return uiText({"FINESTRA GESTIONE UTENTI", "Scrittura"});
    case Permission::Stampa: return uiText({"FINESTRA GESTIONE UTENTI", "Stampa"});
    case Permission::Impostazioni: return uiText({"FINESTRA GESTIONE UTENTI", "Impostazioni"});
    case Permission::Rubrica: return uiText({"FINESTRA GESTIONE UTENTI", "Rubrica"});
    case Permission::Admin: return uiText({"PERMESSI", "Amministratore"});
    }
    // Reached only for a value outside the enum's listed members.
    return {};
}

QString deniedToolTip(const QString &toolTip, Permission missing)
{
    // The tool tip fills the first placeholder and the caption the second; Permission::None gives
    // an empty caption.
    return uiText({"PERMESSI", "Non Consentito"}).arg(toolTip, permissionCaption(missing));
}

} // namespace brenzola
