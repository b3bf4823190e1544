// Writing a tagged value back into a transaction.
#include "app/ParsedTransactionView.h"

namespace {

// Only these numeric types count; a string holding digits is not a number here and goes down the
// text path at the end of SetColumnValue.
bool IsNumber(const QVariant& v)
{
    switch (v.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        return true;
    default:
        return false;
    }
}

// The setter of a number column; nullptr for the other roles.
void (*NumberSetter(TColumnRole role))(TParsedTransaction&, double)
{
    // Each lambda captures nothing, so it converts to the plain function pointer returned.
    switch (role) {
    case crAmount: return [](TParsedTransaction& t, double v) { t.SetAmount(v); };
    case crMoneyOut: return [](TParsedTransaction& t, double v) { t.SetAmountOut(v); };
    case crMoneyIn: return [](TParsedTransaction& t, double v) { t.SetAmountIn(v); };
    case crPrice: return [](TParsedTransaction& t, double v) { t.SetPrice(v); };
    case crRate: return [](TParsedTransaction& t, double v) { t.SetRate(v); };
    case crQuantity: return [](TParsedTransaction& t, double v) { t.SetQuantity(v); };
    case crCommission: return [](TParsedTransaction& t, double v) { t.SetCommission(v); };
    case crFees: return [](TParsedTransaction& t, double v) { t.SetFees(v); };
    default: return nullptr;
    }
}

}  // namespace

void TParsedTransactionView::SetColumnValue(TParsedTransaction* T, int N, const QVariant& Value)
{
    if (!T)
        return;
    const TColumnRole role = ColumnRole(N);
    // Trimmed once; every text role and the final fallback use this text.
    const QString s = Value.toString().trimmed();
    switch (role) {
    case crSelected:
        // Taken from the variant's bool, not from the text.
        T->SetSelected(Value.toBool());
        return;
    case crInvTax:
        // Values for this role are dropped.
        return;
    case crMemo:
        // Each text role sets the raw field and its mapped counterpart to the same trimmed text,
        // so the two agree after the edit.
        T->SetMemo(s);
        T->SetRawMemo(s);
        return;
    case crPayee:
        T->SetPayee(s);
        T->SetMappedPayee(s);
        return;
    case crSplitName:
        T->SetSplitPayee(s);
        T->SetMappedSplitPayee(s);
        return;
    case crCategory:
        T->SetRawJustCategory(s);
        T->SetMappedCategory(s);
        return;
    default:
        break;
    }
    // A number variant takes the direct setter only for a number role; for any other role it falls
    // through to the text path.
    if (IsNumber(Value)) {
        if (auto set = NumberSetter(role)) {
            set(*T, Value.toDouble());
            return;
        }
    }
    // Dates, numbers given as text and the other text columns read as an
    // edited cell does.
    SetColumnValueFromString(T, N, s);
}
