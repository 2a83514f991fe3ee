#pragma once

#include "udmData.h"

#include <QString>

// The texts every incident view shows for ids (list rows, history rows,
// mails). Both give empty text when nothing matches.

// The Description of the first entry of a lookup list whose Id equals id.
QString LookupText(const QList<TInfoCel>& list, int id);
// The Name of the first account of dmData->UsersList whose Id equals id.
QString UserNameById(int id);
