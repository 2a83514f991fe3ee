#pragma once

#include "udmData.h"

#include <QIcon>
#include <QString>

// The texts every incident view shows for ids (list rows, history rows,
// mails). Both give empty text when nothing matches.

// The Description of the first entry of a lookup list whose Id equals id.
QString LookupText(const QList<TInfoCel>& list, int id);
// The Name of the first account of dmData->UsersList whose Id equals id.
QString UserNameById(int id);

// The status pictures (20 by 20 pixels): StatusImage(i) stands for the
// status whose id is i + 1; an index outside the list gives a null icon.
constexpr int StatusImageCount = 14;
QIcon StatusImage(int index);
