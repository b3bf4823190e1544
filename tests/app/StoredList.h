// Reads one list back from a settings or profile file, as a new store
// would see it.
#pragma once

#include "app/settings_helper.h"

#include <QString>
#include <QStringList>

inline QStringList StoredList(const QString& file, const char* key)
{
    TStorage s;
    s.AssignFile(file);
    QStringList l;
    s.ReadStringList(QString::fromLatin1(key), l);
    return l;
}
