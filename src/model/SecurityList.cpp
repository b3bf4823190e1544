// The transaction model: the security registry (see ParsedTransaction.h).
#include "model/ParsedTransaction.h"

#include "model/MatchHelper.h"
#include "model/TextHelper.h"

#include <algorithm>
#include <cmath>

// ======================================================================
// Security registry

namespace {
// Securities() creates it on first use and FreeSecurities() deletes it; SecuritiesCreated() tells
// whether it exists without creating it.
TSecurityList* gSecurities = nullptr;
}

TSecurityList::~TSecurityList() = default;

// Keys are compared case-folded, so "Stock:ABC" and "STOCK:abc" find the same entry.
QString TSecurityList::FoldKey(const QString& key)
{
    return key.toCaseFolded();
}

int TSecurityList::IndexOf(const QString& key) const
{
    return FIndex.value(FoldKey(key), -1);
}

TSecurity* TSecurityList::Find(const QString& key) const
{
    int i = IndexOf(key);
    return i < 0 ? nullptr : FItems[static_cast<size_t>(i)].get();
}

int TSecurityList::AddObject(const QString& key, TSecurity* security)
{
    int index = Count();
    FKeys.append(key);
    FItems.emplace_back(security);
    QString folded = FoldKey(key);
    // Every item is appended and kept, but the index keeps the first position for a folded key, so
    // a later item with an equal key gets an index that Find never returns.
    if (!FIndex.contains(folded))
        FIndex.insert(folded, index);
    return index;
}

void TSecurityList::Clear()
{
    FKeys.clear();
    FItems.clear();
    FIndex.clear();
}

// After FreeSecurities the next call builds a new, empty registry.
TSecurityList& Securities()
{
    if (!gSecurities)
        gSecurities = new TSecurityList;
    return *gSecurities;
}

bool SecuritiesCreated()
{
    return gSecurities != nullptr;
}

void FreeSecurities()
{
    delete gSecurities;
    gSecurities = nullptr;
}

// The key joins the uppercased type ("INTERNAL" when empty) and the identifier: type "" with
// identifier "123" gives "INTERNAL:123". A new entry's ID is its zero-based position, and name and
// ticker are replaced on every call.
void RegisterSecurity(const QString& identifier, const QString& type, const QString& name,
                      const QString& ticker)
{
    QString typeText = type.isEmpty() ? QStringLiteral("INTERNAL") : type;
    QString key = rtl::UpperCase(typeText) + QLatin1Char(':') + identifier;
    TSecurityList& registry = Securities();
    TSecurity* security = registry.Find(key);
    if (!security) {
        security = new TSecurity;
        security->TypeID = typeText;
        security->ID = QString::number(registry.Count());
        registry.AddObject(key, security);
    }
    security->Name = name;
    security->Ticker = ticker;
}

// The key is the trimmed, uppercased name, which FoldKey then case-folds for lookup.
void RegisterNamedSecurity(const QString& name, const QString& ticker, const QString& typeID)
{
    QString key = rtl::Trim(rtl::UpperCase(name));
    TSecurityList& registry = Securities();
    TSecurity* security = registry.Find(key);
    if (!security) {
        security = new TSecurity;
        // Unlike RegisterSecurity, this ID is one-based; an empty ticker keeps the stored one, and
        // TypeID always ends as typeID.
        security->ID = QString::number(registry.Count() + 1);
        security->TypeID = QStringLiteral("INTERNAL");
        registry.AddObject(key, security);
    }
    security->Name = name;
    if (!ticker.isEmpty())
        security->Ticker = ticker;
    security->TypeID = typeID;
}
