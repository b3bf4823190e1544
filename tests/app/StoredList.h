// Settings stores in tests: one list read back from a settings or profile
// file as a new store would see it, and the store's steps where a test
// does not look at their message.
#pragma once

#include "app/settings_helper.h"

#include <QString>
#include <QStringList>

inline bool OpenStore(TStorage& s, const QString& file)
{
    QString refused;
    return s.AssignFile(file, refused);
}

// The message of a flush, "" when it succeeded.
inline QString FlushMessage(TStorage& s, bool evenUnchanged = false)
{
    QString error;
    s.Flush(error, evenUnchanged);
    return error;
}

inline bool InitStores(const QString& internalName)
{
    QString refused;
    return InitStorageFiles(internalName, refused);
}

inline QStringList StoredList(const QString& file, const char* key)
{
    TStorage s;
    OpenStore(s, file);
    QStringList l;
    s.ReadStringList(QString::fromLatin1(key), l);
    return l;
}
