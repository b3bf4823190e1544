// The QIF vocabulary shared by the reader and the writer: the target
// programs, the account types, the process-wide settings and the small
// text rules of QIF values.
#include "formats/QIFParser.h"

#include "formats/QIFParserInternal.h"

#include "model/TextHelper.h"
#include "model/rtl.h"

#include <array>

namespace {

// Which account headers a target gets.
enum TAccountHeaders : uint8_t {
    ahNone,      // only "!Type:" headers
    ahAlways,    // "!ACCOUNT" blocks for every account
    ahMultiple,  // "!ACCOUNT" blocks when the file holds more than one account
};

// Everything that depends on the target program, by TQIFTarget.
struct TQIFTargetInfo {
    const char16_t* Name;
    // The date format the target always gets; empty: the chosen one.
    const char16_t* DateFormat;
    // The chosen date format does not replace the process-wide one.
    bool KeepsDateFormat;
    // Quicken proper: expects a "U" amount line.
    bool Quicken;
    TAccountHeaders AccountHeaders;
    // Writes a cleared-status line.
    bool Cleared;
};

// One row per TQIFTarget, in its order.
constexpr TQIFTargetInfo kTargets[] = {
    {u"Quicken Windows (current)", u"MM/DD'YYYY", true, true, ahMultiple, true},
    {u"Quicken 2005-2017 Win", u"MM/DD'YYYY", true, true, ahAlways, true},
    {u"Banktivity", u"", false, false, ahAlways, true},
    {u"MS Money or other", u"", false, false, ahNone, true},
    {u"NetSuite", u"", false, false, ahNone, false},
    {u"MYOB", u"DD/MM/YY", true, false, ahNone, false},
    {u"Reckon", u"DD/MM/YYYY", false, false, ahNone, true},
    {u"YNAB", u"", false, false, ahNone, true},
    {u"Quicken 2007 for Mac", u"MM/DD/YYYY", true, true, ahAlways, true},
    {u"Quicken UK", u"DD/MM/YYYY", false, true, ahNone, true},
    {u"AccountEdge", u"DD/MM/YYYY", false, false, ahNone, false},
    {u"old MS Money non US", u"DD/MM/YYYY", false, false, ahNone, false},
    {u"Quicken 4", u"MM/DD'YY", false, false, ahNone, true},
    {u"Quicken French 2015-16", u"MM/DD'YYYY", true, false, ahNone, true},
    {u"Quicken French before 2015-16", u"MM/DD'YYYY", true, false, ahAlways, true},
    {u"Crescendo", u"", false, false, ahNone, true},
};
static_assert(std::size(kTargets) == qtTargetCount, "one row per QIF target");

const TQIFTargetInfo* Target(uint8_t target)
{
    return target < std::size(kTargets) ? &kTargets[target] : nullptr;
}

// The QIF type names by account type code (Bank for every code without
// a name of its own: a file header must name a type).
QString QIFTypeOfCode(uint8_t code)
{
    switch (code) {
    case 2: return QStringLiteral("CCard");
    case 3: return QStringLiteral("Cash");
    case 4: return QStringLiteral("Invst");
    case 5: return QStringLiteral("Oth A");
    case 6: return QStringLiteral("Oth L");
    case 9: return QStringLiteral("Invoice");
    case 10: return QStringLiteral("Bill");
    default: return QStringLiteral("Bank");
    }
}

}  // namespace

// ------------------------------------------------------------- settings

void TQIFParser::ProcessQuickenDates(bool value)
{
    FQuickenDates = value;
}

bool TQIFParser::QuickenDates()
{
    return FQuickenDates;
}

void TQIFParser::SetDateFormat(const QString& value)
{
    FDateFormat = value;
}

void TQIFParser::SetNameLimit(int value)
{
    FNameLimit = value;
}

void TQIFParser::SetMemoLimit(int value)
{
    FMemoLimit = value;
}

void TQIFParser::SetCategoryLimit(int value)
{
    FCategoryLimit = value;
}

void TQIFParser::SetPassTransactionID(bool value)
{
    FPassTransactionID = value;
}

const QString& TQIFParser::DateFormat()
{
    return FDateFormat;
}

void TQIFParser::ResetForTests()
{
    FQuickenDates = false;
    FDateFormat = QStringLiteral("MM/DD'YYYY");
    FNameLimit = 64;
    FMemoLimit = 64;
    FCategoryLimit = 40;
    FPassTransactionID = false;
}

// ------------------------------------------------------ lists and types

void TQIFParser::FillAccountTypes(QStringList& items)
{
    items = {QStringLiteral("Bank"), QStringLiteral("CCard"), QStringLiteral("Cash"),
             QStringLiteral("Invst"), QStringLiteral("Invoice")};
}

const QStringList& TQIFParser::QIFTargetNames()
{
    static const QStringList names = [] {
        QStringList l;
        for (const TQIFTargetInfo& t : kTargets) l.append(QString::fromUtf16(t.Name));
        return l;
    }();
    return names;
}

void TQIFParser::FillQIFTargets(QStringList& list)
{
    list = QIFTargetNames();
}

QString TQIFParser::QIFAccountType(const QString& RawAccountType)
{
    return QIFTypeOfCode(TParsedAccount::GetAccountType(RawAccountType));
}

bool TQIFParser::TargetIsQuicken(uint8_t target)
{
    const TQIFTargetInfo* t = Target(target);
    return t && t->Quicken;
}

QString TQIFParser::OutputDateFormatForTarget(uint8_t QIFTarget)
{
    const TQIFTargetInfo* t = Target(QIFTarget);
    return t ? QString::fromUtf16(t->DateFormat) : QString();
}

// Which headers and lines a target gets (used by the writer).
bool QIFTargetKeepsDateFormat(uint8_t target)
{
    const TQIFTargetInfo* t = Target(target);
    return t && t->KeepsDateFormat;
}

bool QIFTargetWritesCleared(uint8_t target)
{
    const TQIFTargetInfo* t = Target(target);
    return !t || t->Cleared;
}

bool QIFTargetWritesAccountHeader(uint8_t target, int AccountCount)
{
    const TQIFTargetInfo* t = Target(target);
    if (!t) return false;
    return t->AccountHeaders == ahAlways || (t->AccountHeaders == ahMultiple && AccountCount > 1);
}

// ------------------------------------------------------------ values

QString TQIFParser::GetInvestmentAction(const QString& RawAction)
{
    const QString a = rtl::UpperCase(rtl::Trim(RawAction));
    if (a.startsWith(u"BUY") && a != u"BUYX") return QStringLiteral("BUY");
    if (a.startsWith(u"SELL") && a != u"SELLX") return QStringLiteral("SELL");
    return a;
}

QString TQIFParser::Cleanup(const QString& s)
{
    QString r = s;
    for (QChar& c : r) {
        if (c == u'*') c = u'-';
        else if (c == u'!' || c == QChar(0x2026)) c = u'.';
    }
    return r;
}

QString TQIFParser::PrepareCategory(const QString& aCategory, const QString& aTag, int aLimit)
{
    QString tag = rtl::Trim(aTag);
    if (!tag.isEmpty()) {
        if (!tag.startsWith(u'/')) tag.prepend(u'/');
        tag.replace(QStringLiteral(", "), QStringLiteral(" /"));
        tag.replace(QStringLiteral(","), QStringLiteral(" /"));
        tag.prepend(u' ');
    }
    return LeftPart(Cleanup(rtl::Trim(aCategory) + tag), aLimit);
}
