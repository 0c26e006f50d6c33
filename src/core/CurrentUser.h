#pragma once

#include <QString>

namespace brenzola {

// The seven rights a user may hold; None marks a command anyone may run.
enum class Permission { None, Accesso, Lettura, Scrittura, Stampa, Impostazioni, Rubrica, Admin };

// The signed-in user for the whole run, written only by the login.
// The typed password is not kept: nothing after the login needs it, and a password has no
// business lying around in memory.
struct CurrentUserRecord {
    QString displayName;
    QString userName;
    bool bolAccesso = false;
    bool bolLettura = false;
    bool bolScrittura = false;
    bool bolStampa = false;
    bool bolImpostazioni = false;
    bool bolRubrica = false;
    bool bolAdmin = false;

    bool has(Permission permission) const
    {
        switch (permission) {
        case Permission::None: return true;
        case Permission::Accesso: return bolAccesso;
        case Permission::Lettura: return bolLettura;
        case Permission::Scrittura: return bolScrittura;
        case Permission::Stampa: return bolStampa;
        case Permission::Impostazioni: return bolImpostazioni;
        case Permission::Rubrica: return bolRubrica;
        case Permission::Admin: return bolAdmin;
        }
        return false;
    }
};

CurrentUserRecord &CurrentUser();

// A right as the users window names it (its texts of FINESTRA GESTIONE UTENTI); the
// administrator's right, which has no box there, has a text of its own.
QString permissionCaption(Permission permission);

// The tool tip of a tool the signed-in user may not use: the tool's own tip and the right it
// needs, so that a greyed tool says why it is grey.
QString deniedToolTip(const QString &toolTip, Permission missing);

} // namespace brenzola
