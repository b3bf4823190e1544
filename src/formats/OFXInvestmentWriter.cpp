// The OFX writer's investment records: buys and sells of a security, cash
// transactions of an investment account, and the security list.
#include "formats/OFXParser.h"
#include "formats/OFXWriterInternal.h"

#include "model/TextHelper.h"
#include "model/rtl.h"

#include <cmath>

using namespace ofxwriter;

namespace ofxwriter {

// The ID is chosen in this order: the security ID with its type (OTHER if none), then the ticker
// with type TICKER, then "N" plus a hash of the upper-cased name with type NAME.
TSecurity TradeSecurity(const TParsedTransaction* T)
{
    auto clean = [](const QString& s) { return rtl::Trim(CleanOFXText(s)); };
    TSecurity sec;
    // The name as it stands: the security list escapes it.
    sec.Name = rtl::Trim(ControlCharsToSpaces(T->MappedSecurityName()));
    if (sec.Name.isEmpty()) sec.Name = rtl::Trim(ControlCharsToSpaces(T->SecurityName()));
    sec.Ticker = clean(T->Ticker());
    const QString id = clean(T->SecurityID());
    if (!id.isEmpty()) {
        sec.ID = id;
        sec.TypeID = clean(T->SecurityType());
        if (sec.TypeID.isEmpty()) sec.TypeID = QStringLiteral("OTHER");
    } else if (!sec.Ticker.isEmpty()) {
        sec.ID = sec.Ticker;
        sec.TypeID = QStringLiteral("TICKER");
    } else {
        // OFX ids hold at most 32 characters: a hash of the name fits.
        sec.ID = QStringLiteral("N") + QString(TextHash(rtl::AnsiUpperCase(sec.Name))).remove(u'-');
        sec.TypeID = QStringLiteral("NAME");
    }
    sec.ID.truncate(32);
    sec.TypeID.truncate(10);
    // The fallback uses the given ID, not a hashed one, so a name-hash ID is never shown as the
    // name.
    if (sec.Name.isEmpty())
        sec.Name = !sec.Ticker.isEmpty() ? sec.Ticker : !id.isEmpty() ? id : QStringLiteral("Unnamed security");
    return sec;
}

}  // namespace ofxwriter

// Matches by prefix after trimming and upper-casing: "buy shares" gives "BUY", "SELLSHORT" gives
// "SELL", and anything else comes back upper-cased.
QString TOFXParser::GetInvestmentAction(const QString& RawAction)
{
    const QString action = rtl::AnsiUpperCase(rtl::Trim(RawAction));
    if (action.startsWith(QLatin1String("BUY"))) return QStringLiteral("BUY");
    if (action.startsWith(QLatin1String("SELL"))) return QStringLiteral("SELL");
    return action;
}

void TOFXParser::AddInvestmentTransaction(QStringList& OFXLines, const TParsedTransaction* T,
                                          TOFXWriteContext& context)
{
    QString action = GetInvestmentAction(T->InvestmentAction());
    // Any other action falls back to the sign of the quantity. A quantity of zero writes nothing
    // at all.
    if (action != u"BUY" && action != u"SELL") {
        if (T->Quantity() == 0) return;
        action = T->Quantity() > 0 ? QStringLiteral("BUY") : QStringLiteral("SELL");
    }
    const bool buy = action == u"BUY";
    OFXLines << (buy ? QStringLiteral("<BUYMF>") : QStringLiteral("<SELLMF>"))
             << (buy ? QStringLiteral("<INVBUY>") : QStringLiteral("<INVSELL>")) << QStringLiteral("<INVTRAN>");
    // The stored reference is used unless it is empty or unique references are asked for.
    // Otherwise an "R" + timestamp + counter ID is built, and UniqueFITID then checks it against
    // the context.
    const QString fitid = !T->Reference().isEmpty() && !Settings().GenerateUniqueReference
                              ? T->Reference()
                              : QStringLiteral("R") + rtl::FormatDateTime(QStringLiteral("yyyymmddhhnnss"), T->Date()) +
                                    QString::number(NextReferenceNumber());
    AddOFXTag(OFXLines, QStringLiteral("<FITID>"), UniqueFITID(fitid, context));
    const QString date = OFXDateToStr(context.App, T->Date());
    AddOFXTag(OFXLines, QStringLiteral("<DTTRADE>"), date);
    AddOFXTag(OFXLines, QStringLiteral("<DTSETTLE>"), date);
    const TSecurity security = TradeSecurity(T);
    OFXLines << QStringLiteral("</INVTRAN>") << QStringLiteral("<SECID>");
    AddOFXTag(OFXLines, QStringLiteral("<UNIQUEID>"), security.ID);
    AddOFXTag(OFXLines, QStringLiteral("<UNIQUEIDTYPE>"), security.TypeID);
    OFXLines << QStringLiteral("</SECID>");
    // The stored signs are ignored: a buy gets a negative total and positive units, and a sell a
    // positive total and negative units.
    const double amount = buy ? -std::fabs(T->Amount()) : std::fabs(T->Amount());
    const double units = buy ? std::fabs(T->Quantity()) : -std::fabs(T->Quantity());
    AddOFXTag(OFXLines, QStringLiteral("<UNITS>"), FormatNumber(context.SharesFormat, units, context));
    AddOFXTag(OFXLines, QStringLiteral("<UNITPRICE>"), FormatNumber(context.SharesFormat, std::fabs(T->Price()), context));
    AddOFXTag(OFXLines, QStringLiteral("<COMMISSION>"),
              FormatNumber(context.AmountFormat, std::fabs(T->Commission()), context));
    AddOFXTag(OFXLines, QStringLiteral("<TOTAL>"), FormatNumber(context.AmountFormat, amount, context));
    AddOFXTag(OFXLines, QStringLiteral("<SUBACCTSEC>"), QStringLiteral("CASH"));
    AddOFXTag(OFXLines, QStringLiteral("<SUBACCTFUND>"), QStringLiteral("CASH"));
    if (buy)
        OFXLines << QStringLiteral("</INVBUY>") << QStringLiteral("<BUYTYPE>BUY</BUYTYPE>") << QStringLiteral("</BUYMF>");
    else
        OFXLines << QStringLiteral("</INVSELL>") << QStringLiteral("<SELLTYPE>SELL</SELLTYPE>")
                 << QStringLiteral("</SELLMF>");
}

void TOFXParser::AddInvestmentBankTransaction(QStringList& OFXLines, const TParsedTransaction* T,
                                              TOFXWriteContext& context)
{
    // Cash lines with a zero amount are left out. Others reuse AddTransaction's record inside the
    // investment wrapper.
    if (T->Amount() == 0) return;
    OFXLines << QStringLiteral("<INVBANKTRAN>");
    AddTransaction(OFXLines, T, context);
    OFXLines << QStringLiteral("<SUBACCTFUND>CASH</SUBACCTFUND>") << QStringLiteral("</INVBANKTRAN>");
}

// IDs and tickers are cleaned again here. The name is cut to 255 characters before trimming and
// escaping, and every security is written with MFTYPE OTHER.
void TOFXParser::OFXSecurities(QStringList& OFXLines, const std::vector<TSecurity>& LSecurities)
{
    auto clean = [](const QString& s) { return rtl::Trim(CleanOFXText(s)); };
    OFXLines << QStringLiteral("<SECLISTMSGSRSV1>") << QStringLiteral("<SECLIST>");
    for (const TSecurity& sec : LSecurities) {
        OFXLines << QStringLiteral("<MFINFO>") << QStringLiteral("<SECINFO>") << QStringLiteral("<SECID>")
                 << QStringLiteral("<UNIQUEID>") + clean(sec.ID) << QStringLiteral("<UNIQUEIDTYPE>") + clean(sec.TypeID)
                 << QStringLiteral("</SECID>")
                 << QStringLiteral("<SECNAME>") + EscapeOFXText(rtl::Trim(ControlCharsToSpaces(sec.Name.left(255))));
        if (!clean(sec.Ticker).isEmpty()) OFXLines << QStringLiteral("<TICKER>") + clean(sec.Ticker);
        OFXLines << QStringLiteral("</SECINFO>") << QStringLiteral("<MFTYPE>OTHER") << QStringLiteral("</MFINFO>");
    }
    OFXLines << QStringLiteral("</SECLIST>") << QStringLiteral("</SECLISTMSGSRSV1>");
}

// Only "&", "<" and ">" are escaped, and an existing entity is escaped again, so "&amp;" becomes
// "&amp;amp;".
QString EscapeOFXText(const QString& s)
{
    QString out;
    out.reserve(s.size());
    for (const QChar c : s) {
        if (c == u'&')
            out += QLatin1String("&amp;");
        else if (c == u'<')
            out += QLatin1String("&lt;");
        else if (c == u'>')
            out += QLatin1String("&gt;");
        else
            out += c;
    }
    return out;
}
