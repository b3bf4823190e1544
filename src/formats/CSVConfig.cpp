// TCSVConfig: defaults, the ".csvmap" profile files, split accessors and
// the list of mapped columns.
#include "formats/CSVParser.h"

#include "model/DateHelper.h"
#include "model/ParsedTransactionColumnNames.h"
#include "model/rtl.h"

#include <QHash>

#include <algorithm>

namespace {

QString& AutoProfileLabel()
{
    static QString label = QStringLiteral("[auto]");
    return label;
}

const QString kBom = QString(QChar(0xFEFF));

// The fields stored as plain texts, in the order of the profile file up to
// "COLUMNTYPE" and after "MULTIACCOUNT"; the numeric and separator keys
// stand between them and are handled in WriteCSVConfigKeys.
struct TextKey {
    const char16_t* Key;
    QString TCSVConfig::*Field;
};

const TextKey kKeysBeforeSplits[] = {
    {u"DATE", &TCSVConfig::DateField},
    {u"MEMO", &TCSVConfig::MemoField},
    {u"MEMO2", &TCSVConfig::Memo2Field},
    {u"NAME", &TCSVConfig::NameField},
    {u"SPLITNAME", &TCSVConfig::SplitNameField},
    {u"NAME2", &TCSVConfig::Name2Field},
    {u"CHECK", &TCSVConfig::CheckField},
    {u"AMOUNT", &TCSVConfig::AmountField},
    {u"IN", &TCSVConfig::AmountInField},
    {u"OUT", &TCSVConfig::AmountOutField},
    {u"REFERENCE", &TCSVConfig::ReferenceField},
    {u"REFERENCE2", &TCSVConfig::Reference2Field},
    {u"ACCOUNT", &TCSVConfig::AccountField},
    {u"ACCOUNTID", &TCSVConfig::AccountIDField},
    {u"ACCOUNTTYPE", &TCSVConfig::AccountTypeField},
    {u"ADDRESS", &TCSVConfig::AddressField},
    {u"CATEGORY", &TCSVConfig::CategoryField},
    {u"TAGS", &TCSVConfig::TagField},
    {u"CLASS", &TCSVConfig::ClassField},
    {u"IIFTYPE", &TCSVConfig::IIFTypeField},
    {u"CLEAR", &TCSVConfig::ClearedField},
    {u"REIMBURSE", &TCSVConfig::ReimbursedField},
    {u"INVESTMENTACTION", &TCSVConfig::InvestmentActionField},
    {u"SECURITYNAME", &TCSVConfig::SecurityNameField},
    {u"SECURITYID", &TCSVConfig::SecurityIdField},
    {u"PRICE", &TCSVConfig::PriceField},
    {u"QUANTITY", &TCSVConfig::QuantityField},
    {u"COMMISSION", &TCSVConfig::CommissionField},
    {u"AMOUNTTRANSFERRED", &TCSVConfig::AmountTransferredField},
    {u"CURRENCY", &TCSVConfig::CurrencyField},
    {u"BANKID", &TCSVConfig::BankIDField},
    {u"COLUMNTYPE", &TCSVConfig::ColumnTypeField},
};

const TextKey kOutputKeys[] = {
    {u"OUTPUTACCOUNTQIFTYPE", &TCSVConfig::OutputAccountQIFType},
    {u"OUTPUTACCOUNTIIFTYPE", &TCSVConfig::OutputAccountIIFType},
    {u"OUTPUTACCOUNTOFXTYPE", &TCSVConfig::OutputAccountOFXType},
    {u"OUTPUTACCOUNTNAME", &TCSVConfig::OutputAccountName},
    {u"OUTPUTACCOUNTID", &TCSVConfig::OutputAccountID},
    {u"OUTPUTBANKID", &TCSVConfig::OutputBankID},
    {u"CHANGEAMOUNTSIGN", &TCSVConfig::ChangeAmountSign},
    {u"MULTIACCOUNT", &TCSVConfig::Multiaccount},
    {u"OUTPUTBRANCHID", &TCSVConfig::OutputBranchID},
    {u"OUTPUTCURRENCY", &TCSVConfig::OutputCurrency},
    {u"NAMETYPE", &TCSVConfig::NameTypeField},
    {u"ENTRY", &TCSVConfig::EntryField},
    {u"BILLABLE", &TCSVConfig::BillableField},
    {u"DESCRIPTION", &TCSVConfig::DescriptionField},
    {u"NOTES", &TCSVConfig::NotesField},
    {u"ADJUSTMENT", &TCSVConfig::AdjustmentField},
    {u"PARENTACCOUNTNAME", &TCSVConfig::ParentAccountNameField},
    {u"PARENTACCOUNTID", &TCSVConfig::ParentAccountIDField},
    {u"PARENTACCOUNTTYPE", &TCSVConfig::ParentAccountTypeField},
    {u"PARENTCLASS", &TCSVConfig::ParentClassField},
    {u"INVITEM", &TCSVConfig::InvItemFIeld},
    {u"INVTAX", &TCSVConfig::InvTaxField},
    {u"INVTERMS", &TCSVConfig::InvTermsFIeld},
    {u"INVTAXACCOUNTNAME", &TCSVConfig::InvTaxAccountName},
    {u"DUEDATE", &TCSVConfig::DueDateFIeld},
    {u"TICKER", &TCSVConfig::TickerField},
};

// name=value assignment of a string list: an empty value writes nothing.
void PutValue(QStringList& lines, const QString& key, const QString& value)
{
    if (!value.isEmpty())
        lines.append(key + u'=' + value);
}

}  // namespace

// ------------------------------------------------------------ record

void TCSVConfig::SetSplitCount(int Count)
{
    Count = std::max(Count, 0);
    SplitCount = Count;
    SplitFields.resize(Count);
}

void ClearCSVConfig(TCSVConfig& Config)
{
    Config = TCSVConfig();
    Config.CHasHeader = true;
    Config.StartLine = 1;
    Config.CFieldSeparator = rtl::Settings().ListSeparator;
    Config.CDateFormat = TDateHelper::GetCurrentDateFormat();
    Config.ReadyWithoutReview = false;
    Config.SetSplitCount(0);
}

TCSVConfig ResetCSVConfigMapping(const TCSVConfig& Source)
{
    TCSVConfig result;
    ClearCSVConfig(result);
    result.CDateFormat = Source.CDateFormat;
    result.CHasHeader = Source.CHasHeader;
    result.CFieldSeparator = Source.CFieldSeparator;
    result.StartLine = Source.StartLine;
    return result;
}

QString AutoProfileName() { return AutoProfileLabel(); }
void SetAutoProfileName(const QString& Name) { AutoProfileLabel() = Name; }

// ------------------------------------------------------- profile keys

void WriteCSVConfigKeys(const TCSVConfig& Config, QStringList& Lines)
{
    Lines.clear();
    for (const TextKey& k : kKeysBeforeSplits)
        PutValue(Lines, QString::fromUtf16(k.Key), Config.*k.Field);
    const int count = std::max(0, std::min<int>(Config.SplitCount, Config.SplitFields.size()));
    Lines.append(QStringLiteral("SPLITCOUNT=") + QString::number(count));
    for (int n = 1; n <= count; ++n) {
        const TSplitField& s = Config.SplitFields[n - 1];
        const QString num = QString::number(n);
        PutValue(Lines, QStringLiteral("SPLIT") + num, s.AmountField);
        PutValue(Lines, QStringLiteral("SPLITCATEGORY") + num, s.CategoryField);
        PutValue(Lines, QStringLiteral("SPLITMEMO") + num, s.MemoField);
    }
    PutValue(Lines, QStringLiteral("BALANCE"), Config.BalanceField);
    Lines.append(QStringLiteral("HASHEADER=") + (Config.CHasHeader ? u'1' : u'0'));
    Lines.append(QStringLiteral("STARTLINE=") + QString::number(Config.StartLine));
    PutValue(Lines, QStringLiteral("FIELDSEPARATOR"),
             Config.CFieldSeparator.isNull() ? QString() : QString(Config.CFieldSeparator));
    for (const TextKey& k : kOutputKeys)
        PutValue(Lines, QString::fromUtf16(k.Key), Config.*k.Field);
    Lines.append(QStringLiteral("SPLITAMOUNTPATTERN=Split"));
    Lines.append(QStringLiteral("SPLITCATEGORYPATTERN=SplitCategory"));
}

void ReadCSVConfigKeys(TCSVConfig& Config, const QStringList& Lines)
{
    ClearCSVConfig(Config);

    // The first line of each name wins; names compare without regard to
    // the case of ASCII letters (the keys are ASCII).
    QHash<QString, QString> values;
    values.reserve(Lines.size());
    for (const QString& line : Lines) {
        const qsizetype eq = line.indexOf(u'=');
        if (eq < 0)
            continue;
        const QString name = rtl::UpperCase(line.left(eq));
        if (!values.contains(name))
            values.insert(name, line.mid(eq + 1));
    }
    auto value = [&](const QString& key) { return values.value(key); };

    for (const TextKey& k : kKeysBeforeSplits)
        Config.*k.Field = value(QString::fromUtf16(k.Key));
    for (const TextKey& k : kOutputKeys)
        Config.*k.Field = value(QString::fromUtf16(k.Key));
    Config.BalanceField = value(QStringLiteral("BALANCE"));

    if (Config.NameField.isEmpty())
        Config.NameField = value(QStringLiteral("PAYEE"));

    // A hand-edited count is kept within the mapping window's own range, so
    // a file cannot make us allocate millions of groups.
    int count = rtl::StrToIntDef(value(QStringLiteral("SPLITCOUNT")), 0);
    count = std::clamp(count, 0, MaxSplitCount);
    Config.SetSplitCount(count);
    for (int n = 1; n <= count; ++n) {
        const QString num = QString::number(n);
        TSplitField& s = Config.SplitFields[n - 1];
        s.AmountField = value(QStringLiteral("SPLIT") + num);
        s.CategoryField = value(QStringLiteral("SPLITCATEGORY") + num);
        s.MemoField = value(QStringLiteral("SPLITMEMO") + num);
    }

    Config.CHasHeader = value(QStringLiteral("HASHEADER")) == QStringLiteral("1");

    Config.StartLine = std::clamp(rtl::StrToIntDef(value(QStringLiteral("STARTLINE")), 1), 1, MaxSourceLines);

    const QString sep = value(QStringLiteral("FIELDSEPARATOR"));
    if (!sep.isEmpty())
        Config.CFieldSeparator = sep.at(0);
}

// ------------------------------------------------------ profile files

QString SaveCSVConfig(const TCSVConfig& Config, const QString& FileName)
{
    QStringList lines;
    WriteCSVConfigKeys(Config, lines);
    QString text = kBom;
    for (const QString& line : lines) {
        text += line;
        text += u'\n';
    }
    return rtl::WriteFileAtomically(FileName, text.toUtf8());
}

bool LoadCSVConfig(const QString& FileName, TCSVConfig& Config, QString* Error)
{
    QByteArray bytes;
    if (!rtl::ReadWholeFile(FileName, bytes, Error)) {
        ClearCSVConfig(Config);
        return false;
    }
    QString text = QString::fromUtf8(bytes);
    if (text.startsWith(kBom))
        text.remove(0, 1);
    // Lines may end in LF, CR or CR LF.
    QStringList lines;
    qsizetype start = 0;
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text.at(i);
        if (c == u'\r' || c == u'\n') {
            lines.append(text.mid(start, i - start));
            if (c == u'\r' && i + 1 < n && text.at(i + 1) == u'\n')
                ++i;
            start = i + 1;
        }
    }
    if (start < n)
        lines.append(text.mid(start));
    ReadCSVConfigKeys(Config, lines);
    return true;
}

QString CheckCSVProfileName(const QString& ProfileName)
{
    if (ProfileName.isEmpty())
        return QStringLiteral("A mapping profile needs a name.");
    if (ProfileName.contains(u'/'))
        return QStringLiteral("The mapping profile name \"%1\" may not contain \"/\".").arg(ProfileName);
    if (ProfileName.contains(QChar(0)))
        return QStringLiteral("The mapping profile name may not contain a NUL character.");
    if (ProfileName.startsWith(u'.'))
        return QStringLiteral("The mapping profile name \"%1\" may not start with \".\".").arg(ProfileName);
    return QString();
}

QString CSVProfileFileName(const QString& Folder, const QString& ProfileName, QString& Error)
{
    Error = CheckCSVProfileName(ProfileName);
    if (!Error.isEmpty())
        return QString();
    if (Folder.isEmpty()) {
        Error = QStringLiteral("The folder of the mapping profiles is not known.");
        return QString();
    }
    return rtl::IncludeTrailingPathDelimiter(Folder) + ProfileName + CSVProfileExtension;
}

QString SaveCSVProfile(const TCSVConfig& Config, const QString& Folder, const QString& ProfileName)
{
    QString error;
    const QString path = CSVProfileFileName(Folder, ProfileName, error);
    if (path.isEmpty())
        return error;
    return SaveCSVConfig(Config, path);
}

bool LoadCSVProfile(const QString& Folder, const QString& ProfileName, TCSVConfig& Config,
                    QString* Error)
{
    QString error;
    const QString path = CSVProfileFileName(Folder, ProfileName, error);
    if (path.isEmpty()) {
        ClearCSVConfig(Config);
        if (Error)
            *Error = error;
        return false;
    }
    return LoadCSVConfig(path, Config, Error);
}

// ------------------------------------------------------ split access

namespace {
const TSplitField* SplitAt(const TCSVConfig& Config, int Index)
{
    if (Index < 0 || Index >= Config.SplitCount || Index >= Config.SplitFields.size())
        return nullptr;
    return &Config.SplitFields[Index];
}
}  // namespace

QString GetSplitAmountField(const TCSVConfig& Config, int Index)
{
    const TSplitField* s = SplitAt(Config, Index);
    return s ? s->AmountField : QString();
}

QString GetSplitCategoryField(const TCSVConfig& Config, int Index)
{
    const TSplitField* s = SplitAt(Config, Index);
    return s ? s->CategoryField : QString();
}

QString GetSplitMemoField(const TCSVConfig& Config, int Index)
{
    const TSplitField* s = SplitAt(Config, Index);
    return s ? s->MemoField : QString();
}

// ------------------------------------------------------ column access

namespace {

struct ColumnField {
    TColumnRole Role;
    QString TCSVConfig::*Field;
};

// The grid columns in the order they are compared; the first whose
// current index equals the asked one gives the field.
const ColumnField kColumnFields[] = {
    {crDate, &TCSVConfig::DateField},
    {crMemo, &TCSVConfig::MemoField},
    {crMemo2, &TCSVConfig::Memo2Field},
    {crAmount, &TCSVConfig::AmountField},
    {crMoneyOut, &TCSVConfig::AmountOutField},
    {crMoneyIn, &TCSVConfig::AmountInField},
    {crBalance, &TCSVConfig::BalanceField},
    {crPayee, &TCSVConfig::NameField},
    {crSplitName, &TCSVConfig::SplitNameField},
    {crName2, &TCSVConfig::Name2Field},
    {crCheckNum, &TCSVConfig::CheckField},
    {crReference, &TCSVConfig::ReferenceField},
    {crReference2, &TCSVConfig::Reference2Field},
    {crAccountName, &TCSVConfig::AccountField},
    {crAccountType, &TCSVConfig::AccountTypeField},
    {crAccountNumber, &TCSVConfig::AccountIDField},
    {crAddress, &TCSVConfig::AddressField},
    {crCategory, &TCSVConfig::CategoryField},
    {crTags, &TCSVConfig::TagField},
    {crClass, &TCSVConfig::ClassField},
    {crCleared, &TCSVConfig::ClearedField},
    {crInvItem, &TCSVConfig::InvItemFIeld},
    {crInvTax, &TCSVConfig::InvTaxField},
    {crReimbursed, &TCSVConfig::ReimbursedField},
    {crInvestmentAction, &TCSVConfig::InvestmentActionField},
    {crSecurityName, &TCSVConfig::SecurityNameField},
    {crSecurityID, &TCSVConfig::SecurityIdField},
    {crPrice, &TCSVConfig::PriceField},
    {crQuantity, &TCSVConfig::QuantityField},
    {crCommission, &TCSVConfig::CommissionField},
    {crAmountTransferred, &TCSVConfig::AmountTransferredField},
    {crCurrency, &TCSVConfig::CurrencyField},
    {crBankID, &TCSVConfig::BankIDField},
    {crDebitCredit, &TCSVConfig::ColumnTypeField},
    {crIIFType, &TCSVConfig::IIFTypeField},
    {crParentAccountName, &TCSVConfig::ParentAccountNameField},
    {crParentAccountID, &TCSVConfig::ParentAccountIDField},
    {crParentClass, &TCSVConfig::ParentClassField},
    {crEntry, &TCSVConfig::EntryField},
    {crAdjustment, &TCSVConfig::AdjustmentField},
    {crNameType, &TCSVConfig::NameTypeField},
    {crBillable, &TCSVConfig::BillableField},
};

// The field of the grid column ColumnIndex, or null. 255 is "no column"
// itself and never names one (it would otherwise meet every absent role).
QString TCSVConfig::*FieldForColumn(int ColumnIndex)
{
    if (ColumnIndex < 0 || ColumnIndex >= NoColumn)
        return nullptr;
    for (const ColumnField& c : kColumnFields)
        if (TransactionColumnIndexes[c.Role] == ColumnIndex)
            return c.Field;
    return nullptr;
}

}  // namespace

QString GetConfigFieldForColumn(const TCSVConfig& Config, int ColumnIndex)
{
    auto f = FieldForColumn(ColumnIndex);
    return f ? Config.*f : QString();
}

void SetConfigFieldForColumn(TCSVConfig& Config, int ColumnIndex, const QString& Value)
{
    if (auto f = FieldForColumn(ColumnIndex))
        Config.*f = Value;
}

// ------------------------------------------------------ mapped columns

void CollectMappedColumns(const TCSVConfig& Config, QStringList& Columns)
{
    static constexpr QString TCSVConfig::*kFields[] = {
        &TCSVConfig::DateField, &TCSVConfig::MemoField, &TCSVConfig::Memo2Field,
        &TCSVConfig::CheckField, &TCSVConfig::AmountField, &TCSVConfig::AmountInField,
        &TCSVConfig::AmountOutField, &TCSVConfig::ReferenceField, &TCSVConfig::Reference2Field,
        &TCSVConfig::AccountField, &TCSVConfig::AccountIDField, &TCSVConfig::AccountTypeField,
        &TCSVConfig::AddressField, &TCSVConfig::CategoryField, &TCSVConfig::TagField,
        &TCSVConfig::ClassField, &TCSVConfig::IIFTypeField, &TCSVConfig::ClearedField,
        &TCSVConfig::ReimbursedField, &TCSVConfig::InvestmentActionField,
        &TCSVConfig::SecurityNameField, &TCSVConfig::SecurityIdField, &TCSVConfig::PriceField,
        &TCSVConfig::QuantityField, &TCSVConfig::CommissionField,
        &TCSVConfig::AmountTransferredField, &TCSVConfig::CurrencyField,
        &TCSVConfig::BankIDField, &TCSVConfig::ColumnTypeField,
        &TCSVConfig::BalanceField, &TCSVConfig::NameField, &TCSVConfig::SplitNameField,
        &TCSVConfig::Name2Field, &TCSVConfig::NameTypeField, &TCSVConfig::EntryField,
        &TCSVConfig::AdjustmentField, &TCSVConfig::NotesField, &TCSVConfig::DescriptionField,
        &TCSVConfig::BillableField, &TCSVConfig::ParentAccountNameField,
        &TCSVConfig::ParentAccountTypeField, &TCSVConfig::ParentAccountIDField,
        &TCSVConfig::ParentClassField, &TCSVConfig::InvItemFIeld, &TCSVConfig::InvTaxField,
        &TCSVConfig::InvTermsFIeld, &TCSVConfig::DueDateFIeld, &TCSVConfig::TickerField,
    };
    for (auto f : kFields) {
        const QString& name = Config.*f;
        if (!name.isEmpty())
            Columns.append(name);
    }
    const int count = std::min<int>(Config.SplitCount, Config.SplitFields.size());
    for (int i = 0; i < count; ++i) {
        const TSplitField& s = Config.SplitFields[i];
        if (!s.AmountField.isEmpty())
            Columns.append(s.AmountField);
        if (!s.CategoryField.isEmpty())
            Columns.append(s.CategoryField);
        if (!s.MemoField.isEmpty())
            Columns.append(s.MemoField);
    }
}
