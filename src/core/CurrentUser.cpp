#include "core/CurrentUser.h"

namespace brenzola {

CurrentUserRecord &CurrentUser()
{
    static CurrentUserRecord user;
    return user;
}

} // namespace brenzola
