#include "uIncidentFormat.h"

QString LookupText(const QList<TInfoCel>& list, int id) {
    for (const TInfoCel& entry : list)
        if (entry.Id == id)
            return entry.Description;
    return QString();
}

QString UserNameById(int id) {
    if (!dmData)
        return QString();
    for (const TUser& user : dmData->UsersList)
        if (user.Id == id)
            return user.Name;
    return QString();
}
